/*
 * Runs the editor in which a user names an entry view and chooses its columns, for payment or
 * invoice entry depending on the task. A session owns the files, the windows and the view object,
 * and moves between naming a view in the key window and editing it in the columns window. Window
 * messages reach the session through static procedures, change the view in memory and redraw the
 * lists from it; Save writes it and tells the application. Closing ends the session for good, but
 * the object stays allocated because one of its own procedures may still be running.
 */
#include "entry/customize_entry.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "app/application.h"
#include "app/binding.h"
#include "app/helpers.h"
#include "app/messages.h"
#include "platform/base/debug.h"
#include "platform/control/control.h"
#include "platform/io/io.h"
#include "platform/print/design.h"
#include "platform/text/rcstring.h"
#include "platform/text/terms.h"
#include "platform/ui/list_editor.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "suite/interfaces/prenamed.h"

namespace {

// Fields of the panels of library "VIEW".
constexpr short kNameField = 1;      // key window: the view name
constexpr short kEntryFieldList = 1; // columns window: the entry-field list; grid lists follow
constexpr short kDesignField = 1;    // options window: the journal design
constexpr short kAccessKeyLine = 2;  // options window: the view name, its access key marked
// Buttons.
enum : short {
  // The options window reuses some of these numbers, such as 1 and 3, so a number has meaning only
  // together with the window it came from.
  kCancel = 1,
  kSave = 3,
  kClose = 4,
  kList = 5,
  kPrevious = 8,
  kNext = 9,
  kAttach = 10,
  kDelete = 11,
  kEraseLast = 12,
  kOptions = 13,
  // The options window's.
  kOptionsCancel = 1,
  kOptionsAccept = 3,
  kOptionsDesignList = 5,
};
// Messages of the string table.
enum : int {
  kMsgCancelChanges = 10250,
  kMsgNoColumns = 10251,
  kMsgDeleteView = 10252,
  kMsgListOrderFixed = 10253,
  kMsgNothingToErase = 10254,
  kMsgUseArrowKeys = 10255,
  kMsgDesignNotFound = 10256,
  kMsgSaveOptions = 10257,
  kMsgTooManyColumns = 10258,
  kMsgRequiredEntry = 10259,
  kMsgSaveChanges = 10261,
};
constexpr size_t kEntryFieldCaptionLen = 20;
// The key window's attachments indicator: the view has notes or attached files, or not.
enum : short { kNoAttachmentsIcon = 15500, kAttachmentsIcon = 15501 };
constexpr short kIndicatorRow = 2, kIndicatorColumn = 48;

bool is_one_of(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}
bool in_job_group(std::string_view name) { return is_one_of(name, {"TJOB", "TEXTRA", "TPHASE", "TCAT"}); }
bool in_tax_group(std::string_view name) { return is_one_of(name, {"TTAXGP", "TTAXID", "TTAXEX"}); }

bool is_payment_view(const VIEW_RECORD& view) { return view.RecordType() == AR_PAYMENT_VIEW; }

// Where a field of a group goes: before the job when the contract comes after it, next to the
// job fields when the job is there already; 0 at the end.
short insert_position(const VIEW_RECORD& view, std::string_view name) {
  // Without a job column there is nothing to stand next to, and the field goes at the end.
  const short job = view.FindColumnIndex("TJOB");
  if (job == 0) return 0;
  // Taking the job's own position puts the contract before it. TCNTRTI, added second, finds the
  // job one place further on and so lands between TCNTRT and the job.
  if (is_one_of(name, {"TCNTRT", "TCNTRTI"})) return job;
  if (name == "TEXTRA") return static_cast<short>(job + 1);
  if (name == "TCAT") {
    // The category follows the phase when there is one, otherwise the job.
    const short phase = view.FindColumnIndex("TPHASE");
    return static_cast<short>((phase ? phase : job) + 1);
  }
  return 0;
}

}  // namespace

// Works out which fields must be added together when one is chosen, in the order they are to be
// added. A field that is already a column gives an empty group.
std::vector<std::string> ar_view_field_group(const VIEW_RECORD& view, const arViewSettings& settings,
                                             std::string_view field) {
  if (view.FindColumnIndex(field) != 0) return {};
  std::vector<std::string> group;
  // Names already placed or not available are passed over, so a group only fills in what is
  // missing.
  const auto add = [&](std::initializer_list<std::string_view> names) {
    for (std::string_view name : names)
      if (view.FindColumnIndex(name) == 0 && view.FieldAvailable(name) && view.FindAvailableIndex(name) != 0)
        group.emplace_back(name);
  };
  const bool job_placed = view.FindColumnIndex("TJOB") != 0;
  if (is_one_of(field, {"ARETHLD", "APPAMT"})) {
    // These two amounts need the line amount, which is added first when it is missing.
    add({"TAMT"});
    group.emplace_back(field);
  } else if (is_one_of(field, {"TCNTRT", "TCNTRTI"})) {
    add({"TCNTRT", "TCNTRTI"});
  } else if (in_job_group(field) && (!job_placed || is_one_of(field, {"TJOB", "TPHASE"}))) {
    // Any job field chosen before the job brings the whole chain: TPHASE in a payment view with
    // extras and categories gives TJOB, TEXTRA, TPHASE, TCAT. Once the job is placed, TEXTRA and
    // TCAT go in alone through the last branch.
    add({"TJOB"});
    if (settings.extras) add({"TEXTRA"});
    add({"TPHASE"});
    if (is_payment_view(view) && settings.categories) add({"TCAT"});
  } else if (in_tax_group(field) && is_payment_view(view) && settings.taxes && settings.tax_retainage) {
    // The tax fields go together only in a payment view with both tax settings on; otherwise the
    // chosen one is added by itself.
    add({"TTAXGP", "TTAXID", "TTAXEX"});
  } else {
    // Not tested for availability here; AddField has already refused a disabled line.
    group.emplace_back(field);
  }
  return group;
}

// One run of an editor: its files, its two windows and the view they edit.
class arCustomizeEntrySession {
 public:
  // Naming and Editing alternate; Ended is final, and the window procedures then do nothing.
  enum class Mode { Naming, Editing, Ended };

  explicit arCustomizeEntrySession(arCustomizeEntryTask& task) : task_(task) {}
  // Does nothing more when End has already closed the session.
  ~arCustomizeEntrySession() { Close(); }

  // Opens the files and the windows; false when the run cannot start.
  bool Open();
  // Closes the windows and the files: the session is done and the task ends.
  void End();

 private:
  static short KeyProc(short window, short message, short field, short type, short id, long a5, long a6);
  static short ColumnsProc(short window, short message, short field, short type, short id, long a5, long a6);
  static short OptionsProc(short window, short message, short field, short type, short id, long a5, long a6);
  short OnKey(short message, short field, short type, short id);
  short OnColumns(short message, short field, short type, short id);
  short OnOptions(short message, short field, short type, short id);

  bool Payments() const { return task_.ID() == AR_ID_CUSTOMIZE_PAYMENT_ENTRY; }
  // The grid lists are fields 2 and up of the columns window, after the entry-field list.
  short GridLists() const { return Payments() ? 3 : 2; }
  // The name in the key window is loaded (locked) and edited.
  short EnterName();
  // The view now in the object is shown: naming -> editing.
  void StartEditing();
  // Back to naming: the lists cleared unless keep_lists.
  void StartNaming(bool keep_lists);
  void AddField(short item);
  void EraseLast();
  // 1 when saved (or nothing to save), 0 when the view stays in the editor.
  short Save();
  void Cancel();
  void Delete();
  short CloseColumns();
  // The options window: the view's menu access key and journal design, until the user accepts
  // or cancels them.
  void Options();
  // The view name; while the user moves its access key, with the key marked ("~").
  void ShowAccessKey(bool marked = true);
  // Moves the access key by step (-1, 1) within the name; a beep at either end.
  void MoveAccessKey(int step);
  // The design in the options window, without its folder, into *design; false when the name is
  // not empty and no such design exists (the user is told and the cursor stays in the field).
  bool ValidateDesign(std::string* design);
  // The entry-field items and grid lists follow the view's columns.
  void ShowColumns(bool lists);
  // The notes and attachments of the named view, then its indicator.
  void EditAttachments();
  void UpdateIndicator();
  void NotifyViewsChanged() const;
  void Close();
  void SetMode(Mode mode) {
    X_DEBUG_CHECK(mode_ != Mode::Ended, "an ended run has no windows to name or edit in");
    mode_ = mode;
  }

  arCustomizeEntryTask& task_;
  Mode mode_ = Mode::Naming;
  short master_file_ = 0;
  short view_file_ = 0;
  short job_cost_file_ = 0;
  short key_window_ = 0;
  short columns_window_ = 0;
  short options_window_ = 0;
  short entry_fields_ = 0;  // the list editor
  short entry_group_ = 0;
  // Set by adding, erasing and accepted options, cleared on entering either mode. It decides
  // whether Save writes and whether Cancel and closing ask first.
  bool changed_ = false;
  short indicator_ = 0;         // the icon the key window shows (0 none yet)
  short indicator_handle_ = 0;
  // Uses the files above and holds the record lock, so it is freed before they are closed.
  std::unique_ptr<arCompanyView> view_;
};

namespace {

// The callers take an answer of 0 or less as a failed open.
short open_file(short (*opener)(arFileOpenRequest*, short, short), short command_id) {
  arFileOpenRequest request{};
  request.command_id = command_id;
  return ar_opened_file(opener(&request, 0, 0), request);
}

// The session is passed to each panel as its window data when the panel is displayed, and is found
// again here.
arCustomizeEntrySession* session_of(short window) {
  return static_cast<arCustomizeEntrySession*>(xw_get_data(window));
}

}  // namespace

// On failure, whatever was already opened stays open; Start then calls End, which closes just the
// parts whose handles are set.
bool arCustomizeEntrySession::Open() {
  const short id = static_cast<short>(task_.ID());
  master_file_ = open_file(AR_OPEN_MASTER_FILE, id);
  if (master_file_ <= 0) return false;
  // This must be asked before the open, since afterwards the file exists either way. A file that
  // was not there before means the views have changed for the rest of the application.
  const bool existed = xio_file_exists("ARV", AR_CURRENT_FILE);
  view_file_ = open_file(AR_OPEN_VIEW_FILE, id);
  if (view_file_ <= 0) return false;
  if (!existed) NotifyViewsChanged();
  if (zc_interface_active("", "JC")) {
    arFileOpenRequest request{};
    request.command_id = id;
    job_cost_file_ = ar_opened_file(JC_OPEN_MASTER_FILE(&request, zc_create_entries("", "JC") == 0 ? 1 : 0), request);
    // Job cost is optional: if its file cannot be opened, the run goes on with handle 0.
    if (job_cost_file_ < 0) job_cost_file_ = 0;
  }
  // The view needs the file handles, and the window procedures need the view, so it is made after
  // the files and before the panels.
  if (Payments()) view_ = std::make_unique<PAYMENT_VIEW>(view_file_, job_cost_file_, master_file_);
  else view_ = std::make_unique<INVOICE_VIEW>(view_file_, job_cost_file_, master_file_);

  const short screen = ar_application() ? ar_application()->ScreenFile().Handle() : 0;
  key_window_ = xw_display_panel(screen, "VIEW", "KEY", id, &KeyProc, this);
  columns_window_ = xw_display_panel(screen, "VIEW", Payments() ? "PMTCOLS" : "INVCOLS", id, &ColumnsProc, this);
  if (key_window_ == 0 || columns_window_ == 0) return false;
  // The title is cut to 30 characters after the term codes are replaced, so the limit applies to
  // the words the user sees.
  const std::string title = wklRepTermCode(Payments() ? "Customize <307I> Entry" : "Customize <306I> Entry").substr(0, 30);
  xw_chg_title(key_window_, nullptr, title.c_str());
  xw_chg_title(columns_window_, nullptr, title.c_str());

  entry_fields_ = xle_init_list(columns_window_, kEntryFieldList);
  entry_group_ = xle_ins_group(entry_fields_,
                               wklRepTermCode(Payments() ? "<307I> Entry Fields" : "<306I> Entry Fields").c_str());
  // Every available field gets a line, offered or not, so that a line's item number equals the
  // field's index in the view. ShowColumns and AddField rely on this.
  for (short i = 1; i <= view_->AvailableCount(); ++i)
    xle_ins_custom_item(entry_fields_, entry_group_,
                        view_->GetAvailable(i).caption.substr(0, kEntryFieldCaptionLen).c_str());
  xw_wr_panel(columns_window_);
  StartNaming(false);
  return true;
}

void arCustomizeEntrySession::NotifyViewsChanged() const {
  if (arApplication* app = ar_application()) app->NotifyEntryViewsChanged(view_file_);
}

void arCustomizeEntrySession::ShowColumns(bool lists) {
  for (short i = 1; i <= view_->AvailableCount(); ++i) {
    const std::string& name = view_->GetAvailable(i).name;
    // A field can be chosen only when the view allows it and it is not yet a column; outside
    // editing, all the lines are disabled.
    const bool offered = view_->FieldAvailable(name) && view_->FindColumnIndex(name) == 0;
    xle_disable_list(entry_fields_, entry_group_, i, offered && mode_ == Mode::Editing ? 0 : 1);
  }
  // The grid lists are emptied in any case, so a call without lists leaves them blank.
  for (short list = 1; list <= GridLists(); ++list) xw_del_list(columns_window_, static_cast<short>(list + 1), 0);
  if (!lists) return;
  const size_t caption_width = Payments() ? 14 : 22;
  const size_t padded_width = Payments() ? 17 : 25;
  for (short position = 1; position <= AR_VIEW_COLUMNS && !view_->GetColumnName(position).empty(); ++position) {
    const arViewField& column = view_->GetColumn(position);
    // Such a column stays in the view but is not shown.
    if (!view_->FieldAvailable(column.name)) continue;
    xw_list_item item{};
    // Payment captions are cut to 14 characters and padded to 17. For invoices the limit of 20
    // applies before the 22, and the text is padded to 25.
    std::string text = column.caption.substr(0, kEntryFieldCaptionLen).substr(0, caption_width);
    text.resize(padded_width, ' ');
    std::snprintf(item.text, sizeof item.text, "%s", text.c_str());
    // Bit 0 of the mask stands for the first grid list: a mask of 5 puts the column into lists 1
    // and 3, which are window fields 2 and 4.
    for (short list = 1; list <= GridLists(); ++list)
      if (column.grid_mask & (1 << (list - 1))) xw_ins_list(columns_window_, static_cast<short>(list + 1), 0, &item);
  }
}

void arCustomizeEntrySession::EditAttachments() {
  view_->EditAttachments();
  UpdateIndicator();
}

void arCustomizeEntrySession::UpdateIndicator() {
  // A view without a name is not asked for attachments and shows the empty icon.
  const short icon = !view_->GetName().empty() && view_->HasAttachments() ? kAttachmentsIcon : kNoAttachmentsIcon;
  if (icon == indicator_) return;
  // The old icon is removed by its handle before the new one is drawn in the same place.
  if (indicator_handle_) xw_clr_icon(key_window_, indicator_handle_);
  indicator_handle_ = xw_draw_icon(key_window_, kIndicatorRow, kIndicatorColumn, icon, 0, 0);
  indicator_ = icon;
}

void arCustomizeEntrySession::StartNaming(bool keep_lists) {
  // The mode is set first because ShowColumns reads it to disable the entry fields.
  SetMode(Mode::Naming);
  changed_ = false;
  ShowColumns(keep_lists);
  UpdateIndicator();
  xw_set_active_window(key_window_);
  xw_set_active_field(key_window_, kNameField);
}

void arCustomizeEntrySession::StartEditing() {
  SetMode(Mode::Editing);
  changed_ = false;
  ShowColumns(true);
  UpdateIndicator();
  // A view that has not been written yet has no record to delete.
  if (view_->IsNew()) xw_disable_button(columns_window_, kDelete);
  else xw_enable_button(columns_window_, kDelete);
  xw_set_active_window(columns_window_);
  xw_set_active_field(columns_window_, kEntryFieldList);
  // The cursor goes to the first field that can still be chosen; when none is left, no line is
  // selected here.
  for (short i = 1; i <= view_->AvailableCount(); ++i) {
    xw_list_item line{};
    // Line 1 is the group's heading.
    xw_get_list_def(columns_window_, kEntryFieldList, static_cast<short>(i + 1), &line);
    if (!line.disabled) {
      xle_set_active_list(entry_fields_, entry_group_, i);
      break;
    }
  }
}

// Answers 0 on every path. A blank name or a failed read leaves the session in naming mode.
short arCustomizeEntrySession::EnterName() {
  x_value_def value;
  xw_get_field(key_window_, kNameField, &value);
  const std::string name = x_get_alpha(value);
  if (name.find_first_not_of(' ') == std::string::npos) {
    wklRCString().Display(XW_MSG_STATUS, kMsgRequiredEntry);
    return 0;
  }
  const short status = view_->Load(name, true);
  // No record is not an error: the name is that of a new view, which is edited in the same way.
  if (status != XIO_OK && status != XIO_NO_RECORD) {
    xw_wr_message(0, XW_MSG_STOP, xio_io_error(view_file_, status).c_str(), 0);
    return 0;
  }
  StartEditing();
  return 0;
}

void arCustomizeEntrySession::AddField(short item) {
  if (item < 1 || item > view_->AvailableCount()) return;
  xw_list_item line{};
  // The line's disabled state was set by ShowColumns and tells whether the field may be chosen.
  // The extra 1 skips the group's heading.
  xw_get_list_def(columns_window_, kEntryFieldList, static_cast<short>(item + 1), &line);
  if (line.disabled) {
    xw_beep();
    return;
  }
  const auto& settings = view_->Settings();
  const std::vector<std::string> group = ar_view_field_group(*view_, settings, view_->GetAvailable(item).name);
  short count = 0;
  while (count < AR_VIEW_COLUMNS && !view_->GetColumnName(static_cast<short>(count + 1)).empty()) ++count;
  // The group goes in whole or not at all: with two places free, a group of three is refused
  // before any column is touched.
  if (count + static_cast<int>(group.size()) > AR_VIEW_COLUMNS) {
    wklRCString().Display(XW_MSG_WARNING, kMsgTooManyColumns);
    return;
  }
  for (const std::string& name : group) {
    const short index = view_->FindAvailableIndex(name);
    // The place is worked out again for each name, because the previous insertion may have moved
    // the job.
    const short at = insert_position(*view_, name);
    // Starting from TAMT, TJOB, the contract group goes in at 2 and then at 3, giving TAMT,
    // TCNTRT, TCNTRTI, TJOB. Fields without a fixed place go to the first free column, and count
    // goes up by one either way.
    if (at != 0) view_->InsertColumn(at, index);
    else view_->CopyAvailableToColumn(++count, index);
    if (at != 0) ++count;
  }
  changed_ = true;
  ShowColumns(true);
  // Moves on to the next field that can be chosen, so that repeated Enter keys add fields in turn.
  // The search does not wrap to the top.
  for (short next = static_cast<short>(item + 1); next <= view_->AvailableCount(); ++next) {
    xw_get_list_def(columns_window_, kEntryFieldList, static_cast<short>(next + 1), &line);
    if (!line.disabled) {
      xle_set_active_list(entry_fields_, entry_group_, next);
      break;
    }
  }
}

// Columns are removed only from the end, so no gap arises among them; the loops that look for the
// first empty name depend on that.
void arCustomizeEntrySession::EraseLast() {
  short last = 0;
  while (last < AR_VIEW_COLUMNS && !view_->GetColumnName(static_cast<short>(last + 1)).empty()) ++last;
  if (last == 0) {
    wklRCString().Display(XW_MSG_WARNING, kMsgNothingToErase);
    return;
  }
  // The name is kept because the column is cleared before the group test needs it.
  const std::string erased = view_->GetColumnName(last);
  view_->ClearColumn(last--);
  // The rest of the erased field's group goes with it.
  const auto goes_with = [&](const std::string& name) {
    // The loop stops at the first column outside the group: with TAMT, TJOB, TPHASE, TCAT, erasing
    // TCAT also removes TPHASE and TJOB and leaves TAMT.
    if (in_job_group(erased)) return is_one_of(name, {"TPHASE", "TEXTRA", "TJOB"});
    if (in_tax_group(erased) && is_payment_view(*view_)) return is_one_of(name, {"TTAXID", "TTAXGP"});
    // Erasing TCNTRTI takes a TCNTRT directly before it along, but erasing TCNTRT takes nothing
    // else.
    return erased == "TCNTRTI" && name == "TCNTRT";
  };
  while (last > 0 && goes_with(view_->GetColumnName(last))) view_->ClearColumn(last--);
  changed_ = true;
  ShowColumns(true);
}

short arCustomizeEntrySession::Save() {
  if (view_->GetColumnName(1).empty()) {
    wklRCString().Display(XW_MSG_WARNING, kMsgNoColumns);
    return 0;
  }
  // The required-field check comes before the test for changes, so it also runs on a view that was
  // only opened.
  if (!view_->CheckRequired()) return 0;
  if (!changed_) return 0;
  if (view_->Save() != XIO_OK) return 0;
  NotifyViewsChanged();
  // Back in naming mode, the saved columns stay visible, and changed_ is cleared.
  StartNaming(true);
  return 1;
}

// Asks only when there are changes, and any answer but yes keeps the editor as it is.
void arCustomizeEntrySession::Cancel() {
  if (changed_ && wklRCString().Display(XW_MSG_YES_NO_DEFAULT_NO, kMsgCancelChanges) != 1) return;
  view_->Clear();
  StartNaming(false);
}

void arCustomizeEntrySession::Delete() {
  if (wklRCString().Display(XW_MSG_YES_NO_DEFAULT_NO, kMsgDeleteView) != 1) return;
  // The application is told only when the record is really gone.
  if (view_->Delete() == XIO_OK) NotifyViewsChanged();
  view_->Clear();
  StartNaming(false);
}

short arCustomizeEntrySession::CloseColumns() {
  if (changed_) {
    const std::string what = Payments() ? "<307I> View" : "<306I> View";
    switch (wklRCString().Display(XW_MSG_YES_NO_CANCEL, kMsgSaveChanges, what)) {
      case 1:
        // When the save does not go through, for example because there are no columns, the window
        // stays open and the user's work is kept.
        if (!Save()) return 0;
        break;
      case 2: break;
      // Cancelling the question returns to the editor.
      default: return 0;
    }
  }
  End();
  return 0;
}

void arCustomizeEntrySession::Options() {
  const short screen = ar_application() ? ar_application()->ScreenFile().Handle() : 0;
  options_window_ = xw_display_panel(screen, "VIEW", "OPTSEXT", static_cast<short>(task_.ID()), &OptionsProc, this);
  if (options_window_ == 0) return;
  xw_chg_title(options_window_, nullptr, "Options");
  // Moving the key changes the view at once, so its starting position is kept for a cancel. The
  // design reaches the view only on acceptance and needs no such restoring.
  const short opened_key = view_->AccessKeyPosition();
  char stored[256];
  view_->GetDesignName(stored);
  const std::string opened_design = stored;
  x_value_def value;
  x_clear_value(value);
  x_set_alpha(value, opened_design);
  xw_put_field(options_window_, kDesignField, &value);
  xw_wr_panel(options_window_);
  ShowAccessKey();
  xw_set_active_field(options_window_, kAccessKeyLine);
  xw_disable_button(options_window_, kOptionsDesignList);
  for (;;) {
    short key = 0;
    const short read = xw_rd_panel(options_window_, &key);
    xw_window_def def{};
    // The window can disappear while the read is waiting; its fields must not be read after that.
    if (xw_get_window_def(options_window_, &def) != XW_OK) break;  // closed under the read
    if (read == XW_READ_BUTTON && key == kOptionsDesignList) {
      x_value_def typed;
      xw_get_field(options_window_, kDesignField, &typed);
      char design[TR_NAME_LEN + 1];
      ar_copy_text_256(design, typed.alpha);
      if (wklSelectReportFromList(static_cast<short>(task_.ID()), design, "Report Designs")) {
        x_set_alpha(value, design);
        xw_put_field(options_window_, kDesignField, &value);
        xw_wr_fields(options_window_, kDesignField, kDesignField);
      }
      // Choosing from the list only fills in the field; the window goes on reading.
      continue;
    }
    bool accept = read == XW_READ_BUTTON && key == kOptionsAccept;
    bool cancel = read == XW_READ_BUTTON && key == kOptionsCancel;
    // Any other end of the read counts as a cancel if neither the key nor the design has changed;
    // otherwise the user decides.
    if (!accept && !cancel) {
      x_value_def typed;
      xw_get_field(options_window_, kDesignField, &typed);
      if (view_->AccessKeyPosition() == opened_key && x_get_alpha(typed) == opened_design) {
        cancel = true;
      } else {
        switch (wklRCString().Display(XW_MSG_YES_NO_CANCEL, kMsgSaveOptions)) {
          case 1: accept = true; break;
          case 2: cancel = true; break;
          // Goes on with the outer loop, so the options window stays open.
          default: continue;
        }
      }
    }
    if (accept) {
      std::string design;
      // ValidateDesign has told the user and placed the cursor; the read goes on.
      if (!ValidateDesign(&design)) continue;
      view_->SetDesignName(design);
      // The record is not written here; the flag makes the columns window's Save do it.
      changed_ = true;
    } else {
      view_->SetAccessKeyPosition(opened_key);
    }
    break;
  }
  if (options_window_) xw_cls_window(options_window_);
  options_window_ = 0;
}

void arCustomizeEntrySession::ShowAccessKey(bool marked) {
  std::string name = view_->GetName();
  // For a view named CASH with the key at 2, the line reads C~ASH. A position of 0 or past the end
  // of the name shows no mark.
  const short key = view_->AccessKeyPosition();
  // "~" marks the access key, as in a button's caption.
  if (marked && key >= 1 && static_cast<size_t>(key) <= name.size()) name.insert(static_cast<size_t>(key - 1), "~");
  x_value_def value;
  x_clear_value(value);
  x_set_alpha(value, name);
  xw_put_field(options_window_, kAccessKeyLine, &value);
  xw_wr_fields(options_window_, kAccessKeyLine, kAccessKeyLine);
}

void arCustomizeEntrySession::MoveAccessKey(int step) {
  // Positions run from 1 to the length of the name, so with an empty name every step only beeps.
  const int to = view_->AccessKeyPosition() + step;
  if (to < 1 || to > static_cast<int>(view_->GetName().size())) {
    xw_beep();
    return;
  }
  view_->SetAccessKeyPosition(static_cast<short>(to));
  ShowAccessKey();
}

bool arCustomizeEntrySession::ValidateDesign(std::string* design) {
  x_value_def typed;
  xw_get_field(options_window_, kDesignField, &typed);
  char name[TR_NAME_LEN + 1];
  ar_copy_text_256(name, typed.alpha);
  const std::string text = name;
  // A blank field is valid and means that the view has no design.
  if (text.find_first_not_of(' ') == std::string::npos) {
    design->clear();
    return true;
  }
  // The check puts the folder into name itself, which is why the folder is stripped again below.
  if (!wklValidateDesignNameAndAddPath(name, 1)) {
    wklRCString().Display(XW_MSG_WARNING, kMsgDesignNotFound);
    xw_set_active_field(options_window_, kDesignField);
    return false;
  }
  *design = wklStripReportPathFromFilename(name);
  return true;
}

short arCustomizeEntrySession::OptionsProc(short window, short message, short field, short type, short id, long, long) {
  arCustomizeEntrySession* session = session_of(window);
  return session ? session->OnOptions(message, field, type, id) : 1;
}

short arCustomizeEntrySession::OnOptions(short message, short field, short type, short id) {
  switch (message) {
    case XW_MSG_FIELD_ENTERED:
      // The design list is offered only for the design field.
      if (field == kDesignField) xw_enable_button(options_window_, kOptionsDesignList);
      if (field == kAccessKeyLine) xw_disable_button(options_window_, kOptionsDesignList);
      // The marker shows while the key is being moved; elsewhere the name reads as it is.
      ShowAccessKey(field == kAccessKeyLine);
      return 1;
    case XW_MSG_FIELD_EVENT:
      if (field == kAccessKeyLine && type == XW_EVENT_KEY) {
        switch (id) {
          case XW_KEY_LEFT: MoveAccessKey(-1); break;
          case XW_KEY_RIGHT: MoveAccessKey(1); break;
          // These keys leave the name line for the design field, escape included. Only left and
          // right move the access key, and the remaining keys bring up a reminder.
          case XW_KEY_TAB:
          case XW_KEY_BACKTAB:
          case XW_KEY_END:
          case XW_KEY_UP:
          case XW_KEY_ESCAPE:
          case XW_KEY_ENTER: xw_set_active_field(options_window_, kDesignField); break;
          default: wklRCString().Display(XW_MSG_WARNING, kMsgUseArrowKeys);
        }
        return 0;
      }
      // Escape is let through without a check, so an unknown design name does not hold back a user
      // who wants to cancel.
      if (field == kDesignField && (type == XW_EVENT_EXIT || (type == XW_EVENT_KEY && id != XW_KEY_ESCAPE))) {
        std::string design;
        if (!ValidateDesign(&design)) return 0;
        x_value_def value;
        x_clear_value(value);
        x_set_alpha(value, design);
        // The field is rewritten with the validated name, without its folder.
        xw_put_field(options_window_, kDesignField, &value);
        xw_wr_fields(options_window_, kDesignField, kDesignField);
      }
      return 1;
    default: return 1;
  }
}

short arCustomizeEntrySession::KeyProc(short window, short message, short field, short type, short id, long, long) {
  arCustomizeEntrySession* session = session_of(window);
  return session ? session->OnKey(message, field, type, id) : 1;
}

short arCustomizeEntrySession::ColumnsProc(short window, short message, short field, short type, short id, long,
                                           long) {
  arCustomizeEntrySession* session = session_of(window);
  return session ? session->OnColumns(message, field, type, id) : 1;
}

short arCustomizeEntrySession::OnKey(short message, short field, short type, short id) {
  // Once the session has ended the view is gone, so a late message must not reach the code below.
  if (mode_ == Mode::Ended) return 1;
  switch (message) {
    case XW_MSG_FIELD_EVENT:
      // Tab, Enter and leaving the field all load the typed name.
      if (field == kNameField &&
          ((type == XW_EVENT_KEY && (id == XW_KEY_TAB || id == XW_KEY_ENTER)) || type == XW_EVENT_EXIT))
        return EnterName();
      return 1;
    case XW_MSG_BUTTON:
      switch (id) {
        case kClose: End(); return 0;
        case kList:
          // A view picked from the list goes straight into editing.
          if (view_->ChooseFromList(static_cast<short>(task_.ID()), key_window_, kNameField, true)) StartEditing();
          return 0;
        case kPrevious:
        case kNext:
          // Stepping through the views only displays them: the mode stays Naming and the entry
          // fields stay disabled until a name is entered.
          if (id == kPrevious ? view_->ReadPrevious(key_window_, kNameField) : view_->ReadNext(key_window_, kNameField))
          {
            ShowColumns(true);
            UpdateIndicator();
          }
          return 0;
        default: return 1;
      }
    case XW_MSG_ATTACHMENTS: EditAttachments(); return 0;
    case XW_MSG_CLOSE_REQUEST: End(); return 0;
    default: return 1;
  }
}

short arCustomizeEntrySession::OnColumns(short message, short field, short type, short id) {
  if (mode_ == Mode::Ended) return 1;
  switch (message) {
    case XW_MSG_ACTIVATED:
      // A view is named first.
      if (mode_ == Mode::Naming && id != 0) {
        xw_beep();
        xw_set_active_window(key_window_);
      }
      return 1;
    case XW_MSG_LIST:
      // Moving a line would break the match between item numbers and the view's field indexes.
      if (field == kEntryFieldList && (id == XW_LIST_MOVE_UP || id == XW_LIST_MOVE_DOWN)) {
        wklRCString().Display(XW_MSG_WARNING, kMsgListOrderFixed);
        return 0;
      }
      return 1;
    case XW_MSG_FIELD_EVENT:
      if (field == kEntryFieldList && type == XW_EVENT_KEY && id == XW_KEY_ENTER && mode_ == Mode::Editing) {
        short group = 0, item = 0;
        xle_get_active_list(entry_fields_, &group, &item);
        // Item 0 names no field, so there is nothing to add.
        if (item == 0) xw_beep();
        else AddField(item);
        return 0;
      }
      return 1;
    case XW_MSG_BUTTON:
      // The buttons of this window work only on a view that is being edited.
      if (mode_ != Mode::Editing) return 1;
      switch (id) {
        case kSave: Save(); return 0;
        case kCancel: Cancel(); return 0;
        case kEraseLast: EraseLast(); return 0;
        case kDelete: Delete(); return 0;
        case kAttach: EditAttachments(); return 0;
        case kOptions: Options(); return 0;
        default: return 1;
      }
    case XW_MSG_CLOSE_REQUEST:
      // Only an edited view can have unsaved changes; in naming mode the run ends without a
      // question.
      if (mode_ == Mode::Editing) return CloseColumns();
      End();
      return 0;
    default: return 1;
  }
}

// The task is told last, when the windows and files are already closed.
void arCustomizeEntrySession::End() {
  Close();
  task_.Finish();
}

void arCustomizeEntrySession::Close() {
  if (mode_ == Mode::Ended) return;
  // Set before anything is closed, so messages arriving while the windows go down are ignored and
  // a second Close returns at once.
  mode_ = Mode::Ended;
  // The list editor works on the columns window and is ended before that window closes.
  if (entry_fields_) xle_term_list(entry_fields_);
  entry_fields_ = 0;
  for (short* window : {&columns_window_, &key_window_}) {
    if (*window) xw_cls_window(*window);
    *window = 0;
  }
  // The view gives up its lock before its file closes.
  view_.reset();
  for (short* file : {&job_cost_file_, &view_file_, &master_file_}) {
    // A failed open can leave 0 or a negative number here, and neither is a file to close.
    if (*file > 0) xio_cls_file(*file);
    *file = 0;
  }
}

arCustomizeEntryTask::arCustomizeEntryTask(const arTaskInfo& info) : arTask(info) {}
// Defined here, where the session class is complete, because destroying session_ needs its full
// definition.
arCustomizeEntryTask::~arCustomizeEntryTask() = default;

void arCustomizeEntryTask::Start() {
  qvTask::Start();
  // Replacing session_ also frees the session of an earlier run.
  session_ = std::make_unique<arCustomizeEntrySession>(*this);
  // End rather than a plain return: it closes what was opened and finishes the task.
  if (!session_->Open()) session_->End();
}

// The session is closed by now but may be the caller (a window procedure): it is freed at the
// next start or with the task.
void arCustomizeEntryTask::Finish() { End(QV_TASK_SUCCEEDED); }
