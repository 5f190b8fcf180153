/*
 * Keeps the named column layouts of the entry windows: reads them from the view file, lets callers
 * rearrange their columns in memory and writes them back. A kind's constructor reads the company
 * settings and fills the catalogue; a record read later is matched against that catalogue by field
 * name, and the columns are copies of catalogue entries. The view in memory and the record
 * cursor's members are separate, so nothing edited reaches the file before Save, and every save or
 * delete first sets the key from the view's name. At most one record lock is held per object,
 * through a saved engine position. The menus use a separate reader with a cursor of its own, which
 * puts the file position back afterwards.
 */
#include "entry/views.h"

#include <strings.h>

#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "app/binding.h"
#include "app/helpers.h"
#include "app/settings.h"
#include "platform/base/debug.h"
#include "platform/base/fatal.h"
#include "platform/control/control.h"
#include "platform/print/design.h"
#include "platform/text/terms.h"
#include "platform/ui/attachments_dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/record_list.h"
#include "platform/ui/window.h"

namespace {

// What the user must know of the view file is shown, and logged for whoever looks later.
void tell_and_log(const std::string& text) {
  x_log("AR", text);
  xw_wr_message(0, XW_MSG_WARNING, text.c_str(), 0);
}

// The letter that begins the field names of a record type.
char view_letter(short record_type) {
  // The letter must agree with the field names in the view file's dictionary, because FieldName
  // builds from it the names that Bind attaches.
  switch (record_type) {
    case AR_PAYMENT_VIEW: return 'P';
    case AR_INVOICE_VIEW: return 'M';
    case AR_ADJUST_INV_VIEW: return 'A';
    case AR_ADJUST_PMT_VIEW: return 'D';
    default: return '?';
  }
}

// Answered by reference for an index or position out of range, so it has to outlive every call;
// its empty name is what callers test for.
const arViewField kNoField{};

// Whether the required flag of a catalogue entry holds: always, never, or when taxes are used.
enum class Required { No, Yes, WithTaxes };

// One field offered by a kind. The name is also what Save stores in VCOL, so renaming an entry
// makes Unpack drop that column from views saved earlier. The order of the entries may change
// freely as far as stored views go, as no index is stored.
struct CatalogueEntry {
  const char* name;
  Required required;
  short grid_mask;
};

// clang-format off
// The caption of each field a view may offer, the same in every kind.
const std::pair<const char*, const char*> kCaptions[] = {
    {"AINV", "<306I>"},
    {"ADRAW", "<19I>"},
    {"AINVDAT", "<306I> Date"},
    {"TCNTRT", "<303I>"},
    {"TCNTRTI", "<304I>"},
    {"TJOB", "<16I>"},
    {"TEXTRA", "<15I>"},
    {"TPHASE", "<18I>"},
    {"TTAXGP", "<37I>"},
    {"TTAXID", "<36I> ID"},
    {"TTAXEX", "<369I>"},
    {"RUNTBIL", "Units Billed"},
    {"TAMT", "Amount"},
    {"ARETHLD", "<64I> Held"},
    {"AREF", "<356I>"},
    {"ADESC", "Description"},
    {"ADUEDAT", "Due Date"},
    {"TADATE", "Accounting Date"},
    {"TDA", "Debit <9I> - Accrual"},
    {"TCA", "Credit <9I> - Accrual"},
    {"TCA2", "Credit <9I> - Cash"},
    {"PTYPE", "<336I>"},
    {"PCUST", "<300I>"},
    {"PCONT", "Payer"},
    {"PAYMENT", "<307I> ID"},
    {"TCAT", "<12I>"},
    {"TINV", "<306I>"},
    {"TDRAW", "<19I>"},
    {"PAMT", "Amount"},
    {"PREF", "<356I>"},
    {"PDESC", "Description"},
    {"PCUSDAT", "<300I> <307I> Date"},
    {"PBNKCDE", "<300I> Bank Code"},
    {"TTAXABL", "Taxable"},
    {"TDA2", "Debit <9I> - Cash"},
};

// The captions still hold term codes in angle brackets; AddAvailableField replaces them. A name
// without an entry gets an empty caption, so a new catalogue field needs a line in the table too.
const char* caption_of(std::string_view name) {
  for (const auto& [field, caption] : kCaptions)
    if (name == field) return caption;
  return "";
}

// Catalogues of the kinds, in the order the entry windows offer them.
const CatalogueEntry kInvoiceCatalogue[] = {
    {"AINV", Required::Yes, 1},
    {"ADRAW", Required::Yes, 1},
    {"AINVDAT", Required::Yes, 1},
    {"TCNTRT", Required::No, 1},
    {"TCNTRTI", Required::No, 2},
    {"TJOB", Required::No, 2},
    {"TEXTRA", Required::No, 2},
    {"TPHASE", Required::No, 2},
    {"TTAXGP", Required::WithTaxes, 2},
    {"TTAXID", Required::WithTaxes, 2},
    {"TTAXEX", Required::WithTaxes, 2},
    {"RUNTBIL", Required::No, 2},
    {"TAMT", Required::Yes, 3},
    {"ARETHLD", Required::No, 3},
    {"AREF", Required::No, 1},
    {"ADESC", Required::No, 1},
    {"ADUEDAT", Required::No, 1},
    {"TADATE", Required::No, 2},
    {"TDA", Required::No, 2},
    {"TCA", Required::No, 2},
    {"TCA2", Required::No, 2},
};

// The masks add up the grid bits: PAMT has 7 = 1 + 2 + 4 and shows in all three grids, PCUST has 3
// = 1 + 2 and shows in the first two. No tax field is required here, even in a company that uses
// taxes.
const CatalogueEntry kPaymentCatalogue[] = {
    {"PTYPE", Required::Yes, 1},
    {"PCUST", Required::No, 3},
    {"PCONT", Required::No, 1},
    {"PAYMENT", Required::No, 1},
    {"TCNTRT", Required::No, 2},
    {"TCNTRTI", Required::No, 4},
    {"TJOB", Required::No, 4},
    {"TEXTRA", Required::No, 4},
    {"TPHASE", Required::No, 4},
    {"TCAT", Required::No, 4},
    {"TINV", Required::No, 2},
    {"TDRAW", Required::No, 2},
    {"TTAXGP", Required::No, 4},
    {"TTAXID", Required::No, 4},
    {"TTAXEX", Required::No, 4},
    {"TCA", Required::No, 4},
    {"TCA2", Required::No, 4},
    {"PAMT", Required::Yes, 7},
    {"PREF", Required::No, 3},
    {"PDESC", Required::No, 3},
    {"PCUSDAT", Required::No, 1},
    {"PBNKCDE", Required::No, 1},
};

// Only the amount and the retainage held carry the first grid's bit as well (3 = 1 + 2); the other
// fields belong to the distributions alone.
const CatalogueEntry kAdjustInvoiceCatalogue[] = {
    {"TCNTRTI", Required::No, 2},
    {"TJOB", Required::No, 2},
    {"TEXTRA", Required::No, 2},
    {"TPHASE", Required::No, 2},
    {"TTAXGP", Required::WithTaxes, 2},
    {"TTAXID", Required::WithTaxes, 2},
    {"TTAXEX", Required::WithTaxes, 2},
    {"TTAXABL", Required::WithTaxes, 2},
    {"RUNTBIL", Required::No, 2},
    {"TAMT", Required::Yes, 3},
    {"ARETHLD", Required::No, 3},
    {"TDA", Required::No, 2},
    {"TCA", Required::No, 2},
    {"TDA2", Required::No, 2},
    {"TCA2", Required::No, 2},
    {"TADATE", Required::No, 2},
};

// Everything here carries the payment distributions' bit, and only the amount is required.
const CatalogueEntry kAdjustPaymentCatalogue[] = {
    {"TCNTRTI", Required::No, 4},
    {"TJOB", Required::No, 4},
    {"TEXTRA", Required::No, 4},
    {"TPHASE", Required::No, 4},
    {"TCAT", Required::No, 4},
    {"TTAXID", Required::No, 4},
    {"TCA", Required::No, 4},
    {"TCA2", Required::No, 4},
    {"PAMT", Required::Yes, 4},
};
// clang-format on

template <size_t N>
void fill_catalogue(VIEW_RECORD& view, const CatalogueEntry (&catalogue)[N], short taxes) {
  // The indexes run from 1 without a gap, which the catalogue walks need: they stop at the first
  // entry without a name. A catalogue may have at most AR_VIEW_CATALOGUE entries, since
  // AddAvailableField ignores any index beyond it.
  short index = 0;
  for (const CatalogueEntry& e : catalogue) {
    // WithTaxes takes over the company's tax switch as it is, nonzero meaning required. The same
    // switch decides in field_available whether those fields may be offered, so no view is made to
    // require a field it cannot offer.
    const short required = e.required == Required::Yes ? 1 : e.required == Required::WithTaxes ? taxes : 0;
    view.AddAvailableField(++index, e.name, caption_of(e.name), required, e.grid_mask);
  }
}

// Whether a field may be offered in a view of the record type in a company of these settings.
bool field_available(const arViewSettings& s, short record_type, std::string_view name) {
  // Payments and their adjustments share the rule for TCAT; the rule for the tax group and
  // exemption below singles out payment views alone.
  const bool payments = record_type == AR_PAYMENT_VIEW || record_type == AR_ADJUST_PMT_VIEW;
  // Each test excludes only the opposite method, so a company that keeps both gets the accrual
  // accounts (TDA, TCA) as well as the cash account TCA2. Without an active general ledger none of
  // the three is offered.
  const bool ledger_accrual = s.gl_active && s.accounting_method != XC_CASH;
  const bool ledger_cash = s.gl_active && s.accounting_method != XC_ACCRUAL;
  if (name == "TCNTRT" || name == "TCNTRTI") return s.contracts_active;
  if (name == "TJOB" || name == "TPHASE") return s.job_cost_active;
  if (name == "TEXTRA") return s.job_cost_active && s.extras;
  if (name == "TCAT") return !payments || (s.job_cost_active && s.categories);
  if (name == "TDA" || name == "TCA") return ledger_accrual;
  if (name == "TCA2") return ledger_cash;
  if (name == "TTAXID") return s.taxes;
  // In a payment view these two also need tax on retainage; TTAXID above needs only taxes.
  if (name == "TTAXGP" || name == "TTAXEX") return s.taxes && (record_type != AR_PAYMENT_VIEW || s.tax_retainage);
  if (name == "TTAXABL") return record_type != AR_ADJUST_INV_VIEW || s.taxes;
  // A name without a rule is available. Whether the kind knows the field at all is for the
  // catalogue to say, not for this function.
  return true;
}

std::string cut(std::string text, size_t n) {
  ar_cut_text(text, n);
  return text;
}

}  // namespace

// --- the record ---------------------------------------------------------------------------------

arViewRecordCursor::arViewRecordCursor(short view_file, short record_type)
    : qvioCursor(qvioDataFileReference(view_file), record_type, 0) {}

// The number is appended only for a field of several: an invoice view's VCOL at index 0 becomes
// MVCOL1, while VIEW becomes plain MVIEW. The index counts from 0, the names from 1.
std::string arViewRecordCursor::FieldName(short record_type, std::string_view name, int count, int index) {
  std::string field = view_letter(record_type) + std::string(name);
  if (count > 1) field += std::to_string(index + 1);
  return field;
}

short arViewRecordCursor::Bind() {
  // The outcome of the first try is kept, failure included, so callers can ask for it before each
  // use at no cost. A failed cursor is not bound again; a new object is needed.
  if (tried_) return bound_;
  tried_ = true;
#define AR_VIEW_ATTACH(type, name, count) \
  for (int i = 0; i < (count) && bound_ == XIO_OK; ++i) \
    bound_ = AttachColumn(FieldName(Number(), #name, (count), i).c_str(), name[i]);
  AR_VIEW_RECORD_FIELDS(AR_VIEW_ATTACH)
#undef AR_VIEW_ATTACH
  return bound_;
}

// --- VIEW_RECORD ----------------------------------------------------------------------------------

VIEW_RECORD::VIEW_RECORD(short view_file, short record_type)
    : view_file_(view_file), record_type_(record_type), record_(view_file, record_type) {
  // The catalogue is still empty here; the kind's constructor fills it once the settings are read.
  Clear();
}

// The body runs before the members are destroyed, so the file number and the saved position are
// still there for giving up the lock.
VIEW_RECORD::~VIEW_RECORD() { Unlock(); }

bool VIEW_RECORD::FieldAvailable(std::string_view) const { return true; }

// The catalogue is left alone, as it belongs to the kind and not to the view; Load relies on this
// when it clears the object and then unpacks against the catalogue.
void VIEW_RECORD::Clear() {
  Unlock();
  name_.clear();
  design_.clear();
  for (arViewField& column : columns_) column = arViewField{};
  access_key_position_ = 1;
  new_view_ = false;
  cursor_ = 0;
}

void VIEW_RECORD::Unlock() {
  if (!locked_) return;
  // The engine's current record may be another one by now: the lock goes with the saved one.
  xio_restore_record(view_file_, locked_, 0, 0);
  xio_unlock_record(view_file_, record_type_);
  xio_unsave_record(view_file_, locked_);
  locked_ = 0;
}

void VIEW_RECORD::Unpack() {
  name_ = record_.VIEW[0].Get();
  // All columns are emptied first, because the loop below fills only as many places as it finds
  // known names.
  for (arViewField& column : columns_) column = arViewField{};
  short position = 0;
  for (const qvAlpha& stored : record_.VCOL) {
    // Blank places are closed up: AINV, blank, TAMT in the record become columns 1 and 2. This
    // keeps the columns in use contiguous, as the walks that stop at the first empty one expect.
    if (stored.IsEmpty()) continue;
    const short index = FindAvailableIndex(stored.Get());
    // A field this kind of view does not know is left out alone: the columns after it keep
    // their order.
    if (index == 0) {
      x_log("AR", fmt::format("The entry view \"{}\" names the column \"{}\", which such a view does not offer; "
                              "the column is left out.",
                              name_, stored.Get()));
      continue;
    }
    // The column is a copy of the catalogue entry, so its caption, mask and required flag come
    // from the current company and only its name from the file.
    columns_[position++] = available_[index - 1];
  }
  access_key_position_ = record_.VHOTKP[0].Value();
  design_ = record_.VJDSGN[0].Get();
}

short VIEW_RECORD::Read(short (qvioCursor::*read)(bool), bool lock) {
  // Relies on XIO_OK being 0: any other status is true and goes straight back to the caller.
  if (const short status = record_.Bind()) return status;
  const short status = (record_.*read)(lock);
  // A failed read returns before Unpack, so the view's name, columns and design stay as they were.
  if (status != XIO_OK) return status;
  Unpack();
  new_view_ = false;
  X_DEBUG_CHECK(!lock || !locked_, "a view holds one lock at a time: the last one is given up before a read");
  // The engine's position is saved while the locked record is still the current one, so that
  // Unlock can return to it after other reads have moved the file.
  if (lock) locked_ = xio_save_record(view_file_, record_type_);
  return XIO_OK;
}

short VIEW_RECORD::Load(std::string_view name, bool lock) {
  Clear();
  SetName(name);
  // The key is the name as SetName cut it, so a longer name finds the record of its first
  // AR_VIEW_NAME_LEN characters.
  record_.VIEW[0].Set(name_);
  const short status = Read(&qvioCursor::Fetch, lock);
  // Any failure marks the view new, a refused lock or a read error as much as a missing record.
  // The caller must look at the status before treating the name as free.
  if (status != XIO_OK) new_view_ = true;
  return status;
}

short VIEW_RECORD::Save() {
  X_DEBUG_CHECK(!new_view_ || !locked_, "a new view holds no lock");
  if (const short status = record_.Bind()) return status;
  const bool has_task = record_type_ == AR_PAYMENT_VIEW || record_type_ == AR_INVOICE_VIEW;
  // One more than the limit is asked for so that the reader has no cause for its own warning at
  // the limit: with 98 views stored it answers 98, says nothing, and the refusal below is the only
  // message. The adjustment kinds have no tasks and are not counted.
  if (new_view_ && has_task &&
      ar_read_entry_views(view_file_, record_type_, AR_VIEWS_WITH_TASKS + 1).size() >= AR_VIEWS_WITH_TASKS) {
    const std::string text = fmt::format(
        "There are {} {} views already, as many as the menus can hold. Delete a view before you add another.",
        AR_VIEWS_WITH_TASKS, record_type_ == AR_PAYMENT_VIEW ? "<307I>" : "<306I>");
    xw_wr_message(0, XW_MSG_WARNING, text.c_str(), 0);
    return XIO_CANCELLED;
  }
  if (!new_view_) {
    // Rewrite the stored record of the name, whatever was read since it was loaded.
    record_.VIEW[0].Set(name_);
    // Makes the stored record the engine's current one, which Update then rewrites. It also
    // overwrites the cursor's members with the stored values, so all of them are set again below;
    // setting them before this fetch would lose the changes.
    if (const short status = record_.Fetch(false)) return status;
  }
  record_.VIEW[0].Set(name_);
  // All places are written, the empty ones too, so a column that was removed does not survive in
  // the record.
  for (int i = 0; i < AR_VIEW_COLUMNS; ++i) record_.VCOL[i].Set(columns_[i].name);
  record_.VHOTKP[0].Set(access_key_position_);
  record_.VJDSGN[0].Set(design_);
  const short status = new_view_ ? record_.Insert() : record_.Update();
  if (status != XIO_OK) return status;
  // A rewrite released the lock.
  if (locked_) xio_unsave_record(view_file_, locked_);
  // The saved position is dropped here without Unlock, which would try to release the lock a
  // second time. On a failed write the function has returned already, and the view keeps its lock
  // and its new mark.
  locked_ = 0;
  new_view_ = false;
  return XIO_OK;
}

short VIEW_RECORD::Delete() {
  // A lock of the object's own is given up first, since the fetch below takes a fresh one for the
  // deletion. The object keeps its name and columns afterwards.
  Unlock();
  if (const short status = record_.Bind()) return status;
  record_.VIEW[0].Set(name_);
  if (const short status = record_.Fetch(true)) return status;
  return record_.Delete();
}

short VIEW_RECORD::SelectRecord() {
  // A new or nameless view has no record that notes could belong to.
  if (new_view_ || name_.empty()) return XIO_NO_RECORD;
  if (const short status = record_.Bind()) return status;
  record_.VIEW[0].Set(name_);
  // The fetch changes only the cursor's members and the file position; columns edited but not yet
  // saved stay in the view.
  return record_.Fetch(false);
}

short VIEW_RECORD::EditAttachments() {
  // The dialog is given only the file and the record type, so the view's record has to be made
  // current first. HasAttachments depends on the same step.
  if (SelectRecord() != XIO_OK) return 0;
  qvAttachmentsDlg dialog(xw_active_window(), view_file_, record_type_, "");
  return dialog.DoModal();
}

short VIEW_RECORD::HasAttachments() {
  if (SelectRecord() != XIO_OK) return 0;
  return xio_find_notes(view_file_, record_type_) || xio_find_file_links(view_file_, record_type_) ? 1 : 0;
}

short VIEW_RECORD::Step(bool backward, short window, short field) {
  // The lock goes before the search starts, so even a step that finds nothing leaves the view
  // unlocked.
  Unlock();
  std::string from = name_;
  if (window) {
    // With a window the search starts from what the field holds now, which may be a name typed in
    // that no view has.
    x_value_def value;
    x_clear_value(value);
    xw_get_field(window, field, &value);
    from = value.alpha;
  }
  if (record_.Bind() != XIO_OK) return 0;
  record_.VIEW[0].Set(from);
  short status = XIO_OK;
  if (backward) {
    // The first name not below it, then the one before (the last when none is).
    status = record_.FetchGE(false);
    if (status == XIO_OK || status == XIO_END) status = Read(&qvioCursor::FetchPrevious, false);
  } else {
    // Strictly greater, so a name that exists moves on to its successor: from C, or from D, the
    // next is E.
    status = Read(&qvioCursor::FetchGT, false);
  }
  if (status != XIO_OK) {
    xw_beep();
    xw_wr_message(0, XW_MSG_STATUS, backward ? "First view" : "Last view", 0);
    return 0;
  }
  if (window) {
    x_value_def value;
    x_clear_value(value);
    x_set_alpha(value, name_);
    xw_put_field(window, field, &value);
    xw_wr_panel(window);
  }
  return 1;
}

short VIEW_RECORD::ReadPrevious(short window, short field) { return Step(true, window, field); }

short VIEW_RECORD::ReadNext(short window, short field) { return Step(false, window, field); }

short VIEW_RECORD::ChooseFromList(short task_id, short window, short field, bool lock) {
  Unlock();
  if (record_.Bind() != XIO_OK) return 0;
  xio_clr_record(view_file_, record_type_);
  x_value_def value;
  x_clear_value(value);
  if (field > 0) xw_get_field(window, field, &value);
  // The field's text goes through the key member into the record buffer, as the list takes its
  // starting point from the file's buffer and not from the cursor.
  record_.VIEW[0].Set(value.alpha);
  record_.PutKey();
  const std::string key = arViewRecordCursor::FieldName(record_type_, "VIEW", 1, 0);
  if (!xl_list_records(task_id, view_file_, record_type_, 0, key.c_str(), "", "Views", 0)) return 0;
  // The list leaves its choice in the record buffer. Loading it into the members gives the fetch
  // below its key, and that fetch reads the record again, with the lock if asked.
  if (record_.TakeBuffer() != XIO_OK) return 0;
  if (const short status = Read(&qvioCursor::Fetch, lock)) {
    if (lock) xw_wr_message(0, XW_MSG_STOP, xio_io_error(0, status).c_str(), 0);
    return 0;
  }
  if (field > 0) {
    x_set_alpha(value, name_);
    xw_put_field(window, field, &value);
    xw_wr_fields(window, field, field);
  }
  return 1;
}

void VIEW_RECORD::AddAvailableField(short index, std::string_view name, std::string_view caption, short required,
                                    short grid_mask, int kind) {
  // An index out of range is ignored without a message.
  if (index < 1 || index > AR_VIEW_CATALOGUE) return;
  // The terms are replaced before the cut, so the limit applies to the caption the user sees and
  // not to the codes. The values follow the order of arViewField, which differs from that of the
  // parameters.
  available_[index - 1] = {cut(std::string(name), AR_VIEW_FIELD_LEN), cut(wklRepTermCode(caption), AR_VIEW_CAPTION_LEN),
                           kind, grid_mask, required};
}

short VIEW_RECORD::FindAvailableIndex(std::string_view name) const {
  for (short i = 0; i < AR_VIEW_CATALOGUE && !available_[i].name.empty(); ++i)
    if (available_[i].name == name) return static_cast<short>(i + 1);
  return 0;
}

const arViewField& VIEW_RECORD::GetAvailable(short index) const {
  return index >= 1 && index <= AR_VIEW_CATALOGUE ? available_[index - 1] : kNoField;
}

std::string VIEW_RECORD::GetCaptionByName(std::string_view name) const {
  // An unknown name gives index 0, for which GetAvailable answers the empty field, and so an empty
  // caption.
  return GetAvailable(FindAvailableIndex(name)).caption;
}

short VIEW_RECORD::AvailableCount() const {
  short n = 0;
  while (n < AR_VIEW_CATALOGUE && !available_[n].name.empty()) ++n;
  return n;
}

short VIEW_RECORD::FindColumnIndex(std::string_view name) const {
  // Looks at all places, also behind an empty one, whereas FindColumn stops there. An empty name
  // is refused, or it would match the first unused place.
  for (short i = 0; i < AR_VIEW_COLUMNS; ++i)
    if (!name.empty() && columns_[i].name == name) return static_cast<short>(i + 1);
  return 0;
}

short VIEW_RECORD::FindColumn(std::string_view name) const {
  // The lengths are compared first because strncasecmp looks only at the given number of
  // characters: TCNTRT would otherwise match the column TCNTRTI.
  for (short i = 0; i < AR_VIEW_COLUMNS && !columns_[i].name.empty(); ++i)
    if (columns_[i].name.size() == name.size() && strncasecmp(columns_[i].name.c_str(), name.data(), name.size()) == 0)
      return static_cast<short>(i + 1);
  return 0;
}

short VIEW_RECORD::NextColumn(bool skip) {
  // The cursor moves only when a column is found. At the end it stays on the last one answered,
  // and further calls keep answering 0.
  for (short next = static_cast<short>(cursor_ + 1); next <= AR_VIEW_COLUMNS; ++next) {
    const std::string& name = columns_[next - 1].name;
    if (name.empty()) return 0;
    if (skip && !FieldAvailable(name)) continue;
    cursor_ = next;
    return 1;
  }
  return 0;
}

// Before the first NextColumn the cursor is 0, which is no position, and the name is empty.
const std::string& VIEW_RECORD::GetCurrentColumnName() const { return GetColumnName(cursor_); }

const arViewField& VIEW_RECORD::GetColumn(short position) const {
  return position >= 1 && position <= AR_VIEW_COLUMNS ? columns_[position - 1] : kNoField;
}

void VIEW_RECORD::ClearColumn(short position) {
  if (position >= 1 && position <= AR_VIEW_COLUMNS) columns_[position - 1] = arViewField{};
}

void VIEW_RECORD::CopyAvailableToColumn(short position, short index) {
  // An index outside the catalogue copies the empty field, which clears the column.
  if (position >= 1 && position <= AR_VIEW_COLUMNS) columns_[position - 1] = GetAvailable(index);
}

void VIEW_RECORD::InsertColumn(short position, short index) {
  if (position < 1 || position > AR_VIEW_COLUMNS) return;
  // Runs from the right so that each column is moved before its place is taken. Inserting at 2
  // into A, B, C moves C to 4, then B to 3, and position 2 is free for the new entry. At the last
  // position nothing moves and the column there is replaced.
  for (short i = AR_VIEW_COLUMNS - 1; i >= position; --i)
    if (!columns_[i - 1].name.empty()) columns_[i] = columns_[i - 1];
  CopyAvailableToColumn(position, index);
}

short VIEW_RECORD::CheckRequired() const {
  short all = 1;
  for (short i = 0; i < AR_VIEW_CATALOGUE && !available_[i].name.empty(); ++i) {
    // FindColumn stops at the first empty place, so a required field standing behind one counts as
    // missing. The loop goes on after a miss and shows one message for each field; Save does not
    // make this check itself.
    if (!available_[i].required || FindColumn(available_[i].name)) continue;
    xw_wr_message(0, XW_MSG_WARNING, fmt::format("Selection of {} is required.", available_[i].caption).c_str(), 0);
    all = 0;
  }
  return all;
}

void VIEW_RECORD::SetName(std::string_view name) { name_ = cut(std::string(name), AR_VIEW_NAME_LEN); }

void VIEW_RECORD::GetDesignName(char (&design)[256]) const {
  // The check is repeated here although SetDesignName makes it, because Unpack takes the design
  // from the record as it stands.
  const bool plain = design_.empty() || !tr_design_path(design_).empty();
  if (!plain)
    tell_and_log(fmt::format("The entry view \"{}\" names the journal design \"{}\", which is not a plain file name; "
                             "the design of the AR settings is used.",
                             name_, design_));
  ar_copy_text_256(design, plain ? design_.c_str() : "");
}

bool VIEW_RECORD::SetDesignName(std::string_view design) {
  if (!design.empty() && tr_design_path(design).empty()) return false;
  design_ = design;
  return true;
}

// --- the kinds ------------------------------------------------------------------------------------

arViewSettings arViewSettings::Read(short job_cost_file, short master_file) {
  // The defaults hold wherever a source cannot be read: no taxes, extras tracked, no categories.
  // Job cost active without its file therefore still offers TEXTRA but not TCAT in payment views.
  arViewSettings s;
  s.gl_active = zc_interface_active("", "GL");
  s.contracts_active = zc_interface_active("", "CN");
  s.job_cost_active = zc_interface_active("", "JC");
  s.accounting_method = ar_get_accounting_method();
  if (master_file > 0) {
    arSettings settings(master_file);
    if (settings.AttachColumns(false) == XIO_OK) {
      s.taxes = settings.STAXES.Get();
      s.tax_retainage = settings.STAXRET.Get();
    }
  }
  if (s.job_cost_active && job_cost_file > 0 && JC_RD_CNTL_HEADER(0, job_cost_file, 0) == XIO_OK) {
    const auto header_field = [&](short position) {
      x_value_def value;
      x_clear_value(value);
      xio_get_field(job_cost_file, 0, JCM_NUM(job_cost_file, 1, 2, position), &value);
      return value.number;
    };
    s.extras = header_field(6) == 2 ? 1 : 0;
    s.categories = header_field(5) == 1 ? 1 : 0;
    // The header is released only on the path where it was read, after both fields have been taken
    // from it.
    xio_free_header(job_cost_file, 2);
  }
  return s;
}

// The settings are read once per object, so a change to them shows only in views made afterwards.
arCompanyView::arCompanyView(short view_file, short record_type, short job_cost_file, short master_file)
    : VIEW_RECORD(view_file, record_type), settings_(arViewSettings::Read(job_cost_file, master_file)) {}

bool arCompanyView::FieldAvailable(std::string_view name) const {
  return field_available(settings_, RecordType(), name);
}

INVOICE_VIEW::INVOICE_VIEW(short view_file, short job_cost_file, short master_file)
    : arCompanyView(view_file, AR_INVOICE_VIEW, job_cost_file, master_file) {
  // Filled in the constructor body, when the base already holds the settings that the required
  // flags need. The other three kinds do the same with their own catalogues.
  fill_catalogue(*this, kInvoiceCatalogue, Settings().taxes);
}

PAYMENT_VIEW::PAYMENT_VIEW(short view_file, short job_cost_file, short master_file)
    : arCompanyView(view_file, AR_PAYMENT_VIEW, job_cost_file, master_file) {
  fill_catalogue(*this, kPaymentCatalogue, Settings().taxes);
}

ADJUST_INV_VIEW::ADJUST_INV_VIEW(short view_file, short job_cost_file, short master_file)
    : arCompanyView(view_file, AR_ADJUST_INV_VIEW, job_cost_file, master_file) {
  fill_catalogue(*this, kAdjustInvoiceCatalogue, Settings().taxes);
}

ADJUST_PMT_VIEW::ADJUST_PMT_VIEW(short view_file, short job_cost_file, short master_file)
    : arCompanyView(view_file, AR_ADJUST_PMT_VIEW, job_cost_file, master_file) {
  fill_catalogue(*this, kAdjustPaymentCatalogue, Settings().taxes);
}

// --- the menus' reader --------------------------------------------------------------------------

std::vector<arEntryView> ar_read_entry_views(short view_file, short record_type, size_t most, short* status) {
  std::vector<arEntryView> views;
  arViewRecordCursor record(view_file, record_type);
  short read = record.Bind();
  if (status) *status = read;
  // Nothing has been saved yet at this point, so there is no position to restore.
  if (read != XIO_OK) return views;
  // The reader moves the engine's current record of this type, which a caller may still be working
  // with; the position is put back at the end. 0 means there was none to save.
  const short saved = xio_save_record(view_file, record_type);
  for (read = record.FetchFirst(); read == XIO_OK; read = record.FetchNext()) {
    // Tested after a further record has been read, so the message appears only when there really
    // are more: with a limit of 98 the 99th record triggers it, and 98 views are returned.
    if (views.size() == most) {
      tell_and_log(fmt::format("The view file holds more than {} views of record type {}; the others get no task.",
                               most, record_type));
      break;
    }
    views.push_back({cut(record.VIEW[0].Get(), AR_VIEW_NAME_LEN), record.VHOTKP[0].Value()});
  }
  // Running out of records is the normal end and leaves the status at XIO_OK, as does stopping at
  // the limit. Any other status is passed on, together with the views read so far.
  if (status && read != XIO_OK && read != XIO_EMPTY && read != XIO_END && read != XIO_NO_RECORD) *status = read;
  if (saved != 0) {
    xio_restore_record(view_file, saved, 1, 0);
    xio_unsave_record(view_file, saved);
  }
  return views;
}
