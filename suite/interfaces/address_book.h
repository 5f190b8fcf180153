// The suite's address book as the modules see it: companies and persons kept by the suite for
// every module, searched through criteria, and the selection control in which the user picks
// one. Its objects are made through the suite manager's connection (suite_manager.h).
// Operation numbers count QueryInterface, AddRef and Release as 0 to 2.
//
// The entities live in the suite's data folder, the company folder: a file "addressbook.json"
// ({"companies": [{"id": "...", "name": "...", "sort_as": "...", "properties": {"StreetCity":
// "..."}, "locked": ["StreetCity"]}], "persons": [...]}) that the address book's own
// administration writes and entities saved by the modules change; without it the book is empty.
#pragma once

#include "platform/modules/com.h"

inline constexpr CLSID CLSID_ABSearchCriterion = qv_guid("{36B50649-4E30-4C83-B394-765203243A59}");
inline constexpr IID IID_IABSearchCriterion = qv_guid("{9B8224F3-C4BA-4144-A564-E30B894EE174}");
inline constexpr CLSID CLSID_ABFilter = qv_guid("{3683067D-A15B-4DE3-BA00-B939AC8D239A}");
inline constexpr IID IID_IABFilter = qv_guid("{AEDA939C-22A7-4A19-B879-86CF0E1DCA07}");
inline constexpr CLSID CLSID_ABSearch = qv_guid("{91922576-8EB5-4444-A8C3-E1382E037840}");
inline constexpr IID IID_IABSearch = qv_guid("{FE383760-0544-4A05-A0AC-D3979C117CFD}");
// The search as its filter is given and it is run; the same object as IID_IABSearch.
inline constexpr IID IID_IABSearchRun = qv_guid("{93643243-A5CB-4D42-9516-FA098CF060FA}");
inline constexpr IID IID_IABEntity = qv_guid("{6E0A7A0C-FFC6-4F4B-89B5-E54B25A69E95}");
inline constexpr CLSID CLSID_ABSelection = qv_guid("{A0759F40-E265-42F5-9D4E-408F6EAAA554}");
inline constexpr IID IID_IABSelection = qv_guid("{398EA059-8CA1-42B0-8F00-528DBF6BF874}");

// A company or a person kept up to date by a module's setup window: loaded by id or new, its
// properties read and set, saved. The same object answers IID_IABEntity and, for a company,
// IID_IABLockedProperties. Entity objects are made afresh for each kind's class id.
inline constexpr CLSID CLSID_ABCompany = qv_guid("{10D343B5-8784-4B3D-92A4-5E030CA518EA}");
inline constexpr IID IID_IABCompany = qv_guid("{695D276E-67BC-43AA-A311-1695D336A2F3}");
inline constexpr CLSID CLSID_ABPerson = qv_guid("{D29B246C-4E0F-4333-A99C-CF6ED7EC3C0A}");
inline constexpr IID IID_IABPerson = qv_guid("{585D38BA-EB41-4F73-AABD-AF0BB5CDAD1A}");
inline constexpr IID IID_IABLockedProperties = qv_guid("{38F66F4C-02F9-42E7-B773-B9F243E4C160}");

// Load's answer for an id the book does not hold (an entity of the other kind included); a book
// that cannot be read answers E_FAIL.
inline constexpr HRESULT AB_E_NO_SUCH_ID = qv_hresult(0x80040A01);

// The "Type" of an entity.
enum : int {
  AB_COMPANY = 1,
  AB_PERSON = 2,
};

// How a criterion joins the ones before it. Criteria joined by "or" form one alternative; the
// alternatives are joined by "and": Type, and Name or SortAs, reads Type and (Name or SortAs).
enum : int {
  AB_JOIN_AND = 1,
  AB_JOIN_OR = 2,
};

// Comparison 0, equal: "Type" compares the number; "Name" and "SortAs" their first 30
// characters, ignoring case.
inline constexpr int AB_COMPARE_EQUAL = 0;

// Selection control options (operation 7): which kinds its own search offers (not 0: offered).
enum : int {
  AB_OPTION_COMPANIES = 1,
  AB_OPTION_PERSONS = 2,
};

// A company or a person.
struct IABEntity : IDispatch {
  virtual HRESULT GetId(BSTR* id) = 0;      // 7
  virtual HRESULT GetName(BSTR* name) = 0;  // 8
  virtual HRESULT GetType(int* type) = 0;   // 9: AB_COMPANY or AB_PERSON

 protected:
  ~IABEntity() = default;
};

// Properties by name: "Name" and, for a company, "CompanyType", "Location", "StreetAddress1" to
// "StreetAddress4", "StreetCity", "StreetState", "StreetPostalCode", "PrimaryPhone",
// "PrimaryFax", "EmailAddress"; for a person "JobTitle", "Department", "BusinessAddress1" to
// "BusinessAddress4", "BusinessCity", "BusinessState", "BusinessPostalCode", "BusinessPhone",
// "BusinessFax", "MobilePhone", "Pager", "EmailAddress". Another name is refused (E_INVALIDARG).
struct IABRecordEntity : IDispatch {
  // Makes the object a new entity of its kind, without id or properties.
  virtual HRESULT NewEntity() = 0;  // 7
  // The entity of that id (a text); AB_E_NO_SUCH_ID or E_FAIL leave the object as it was.
  virtual HRESULT Load(const VARIANT& id) = 0;  // 8
  // VARIANT_TRUE when a property was set to another value since the entity was loaded or saved.
  virtual HRESULT IsDirty(VARIANT_BOOL* dirty) = 0;  // 9
  // Writes the entity into the book; a new one gets its id here.
  virtual HRESULT Save() = 0;  // 10
  virtual HRESULT GetId(BSTR* id) = 0;  // 11: "" for a new entity not saved yet
  virtual HRESULT GetProperty(const BSTR& name, BSTR* value) = 0;  // 12
  virtual HRESULT SetProperty(const BSTR& name, const BSTR& value) = 0;  // 13

 protected:
  ~IABRecordEntity() = default;
};

// The properties that the book's own administration keeps for an entity: a module shows them
// and never changes them.
struct IABLockedProperties : IDispatch {
  // The locked properties of the entity of that id and type, separated by commas; "" for none.
  virtual HRESULT GetLocked(const BSTR& id, int type, BSTR* names) = 0;  // 7

 protected:
  ~IABLockedProperties() = default;
};

struct IABSearchCriterion : IDispatch {
  QV_UNUSED_SLOT(7)
  virtual HRESULT SetJoin(int join) = 0;  // 8
  QV_UNUSED_SLOT(9)
  // "Type", "Name" or "SortAs"; another name is refused.
  virtual HRESULT SetFieldName(const BSTR& name) = 0;  // 10
  QV_UNUSED_SLOT(11)
  virtual HRESULT SetComparison(int comparison) = 0;  // 12
  QV_UNUSED_SLOT(13)
  // A number (VT_I2, VT_I4) for "Type", a text for the others.
  virtual HRESULT SetValue(const VARIANT& value) = 0;  // 14

 protected:
  ~IABSearchCriterion() = default;
};

struct IABFilter : IDispatch {
  QV_UNUSED_SLOT(7)
  QV_UNUSED_SLOT(8)
  QV_UNUSED_SLOT(9)
  virtual HRESULT Add(IABSearchCriterion* criterion) = 0;  // 10

 protected:
  ~IABFilter() = default;
};

// The entities a search found, companies first, in the book's order, with a current one (the
// first to begin with).
struct IABEntityList : IDispatch {
  QV_UNUSED_SLOT(7)
  // Moves to the next entity; *more VARIANT_FALSE when there was none (the current one stays).
  virtual HRESULT MoveNext(VARIANT_BOOL* more) = 0;  // 8
  virtual HRESULT Current(IABEntity** entity) = 0;   // 9

 protected:
  ~IABEntityList() = default;
};

struct IABSearch : IDispatch {
  QV_UNUSED_SLOT(7)
  virtual HRESULT SetFilter(IABFilter* filter) = 0;  // 8
  QV_UNUSED_SLOT(9)
  // Runs the search over the data folder's book; *end VARIANT_TRUE when nothing was found.
  virtual HRESULT Run(VARIANT_BOOL* end, IABEntityList** found) = 0;  // 10
  QV_UNUSED_SLOT(11)
  QV_UNUSED_SLOT(12)
  // With VARIANT_TRUE the result is listed from its first entity again.
  virtual HRESULT Rewind(VARIANT_BOOL from_first) = 0;  // 13

 protected:
  ~IABSearch() = default;
};

// The control in which the user picks a company or a person: from a search's result, or from
// a search of its own over the kinds its options offer.
struct IABSelection : IDispatch {
  virtual HRESULT SetOption(int option, int value) = 0;  // 7
  // Lists the search's result: kind 9 companies, 10 persons, under the view and item names.
  virtual HRESULT ShowList(int kind, const BSTR& view, const BSTR& item, IABSearch* search, int flag) = 0;  // 8
  virtual HRESULT SetPrompt(const BSTR& prompt) = 0;  // 9
  // Shows the control as a modal window until the user picks (*result 1) or cancels (2).
  virtual HRESULT Run(int* result) = 0;  // 10
  // The entity picked; E_FAIL when none was.
  virtual HRESULT GetSelected(IABEntity** entity) = 0;  // 11

 protected:
  ~IABSelection() = default;
};
