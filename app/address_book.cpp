/*
 * Finds out which address-book entities are already taken by AR records and lets the user pick one
 * that is free. FindCode is the centre: it turns an entity id into the code of the record carrying
 * it, by a keyed read of the data file. CountMatches runs a search built by SetSearchFilter and
 * puts each entity it reads through FindCode. The selection loop does the same with the user's
 * choice, and keeps asking while the chosen entity is in use.
 */
#include "app/address_book.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

#include "app/constants.h"
#include "app/panel_fields.h"
#include "app/suite_session.h"
#include "platform/io/io.h"
#include "platform/text/format.h"
#include "platform/ui/message_box.h"
#include "suite/interfaces/address_book.h"

namespace {

// The part of the record's name that the address book compares.
constexpr size_t kSearchedNameLength = 30;
// The longest id read from an entity and looked up.
constexpr size_t kEntityIdLength = 36;
constexpr size_t kLookedUpIdLength = 81;

// The code formats of customers and contacts, also the terms that name them.
constexpr short kCustomerFormat = 300;
constexpr short kContactFormat = 301;

}  // namespace

// Codes of different length are never equal, because both ends are passed: "ab1" equals "AB1" but
// not "AB1 ". The characters are taken as unsigned because std::tolower is undefined for negative
// values other than EOF.
bool ar_same_code(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// Only the pointer to the record is kept, so the record must outlive the link. The session may be
// null, which the searching methods test before use.
arABLink::arABLink(const arABLinkRecord* record) : session_(ar_suite_session_get()), record_(record) {}

// The link kind decides first: a vendor gets its field whatever its entity kind is.
std::string arABLink::IdFieldName() const {
  if (record_->link_kind == AR_LINK_VENDOR) return std::string(ar_vendor_company_id_field);
  if (record_->link_kind != AR_LINK_AR_RECORD) return {};
  if (record_->entity_kind == AB_COMPANY) return std::string(ar_customer_company_id_field);
  if (record_->entity_kind == AB_PERSON) return std::string(ar_contact_person_id_field);
  return {};
}

std::string arABLink::CodeFieldName() const {
  if (record_->link_kind != AR_LINK_AR_RECORD) return "VENDOR";
  return record_->entity_kind == AB_COMPANY ? "CUST" : "COCONT";
}

// Seeks the id by key and answers 1 only if the record read carries exactly that id. If "A12" is
// sought and the read lands on "A123", the answer is 0. *code is written only on success.
short arABLink::FindCode(const std::string& id, std::string* code) const {
  const short file = record_->file;
  const short type = record_->record_type;
  const short id_field = xio_num(file, 2, type, IdFieldName());
  const short code_field = xio_num(file, 2, type, CodeFieldName());
  const std::string wanted = id.substr(0, kLookedUpIdLength);
  // These cases leave before the record buffer is touched, so nothing has to be restored for them.
  if (wanted.empty() || id_field == 0 || code_field == 0) return 0;
  // The caller may be setting up a record of this file: its buffer goes back as it was.
  const short saved = xio_save_record(file, type);
  // Without a saved copy the read would overwrite the caller's record for good, so it is not
  // tried.
  if (saved == 0) return 0;
  std::string stored, found_code;
  // Both texts are copied out of the buffer here, before the restore below replaces its contents.
  // The steps stop at the first one that fails.
  const bool found = xio_put_text(file, type, id_field, wanted) == XIO_OK &&
                     xio_rd_ge(file, type, record_->key_index, 0) == XIO_OK &&
                     xio_get_text(file, type, id_field, &stored) == XIO_OK && stored == wanted &&
                     xio_get_text(file, type, code_field, &found_code) == XIO_OK;
  // The restore needs the saved copy, so the copy is given up only afterwards.
  xio_restore_record(file, saved, 1, 0);
  xio_unsave_record(file, saved);
  if (!found) return 0;
  *code = found_code;
  return 1;
}

// Adds one criterion at a time and stops at the first failure, leaving those already added in the
// filter. The name is cut before it is compared, so a name of 35 characters is searched by its
// first 30.
HRESULT arABLink::SetSearchFilter(IABFilter* filter) const {
  if (!session_) return E_UNEXPECTED;
  const std::string name = record_->name.substr(0, kSearchedNameLength);
  struct Criterion {
    const char* field;
    VARIANT value;
    int join;  // 0: the first, no join
  };
  const Criterion criteria[] = {
      {"Type", VARIANT(static_cast<int32_t>(record_->entity_kind)), 0},
      {"Name", VARIANT(BSTR(name)), AB_JOIN_AND},
      {"SortAs", VARIANT(BSTR(name)), AB_JOIN_OR},
  };
  for (const Criterion& c : criteria) {
    arComRef<IABSearchCriterion> criterion;
    HRESULT result = session_->GetObject(CLSID_ABSearchCriterion, IID_IABSearchCriterion, criterion.out_void());
    if (SUCCEEDED(result)) result = criterion->SetFieldName(c.field);
    if (SUCCEEDED(result)) result = criterion->SetValue(c.value);
    if (SUCCEEDED(result)) result = criterion->SetComparison(AB_COMPARE_EQUAL);
    if (SUCCEEDED(result) && c.join != 0) result = criterion->SetJoin(c.join);
    if (SUCCEEDED(result)) result = filter->Add(criterion.get());
    if (FAILED(result)) return result;
  }
  return S_OK;
}

// Walks the search result and counts entities for which FindCode finds no record. *search is not
// released here, even on failure, and *count is 0 unless the walk completes.
HRESULT arABLink::CountMatches(IABSearch** search, int* count, std::string* id) const {
  *count = 0;
  if (!session_) return E_UNEXPECTED;
  arComRef<IABFilter> filter;
  arComRef<IABSearch> run;
  arComRef<IABEntityList> found;
  VARIANT_BOOL end = VARIANT_TRUE;
  HRESULT result = session_->GetObject(CLSID_ABFilter, IID_IABFilter, filter.out_void());
  if (SUCCEEDED(result)) result = SetSearchFilter(filter.get());
  if (SUCCEEDED(result)) result = session_->GetObject(CLSID_ABSearch, IID_IABSearch, reinterpret_cast<void**>(search));
  if (SUCCEEDED(result)) result = (*search)->QueryInterface(IID_IABSearchRun, run.out_void());
  if (SUCCEEDED(result)) result = run->SetFilter(filter.get());
  if (SUCCEEDED(result)) result = run->Run(&end, found.out());
  // A search that ends at once or gives no list is no error: the result is passed on with a count
  // of 0.
  if (FAILED(result) || end == VARIANT_TRUE || !found.get()) return result;
  int unlinked = 0;
  // The walk stops at the second free entity, since two already stands for several. With one
  // linked entity followed by three free ones, the third is the last examined and its id is the
  // one returned. The first entity is read before any MoveNext.
  for (VARIANT_BOOL more = VARIANT_TRUE; more == VARIANT_TRUE && unlinked < 2;) {
    arComRef<IABEntity> entity;
    BSTR entity_id;
    result = found->Current(entity.out());
    if (SUCCEEDED(result)) result = entity->GetId(&entity_id);
    if (FAILED(result)) return result;
    const std::string looked_up = ar_bstr_left_to_text(std::move(entity_id), kEntityIdLength);
    std::string code;
    if (!FindCode(looked_up, &code)) {
      ++unlinked;
      *id = looked_up;
    }
    result = found->MoveNext(&more);
    if (FAILED(result)) return result;
  }
  *count = unlinked;
  return S_OK;
}

namespace {

// Prepares the control for one of two modes. Without browse the search is ignored; with browse it
// is required, and it is rewound so that the list does not depend on how far it was read before.
HRESULT configure(IABSelection* control, bool company, bool browse, IABSearch* search) {
  if (!browse) {
    HRESULT result = control->SetOption(company ? AB_OPTION_COMPANIES : AB_OPTION_PERSONS, company ? 1 : -1);
    if (SUCCEEDED(result)) result = control->SetOption(company ? 4 : 5, 0);
    return result;
  }
  if (!search) return E_POINTER;
  HRESULT result = search->Rewind(VARIANT_TRUE);
  if (SUCCEEDED(result))
    result = company ? control->ShowList(9, "Company View", "Company", search, -1)
                     : control->ShowList(10, "Person View", "Person", search, -1);
  if (SUCCEEDED(result)) result = control->SetPrompt(company ? "Select company:" : "Select person:");
  return result;
}

// Why an entity carried by the AR record `code` cannot be chosen for the link's record.
std::string in_use_text(const arABLink& link, bool company, const std::string& code) {
  const short format = company ? kCustomerFormat : kContactFormat;
  std::string shown = code;
  xk_format_field(format, XK_WHOLE, &shown);
  const std::string term = std::to_string(format);
  const std::string what = company ? "company" : "person";
  // Codes are compared as stored: the formatted one may carry separators.
  if (ar_same_code(code, link.OwnCode()))
    return "<" + term + "I> " + shown + " is currently using information for this " + what + ".";
  return "The information for this " + what + " is currently being used by <" + term + "> " + shown +
         ".\n\nPlease choose a different " + what + ".";
}

}  // namespace

// Each round works with a new control, and a refused entity is released before the next one.
bool ar_select_address_book_entity(const arABLink& link, IABEntity** selected, bool browse, IABSearch* search) {
  *selected = nullptr;
  const bool company = link.Record().entity_kind == AB_COMPANY;
  for (;;) {
    arSuiteSession* session = ar_suite_session_get();
    arComRef<IABSelection> control;
    if (!session || FAILED(session->GetObject(CLSID_ABSelection, IID_IABSelection, control.out_void()))) return false;
    if (FAILED(configure(control.get(), company, browse, search))) return false;
    int answer = 0;
    // Any answer but 1 ends the selection with nothing chosen.
    if (FAILED(control->Run(&answer)) || answer != 1) return false;
    BSTR id;
    if (FAILED(control->GetSelected(selected)) || !*selected || FAILED((*selected)->GetId(&id))) {
      if (*selected) (*selected)->Release();
      *selected = nullptr;
      // A selection that cannot be read is not taken as a cancellation: the user is asked again.
      continue;
    }
    std::string code;
    // On this return the reference from GetSelected passes to the caller.
    if (!link.FindCode(id.str(), &code)) return true;
    (*selected)->Release();
    *selected = nullptr;
    xw_wr_message(0, XW_MSG_WARNING, in_use_text(link, company, code).c_str(), 0);
  }
}
