/*
 * Works out which finance-charge setup applies to a receivable line and whether the line is
 * exempt. The list manager opens one finder per level, narrows a line's keys to those a level
 * needs and asks that level's holder. The holder answers from its cache or lets the finder read
 * the record. What a finder reads goes through Checked or Unreadable, which add to the problem
 * list the finders share with the manager. Finders must be opened before the first lookup, because
 * a level with no registered finder is passed over silently.
 */
#include "processing/finance_charge.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "app/binding.h"
#include "app/constants.h"
#include "app/contracts.h"
#include "app/settings.h"
#include "platform/control/control.h"
#include "platform/io/io.h"
#include "processing/finance_charge_context.h"
#include "suite/interfaces/jc_types.h"

namespace {

constexpr short kCustomerRecord = 1;

// Treats an empty text like an absent key, so a line with a blank job or contract skips that level
// instead of looking up a blank code.
const std::string* non_empty(const CARFCKeyValues& keys, int key) {
  const std::string* text = keys.Get(key);
  return text && !text->empty() ? text : nullptr;
}

std::string status_text(short status) { return std::string(ar_file_status_text(status)); }

// The master file of a finder: the run's, or one it opens itself (10700 when it cannot).
int open_master(short given, short command_id, short* file, bool* own, CARFCProblemList& problems) {
  // A file handed in is used as it is and *own stays untouched, so the finder's destructor leaves
  // it open for the run. Only a file opened below is marked as owned.
  if (given >= 1) {
    *file = given;
    return 0;
  }
  arFileOpenRequest request{};
  request.command_id = command_id;
  const short status = AR_OPEN_MASTER_FILE(&request, 0, 0);
  *file = ar_opened_file(status, request);
  // An open can give status 0 and still no usable file number. XIO_ERROR is reported then, so the
  // message names a failure.
  if (*file <= 0) {
    problems.AddError(10700, ar_fc_field_names.master_code, status_text(status == 0 ? XIO_ERROR : status));
    return -1;
  }
  *own = true;
  return 0;
}

double number_of(short file, short record_type, std::string_view name) {
  x_value_def value{};
  xio_get_field(file, record_type, xio_num(file, 2, record_type, name), &value);
  return value.number;
}

}  // namespace

// The sizes are compared first because strncasecmp alone would accept a match on the first
// a.size() characters: "AB" against "ABC" is refused here.
bool ar_fc_same_text(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// ---- info and key values ---------------------------------------------------------------------

int CARFCFinanceChargeInfo::RateTypeOf(double stored) {
  // Records store the type as a number, and 0 has to become 1 before IsValid, which accepts only 1
  // to 4.
  return stored == 0 ? AR_FC_RATE_NONE : static_cast<int>(stored);
}

// Checks only the amounts the type charges: type 3 with flat 500 and rate 0 passes, type 4 with
// the same amounts does not. The form !(x > 0) also refuses a value that is not a number.
bool CARFCFinanceChargeInfo::IsValid() const {
  if (rate_type < AR_FC_RATE_NONE || rate_type > AR_FC_RATE_PERCENTAGE_AND_FLAT) return false;
  if ((rate_type == AR_FC_RATE_FLAT || rate_type == AR_FC_RATE_PERCENTAGE_AND_FLAT) && !(flat > 0)) return false;
  if ((rate_type == AR_FC_RATE_PERCENTAGE || rate_type == AR_FC_RATE_PERCENTAGE_AND_FLAT) && !(rate > 0)) return false;
  return level >= AR_FC_CUSTOMER && level <= AR_FC_SETTINGS;
}

CARFCKeyValues::CARFCKeyValues(std::initializer_list<std::pair<int, std::string>> pairs) {
  for (const auto& [key, text] : pairs) Set(key, text);
}

// Keeps each key index at most once in the list. Get, Equals and Folded rely on that.
void CARFCKeyValues::Set(int key, std::string_view text) {
  for (auto& pair : pairs_)
    if (pair.first == key) {
      pair.second = text;
      return;
    }
  pairs_.emplace_back(key, std::string(text));
}

// The pointer leads into the list itself, so it must not be kept across a Set, which may move or
// replace the text.
const std::string* CARFCKeyValues::Get(int key) const {
  for (const auto& pair : pairs_)
    if (pair.first == key) return &pair.second;
  return nullptr;
}

// With equal counts and no key index twice in a list, checking one direction is enough: if every
// pair here has its partner there, none is left over.
bool CARFCKeyValues::Equals(const CARFCKeyValues& other) const {
  if (pairs_.size() != other.pairs_.size()) return false;
  for (const auto& [key, text] : pairs_) {
    const std::string* theirs = other.Get(key);
    if (!theirs || !ar_fc_same_text(text, *theirs)) return false;
  }
  return true;
}

// Builds the cache key. Each text is preceded by its index and length, so neighbouring texts
// cannot run together: job "ab" and extra "x" give "2:2:AB3:1:X". Sorting a copy makes the result
// independent of the order in which the keys were set.
std::string CARFCKeyValues::Folded() const {
  std::vector<std::pair<int, std::string>> sorted = pairs_;
  std::sort(sorted.begin(), sorted.end());
  std::string folded;
  for (auto& [key, text] : sorted) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    folded += std::to_string(key) + ':' + std::to_string(text.size()) + ':' + text;
  }
  return folded;
}

// Built on the first call and kept for the rest of the program, so callers may hold the reference.
// There is no entry for AR_FC_KEY_SETTINGS, and Get answers null for it.
const CARFCKeyValues& ar_fc_distribution_fields() {
  static const CARFCKeyValues fields{{AR_FC_KEY_CUSTOMER, "RCUST"},
                                     {AR_FC_KEY_JOB, "RJOB"},
                                     {AR_FC_KEY_EXTRA, "REXTRA"},
                                     {AR_FC_KEY_CONTRACT, "RCNTRT"},
                                     {AR_FC_KEY_ITEM, "RCNTRTI"}};
  return fields;
}

const CARFCKeyValues& ar_fc_status_fields() {
  static const CARFCKeyValues fields{{AR_FC_KEY_CUSTOMER, "SCUST"},
                                     {AR_FC_KEY_JOB, "SCJOB"},
                                     {AR_FC_KEY_EXTRA, "SCEXTRA"},
                                     {AR_FC_KEY_CONTRACT, "SCNTRT"},
                                     {AR_FC_KEY_ITEM, "SCNTRTI"}};
  return fields;
}

// ---- problems --------------------------------------------------------------------------------

void CARFCProblemList::AddError(int id, std::string_view a1, std::string_view a2, std::string_view a3) {
  // The message is put together now, with its replacements, so the list keeps finished texts and
  // does not depend on the arguments afterwards.
  errors_.push_back(wklRCString().Get(id, a1, a2, a3));
}

void CARFCProblemList::AddWarning(int id, std::string_view a1, std::string_view a2, std::string_view a3) {
  warnings_.push_back(wklRCString().Get(id, a1, a2, a3));
}

// ---- finders ---------------------------------------------------------------------------------

std::unique_ptr<CARFCFinanceChargeInfo> CARFCFinanceChargeFinder::Checked(int level, bool exempt, double rate_type,
                                                                          double rate, double flat,
                                                                          std::string_view type, std::string_view id) {
  // Takes the values as stored and does the scaling itself, so callers must pass the rate
  // undivided: a stored 1,500,000 becomes 1.5. An invalid setup is still returned, with its values
  // and valid set to false, so the lookup can stop at it.
  auto info = std::make_unique<CARFCFinanceChargeInfo>();
  info->level = level;
  info->exempt = exempt;
  info->rate_type = CARFCFinanceChargeInfo::RateTypeOf(rate_type);
  info->rate = rate / 1000000.0;
  info->flat = flat;
  if (!info->IsValid()) {
    info->valid = false;
    if (level == AR_FC_SETTINGS) problems_.AddError(10702, type, id);
    else problems_.AddWarning(10702, type, id);
  }
  return info;
}

std::unique_ptr<CARFCFinanceChargeInfo> CARFCFinanceChargeFinder::Unreadable(int level, std::string_view type,
                                                                             std::string_view id, short status) {
  // The settings are the last level of the lookup, so failing to read them is an error; at the
  // other levels it is a warning.
  if (level == AR_FC_SETTINGS) problems_.AddError(10701, type, id, status_text(status));
  else problems_.AddWarning(10701, type, id, status_text(status));
  // The info keeps its defaults, rate type 1 and level AR_FC_NO_LEVEL. Callers must therefore test
  // valid before the rate type, or an unreadable record would look like "none here".
  auto info = std::make_unique<CARFCFinanceChargeInfo>();
  info->valid = false;
  return info;
}

CARFCMasterFileFinanceChargeFinder::~CARFCMasterFileFinanceChargeFinder() {
  if (own_file_) xio_cls_file(file_);
}

int CARFCMasterFileFinanceChargeFinder::Open(short master_file, short command_id) {
  return open_master(master_file, command_id, &file_, &own_file_, problems_);
}

std::unique_ptr<CARFCFinanceChargeInfo> CARFCCustomerFinanceChargeFinder::Find(const CARFCKeyValues& keys) {
  const std::string* customer = non_empty(keys, AR_FC_KEY_CUSTOMER);
  if (!customer) return nullptr;
  // The key is placed in the cleared record, and the read then finds the customer by it. This uses
  // the file's own customer record, so on the run's file its previous contents are lost.
  xio_clr_record(file_, kCustomerRecord);
  xio_put_text(file_, kCustomerRecord, xio_num(file_, 2, kCustomerRecord, "CUST"), *customer);
  const short status = xio_rd_record(file_, kCustomerRecord, 0, 0);
  if (status != XIO_OK) return Unreadable(AR_FC_CUSTOMER, "<300>", *customer, status);
  // The index follows the order of kSetupFields: 0 exempt, 1 rate type, 2 rate, 3 flat. Reordering
  // that array would swap the values passed to Checked.
  const auto value = [&](int i) { return number_of(file_, kCustomerRecord, kSetupFields[i]); };
  return Checked(AR_FC_CUSTOMER, value(0) != 0, value(1), value(2), value(3), "<300>", *customer);
}

// The keys are not looked at, since there is one settings setup for all lines. It is passed as not
// exempt: the settings can charge a line but never exempt it.
std::unique_ptr<CARFCFinanceChargeInfo> CARFCARSettingsFinanceChargeFinder::Find(const CARFCKeyValues&) {
  arSettings settings(file_);
  const short status = settings.AttachColumns(false);
  if (status != XIO_OK) return Unreadable(AR_FC_SETTINGS, "AR Settings", "", status);
  return Checked(AR_FC_SETTINGS, false, settings.SFCRT.Get(), settings.SFCPERC.Get(), settings.SFCFLAT.Get(),
                 "AR Settings", "");
}

namespace {

// The pointer argument is never used; its type alone picks the factory, so the template's Open can
// serve both tables.
IjcmJobTable* make_table(IjcmJobTable*) { return x_jc_new_jcm_job_interface(); }
IjcmExtraTable* make_table(IjcmExtraTable*) { return x_jc_new_jcm_extra_interface(); }

// The ids must come in the order exempt, rate type, rate, flat. The values stay as stored: a rate
// type 0 and the unscaled rate are put right later by Checked, so the result must not be used
// before that.
template <class Table>
void read_table(Table& table, const short (&ids)[4], int level, CARFCFinanceChargeInfo* fields) {
  x_value_def values[4]{};
  for (int i = 0; i < 4; ++i) table.ReadField(ids[i], &values[i], 0);
  fields->level = level;
  fields->exempt = values[0].number != 0;
  fields->rate_type = static_cast<int>(values[1].number);
  fields->rate = values[2].number;
  fields->flat = values[3].number;
}

}  // namespace

template <class Table>
int CARFCJobCostFinanceChargeFinder<Table>::Open(short jc_master_file, short command_id) {
  if (jc_master_file <= 0) return 1;
  table_ = make_table(static_cast<Table*>(nullptr));
  // A factory that gives no table is reported like a failed open. After a failure a table that was
  // made stays in table_, and the destructor deletes it.
  const short status = table_ ? table_->Open(0, command_id) : XIO_ERROR;
  if (status == XIO_OK) return 0;
  problems_.AddError(10700, ar_fc_field_names.job_cost_code, status_text(status));
  return -1;
}

// Open's body is visible only in this source file, so these lines generate it for other users of
// the finders. A further table type needs a line here and its own make_table.
template class CARFCJobCostFinanceChargeFinder<IjcmJobTable>;
template class CARFCJobCostFinanceChargeFinder<IjcmExtraTable>;

std::unique_ptr<CARFCFinanceChargeInfo> CARFCJobFinanceChargeFinder::Find(const CARFCKeyValues& keys) {
  const std::string* job = non_empty(keys, AR_FC_KEY_JOB);
  if (!job || !table_) return nullptr;
  const short status = table_->Find(job->c_str());
  if (status != XIO_OK) return Unreadable(AR_FC_JOB, "<16>", *job, status);
  CARFCFinanceChargeInfo read;
  read_table(*table_, JC_JOB_FC_FIELDS, AR_FC_JOB, &read);
  return Checked(AR_FC_JOB, read.exempt, read.rate_type, read.rate, read.flat, "<16>", *job);
}

std::unique_ptr<CARFCFinanceChargeInfo> CARFCExtraFinanceChargeFinder::Find(const CARFCKeyValues& keys) {
  const std::string* job = non_empty(keys, AR_FC_KEY_JOB);
  const std::string* extra = non_empty(keys, AR_FC_KEY_EXTRA);
  if (!job || !extra || !table_) return nullptr;
  // This joined form is only for messages, for example "J1, E2"; the table is searched with the
  // two codes separately.
  const std::string id = *job + ", " + *extra;
  const short status = table_->Find(job->c_str(), extra->c_str());
  if (status != XIO_OK) return Unreadable(AR_FC_EXTRA, "<15>", id, status);
  CARFCFinanceChargeInfo read;
  read_table(*table_, JC_EXTRA_FC_FIELDS, AR_FC_EXTRA, &read);
  return Checked(AR_FC_EXTRA, read.exempt, read.rate_type, read.rate, read.flat, "<15>", id);
}

CARFCContractFinanceChargeFinder::CARFCContractFinanceChargeFinder(CARFCProblemList& problems, bool item)
    : CARFCFinanceChargeFinder(problems), item_(item) {}

// Defined here because the header only declares ContractInterface, and destroying the unique_ptr
// needs the complete type.
CARFCContractFinanceChargeFinder::~CARFCContractFinanceChargeFinder() = default;

int CARFCContractFinanceChargeFinder::Open(short contracts_status, short command_id) {
  // Availability is tested before failure: when the interface is not active the level is left out
  // whatever the status says, and no 10700 is reported.
  if (zc_interface_active("AR", "CN") != 1 || contracts_status == XIO_NOT_FOUND) return 1;
  if (contracts_status != XIO_OK) {
    problems_.AddError(10700, ar_fc_field_names.contracts_code, status_text(XIO_ERROR));
    return -1;
  }
  contracts_ = std::make_unique<ContractInterface>();
  contracts_->Open(command_id);
  const short status = contracts_->PostEntry(command_id, "CNC", 0, 1, nullptr, item_, item_);
  if (status == XIO_OK) return 0;
  problems_.AddError(10700, ar_fc_field_names.contracts_code, status_text(status));
  return -1;
}

std::unique_ptr<CARFCFinanceChargeInfo> CARFCContractFinanceChargeFinder::Find(const CARFCKeyValues& keys) {
  const std::string* contract = non_empty(keys, AR_FC_KEY_CONTRACT);
  const std::string* item = item_ ? non_empty(keys, AR_FC_KEY_ITEM) : nullptr;
  // A line with a contract but no item has no setup at the item level. The contract finder does
  // not ask for an item at all.
  if (!contract || (item_ && !item) || !contracts_) return nullptr;
  const int level = item_ ? AR_FC_CONTRACT_ITEM : AR_FC_CONTRACT;
  const char* type = item_ ? "<303> <304>" : "<303>";
  const std::string id = item_ ? *contract + "," + *item : *contract;
  const auto& names = item_ ? ar_fc_field_names.contract_item : ar_fc_field_names.contract;
  x_value_def values[4]{};
  bool read = true;
  // The value of this contract read is dropped; only the item reads below decide whether the setup
  // counts as read.
  if (item_) {
    x_value_def ignored{};
    contracts_->ReadContract(*contract, ar_fc_field_names.contract[0].data(), &ignored);
  }
  // The exempt flag, rate type, rate and flat amount; the reading stops at the first failure.
  for (int i = 0; i < 4 && read; ++i)
    read = (item_ ? contracts_->ReadItem(*contract, *item, names[i].data(), &values[i])
                  : contracts_->ReadContract(*contract, names[i].data(), &values[i])) == 1;
  // One failed field makes the whole setup unreadable, so a half-read setup never reaches Checked.
  // Unreadable leaves the level at AR_FC_NO_LEVEL, hence the assignment.
  if (!read) {
    auto info = Unreadable(level, type, id, XIO_ERROR);
    info->level = level;
    return info;
  }
  return Checked(level, values[0].number != 0, values[1].number, values[2].number, values[3].number, type, id);
}

// ---- the holder's cache ----------------------------------------------------------------------

std::unique_ptr<CARFCFinanceChargeInfo> CARFCFinderHolder::Find(const CARFCKeyValues& keys) {
  // The folded key makes "ab" and "AB" one entry. Callers get a clone, so changing their info
  // cannot alter the cached one. Invalid infos are cached too, which keeps their message from
  // being added again for the next line.
  std::string folded = keys.Folded();
  if (const auto cached = cache_.find(folded); cached != cache_.end()) return cached->second->Clone();
  std::unique_ptr<CARFCFinanceChargeInfo> found = finder_->Find(keys);
  if (!found) return nullptr;
  auto copy = found->Clone();
  cache_.emplace(std::move(folded), std::move(found));
  return copy;
}

// ---- the list manager ------------------------------------------------------------------------

namespace {

// The single owner of the manager. It is empty until Create is called with parameters.
std::unique_ptr<CARFCListManager>& the_manager() {
  static std::unique_ptr<CARFCListManager> manager;
  return manager;
}

// The job must stay last, because IsExempt leaves the loop at it when the job is to be skipped.
// Contract and settings are absent and so never decide an exemption.
constexpr int kExemptionOrder[] = {AR_FC_CUSTOMER, AR_FC_CONTRACT_ITEM, AR_FC_EXTRA, AR_FC_JOB};
// The contract item must stay ahead of the contract: FindFinanceChargeInfo takes a level already
// handed on at that point to mean the item.
constexpr int kLookupOrder[] = {AR_FC_CONTRACT_ITEM, AR_FC_CONTRACT, AR_FC_EXTRA,
                                AR_FC_JOB,           AR_FC_CUSTOMER, AR_FC_SETTINGS};

// The keys a line must have for a level to be asked. An extra is identified only together with its
// job, and an item only together with its contract.
std::vector<int> level_keys(int level) {
  switch (level) {
    case AR_FC_CUSTOMER: return {AR_FC_KEY_CUSTOMER};
    case AR_FC_JOB: return {AR_FC_KEY_JOB};
    case AR_FC_EXTRA: return {AR_FC_KEY_JOB, AR_FC_KEY_EXTRA};
    case AR_FC_CONTRACT: return {AR_FC_KEY_CONTRACT};
    case AR_FC_CONTRACT_ITEM: return {AR_FC_KEY_CONTRACT, AR_FC_KEY_ITEM};
    default: return {};
  }
}

}  // namespace

// With null this only fetches the manager, and the result may be null. Parameters passed while a
// manager exists are ignored; Destroy has to come first for a new run to start with its own
// parameters and empty caches.
CARFCListManager* CARFCListManager::Create(const CARFCGenerationParameters* parameters) {
  auto& manager = the_manager();
  if (!manager && parameters) {
    manager.reset(new CARFCListManager);
    manager->Init(*parameters);
  }
  return manager.get();
}

// Pointers from Create and references from Context are invalid after this. The members go in
// reverse order of declaration: first the context, then the finders, and after them the problem
// list the finders refer to.
void CARFCListManager::Destroy() { the_manager().reset(); }

CARFCListManager::~CARFCListManager() = default;

// Finders already registered are not reopened; new parameters affect only those OpenFinders opens
// afterwards.
void CARFCListManager::Init(const CARFCGenerationParameters& parameters) { parameters_ = parameters; }

void CARFCListManager::Register(int level, std::unique_ptr<CARFCFinanceChargeFinder> finder) {
  // The level appears twice: once as the map key, once as the holder's constructor argument. If
  // the level is taken, the finder passed in is destroyed on return.
  finders_.try_emplace(level, level, std::move(finder));
}

bool CARFCListManager::OpenFinders() {
  const CARFCGenerationParameters& p = parameters_;
  for (int level : {AR_FC_CUSTOMER, AR_FC_SETTINGS, AR_FC_JOB, AR_FC_EXTRA, AR_FC_CONTRACT, AR_FC_CONTRACT_ITEM}) {
    // Makes a repeated call harmless: finders opened earlier keep their files and caches, and only
    // missing levels are tried.
    if (finders_.count(level)) continue;
    std::unique_ptr<CARFCFinanceChargeFinder> finder;
    short source = 0;
    switch (level) {
      case AR_FC_CUSTOMER:
        finder = std::make_unique<CARFCCustomerFinanceChargeFinder>(problems_);
        source = p.master_file;
        break;
      case AR_FC_SETTINGS:
        finder = std::make_unique<CARFCARSettingsFinanceChargeFinder>(problems_);
        source = p.master_file;
        break;
      case AR_FC_JOB:
        finder = std::make_unique<CARFCJobFinanceChargeFinder>(problems_);
        source = p.jc_master_file;
        break;
      case AR_FC_EXTRA:
        finder = std::make_unique<CARFCExtraFinanceChargeFinder>(problems_);
        source = p.jc_master_file;
        break;
      case AR_FC_CONTRACT:
        finder = std::make_unique<CARFCContractFinanceChargeFinder>(problems_);
        source = p.contracts_status;
        break;
      default:
        finder = std::make_unique<CARFCContractItemFinanceChargeFinder>(problems_);
        source = p.contracts_status;
        break;
    }
    const int opened = finder->Open(source, p.command_id);
    // Finders registered before the failure stay registered; the failed one is destroyed here and
    // releases what it holds.
    if (opened < 0) return false;
    // An answer above 0 drops the finder without a message. The level then has no holder, and
    // InfoAt answers none for it.
    if (opened == 0) Register(level, std::move(finder));
  }
  return true;
}

// Only the level's own keys are copied, which is what makes the cache effective: two lines of the
// same job but different customers share one job entry.
std::unique_ptr<CARFCKeyValues> CARFCListManager::BuildKeyValues(const CARFCKeyValues& source, int level) const {
  auto keys = std::make_unique<CARFCKeyValues>();
  if (level == AR_FC_SETTINGS) {
    // A line has no key for the settings, so one fixed pair stands in and every line shares the
    // same cache entry.
    keys->Set(AR_FC_KEY_SETTINGS, "");
    return keys;
  }
  for (int key : level_keys(level)) {
    const std::string* text = non_empty(source, key);
    if (!text) return nullptr;
    keys->Set(key, *text);
  }
  return keys;
}

// None can mean that the level is not available in this run, that the line lacks one of its keys,
// or that the finder had nothing. Callers treat all three alike and go on to the next level.
std::unique_ptr<CARFCFinanceChargeInfo> CARFCListManager::InfoAt(int level, const CARFCKeyValues& keys) {
  const auto holder = finders_.find(level);
  if (holder == finders_.end()) return nullptr;
  const auto level_keys = BuildKeyValues(keys, level);
  return level_keys ? holder->second.Find(*level_keys) : nullptr;
}

bool CARFCListManager::IsExempt(const CARFCKeyValues& keys, bool skip_job_level, bool* error) {
  bool exempt = false;
  *error = false;
  for (int level : kExemptionOrder) {
    if (skip_job_level && level == AR_FC_JOB) break;
    const auto info = InfoAt(level, keys);
    if (!info) continue;
    exempt = info->exempt;
    if (!info->valid) exempt = *error = true;
    // A customer that is not exempt leaves the question open, while any other setup settles it,
    // even with "not exempt". With customer no, item no and job yes, the item decides and the line
    // is charged.
    if (level != AR_FC_CUSTOMER || exempt) break;
  }
  return exempt;
}

bool CARFCListManager::IsExemptAtLevel(int level, const CARFCKeyValues& keys, bool* error) {
  *error = false;
  const auto info = InfoAt(level, keys);
  if (!info) return false;
  // The assignment is intended: it sets *error and returns true, so an invalid setup counts as
  // exempt here as in IsExempt.
  if (!info->valid) return *error = true;
  return info->exempt;
}

// Example: item type 1, contract type 2 gives the contract's setup. With no item setup the
// contract is passed over; if the extra then has type 1, the job is skipped too and the customer
// is asked next.
std::unique_ptr<CARFCFinanceChargeInfo> CARFCListManager::FindFinanceChargeInfo(const CARFCKeyValues& keys) {
  bool deferred = false;
  for (int level : kLookupOrder) {
    if (level == AR_FC_CONTRACT && !deferred) continue;
    if ((level == AR_FC_JOB || level == AR_FC_EXTRA) && deferred) continue;
    auto info = InfoAt(level, keys);
    if (!info) continue;
    // An invalid setup ends the lookup and goes back to the caller, who must test valid; passing
    // it by would charge the line from a more general level. The settings are returned even with
    // type 1, as nothing follows them.
    if (info->rate_type != AR_FC_RATE_NONE || !info->valid || level == AR_FC_SETTINGS) return info;
    deferred = true;
  }
  // Reached only when no settings finder is registered, since that finder returns an info on every
  // call.
  return nullptr;
}

// Made on first use and kept, so the customer list built in Run is still there when the caller
// asks for the context again.
CARFCGenerationContext& CARFCListManager::Context() {
  if (!context_) context_ = std::make_unique<CARFCGenerationContext>(*this);
  return *context_;
}

bool CARFCListManager::Run() {
  // The finders come first: if one fails, the run ends before any customer is selected, with the
  // reason in Problems().
  if (!OpenFinders()) return false;
  Context().BuildCustomerList();
  return true;
}
