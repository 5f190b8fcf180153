// Binding the sibling modules' exports by name: the answers of missing exports, looking them up
// again, posting that stops when the ledger cannot take entries, interface objects.
#include <dlfcn.h>

#include <cstdlib>

#include "app/constants.h"
#include "platform/control/control.h"
#include "platform/modules/modules.h"
#include "platform/ui/script.h"
#include "tests/app/module_company.h"

namespace apptest {
namespace {

using Binding = ModuleCompany<ModuleApp>;

// The bindings are tried in four states: no module, a module without the export, the module
// loaded, and the module released again. Each missing export has its own answer, chosen by what
// the caller does with it: opening the master file stops the task, while validators let the entry
// through.
TEST_F(Binding, MissingExportsAnswerTheirMissingValuesAndAreLookedUpAgainOnceTheModuleIsThere) {
  set_command_line();
  arFileOpenRequest request{};
  char account[AR_ACCOUNT_LEN] = "1200-00";
  char customer[AR_CODE_LEN] = "C100";
  // No module loaded.
  EXPECT_EQ(AR_OPEN_MASTER_FILE(&request, 0, 0), 1) << "the task does not start";
  EXPECT_EQ(AR_OPEN_STANDARD_FILE(&request, 0, 0), 0);
  // ar_opened_file weighs the answer together with request.file. A 0 counts as an open file only
  // if the request also carries a file number, and here it is still zero.
  EXPECT_EQ(ar_opened_file(0, request), 0) << "an answer of 0 without a file is not an open file";
  EXPECT_EQ(AR_UPDATE_ARA_INFORMATION(nullptr, 0, nullptr, 0, 0), 1) << "nothing stored";
  EXPECT_TRUE(AR_VALIDATE_DATE(1, D(2024, 3, 1)));
  // 2 is kept apart from the 0 given further down for an id that is not in use, so a caller can
  // tell "not asked" from "free".
  EXPECT_EQ(AR_DUPLICATE_INVOICE(nullptr, 1, 0, "1001"), 2);
  EXPECT_EQ(AR_LIST_CUSTOMERS(3101, 1, customer, 1, 0), 0) << "nothing chosen";
  EXPECT_STREQ(customer, "C100");
  EXPECT_EQ(AR_INIT_POST(nullptr), 1);
  EXPECT_EQ(AR_POST(nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(JC_VALID_JOB(nullptr, 1, 1, 0, 1, 1, nullptr, 1), 1) << "validators accept";
  // The buffer goes in holding 1200-00 and comes back empty, so an account left from before cannot
  // pass for the cost account.
  EXPECT_EQ(JC_GET_COST_ACCOUNT(nullptr, account, AR_ACCOUNT_LEN, 1), 1);
  EXPECT_STREQ(account, "") << "no cost account";
  txRequest tax{3101, 1, "NH"};
  EXPECT_EQ(TX_VALID_TAX_GROUP(&tax, 0, 0, 1), 1);
  EXPECT_EQ(GLM_NUM(1, 1, 2, 5), 0);
  // A module that is loaded but lacks the export: the same answers.
  setenv("AR_MODULE_DIR", BARE_MODULE_DIR, 1);
  // Loading succeeds because the module has an identity. The missing exports show only when one is
  // called.
  ASSERT_EQ(ar_load_gl_module("AR", "GL", ""), 1);
  EXPECT_EQ(GL_OPEN_MASTER_FILE(&request, 0, 0), 0);
  EXPECT_EQ(ar_opened_file(0, request), 0);
  EXPECT_EQ(GL_VALID_ACCOUNT(nullptr, 1, 1, "1200-00", 1, 1, nullptr), 1);
  ar_release_gl_module();
  unsetenv("AR_MODULE_DIR");

  // The export is found once its module is loaded, and forgotten when it is released.
  ASSERT_EQ(ar_load_ar_common_module("", "", "9.8.45"), 1);
  // The request is cleared before each open, so a file number left by an earlier one cannot be
  // taken for the new file.
  request = {};
  const short master = ar_opened_file(AR_OPEN_MASTER_FILE(&request, 0, 0), request);
  EXPECT_GT(master, 0);
  request = {};
  const short activity = ar_opened_file(AR_OPEN_ACTIVITY_FILE(&request, 0, 0), request);
  EXPECT_GT(activity, 0);
  EXPECT_EQ(AR_DUPLICATE_INVOICE(nullptr, activity, 0, "1001"), 0) << "not used yet";
  // Both files are closed while the library that opened them is still loaded.
  xio_cls_file(master);
  xio_cls_file(activity);
  ar_release_ar_common_module();
  request = {};
  // The release has to drop the address found before. A call through a kept pointer would lead
  // into a library that may no longer be in memory.
  EXPECT_EQ(AR_OPEN_MASTER_FILE(&request, 0, 0), 1);
  EXPECT_EQ(request.file, 0);
}

// The init calls answer 4 to stop posting and 1 to go on.
TEST_F(Binding, PostingStopsWhenAnInterfaceIsOnButItsModuleCannotTakeEntries) {
  set_command_line();
  setenv("AR_MODULE_DIR", BARE_MODULE_DIR, 1);
  ASSERT_EQ(ar_load_gl_module("AR", "GL", ""), 1);
  ASSERT_EQ(ar_load_jc_module("AR", "JC", ""), 1);
  ui::Script user("user",
                  "expect message \"Entries cannot be posted: the interface from AR to GL is on, but module GL is "
                  "not loaded or lacks GL_INIT_UPDATE.  Nothing was posted.\" type 103\nanswer OK\n"
                  "expect message \"Entries cannot be posted: the interface from AR to JC is on, but module JC is "
                  "not loaded or lacks JC_INIT_UPDATE.  Nothing was posted.\"\nanswer OK\n");
  ui::SetInput(&user);
  arGlUpdateContext gl{};
  arJcUpdateContext jc{};
  // The script expects the message about GL before the one about JC, so the two calls must keep
  // this order.
  EXPECT_EQ(GL_INIT_UPDATE(&gl), 4) << "posting stops";
  EXPECT_EQ(JC_INIT_UPDATE(&jc), 4);
  EXPECT_TRUE(user.Finished());

  // With the interfaces off nothing is posted to the modules, and nothing stops.
  for (const char* to : {"GL", "JC"}) SwitchInterface(to, false);
  // The same bare modules are still loaded, so it is the switched-off interface alone that turns
  // the 4 into 1. No message is expected either.
  EXPECT_EQ(GL_INIT_UPDATE(&gl), 1);
  EXPECT_EQ(JC_INIT_UPDATE(&jc), 1);
  ar_release_gl_module();
  ar_release_jc_module();
}

TEST_F(Binding, PostingStopsWhenTheLedgerCannotTakeTheEntriesOfTheBatches) {
  // Its update exports alone would let receivables post while the ledger gets no entries.
  setenv("AR_MODULE_DIR", UPDATES_MODULE_DIR, 1);
  ASSERT_EQ(ar_load_gl_module("AR", "GL", ""), 1);
  ui::Script user("user",
                  "expect message \"Entries cannot be posted: the interface from AR to GL is on, but module GL is "
                  "not loaded or lacks GL_POST_AR_ENTRIES.  Nothing was posted.\"\nanswer OK\n");
  ui::SetInput(&user);
  arGlUpdateContext gl{};
  // The module's own GL_INIT_UPDATE would answer 1. The 4 comes from the binding, which also looks
  // for GL_POST_AR_ENTRIES before it lets posting begin.
  EXPECT_EQ(GL_INIT_UPDATE(&gl), 4);
  EXPECT_TRUE(user.Finished());
  ar_release_gl_module();
}

// Reached through a void pointer from another library, so the members must keep the order and
// types of the struct of this name in object_module.cpp. The compiler cannot check that the two
// agree.
struct Interface7 {
  int number;
  qvpoObject* object;
};

TEST_F(Binding, InterfaceObjectsComeFromTheFactoryOfALoadedModule) {
  const qvpoObjectID objects{0, "TESTOBJECTS", "tq_new_object"};
  // The lower-case code is deliberate: the test object upper-cases it before comparing, so "tq"
  // and "TQ" ask for the same interface.
  const qvpoInterfaceID wanted{"tq", 7};
  // Starts as a non-null value to prove that a failed lookup sets it to null.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(ar_get_interface_object(objects, wanted, &out), AR_OBJECT_NO_MODULE);
  EXPECT_EQ(out, nullptr);

  setenv("AR_MODULE_DIR", OBJECT_MODULE_DIR, 1);
  void* handle = nullptr;
  ASSERT_EQ(zd_load_dll("TQ", "", "AR", "TQ", &handle), ZD_LOADED);
  // Fetched by name from the loaded module, whose counter is private to that library.
  auto releases = reinterpret_cast<int (*)()>(xdll_get_function(handle, "tq_releases"));
  ASSERT_NE(releases, nullptr);

  // Three failures in the order of the lookup: no such factory, a factory that returns null, and
  // an object that does not know interface 8. Only the last one makes an object, so one release is
  // counted after it.
  EXPECT_EQ(ar_get_interface_object({0, "TQ", "tq_absent"}, wanted, &out), AR_OBJECT_NO_FACTORY);
  EXPECT_EQ(ar_get_interface_object({0, "TQ", "tq_new_nothing"}, wanted, &out), AR_OBJECT_NOT_MADE);
  EXPECT_EQ(ar_get_interface_object(objects, {"TQ", 8}, &out), AR_OBJECT_NO_INTERFACE);
  EXPECT_EQ(releases(), 1) << "a refused object is given back";

  ASSERT_EQ(ar_get_interface_object(objects, wanted, &out), AR_OBJECT_OK);
  auto* interface = static_cast<Interface7*>(out);
  EXPECT_EQ(interface->number, 7);
  // The interface is a member of the object, so this release destroys both and neither pointer may
  // be used again.
  interface->object->Release();
  // The leading number says how the library is named: 0 by a name from the module's identity, 1 by
  // its file name. The 2 tried below finds no module.
  ASSERT_EQ(ar_get_interface_object({1, "libsuite_tq.so", "tq_new_object"}, ar_default_interface_id, &out),
            AR_OBJECT_OK)
      << "a library loaded into the process, by its file name; the default interface is the object";
  static_cast<qvpoObject*>(out)->Release();
  // Three objects were made and given back: the refused one, the one with interface 7 and the
  // default one.
  EXPECT_EQ(releases(), 3);
  EXPECT_EQ(ar_get_interface_object({1, "libsuite_none.so", "tq_new_object"}, wanted, &out), AR_OBJECT_NO_MODULE);
  EXPECT_EQ(ar_get_interface_object({2, "TQ", "tq_new_object"}, wanted, &out), AR_OBJECT_NO_MODULE);
  // Comes after the last object is released, since the code of Release lies in this module.
  zd_release_dll("TQ", 0, &handle);
}

// The factories return real objects even without their modules, so callers need no null check but
// still have to delete them. The answers are neutral: Validate, Status, Open and Find give 0, and
// Active gives 1.
TEST_F(Binding, WithoutJobCostOrCashManagementTheirObjectsDoNothing) {
  EXPECT_EQ(ar_cm_get_class_object(IID_IUnknown, IID_IUnknown, nullptr), CLASS_E_CLASSNOTAVAILABLE);
  IjcValidExtra* extra = x_jc_new_valid_extra();
  extra->SetJob("J100", "", 1);
  EXPECT_EQ(extra->Validate(), 0);
  // The job set above is not echoed back: nothing has looked it up, so there is no spelling to
  // give.
  EXPECT_EQ(extra->Spelling(), "");
  EXPECT_EQ(extra->Active(), 1);
  delete extra;
  IjcValidPhase* phase = x_jc_new_valid_phase();
  EXPECT_EQ(phase->Status(), 0);
  EXPECT_EQ(phase->Active(), 1);
  delete phase;
  IjcmJobTable* jobs = x_jc_new_jcm_job_interface();
  EXPECT_EQ(jobs->Open(0, 3201), 0);
  delete jobs;
  IjcmExtraTable* extras = x_jc_new_jcm_extra_interface();
  EXPECT_EQ(extras->Find("J100", "E1"), 0);
  delete extras;
}

}  // namespace
}  // namespace apptest
