// The module's link to the suite's address book (suite/interfaces/address_book.h): the
// companies and persons that customers, contacts and vendors are linked to, and the AR records
// already linked to them. An AR record carries the id of its entity in an id field of its own
// file, indexed by one key; one entity is linked to one record at most.
#pragma once

#include <string>
#include <string_view>

#include "platform/modules/com.h"

class arSuiteSession;
struct IABEntity;
struct IABFilter;
struct IABSearch;

// Link kinds.
enum : int {
  AR_LINK_VENDOR = 0,
  AR_LINK_AR_RECORD = 1,  // a customer or a contact
};

// One kind of AR record that links to the address book, built by the record's setup: a
// customer's is {customer file, 11, 1, AB_COMPANY, AR_LINK_AR_RECORD, name, customer code}.
struct arABLinkRecord {
  short file;         // the open data file that holds the linked records
  short key_index;    // its key on the id field
  short record_type;  // of the linked records
  int entity_kind;    // AB_COMPANY or AB_PERSON
  int link_kind;      // AR_LINK_*
  std::string name;   // the record's name, searched in the address book; may be empty
  std::string own_code;  // unformatted code of the record being set up
};

class arABLink {
 public:
  // Takes the suite connection (none without a suite manager); the record is not owned.
  explicit arABLink(const arABLinkRecord* record);
  arABLink(const arABLink&) = delete;
  arABLink& operator=(const arABLink&) = delete;

  arSuiteSession* Session() const { return session_; }
  const arABLinkRecord& Record() const { return *record_; }
  std::string OwnCode() const { return record_->own_code; }
  // The id field of the linked records ("CCOMPID", "COPERID", "VCOMPID"); "" for another kind.
  std::string IdFieldName() const;
  // 1 with the code of the AR record that carries the id (the whole id, not a part of it);
  // else 0. The file's record buffer is left as it was.
  short FindCode(const std::string& id, std::string* code) const;
  // Adds the criteria: the record's entity kind, and its name as the name or the sort-as.
  HRESULT SetSearchFilter(IABFilter* filter) const;
  // Searches the address book for the record's name into *search (the caller releases it) and
  // counts the entities no AR record carries yet: 0, 1, or 2 for two or more; *id is the last
  // one counted. Needs the connection.
  HRESULT CountMatches(IABSearch** search, int* count, std::string* id) const;

 private:
  // The code field read back for a found id ("CUST", "COCONT", "VENDOR").
  std::string CodeFieldName() const;

  arSuiteSession* session_;
  const arABLinkRecord* record_;
};

// Whether two record codes name the same record for the address book: compared without regard
// to case.
bool ar_same_code(std::string_view a, std::string_view b);

// Lets the user pick the address-book company or person for the link's record: from the search
// result when browse, else from the control's own search. An entity already linked to an AR
// record is refused with a warning saying by whom, and the choice is offered again. True with
// the entity in *selected (the caller releases it); false when the user cancelled or the
// address book cannot be had, *selected then null.
bool ar_select_address_book_entity(const arABLink& link, IABEntity** selected, bool browse, IABSearch* search);
