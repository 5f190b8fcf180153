/*
 * Lists records with the beginning of their notes in a window, one line each, and opens an editor
 * on the chosen one. Callers add records, select those that may be edited and open the window; the
 * lines are then built from the items, and the window procedure finds the list object through the
 * window's data and passes keys and buttons to it. The window number links the two: it is zeroed
 * when the window is destroyed, and the destructor closes a window still open. An item works on
 * the caller's attachments object, or on one made by an edit and kept afterwards.
 */
#include "entry/attachment_list.h"

#include <cctype>
#include <cstring>

#include "platform/ui/attachments_dialog.h"
#include "platform/ui/model.h"
#include "platform/ui/window.h"

namespace {

constexpr short kWidth = 75;
constexpr short kListWidth = 64;
constexpr size_t kDescriptionLen = 25;
constexpr size_t kPreviewLen = 40;
// Compared with the full length of the notes: 38 characters get no dots, 39 do.
constexpr size_t kLongestWithoutEllipsis = 38;

// Each word's first letter in capitals, the others in small letters.
std::string InitialCapitals(std::string text) {
  bool word_start = true;
  for (char& c : text) {
    const auto u = static_cast<unsigned char>(c);
    c = static_cast<char>(word_start ? std::toupper(u) : std::tolower(u));
    // A character that is neither letter nor digit starts a new word, so "o'neil co" becomes
    // "O'Neil Co".
    word_start = !std::isalnum(u);
  }
  return text;
}

// The caption of a line: the record's description, 15 characters wide.
std::string Caption(short file, short record_type, const char* caption) {
  std::string text;
  if (caption) {
    text = caption;
  } else {
    xio_rec_def def{};
    if (xio_get_rec_def(file, record_type, &def) == XIO_OK) text = def.name;
  }
  text = text.substr(0, kDescriptionLen).substr(0, AR_ATTACHMENT_CAPTION_LEN);
  // Padded with blanks so that the notes after it begin in the same column on each line. A record
  // whose definition can't be read gets a caption of blanks.
  text.resize(AR_ATTACHMENT_CAPTION_LEN, ' ');
  return InitialCapitals(text);
}

// The beginning of the notes: 40 characters, cut before a final carriage return and at the first
// pair of blanks, "..." when the notes are longer.
std::string Preview(const std::string& notes) {
  std::string text = notes.substr(0, kPreviewLen);
  if (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
  if (const size_t blanks = text.find("  "); blanks != std::string::npos) text.resize(blanks);
  // Done after the search for two blanks, so a line break of two characters inside the notes turns
  // into blanks without ending the preview.
  for (char& c : text)
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  if (notes.size() > kLongestWithoutEllipsis) text += "...";
  return text;
}

}  // namespace

arAttachmentList::~arAttachmentList() {
  // The window may be gone already, so it is looked up first. It is closed while this object is
  // still whole, since the procedure reaches the object through the window's data.
  if (window_ && ui::FindWindow(window_)) xw_cls_window(window_);
  FreeItems();
}

void arAttachmentList::Init() {
  // The number is only forgotten, not closed, so no window should be open at this point.
  window_ = 0;
  FreeItems();
}

// Returns the new item's position counted from 1, the number that Select, RemoveAt and Line take,
// or 0 when nothing was added. Duplicates are accepted, and Find then gives the first.
short arAttachmentList::Add(short file, short record_type, qvioAttachments* attachments, const char* caption) {
  if (file == 0 || record_type == 0 || count_ >= AR_ATTACHMENT_ITEMS) return 0;
  auto item = std::make_unique<Item>();
  item->file = file;
  item->record_type = record_type;
  item->caption = Caption(file, record_type, caption);
  item->attachments = attachments;
  items_[static_cast<size_t>(count_)] = std::move(item);
  return ++count_;
}

short arAttachmentList::AddRecord(short file, short record_type, const char* caption) {
  return Add(file, record_type, nullptr, caption);
}

// The list keeps the bare pointer and does not own it, so the caller's object must live as long as
// the item uses it.
short arAttachmentList::AddAttachments(qvioAttachments* attachments, const char* caption) {
  if (!attachments) return 0;
  return Add(attachments->FileNumber(), attachments->RecordType(), attachments, caption);
}

arAttachmentList::Item* arAttachmentList::Find(short file, short record_type) {
  for (short i = 0; i < count_; ++i)
    if (items_[static_cast<size_t>(i)]->file == file && items_[static_cast<size_t>(i)]->record_type == record_type)
      return items_[static_cast<size_t>(i)].get();
  return nullptr;
}

void arAttachmentList::ClearSelection() {
  for (short i = 0; i < count_; ++i) items_[static_cast<size_t>(i)]->enabled = false;
}

void arAttachmentList::Select(short file, short record_type, short index) {
  Item* item = nullptr;
  // With file and record type both 0 the item is chosen by its position; otherwise the position is
  // ignored.
  if (file == 0 && record_type == 0) {
    if (index >= 1 && index <= count_) item = items_[static_cast<size_t>(index - 1)].get();
  } else {
    item = Find(file, record_type);
  }
  if (item) item->enabled = true;
}

void arAttachmentList::Unselect(short file, short record_type) {
  if (Item* item = Find(file, record_type)) item->enabled = false;
}

void arAttachmentList::RemoveAt(short index) {
  if (index < 1 || index > count_) return;
  // Removing 2 of 4 moves the third and fourth items down by one and empties the last slot, so
  // positions handed out earlier for later items no longer fit.
  for (short i = index; i < count_; ++i) items_[static_cast<size_t>(i - 1)] = std::move(items_[static_cast<size_t>(i)]);
  items_[static_cast<size_t>(--count_)].reset();
}

void arAttachmentList::FreeItems() {
  for (auto& item : items_) item.reset();
  count_ = 0;
}

std::string arAttachmentList::Line(short index) const {
  if (index < 1 || index > count_) return "";
  const Item& item = *items_[static_cast<size_t>(index - 1)];
  std::string line = item.caption;
  // A disabled item shows its caption alone and costs no file access.
  if (!item.enabled) return line;
  std::string notes;
  if (item.attachments) {
    // An object the item already holds comes first, so notes changed in the editor show at once.
    notes = item.attachments->Notes();
  } else if (xio_find_notes(item.file, item.record_type) == 1) {
    // Made only to read the notes and gone at the end of the block; Edit makes its own.
    qvioAttachments current(qvioDataFileReference(item.file), item.record_type);
    if (current.Find() == XIO_OK && current.Fetch() == XIO_OK) notes = current.Notes();
  }
  if (!notes.empty()) line += " " + Preview(notes);
  return line;
}

short arAttachmentList::OpenWindow(short application_id) {
  window_ = xw_open_window(application_id, "Attachments", kWidth, static_cast<short>(count_ + 1), &Procedure, this);
  xw_field_def def{};
  def.number = AR_ATTACHMENTS_LIST;
  def.type = XW_LIST;
  def.row = 1;
  def.column = 2;
  def.width = kListWidth;
  def.length = kListWidth;
  // An empty list still gets a height of one row.
  def.height = count_ > 0 ? count_ : 1;
  xw_define_field(window_, &def);
  xw_draw_button(window_, AR_ATTACHMENTS_CLOSE, "~Close", 0, 0, 0);
  xw_draw_button(window_, AR_ATTACHMENTS_EDIT, "~Edit...", 0, 0, XW_BUTTON_DEFAULT);
  ShowLines();
  // Comes after ShowLines, which puts back the selection it found and would otherwise undo this
  // one.
  x_value_def first{};
  first.number = count_ > 0 ? 1 : 0;
  xw_put_field(window_, AR_ATTACHMENTS_LIST, &first);
  xw_wr_fields(window_, AR_ATTACHMENTS_LIST, AR_ATTACHMENTS_LIST);
  xw_set_active_field(window_, AR_ATTACHMENTS_LIST);
  return window_;
}

void arAttachmentList::ShowLines() {
  // Remembered before the lines are deleted and put back afterwards, so the same line stays chosen
  // after an edit.
  x_value_def current{};
  xw_get_field(window_, AR_ATTACHMENTS_LIST, &current);
  xw_del_list(window_, AR_ATTACHMENTS_LIST, 0);
  for (short i = 1; i <= count_; ++i) {
    xw_list_item line{};
    // The item starts zeroed and the copy leaves out its last byte, so a long line is cut but
    // still terminated.
    std::strncpy(line.text, Line(i).c_str(), sizeof line.text - 1);
    line.disabled = items_[static_cast<size_t>(i - 1)]->enabled ? 0 : 1;
    xw_ins_list(window_, AR_ATTACHMENTS_LIST, 0, &line);
  }
  xw_put_field(window_, AR_ATTACHMENTS_LIST, &current);
  xw_wr_fields(window_, AR_ATTACHMENTS_LIST, AR_ATTACHMENTS_LIST);
}

void arAttachmentList::Edit() {
  x_value_def chosen{};
  xw_get_field(window_, AR_ATTACHMENTS_LIST, &chosen);
  const auto index = static_cast<short>(chosen.number);
  // The list number counts from 1 and is 0 when nothing is chosen. A disabled line is refused with
  // the same beep.
  if (index < 1 || index > count_ || !items_[static_cast<size_t>(index - 1)]->enabled) {
    xw_beep();
    return;
  }
  Item& item = *items_[static_cast<size_t>(index - 1)];
  std::unique_ptr<qvioAttachments> made;
  qvioAttachments* attachments = item.attachments;
  if (!attachments) {
    made = std::make_unique<qvioAttachments>(qvioDataFileReference(item.file), item.record_type);
    if (made->Find() != XIO_OK || made->Fetch() != XIO_OK) {
      xw_beep();
      return;
    }
    attachments = made.get();
  }
  // An object made here is the item's own: its record exists, and the dialog writes it.
  qvAttachmentsDlg dialog(window_, attachments, "", made ? 1 : 0);
  // On cancel, or when the notes are unchanged, an object made here is destroyed on return and the
  // item stays without one.
  if (!dialog.DoModal() || !dialog.NotesChanged()) return;
  if (made) {
    // Ownership moves to the item first and the working pointer is taken from there, because made
    // is empty after the move. Later edits and Line then use this object.
    item.owned = std::move(made);
    item.attachments = item.owned.get();
  }
  ShowLines();
}

// Answers 0 for messages it has dealt with and 1 for the rest, including those that arrive when
// the window has no list as its data.
short arAttachmentList::Procedure(short window, short message, short field, short type, short id, long, long) {
  auto* list = static_cast<arAttachmentList*>(xw_get_data(window));
  if (!list) return 1;
  if (message == XW_MSG_FIELD_EVENT && field == AR_ATTACHMENTS_LIST && type == XW_EVENT_KEY && id == XW_KEY_ENTER) {
    list->Edit();
    return 0;
  }
  if (message == XW_MSG_BUTTON) {
    if (id == AR_ATTACHMENTS_EDIT) list->Edit();
    else if (id == AR_ATTACHMENTS_CLOSE) xw_cls_window(window);
    return 0;
  }
  if (message == XW_MSG_CLOSE_REQUEST) {
    xw_cls_window(window);
    return 0;
  }
  // Compared first so that the end of another window does not wipe the number of the current one.
  // With the number at 0 the destructor has nothing left to close.
  if (message == XW_MSG_DESTROYED && list->window_ == window) list->window_ = 0;
  return 1;
}
