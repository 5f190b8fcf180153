// The tie of a customer or a contact to its company or person in the suite's address book, as
// the setup windows keep it: the record's entity loaded when the record is shown, an entity of
// the typed name offered, the record's values sent to the entity before a write and the entity
// saved after it, its id then stored in the record.
//
// Per record shown (Read starts it again):
//
//   read: linked (the id loaded) or not --> edited (matched, pushed, chosen) --> before write
//   (stopped while another record holds the entity) --> after write (entity saved, id stored)
//
// A failed load of an id the book does not hold makes the record unlinked (a new entity is
// saved at the next write); any other failure (the book unreadable or out of reach) keeps the
// record's id, so that no second entity is made for it, and the next write reports the failure.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "app/address_book.h"
#include "platform/ui/record_setup.h"

struct IABRecordEntity;

// A record field, the entity's property that it is sent to and the page-1 field that shows it
// (0: the key panel's name field, 2). Properties read only (the company's type) have no record
// field.
struct arEntityProperty {
  const char* field;
  const char* property;
  short page_field;
};

// What differs between the customer and the contact windows.
struct arEntityKind {
  int entity_kind;  // AB_COMPANY or AB_PERSON
  const char* file_name;  // the window's prenamed file, opened again for look-ups by id
  short id_key;           // the file's key on the id field
  const char* code_field, *name_field, *id_field;
  size_t name_length;     // of the record's name
  int in_use_message, one_match_message, matches_message, rename_message, save_failed_message;
  const char* described_by;  // the property shown with a single match's name
  std::span<const arEntityProperty> properties;
  short last_page_field;  // page-1 fields redrawn after a copy: 1 to this
  bool push_refused_on_failure;  // a property the entity refuses refuses the field
};

// Icons of the key panel, right of the name field.
enum : short {
  AR_AB_ICON_BUTTON = 158,
  AR_AB_ICON_PRESSED = 159,
  AR_AB_ICON_IN_NAME = 11000,
  AR_AB_ICON_LINKED = 11001,
  AR_AB_ICON_UNLINKED = 11002,
};

// Draws the address-book button (icon 158) and the link icon (11002) right of field 2 of the
// key panel; answers their handles.
void ar_show_address_book_icon(short key_panel, short* button, short* link);

class arEntityLink {
 public:
  explicit arEntityLink(const arEntityKind& kind);
  ~arEntityLink();
  arEntityLink(const arEntityLink&) = delete;
  arEntityLink& operator=(const arEntityLink&) = delete;

  // The look-up file and the entity; without an address book the entity stays missing and
  // saves fail.
  void Open();
  void WindowBuilt(short key_panel);
  // Called after the entity was copied to the panels (the customer window's locks).
  void OnCopied(std::function<void(const x_setup_info*)> copied) { copied_ = std::move(copied); }

  void Read(const x_setup_info* info);
  // Copies the entity when it is due: onto page 1 while it is shown, else into the record.
  void Refresh(const x_setup_info* info);
  bool CopyToPanel(const x_setup_info* info);
  // A page-1 field left: its text goes to the entity. False when the entity refused it.
  bool PushField(const x_setup_info* info);
  // The name field left.
  void NameLeft(const x_setup_info* info);
  // The record's values to the entity, each that differs.
  void CopyRecordToEntity(short file, short record_type);
  short BeforeWrite(const x_setup_info* info);
  // Saves the entity and stores its id; a failure is told and the record stays as written (1).
  short AfterWrite(const x_setup_info* info);
  // The window's message hook: the address-book button.
  void OnWindowMessage(const x_setup_info* info);

  IABRecordEntity* Entity() const { return entity_; }
  bool Linked() const { return linked_; }
  bool Chosen() const { return chosen_; }
  void SetLinkIcon(short icon) const;
  void SetButtonIcon(short icon) const;
  short LinkIcon() const { return link_icon_; }

 private:
  arABLinkRecord LinkRecord(const x_setup_info* info, const std::string& name) const;
  void NewEntity();
  // Makes the entity of that id the current one: copy pending and chosen.
  void Take(const x_setup_info* info, IABRecordEntity* entity);
  bool TakeById(const x_setup_info* info, const std::string& id);
  // The selection dialog (empty name, the key); true when an entity was taken.
  bool Select(const x_setup_info* info, bool browse, IABSearch* search);

  const arEntityKind& kind_;
  IABRecordEntity* entity_ = nullptr;
  short lookup_file_ = 0;
  short key_panel_ = 0, button_icon_ = 0, link_icon_ = 0;
  bool linked_ = false, chosen_ = false, copy_pending_ = false, button_pressed_ = false;
  bool unreadable_told_ = false;  // the book could not be read: told once a window
  std::string name_as_loaded_;
  std::function<void(const x_setup_info*)> copied_;
};
