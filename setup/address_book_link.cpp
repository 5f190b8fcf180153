/*
 * Keeps one address-book entity in step with the record shown in a setup window. Read loads the
 * entity by the id stored in the record; NameLeft and Select may replace it, and both do so
 * through Take. CopyToPanel and Refresh bring the entity's properties to the panels or the record,
 * while PushField and CopyRecordToEntity send texts the other way. BeforeWrite must run before the
 * record's write and AfterWrite after it, because AfterWrite saves the entity and puts its id into
 * the record just written. The flags linked_, chosen_ and copy_pending_ carry the state between
 * these calls, and Read resets them.
 */
#include "setup/address_book_link.h"

#include <utility>

#include "app/panel_fields.h"
#include "app/suite_session.h"
#include "platform/db/company.h"
#include "platform/io/io.h"
#include "platform/text/rcstring.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "setup/setup_fields.h"
#include "suite/interfaces/address_book.h"

namespace {

constexpr short kKeyField = 1;
constexpr short kNameField = 2;
// The book compares and keeps names to this length.
constexpr size_t kEntityNameLength = 30;
// BeforeWrite cuts an id to this length before it looks for the record holding it.
constexpr size_t kEntityIdLength = 81;

std::string key_of(const x_setup_info* info) { return std::string(ar_field_value(info->key_panel, kKeyField).alpha); }

std::string panel_text(short panel, short field) { return std::string(ar_field_value(panel, field).alpha); }

// Any kind other than AB_COMPANY gives a person. Without a session the pointer is null on return;
// a caller that gets an object must release it or hand it to Take.
HRESULT make_entity(int entity_kind, IABRecordEntity** entity) {
  *entity = nullptr;
  arSuiteSession* session = ar_suite_session_get();
  if (!session) return E_UNEXPECTED;
  const bool company = entity_kind == AB_COMPANY;
  return session->GetObject(company ? CLSID_ABCompany : CLSID_ABPerson, company ? IID_IABCompany : IID_IABPerson,
                            reinterpret_cast<void**>(entity));
}

// A missing entity and a failed read both give an empty text, so the caller cannot tell them from
// a blank property.
std::string property_of(IABRecordEntity* entity, const char* name) {
  BSTR value;
  if (!entity || FAILED(entity->GetProperty(name, &value))) return {};
  return value.str();
}

}  // namespace

// With the name at column 20 and a width of 35, the button is drawn at column 57 and the link icon
// at 60. When the name field has no definition, both handles keep the caller's values.
void ar_show_address_book_icon(short key_panel, short* button, short* link) {
  xw_field_def def{};
  if (xw_get_field_def(key_panel, kNameField, &def) != XW_OK) return;
  // A column clear of the field: its editor takes a little more than its characters.
  const auto column = static_cast<short>(def.column + def.width + 2);
  *button = xw_draw_icon(key_panel, def.row, column, AR_AB_ICON_BUTTON, 0, 0);
  *link = xw_draw_icon(key_panel, def.row, static_cast<short>(column + 3), AR_AB_ICON_UNLINKED, 0, 0);
}

arEntityLink::arEntityLink(const arEntityKind& kind) : kind_(kind) {}

arEntityLink::~arEntityLink() {
  if (entity_) entity_->Release();
  if (lookup_file_) xio_cls_file(lookup_file_);
}

// Needs a fresh object, as earlier contents of entity_ and lookup_file_ would be overwritten.
// Neither failure stops the window: the entity stays null and the file 0.
void arEntityLink::Open() {
  ar_suite_session_refresh();
  make_entity(kind_.entity_kind, &entity_);
  xio_open_def open{};
  if (xio_open_prenamed_def(&open, kind_.file_name, 1, XIO_READ_ONLY) == XIO_OK &&
      xio_open_prenamed_file(&open, false) == XIO_OK)
    lookup_file_ = open.file;
}

void arEntityLink::WindowBuilt(short key_panel) {
  key_panel_ = key_panel;
  ar_show_address_book_icon(key_panel, &button_icon_, &link_icon_);
}

// A handle of 0 means that the icon was not drawn; the call then does nothing.
void arEntityLink::SetLinkIcon(short icon) const {
  if (link_icon_) xw_chg_icon(key_panel_, link_icon_, icon);
}

void arEntityLink::SetButtonIcon(short icon) const {
  if (button_icon_) xw_chg_icon(key_panel_, button_icon_, icon);
}

// Select and BeforeWrite pass an empty name; NameLeft passes the typed one, for which it wants
// matches.
arABLinkRecord arEntityLink::LinkRecord(const x_setup_info* info, const std::string& name) const {
  return {lookup_file_, kind_.id_key, 1, kind_.entity_kind, AR_LINK_AR_RECORD, name, key_of(info)};
}

void arEntityLink::NewEntity() {
  if (entity_) entity_->NewEntity();
}

void arEntityLink::Read(const x_setup_info* info) {
  // A copy still pending from the record shown before would let Refresh write that entity's values
  // into this one.
  chosen_ = copy_pending_ = false;
  linked_ = false;
  const std::string id = ar_record_alpha(info->file, info->record_type, kind_.id_field);
  if (info->new_record || id.empty()) {
    NewEntity();
    SetLinkIcon(AR_AB_ICON_UNLINKED);
    return;
  }
  name_as_loaded_ = ar_record_alpha(info->file, info->record_type, kind_.name_field);
  // A missing entity gives E_UNEXPECTED, not the unknown-id code, so the record's id is kept and
  // the warning below applies.
  const HRESULT loaded = entity_ ? entity_->Load(VARIANT(BSTR(id))) : E_UNEXPECTED;
  if (SUCCEEDED(loaded)) {
    linked_ = true;
    SetLinkIcon(AR_AB_ICON_LINKED);
    return;
  }
  SetLinkIcon(AR_AB_ICON_UNLINKED);
  // Only an id the book does not hold unlinks the record: a book out of reach keeps the id.
  if (loaded == AB_E_NO_SUCH_ID) {
    NewEntity();
    return;
  }
  if (!unreadable_told_) {
    unreadable_told_ = true;
    const std::string book = (db::Company::folder() / "addressbook.json").string();
    xw_wr_message(0, XW_MSG_WARNING,
                  ("The address book " + book + " cannot be read.  The links to it are kept as they are.").c_str(), 0);
  }
}

// True without any work when no copy is pending. The name goes to the key panel at once, the other
// properties only while page 1 is shown; until then copy_pending_ stays set. False means that a
// property could not be read: fields before it are already filled and the copy is still pending.
bool arEntityLink::CopyToPanel(const x_setup_info* info) {
  if (!copy_pending_ || !entity_) return true;
  BSTR name;
  if (FAILED(entity_->GetProperty("Name", &name))) return false;
  ar_put_field_text(info->key_panel, kNameField, name.str());
  xw_wr_fields(info->key_panel, kNameField, kNameField);
  xw_field_def def{};
  xw_get_field_def(info->key_panel, kNameField, &def);
  def.changed = 1;
  xw_chg_field(info->key_panel, kNameField, &def);
  // The record is changed as if typed: the window takes its lock.
  xw_send_message(info->key_panel, XW_MSG_VALUE_CHANGING, kNameField, 0, 0, 0, 0);
  if (info->page_shown != 1 || !info->page_panel) return true;
  for (const arEntityProperty& p : kind_.properties) {
    // Skips the name, which is already on the key panel, and properties without a record field.
    if (!p.field || !p.page_field) continue;
    BSTR value;
    if (FAILED(entity_->GetProperty(p.property, &value))) return false;
    ar_put_field_text(info->page_panel, p.page_field, value.str());
    xw_get_field_def(info->page_panel, p.page_field, &def);
    def.changed = 1;
    xw_chg_field(info->page_panel, p.page_field, &def);
  }
  xw_wr_fields(info->page_panel, 1, kind_.last_page_field);
  copy_pending_ = false;
  if (copied_) copied_(info);
  return true;
}

// While another page is shown the copy stays pending after the record is filled, so page 1 still
// gets the values, and copied_ its call, once that page appears.
void arEntityLink::Refresh(const x_setup_info* info) {
  if (info->page_shown == 1 && (chosen_ || linked_)) {
    CopyToPanel(info);
    return;
  }
  if (!copy_pending_ || !entity_) return;
  // Another page: the entity's values go straight into the record.
  for (const arEntityProperty& p : kind_.properties)
    if (p.field && p.page_field)
      ar_put_record_alpha(info->file, info->record_type, p.field, property_of(entity_, p.property));
}

// True also when there is nothing to send: no entity, an unchanged field or a field without a
// property. A refused value gives false only for a kind with push_refused_on_failure; for others
// the refusal is passed over.
bool arEntityLink::PushField(const x_setup_info* info) {
  if (!entity_ || !ar_field_changed(info->event_panel, info->field)) return true;
  for (const arEntityProperty& p : kind_.properties) {
    if (p.page_field != info->field) continue;
    const HRESULT set = entity_->SetProperty(p.property, panel_text(info->event_panel, info->field));
    return SUCCEEDED(set) || !kind_.push_refused_on_failure;
  }
  return true;
}

// Takes over the caller's reference, so the caller must not release the entity afterwards. The
// flags are set first because CopyToPanel does nothing without copy_pending_. chosen_ also stops
// NameLeft from asking again and makes AfterWrite save.
void arEntityLink::Take(const x_setup_info* info, IABRecordEntity* entity) {
  if (entity_) entity_->Release();
  entity_ = entity;
  copy_pending_ = chosen_ = true;
  CopyToPanel(info);
}

// The new object is loaded before the current one is given up, so an id that does not load leaves
// the current entity in place.
bool arEntityLink::TakeById(const x_setup_info* info, const std::string& id) {
  IABRecordEntity* entity = nullptr;
  if (FAILED(make_entity(kind_.entity_kind, &entity))) return false;
  if (FAILED(entity->Load(VARIANT(BSTR(id))))) {
    entity->Release();
    return false;
  }
  Take(info, entity);
  return true;
}

// Only the id of the selected entity is used: TakeById loads an object of the record's own kind
// from it.
bool arEntityLink::Select(const x_setup_info* info, bool browse, IABSearch* search) {
  const arABLinkRecord record = LinkRecord(info, "");
  const arABLink link(&record);
  IABEntity* selected = nullptr;
  if (!ar_select_address_book_entity(link, &selected, browse, search)) return false;
  BSTR id;
  const HRESULT got = selected->GetId(&id);
  selected->Release();
  return SUCCEEDED(got) && TakeById(info, id.str());
}

// For a linked record a different name is a rename, which the user must confirm or lose; for an
// unlinked one the book is searched for the name. Once an entity is chosen, neither happens.
void arEntityLink::NameLeft(const x_setup_info* info) {
  if (chosen_) return;
  const short panel = info->key_panel;
  const std::string text = panel_text(panel, kNameField);
  wklRCString message;
  if (linked_) {
    if (ar_field_changed(panel, kNameField) && text != name_as_loaded_ &&
        message.Display(XW_MSG_YES_NO, kind_.rename_message) != XW_ANSWER_YES) {
      ar_put_field_text(panel, kNameField, name_as_loaded_);
      xw_wr_fields(panel, kNameField, kNameField);
      return;
    }
    // The entity gets at most 30 characters: of a contact's name of 35 the last five stay in the
    // record only.
    if (entity_) entity_->SetProperty("Name", text.substr(0, kEntityNameLength));
    name_as_loaded_ = text;
    return;
  }
  const arABLinkRecord record = LinkRecord(info, text);
  const arABLink link(&record);
  IABSearch* search = nullptr;
  int count = 0;
  std::string id;
  const HRESULT searched = link.CountMatches(&search, &count, &id);
  if (SUCCEEDED(searched)) {
    // Set before any match is offered, so that declining the offer still leaves the entity with
    // the typed name.
    if (entity_) entity_->SetProperty("Name", text.substr(0, kEntityNameLength));
    if (count == 1) {
      IABRecordEntity* match = nullptr;
      if (SUCCEEDED(make_entity(kind_.entity_kind, &match)) && SUCCEEDED(match->Load(VARIANT(BSTR(id))))) {
        const std::string name = property_of(match, "Name"), described = property_of(match, kind_.described_by);
        if (message.Display(XW_MSG_YES_NO, kind_.one_match_message, name, described) == XW_ANSWER_YES) {
          Take(info, match);
          // Take now owns the object; without this the release below would drop a reference that
          // entity_ still uses.
          match = nullptr;
        }
      }
      if (match) match->Release();
    } else if (count == 2 && message.Display(XW_MSG_YES_NO, kind_.matches_message) == XW_ANSWER_YES) {
      Select(info, true, search);
    }
  }
  if (search) search->Release();
}

void arEntityLink::CopyRecordToEntity(short file, short record_type) {
  if (!entity_) return;
  for (const arEntityProperty& p : kind_.properties) {
    if (!p.field) continue;
    std::string value = ar_record_alpha(file, record_type, p.field);
    // Cut before the comparison: a name of 35 characters would otherwise differ from the 30 kept
    // in the book at each write, and an unchanged entity would be set again.
    if (std::string(p.property) == "Name") value = value.substr(0, kEntityNameLength);
    if (property_of(entity_, p.property) != value) entity_->SetProperty(p.property, value);
  }
}

// Answers 1 to let the write go on, 0 to stop it. An entity without an id cannot belong to another
// record, so it skips the question.
short arEntityLink::BeforeWrite(const x_setup_info* info) {
  BSTR id;
  if (entity_ && SUCCEEDED(entity_->GetId(&id)) && !id.empty()) {
    const arABLinkRecord record = LinkRecord(info, "");
    const arABLink link(&record);
    std::string holder;
    // Finding the record's own key is no conflict; only a different code leads to the question.
    if (link.FindCode(id.str().substr(0, kEntityIdLength), &holder) && !ar_same_code(holder, key_of(info))) {
      if (wklRCString().Display(XW_MSG_OK_CANCEL, kind_.in_use_message) == XW_ANSWER_OK) {
        // Take puts the name on the key panel only; this carries it into the record. The write
        // stops even when an entity was taken, so the user has to write again.
        if (Select(info, false, nullptr))
          ar_put_record_alpha(info->file, info->record_type, kind_.name_field, panel_text(info->key_panel, kNameField));
        return 0;
      }
      // A new entity is made of this record's values.
      NewEntity();
      // With linked_ cleared, AfterWrite cannot take its early return, so the new entity is saved
      // and its id replaces the shared one.
      linked_ = false;
    }
  }
  CopyRecordToEntity(info->file, info->record_type);
  return 1;
}

short arEntityLink::AfterWrite(const x_setup_info* info) {
  VARIANT_BOOL dirty = VARIANT_FALSE;
  HRESULT result = entity_ ? entity_->IsDirty(&dirty) : E_UNEXPECTED;
  // The save is skipped only for a linked entity that is neither changed nor newly chosen. A
  // chosen or unlinked one must still get its id into the record, changed or not.
  if (SUCCEEDED(result) && dirty != VARIANT_TRUE && linked_ && !chosen_) return 1;
  BSTR id;
  if (SUCCEEDED(result)) result = entity_->Save();
  // The id is read after the save, and the record is then replaced a second time to hold it. A
  // failed step skips those after it.
  if (SUCCEEDED(result)) result = entity_->GetId(&id);
  if (SUCCEEDED(result)) {
    ar_put_record_alpha(info->file, info->record_type, kind_.id_field, id.str());
    if (xio_rep_record(info->file, info->record_type) != XIO_OK) result = E_FAIL;
  }
  if (FAILED(result)) {
    wklRCString().Display(XW_MSG_STOP, kind_.save_failed_message);
    return 1;
  }
  linked_ = true;
  SetLinkIcon(AR_AB_ICON_LINKED);
  return 1;
}

void arEntityLink::OnWindowMessage(const x_setup_info* info) {
  // The click counts only while the key panel is active with the cursor in the name. It is merely
  // noted here; the field event that follows opens the selection.
  if (info->message == XW_MSG_ATTACHMENTS && info->type == 1 && info->event_panel == info->key_panel &&
      xw_active_window() == info->key_panel && xw_active_field(info->key_panel) == kNameField) {
    button_pressed_ = true;
    SetButtonIcon(AR_AB_ICON_PRESSED);
    // The click leaves the name as a Tab would: the selection opens at once.
    xw_post_message(key_panel_, XW_MSG_FIELD_EVENT, kNameField, XW_EVENT_KEY, XW_KEY_TAB, 0, 0);
    return;
  }
  if (info->message != XW_MSG_FIELD_EVENT || !button_pressed_) return;
  // Cleared before the dialog opens, so that a field event arriving meanwhile does not open a
  // second one.
  button_pressed_ = false;
  if (!Select(info, false, nullptr)) {
    SetButtonIcon(AR_AB_ICON_IN_NAME);
    return;
  }
  SetButtonIcon(AR_AB_ICON_BUTTON);
}
