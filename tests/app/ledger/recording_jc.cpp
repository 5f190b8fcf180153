// A job-cost module (code "JC") whose job-cost object writes down the calls of its job-entry
// interface, for the order in which the module's client makes them. It answers the flags the test
// sets, and refuses its look-up interface.
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/modules/module_identity.h"
#include "platform/modules/server.h"
#include "suite/interfaces/jc_types.h"

QV_MODULE_IDENTITY("JC", QV_SUITE_MODULE_VERSION, "JC")

namespace {

// Kept for the whole module, not per object, so the record outlives the object that made it and
// covers calls on several objects in the order they came.
std::vector<std::string> calls;
short flags = 0;

// Each noted call becomes one line of a number, the method's name and its inputs: SetJob(5,
// "J100") is kept as "4 SetJob 5 J100". Tests compare these texts, so a changed format string
// changes what they must expect. QueryInterface leaves no line.
class RecordingJobCost final : public qvComObject<IjcJobEntry> {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    return qv_query_interface<IjcJobEntry>(this, iid, IID_IjcJobEntry, object);
  }
  HRESULT SetJobFromPanel(short master, short panel, short field) override {
    return note(fmt::format("3 SetJobFromPanel {} {} {}", master, panel, field));
  }
  HRESULT SetJob(short master, const BSTR& job) override { return note(fmt::format("4 SetJob {} {}", master, job.str())); }
  HRESULT SetEditList(short command_id, short value, short channel, short id) override {
    return note(fmt::format("5 SetEditList {} {} {} {}", command_id, value, channel, id));
  }
  HRESULT Validate(short a, short b, short report) override { return note(fmt::format("9 Validate {} {} {}", a, b, report)); }
  HRESULT GetErrorText(BSTR* text, short) override {
    *text = "refused";
    return note("10 GetErrorText");
  }
  HRESULT FormattedJob(short differed, BSTR* text) override {
    *text = "J-100";
    return note(fmt::format("13 FormattedJob {}", differed));
  }
  HRESULT Flags(short* answer) override {
    *answer = flags;
    return note("14 Flags");
  }
  HRESULT SetContractState(short state) override { return note(fmt::format("15 SetContractState {}", state)); }

 private:
  // Answers S_OK for whatever is noted, Validate included, so no interface method here returns a
  // failure code.
  static HRESULT note(std::string call) {
    calls.push_back(std::move(call));
    return S_OK;
  }
};

}  // namespace

// One class id is served; for another, the caller's pointer is set to null, if it gave one, before
// the refusal is returned.
extern "C" HRESULT qv_get_class_object(REFCLSID clsid, REFIID iid, void** object) {
  if (clsid == CLSID_JobCost) return qvClassFactory<RecordingJobCost>::Serve(iid, object);
  if (object) *object = nullptr;
  return CLASS_E_CLASSNOTAVAILABLE;
}
QV_SERVER_CAN_UNLOAD_NOW()

extern "C" const std::vector<std::string>* rjc_calls() { return &calls; }
// Empties the same vector that rjc_calls points to, so a pointer fetched earlier stays usable and
// sees the new calls.
extern "C" void rjc_reset(short answer) {
  calls.clear();
  flags = answer;
}
