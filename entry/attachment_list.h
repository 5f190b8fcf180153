// The attachments list: the records an entry touches that may carry notes and attached files
// (the customer, the contract and its item, the job and extra, the activity itself), in a small
// window "Attachments" where the user picks one and opens its notes and attachments dialog. A
// line shows the record's description and the beginning of its notes.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/io/qvio.h"

inline constexpr short AR_ATTACHMENT_ITEMS = 10;
inline constexpr size_t AR_ATTACHMENT_CAPTION_LEN = 15;

// Window items.
enum : short {
  AR_ATTACHMENTS_LIST = 1,
  AR_ATTACHMENTS_CLOSE = 4,
  AR_ATTACHMENTS_EDIT = 11,
};

class arAttachmentList {
 public:
  arAttachmentList() = default;
  ~arAttachmentList();
  arAttachmentList(const arAttachmentList&) = delete;
  arAttachmentList& operator=(const arAttachmentList&) = delete;

  // No window, no items.
  void Init();
  // An item for the record of a file's record type that is current when it is opened; caption
  // null: the record type's description. The new item's index (from 1), 0 when nothing was
  // added (file or record type 0, or the list full).
  short AddRecord(short file, short record_type, const char* caption);
  // An item for the caller's attachments object, which stays the caller's (its record may not be
  // written yet); 0 without an object.
  short AddAttachments(qvioAttachments* attachments, const char* caption);
  // Items apply to the entry at hand only when selected; only those can be opened.
  void ClearSelection();
  // By file and record type; with both 0, the item at index.
  void Select(short file, short record_type, short index = 0);
  void Unselect(short file, short record_type);
  void RemoveAt(short index);
  void FreeItems();
  short Count() const { return count_; }

  // Opens the window (buttons "~Close" and "~Edit...", one line per item); answers its number.
  short OpenWindow(short application_id = 0);
  short Window() const { return window_; }
  // The line of an item (from 1) as the window shows it.
  std::string Line(short index) const;

 private:
  struct Item {
    short file = 0, record_type = 0;
    bool enabled = false;
    std::string caption;                     // AR_ATTACHMENT_CAPTION_LEN characters
    std::unique_ptr<qvioAttachments> owned;  // made for the occasion and kept once changed
    qvioAttachments* attachments = nullptr;  // the caller's, or owned
  };
  static short Procedure(short window, short message, short field, short type, short id, long a5, long a6);
  short Add(short file, short record_type, qvioAttachments* attachments, const char* caption);
  Item* Find(short file, short record_type);
  // The notes and attachments dialog of the chosen line.
  void Edit();
  void ShowLines();

  short window_ = 0;
  short count_ = 0;
  std::array<std::unique_ptr<Item>, AR_ATTACHMENT_ITEMS> items_;
};
