// The job-cost object with its job, look-up and job-entry interfaces, and the objects of the
// validator and table factories.
#include "platform/base/fatal.h"
#include "platform/modules/server.h"
#include "platform/text/format.h"
#include "suite/jc/internal.h"

namespace jc {

namespace {

// A field of a job read by job text, "" (or 0) for an unknown job.
std::string job_text(short master, const BSTR& job, const char* name) {
  // The read runs as a lambda inside sib::reading, under the label "job text", and its result is
  // the text handed back to the caller.
  return sib::reading(kModule, "job text", std::string(), [&] {
    sib::Record record(master, kJobRecord);
    // find_job has to come first: it brings the job's record into the buffer that record.text then
    // reads from. A job not on file skips the field read.
    return find_job(record, job.str()) ? record.text(name) : std::string();
  });
}

// One object serves three interfaces. IjcJob answers questions about a job named in each call,
// while IjcJobEntry works in steps: SetJob or SetJobFromPanel stores the job, Validate checks it,
// and Flags, GetErrorText and FormattedJob then read what that check left in the members.
class JobCost final : public qvComObject<IjcJob>, public IjcLookup, public IjcJobEntry {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    // Each interface is a separate base with its own table of methods, so the pointer handed out
    // must be cast to exactly the base asked for. IID_IUnknown gets the IjcJob pointer, so that
    // callers comparing identities see one object.
    if (iid == IID_IUnknown || iid == IID_IjcJob) *object = static_cast<IjcJob*>(this);
    if (iid == IID_IjcLookup) *object = static_cast<IjcLookup*>(this);
    if (iid == IID_IjcJobEntry) *object = static_cast<IjcJobEntry*>(this);
    if (!*object) return E_NOINTERFACE;
    // The reference is added only after a match, so a refused query leaves the count as it was.
    AddRef();
    return S_OK;
  }
  // These two overrides send the calls made through any of the three bases to one reference count.
  ULONG AddRef() override { return qvComObject<IjcJob>::AddRef(); }
  ULONG Release() override { return qvComObject<IjcJob>::Release(); }

  // --- jobs
  HRESULT CheckJobStatus(short master, const BSTR& job, short* status) override {
    if (!status) return E_POINTER;
    *status = sib::reading(kModule, "CheckJobStatus", short{0}, [&]() -> short {
      sib::Record record(master, kJobRecord);
      if (!find_job(record, job.str())) return 0;
      // Gives 0 for a job not on file, 1 for one whose JCNTRT is blank and 2 for one where it is
      // filled.
      return record.text("JCNTRT").empty() ? 1 : 2;
    });
    return S_OK;
  }
  HRESULT QueryJob(short master, const BSTR& job, short* level) override {
    if (!level) return E_POINTER;
    *level = sib::reading(kModule, "QueryJob", short{0}, [&]() -> short {
      sib::Record record(master, kJobRecord);
      return find_job(record, job.str()) ? record.whole("JBILLVL") : 0;
    });
    return S_OK;
  }
  HRESULT GetGlPrefix(short master, const BSTR& job, BSTR* text) override { return text_of(master, job, "JGLPRE", text); }
  HRESULT QueryJobCodeInfo(short level, short* info) override {
    // JC_CODES_BILLING is the value that makes ValidPhase insist on codes of level 2; any other
    // billing level yields JC_CODES_ANY.
    if (!info) return E_POINTER;
    *info = level == JC_BILL_BY_COST_CODE ? JC_CODES_BILLING : JC_CODES_ANY;
    return S_OK;
  }
  HRESULT GetRevenueAccount(short master, const BSTR& job, BSTR* text) override {
    return text_of(master, job, "JREVACT", text);
  }
  HRESULT GetTaxGroup(short master, const BSTR& job, BSTR* text) override { return text_of(master, job, "JTXGR", text); }
  HRESULT GetRetainagePercent(short master, const BSTR& job, double* value) override {
    if (!value) return E_POINTER;
    *value = sib::reading(kModule, "GetRetainagePercent", 0.0, [&] {
      sib::Record record(master, kJobRecord);
      // An unknown job and a job with no percentage both give 0.0; CheckJobStatus tells the two
      // apart.
      return find_job(record, job.str()) ? record.number("JRETPCT") : 0.0;
    });
    return S_OK;
  }

  // --- look-ups
  HRESULT ListJobs(short command_id, short master, x_value_def* value, short field, short, short,
                   short* chosen) override {
    // The outcome of the list goes into *chosen alone; the call itself answers S_OK whatever
    // JC_LIST_JOBS returns.
    if (!chosen) return E_POINTER;
    *chosen = JC_LIST_JOBS(command_id, master, value, field, 0);
    return S_OK;
  }

  // --- the job of an entry line
  HRESULT SetJobFromPanel(short master, short panel, short field) override {
    master_ = master;
    // The code is taken from the panel now and kept as text, so a later change to the field is not
    // seen until this is called again. The validators below differ: they read the panel when they
    // check.
    job_ = sib::code_from(panel, field, nullptr, 0);
    return S_OK;
  }
  HRESULT SetJob(short master, const BSTR& job) override {
    master_ = master;
    // With panel and field 0 the code comes from the text passed in, so both setters leave job_ in
    // the same form for Validate.
    job_ = sib::code_from(0, 0, job.c_str(), job.Length());
    return S_OK;
  }
  // Messages are shown as the check makes them; the task's edit list is not written to.
  HRESULT SetEditList(short, short, short, short) override { return S_OK; }
  // S_OK does not mean that the job is good: the verdict is in Flags. The master file and the job
  // must have been set before, since master_ starts at 0 and job_ empty.
  HRESULT Validate(short, short, short report) override {
    flags_ = sib::reading(kModule, "Validate", short{0}, [&] { return check_job(master_, job_, report != 0, &spelling_, &error_); });
    return S_OK;
  }
  HRESULT GetErrorText(BSTR* text, short) override {
    if (!text) return E_POINTER;
    *text = error_;
    return S_OK;
  }
  // Formats the spelling that check_job gave back, not the text as typed, so it is useful only
  // after Validate.
  HRESULT FormattedJob(short, BSTR* text) override {
    if (!text) return E_POINTER;
    *text = sib::formatted(XK_JOB, spelling_);
    return S_OK;
  }
  HRESULT Flags(short* flags) override {
    if (!flags) return E_POINTER;
    *flags = flags_;
    return S_OK;
  }
  // A job is checked alike on lines with and without a contract.
  HRESULT SetContractState(short) override { return S_OK; }

 private:
  // Shared by the three text getters. The out pointer is tested before the file is read, and an
  // unknown job gives S_OK with an empty text.
  static HRESULT text_of(short master, const BSTR& job, const char* name, BSTR* text) {
    if (!text) return E_POINTER;
    *text = job_text(master, job, name);
    return S_OK;
  }

  // master_ and job_ are what Validate takes in; spelling_, error_ and flags_ are what it leaves
  // behind.
  short master_ = 0;
  std::string job_;
  std::string spelling_;
  std::string error_;
  short flags_ = 0;
};

// Counts among the library's live objects, so that the library stays loaded while a caller
// holds the object.
struct Counted {
  // The classes deriving from this are plain C++ objects without qvComObject, so they raise and
  // lower the count through this base.
  Counted() { ++qv_server_live_objects; }
  // A default copy would not raise the count, yet its destructor would lower it, so copying is
  // ruled out.
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;
  ~Counted() { --qv_server_live_objects; }
};

// What the validators share: the file, the panel a code may come from, whether to report, and
// the result of the last check.
struct Validator {
  short master = 0;
  // Panel 0 means that no panel was given.
  short panel = 0, field = 0;
  short report = 0;
  // Holds the read status of the last run, apart from the flags that the run returns.
  short status = XIO_OK;
  std::string spelling;

  // The code to check: the panel's field when a panel was given, else the text set.
  std::string code(const std::string& text) const {
    // A panel wins over the text. After SetPanel(3, 5, 0) a SetExtra("A1") has no effect on the
    // check: field 5 of panel 3 is read, at the moment of checking, until SetPanel is called with
    // panel 0.
    return panel != 0 ? sib::code_from(panel, field, nullptr, 0) : sib::code_from(0, 0, text.c_str(), text.size());
  }
  // Runs a check; a failed read gives no flags and its status.
  template <class Body>
  short run(const char* name, Body&& body) {
    // Cleared first, so that a code not found leaves an empty spelling rather than that of the
    // code checked before.
    spelling.clear();
    return sib::flagged(kModule, name, &status, std::forward<Body>(body));
  }
};

// Building a std::string from a null pointer is undefined, so a null argument becomes an empty
// code here.
std::string text_or_empty(const char* text) { return text ? text : ""; }

// The setters only store; Validate does the reading, so they may come in any order before it. Cost
// code and category play no part in finding an extra, and their setters do nothing.
class ValidExtra final : public IjcValidExtra, Counted {
 public:
  void SetFiles(short master_file, short, short, short) override { v_.master = master_file; }
  void SetPanel(short panel, short field, short) override {
    v_.panel = panel;
    v_.field = field;
  }
  void SetJob(const char* job, const char*, short) override { job_ = text_or_empty(job); }
  void SetExtra(const char* extra) override { extra_ = text_or_empty(extra); }
  void SetCostCode(const char*) override {}
  void SetCategory(const char*) override {}
  void SetMessages(short message_flag, short, short) override { v_.report = message_flag; }
  short Validate() override {
    return v_.run("ValidExtra", [&]() -> short {
      const std::string typed = v_.code(extra_);
      sib::Record extra(v_.master, kExtraRecord);
      if (!find_extra(extra, job_, typed)) {
        // The report flag decides only whether the message appears; the answer is JC_NOT_FOUND
        // either way.
        if (v_.report) sib::show(kModule, 102, kMsgExtraNotFound, typed, job_);
        return JC_NOT_FOUND;
      }
      // Set before the status is looked at, so an inactive extra has its spelling too.
      v_.spelling = extra.text("EXTRA");
      // Only status 1 is valid. Statuses 2 (inactive) and 3 (closed) both come back as JC_FOUND |
      // JC_INACTIVE.
      return extra.whole("ESTATUS") == kActive ? JC_VALID | JC_FOUND : JC_FOUND | JC_INACTIVE;
    });
  }
  short Status() override { return v_.status; }
  std::string Spelling() override { return v_.spelling; }
  short Active() override {
    // A local status, so that this question does not overwrite the one Status() reports for the
    // last Validate.
    short status = 0;
    return sib::flagged(kModule, "ValidExtra", &status, [&]() -> short { return extras_tracked(v_.master) ? 1 : 0; });
  }

 private:
  Validator v_;
  std::string job_, extra_;
};

// Works like ValidExtra, but the look-up also takes the extra, and the code info can narrow which
// levels pass.
class ValidPhase final : public IjcValidPhase, Counted {
 public:
  void SetFiles(short master_file, short, short, short, short) override { v_.master = master_file; }
  void SetPanel(short panel, short field, short, short) override {
    v_.panel = panel;
    v_.field = field;
  }
  // Replaces the extra along with the job, so an extra given through SetExtra must be set after
  // this call; a null extra empties it.
  void SetJob(const char* job, const char* extra, short, short, short) override {
    job_ = text_or_empty(job);
    extra_ = text_or_empty(extra);
  }
  void SetExtra(const char* extra) override { extra_ = text_or_empty(extra); }
  void SetCostCode(const char* cost_code) override { phase_ = text_or_empty(cost_code); }
  void SetCategory(const char*) override {}
  void SetMessages(short message_flag, short, short) override { v_.report = message_flag; }
  void SetCodeInfo(short code_info) override { code_info_ = code_info; }
  short Validate() override {
    return v_.run("ValidPhase", [&]() -> short {
      const std::string typed = v_.code(phase_);
      sib::Record phase(v_.master, kPhaseRecord);
      if (!find_phase(phase, job_, extra_, typed)) {
        if (v_.report) sib::show(kModule, 102, kMsgPhaseNotFound, typed, job_);
        return JC_NOT_FOUND;
      }
      v_.spelling = phase.text("PHASE");
      // Status is tested before level, so an inactive code of the wrong level is reported as
      // inactive only.
      if (phase.whole("PSTATUS") != kActive) return JC_FOUND | JC_INACTIVE;
      // An active code with PLEVEL 1 gives JC_FOUND | JC_WRONG_LEVEL under JC_CODES_BILLING, but
      // is valid under JC_CODES_ANY.
      if (code_info_ == JC_CODES_BILLING && phase.whole("PLEVEL") != 2) return JC_FOUND | JC_WRONG_LEVEL;
      return JC_VALID | JC_FOUND;
    });
  }
  short Status() override { return v_.status; }
  std::string Spelling(short formatted) override {
    return formatted ? sib::formatted(XK_COST_CODE, v_.spelling) : v_.spelling;
  }
  short Active() override { return 1; }

 private:
  Validator v_;
  std::string job_, extra_, phase_;
  // Until SetCodeInfo is called, codes of any level pass.
  short code_info_ = JC_CODES_ANY;
};

// A table of the master file that the object opens itself.
class Table {
 public:
  Table() = default;
  // The destructor closes the file, so a copy would close the same handle a second time.
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;
  ~Table() {
    if (file_ > 0) xio_cls_file(file_);
  }
  short open(short command_id) {
    // Opening again keeps the file already open and reports success.
    if (file_ > 0) return XIO_OK;
    arFileOpenRequest request{};
    request.command_id = command_id;
    const short status = JC_OPEN_MASTER_FILE(&request, 0);
    // On failure file_ stays 0, which makes Find answer XIO_NOT_OPEN and read_field do nothing.
    if (status == XIO_OK) file_ = request.file;
    return status;
  }
  short file() const { return file_; }
  // Reads field `names[i]` for field id ids[i] into value; other ids leave it untouched.
  void read_field(short type, const short (&ids)[4], const char* const (&names)[4], short id, x_value_def* value) const {
    // The field comes from the buffer that Find filled for this record type, so a successful Find
    // has to come first.
    if (file_ <= 0 || !value) return;
    for (int i = 0; i < 4; ++i)
      if (ids[i] == id) xio_get_field(file_, type, xio_num(file_, 2, type, names[i]), value);
  }

 private:
  short file_ = 0;
};

short found_status(bool found) { return found ? XIO_OK : XIO_NO_RECORD; }

class JobTable final : public IjcmJobTable, Counted {
 public:
  short Open(short, short command_id) override { return table_.open(command_id); }
  short Find(const char* job) override {
    if (table_.file() <= 0) return XIO_NOT_OPEN;
    return sib::guarded(kModule, "JobTable", [&] {
      sib::Record record(table_.file(), kJobRecord);
      // A null job counts as not on file; && stops before find_job would see it.
      return found_status(job && find_job(record, job));
    });
  }
  void ReadField(short field_id, x_value_def* value, short) override {
    // The order must match JC_JOB_FC_FIELDS, because names are paired with ids by position: the
    // third id reads JFCPERC.
    static constexpr const char* kNames[4] = {"JFCXMPT", "JFCRT", "JFCPERC", "JFCFLAT"};
    table_.read_field(kJobRecord, JC_JOB_FC_FIELDS, kNames, field_id, value);
  }

 private:
  Table table_;
};

class ExtraTable final : public IjcmExtraTable, Counted {
 public:
  short Open(short, short command_id) override { return table_.open(command_id); }
  short Find(const char* job, const char* extra) override {
    if (table_.file() <= 0) return XIO_NOT_OPEN;
    return sib::guarded(kModule, "ExtraTable", [&] {
      sib::Record record(table_.file(), kExtraRecord);
      return found_status(job && extra && find_extra(record, job, extra));
    });
  }
  void ReadField(short field_id, x_value_def* value, short) override {
    // Paired by position with JC_EXTRA_FC_FIELDS, as in JobTable.
    static constexpr const char* kNames[4] = {"EFCXMPT", "EFCRT", "EFCPERC", "EFCFLAT"};
    table_.read_field(kExtraRecord, JC_EXTRA_FC_FIELDS, kNames, field_id, value);
  }

 private:
  Table table_;
};

}  // namespace

}  // namespace jc

// Only the job-cost object is created by class id; validators and tables come from the x_jc_new
// functions below.
extern "C" HRESULT qv_get_class_object(REFCLSID clsid, REFIID iid, void** object) {
  if (clsid == CLSID_JobCost) return qvClassFactory<jc::JobCost>::Serve(iid, object);
  if (object) *object = nullptr;
  return CLASS_E_CLASSNOTAVAILABLE;
}

// The caller owns the object from each of these four functions, and the library's live count stays
// raised until it is destroyed.
extern "C" IjcValidExtra* x_jc_new_valid_extra() { return new jc::ValidExtra; }
extern "C" IjcValidPhase* x_jc_new_valid_phase() { return new jc::ValidPhase; }
extern "C" IjcmJobTable* x_jc_new_jcm_job_interface() { return new jc::JobTable; }
extern "C" IjcmExtraTable* x_jc_new_jcm_extra_interface() { return new jc::ExtraTable; }
