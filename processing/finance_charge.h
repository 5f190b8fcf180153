// The finance-charge setup of a receivable line: six levels (customer, job, extra, contract,
// contract item, AR settings), each read by a finder of its own, and the run's list manager that
// owns the finders, answers whether a line is exempt and which setup charges it, and collects the
// run's problems (the journal prints them).
//
// Exemption is decided in the order customer, contract item, extra, job: an exempt customer
// exempts everything of it; otherwise the first of the others with a setup decides. The setup
// that charges a line is looked up in the order contract item, contract, extra, job, customer,
// settings: a setup of rate type 1 ("none here") hands the line on, the contract only after its
// item did, and once a level handed on the job and extra are no longer asked. The settings end
// every lookup that gets that far. A rate type never set (0) reads as 1 at every level.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/base/value.h"
#include "platform/text/rcstring.h"
#include "suite/interfaces/jc_types.h"

class ContractInterface;
class CARFCGenerationContext;

// Levels, in the numbers the orders and the key map use.
enum : int {
  AR_FC_CUSTOMER = 1,
  AR_FC_JOB = 2,
  AR_FC_EXTRA = 3,
  AR_FC_CONTRACT = 4,
  AR_FC_CONTRACT_ITEM = 5,
  AR_FC_SETTINGS = 6,
  AR_FC_NO_LEVEL = 7,
};

// Key indices of CARFCKeyValues.
enum : int {
  AR_FC_KEY_CUSTOMER = 1,
  AR_FC_KEY_JOB = 2,
  AR_FC_KEY_EXTRA = 3,
  AR_FC_KEY_CONTRACT = 4,
  AR_FC_KEY_ITEM = 5,
  AR_FC_KEY_SETTINGS = 6,
};

// Rate types.
enum : int {
  AR_FC_RATE_NONE = 1,  // no charge of its own here: ask the next level
  AR_FC_RATE_PERCENTAGE = 2,
  AR_FC_RATE_FLAT = 3,
  AR_FC_RATE_PERCENTAGE_AND_FLAT = 4,
};

// The setup found at one level for one key. The flat amount is in whole cents.
class CARFCFinanceChargeInfo {
 public:
  virtual ~CARFCFinanceChargeInfo() = default;

  std::unique_ptr<CARFCFinanceChargeInfo> Clone() const { return std::make_unique<CARFCFinanceChargeInfo>(*this); }
  // Rate type 1 to 4, a flat amount above 0 where the type charges one, a rate above 0 where it
  // charges one, and a level 1 to 6.
  bool IsValid() const;
  // The rate type of a stored value: never set (0) reads as 1.
  static int RateTypeOf(double stored);

  int rate_type = AR_FC_RATE_NONE;
  double rate = 0;  // the stored rate / 1,000,000
  double flat = 0;  // cents
  bool exempt = false;
  int level = AR_FC_NO_LEVEL;
  bool valid = true;
};

// An ordered list of (key index, text); also the field maps (key index to field name).
class CARFCKeyValues {
 public:
  CARFCKeyValues() = default;
  CARFCKeyValues(std::initializer_list<std::pair<int, std::string>> pairs);
  virtual ~CARFCKeyValues() = default;

  // Replaces the text of the key index or appends the pair.
  void Set(int key, std::string_view text);
  std::unique_ptr<CARFCKeyValues> Clone() const { return std::make_unique<CARFCKeyValues>(*this); }
  // The same number of pairs, every key of the one in the other with a text equal ignoring case.
  bool Equals(const CARFCKeyValues& other) const;
  // A text two lists share exactly when they are Equal: the pairs in key order, the texts in
  // capitals.
  std::string Folded() const;
  // The text of a key index; null when absent.
  const std::string* Get(int key) const;
  const std::vector<std::pair<int, std::string>>& Pairs() const { return pairs_; }

 private:
  std::vector<std::pair<int, std::string>> pairs_;
};

// The ERROR and WARNING lists of a run, texts in the order added.
class CARFCProblemList {
 public:
  void AddError(int id, std::string_view a1 = wklReplacementNotSet, std::string_view a2 = wklReplacementNotSet,
                std::string_view a3 = wklReplacementNotSet);
  void AddWarning(int id, std::string_view a1 = wklReplacementNotSet, std::string_view a2 = wklReplacementNotSet,
                  std::string_view a3 = wklReplacementNotSet);
  const std::vector<std::string>& Errors() const { return errors_; }
  const std::vector<std::string>& Warnings() const { return warnings_; }
  bool Empty() const { return errors_.empty() && warnings_.empty(); }

 private:
  std::vector<std::string> errors_, warnings_;
};

// Reads a level's setup for a key. Open answers 0 ready, above 0 not available in this run
// (silently), below 0 failed (error 10700 reported: the run stops).
class CARFCFinanceChargeFinder {
 public:
  explicit CARFCFinanceChargeFinder(CARFCProblemList& problems) : problems_(problems) {}
  virtual ~CARFCFinanceChargeFinder() = default;
  virtual int Open(short source, short command_id) = 0;
  // A new info, or none when the key values lack a key of the level or one is empty.
  virtual std::unique_ptr<CARFCFinanceChargeInfo> Find(const CARFCKeyValues& keys) = 0;

 protected:
  // The info of a record read: its values, checked by IsValid; 10702 (as a warning, or as an
  // error at the settings level) when it is not valid.
  std::unique_ptr<CARFCFinanceChargeInfo> Checked(int level, bool exempt, double rate_type, double rate, double flat,
                                                  std::string_view type, std::string_view id);
  // A default info marked not valid, after 10701 with the status's text.
  std::unique_ptr<CARFCFinanceChargeInfo> Unreadable(int level, std::string_view type, std::string_view id,
                                                     short status);
  CARFCProblemList& problems_;
};

// The levels read from the module's master file: the run's, or one the finder opens itself.
class CARFCMasterFileFinanceChargeFinder : public CARFCFinanceChargeFinder {
 public:
  using CARFCFinanceChargeFinder::CARFCFinanceChargeFinder;
  ~CARFCMasterFileFinanceChargeFinder() override;
  int Open(short master_file, short command_id) override;

 protected:
  short file_ = 0;

 private:
  bool own_file_ = false;
};

class CARFCCustomerFinanceChargeFinder : public CARFCMasterFileFinanceChargeFinder {
 public:
  using CARFCMasterFileFinanceChargeFinder::CARFCMasterFileFinanceChargeFinder;
  std::unique_ptr<CARFCFinanceChargeInfo> Find(const CARFCKeyValues& keys) override;
  // The fields of the customer record the setup is read from: exempt, rate type, rate, flat.
  static constexpr const char* kSetupFields[] = {"CFCXMPT", "CFCRT", "CFCPERC", "CFCFLAT"};
};

class CARFCARSettingsFinanceChargeFinder : public CARFCMasterFileFinanceChargeFinder {
 public:
  using CARFCMasterFileFinanceChargeFinder::CARFCMasterFileFinanceChargeFinder;
  std::unique_ptr<CARFCFinanceChargeInfo> Find(const CARFCKeyValues& keys) override;
};

// The job and extra levels: a table of job cost's (IjcmJobTable, IjcmExtraTable), made by its
// factory and opened with the run's job-cost master file (none: the level is not available).
template <class Table>
class CARFCJobCostFinanceChargeFinder : public CARFCFinanceChargeFinder {
 public:
  using CARFCFinanceChargeFinder::CARFCFinanceChargeFinder;
  ~CARFCJobCostFinanceChargeFinder() override { delete table_; }
  int Open(short jc_master_file, short command_id) override;

 protected:
  Table* table_ = nullptr;
};

class CARFCJobFinanceChargeFinder : public CARFCJobCostFinanceChargeFinder<IjcmJobTable> {
 public:
  using CARFCJobCostFinanceChargeFinder::CARFCJobCostFinanceChargeFinder;
  std::unique_ptr<CARFCFinanceChargeInfo> Find(const CARFCKeyValues& keys) override;
};

class CARFCExtraFinanceChargeFinder : public CARFCJobCostFinanceChargeFinder<IjcmExtraTable> {
 public:
  using CARFCJobCostFinanceChargeFinder::CARFCJobCostFinanceChargeFinder;
  std::unique_ptr<CARFCFinanceChargeInfo> Find(const CARFCKeyValues& keys) override;
};

// The contract and contract-item levels, each with a contracts client of its own; opened with
// the contracts status of the run (0 ready, 3 not available).
class CARFCContractFinanceChargeFinder : public CARFCFinanceChargeFinder {
 public:
  explicit CARFCContractFinanceChargeFinder(CARFCProblemList& problems, bool item = false);
  ~CARFCContractFinanceChargeFinder() override;
  int Open(short contracts_status, short command_id) override;
  std::unique_ptr<CARFCFinanceChargeInfo> Find(const CARFCKeyValues& keys) override;

 private:
  bool item_;
  std::unique_ptr<ContractInterface> contracts_;
};

class CARFCContractItemFinanceChargeFinder : public CARFCContractFinanceChargeFinder {
 public:
  explicit CARFCContractItemFinanceChargeFinder(CARFCProblemList& problems)
      : CARFCContractFinanceChargeFinder(problems, true) {}
};

// One registered finder with its level and its cache of the run: every distinct key is read once,
// so a failed or invalid setup is reported once.
class CARFCFinderHolder {
 public:
  CARFCFinderHolder(int level, std::unique_ptr<CARFCFinanceChargeFinder> finder)
      : level_(level), finder_(std::move(finder)) {}
  // A copy of the cached info, or of the finder's (then cached); none is not cached.
  std::unique_ptr<CARFCFinanceChargeInfo> Find(const CARFCKeyValues& keys);
  int Level() const { return level_; }

 private:
  int level_;
  std::unique_ptr<CARFCFinanceChargeFinder> finder_;
  std::unordered_map<std::string, std::unique_ptr<CARFCFinanceChargeInfo>> cache_;  // by the keys Folded
};

// What a run of Generate Finance Charges hands the engine.
struct CARFCGenerationParameters {
  short command_id = 0;
  short master_file = 0;
  short activity_file = 0;
  short gl_master_file = 0;
  short jc_master_file = 0;
  short contracts_status = 3;  // 0 ready, 3 not available
  x_date_type generation_date{};
  short conditions = 0;
  short ranges = 0;
};

// The one list manager of a run.
class CARFCListManager {
 public:
  // The manager (made with the parameters when none exists and they are given).
  static CARFCListManager* Create(const CARFCGenerationParameters* parameters);
  static void Destroy();
  ~CARFCListManager();

  void Init(const CARFCGenerationParameters& parameters);
  CARFCProblemList& Problems() { return problems_; }
  const CARFCGenerationParameters& Parameters() const { return parameters_; }
  // Registers a finder under its level (one that is already registered stays).
  void Register(int level, std::unique_ptr<CARFCFinanceChargeFinder> finder);
  // Opens and registers the finders of the levels not registered yet, in the order 1, 6, 2, 3,
  // 4, 5; false at the first that failed (10700).
  bool OpenFinders();
  // The keys of a level taken from a record's key values; none when one is absent or empty.
  std::unique_ptr<CARFCKeyValues> BuildKeyValues(const CARFCKeyValues& source, int level) const;
  // Levels 1, 5, 3, 2 (the job skipped when asked); a setup that is not valid counts as exempt
  // and sets *error.
  bool IsExempt(const CARFCKeyValues& keys, bool skip_job_level, bool* error);
  bool IsExemptAtLevel(int level, const CARFCKeyValues& keys, bool* error);
  // The setup that charges a record of these key values; none when no level applies.
  std::unique_ptr<CARFCFinanceChargeInfo> FindFinanceChargeInfo(const CARFCKeyValues& keys);
  // Opens the finders and selects the run's customers (the context charges them one at a time);
  // false when a finder could not be opened (nothing is selected).
  bool Run();
  CARFCGenerationContext& Context();

 private:
  CARFCListManager() = default;
  std::unique_ptr<CARFCFinanceChargeInfo> InfoAt(int level, const CARFCKeyValues& keys);

  CARFCGenerationParameters parameters_;
  CARFCProblemList problems_;
  std::map<int, CARFCFinderHolder> finders_;
  std::unique_ptr<CARFCGenerationContext> context_;
};

// Codes compare ignoring case.
bool ar_fc_same_text(std::string_view a, std::string_view b);

// The field names of a record kind that hold the keys (1 customer to 5 contract item).
const CARFCKeyValues& ar_fc_distribution_fields();
const CARFCKeyValues& ar_fc_status_fields();
