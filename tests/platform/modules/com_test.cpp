/*
 * Exercises the component layer by both of its routes: starting a server by class id and asking it
 * for objects, and the CoInitialize and CoCreateInstance calls with a class or program id. The
 * fixture points module loading at a folder of test doubles and registers the counter class under
 * module code TS. Loaded servers and the environment variable are shared by the whole process, so
 * tests release their objects and stop or uninitialize what they started. Some tests do this in a
 * deliberate order, because a live object keeps its library loaded.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/modules/com.h"
#include "platform/modules/modules.h"
#include "platform/modules/server.h"
#include "tests/platform/modules/test_interfaces.h"

namespace {

class ComponentModel : public ::testing::Test {
 protected:
  void SetUp() override {
    // The last argument replaces a value already in the environment, so the doubles' folder wins
    // over an inherited setting.
    setenv("AR_MODULE_DIR", TEST_MODULE_DIR, 1);
    // When several tests share a process the same class is registered again, and that must answer
    // S_OK too.
    ASSERT_EQ(CoRegisterServer(CLSID_TestCounter, "Test.Counter", "TS"), S_OK);
  }
  void TearDown() override { unsetenv("AR_MODULE_DIR"); }

  // Judges by the class object export: its address can be looked up only while module TS is
  // loaded.
  static bool server_loaded() { return zd_function_address("TS", QV_GET_CLASS_OBJECT) != nullptr; }
};

// A plain object to watch a variant's references.
class Watched final : public qvComObject<IUnknown> {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    return qv_query_interface<IUnknown>(this, iid, IID_IUnknown, object);
  }
  // Release returns the count left after it, so a matched AddRef and Release reads the count
  // without changing it: with one holder it goes to 2 and back, and the answer is 1.
  ULONG References() {
    AddRef();
    return Release();
  }
};

TEST(SuiteServers, TheContractsServerStartsButMakesNoObjectsYet) {
  // This test does not use the fixture, so it clears the folder setting itself; an inherited value
  // would change where CN is looked for.
  unsetenv("AR_MODULE_DIR");
  constexpr CLSID contracts = qv_guid("{A5953B05-72E8-11D0-B5DA-000083225D64}");
  ASSERT_EQ(InitializeServer(contracts, "CN", 1, "AR", "CN", "9.2.18.0"), 1);
  EXPECT_EQ(CreateInstance(contracts, "CN"), nullptr) << "the module runs in its reduced way";
  TerminateServer(contracts);
  EXPECT_EQ(xdll_dll_loaded("CN"), nullptr);
}

// Calls Add on `object` through the test interface and answers the total.
int32_t add_through(IUnknown* object, int32_t amount) {
  ITestCounter* counter = nullptr;
  EXPECT_EQ(object->QueryInterface(IID_ITestCounter, reinterpret_cast<void**>(&counter)), S_OK);
  // EXPECT_EQ does not stop the function, so a failed query still gets here with a null pointer.
  // The -1 matches no total the callers expect, so they fail as well.
  if (!counter) return -1;
  int32_t total = 0;
  EXPECT_EQ(counter->Add(amount, &total), S_OK);
  // Gives back only the reference QueryInterface added; the caller still owns its own on the
  // object.
  counter->Release();
  return total;
}

TEST(Guids, ParseAndWriteInUpperCaseWithBraces) {
  constexpr GUID contracts = qv_guid("{A5953B05-72E8-11D0-B5DA-000083225D64}");
  EXPECT_EQ(qv_guid_text(contracts), "{A5953B05-72E8-11D0-B5DA-000083225D64}");
  // Braces are optional and lower case is accepted on input, though text is written in upper case.
  EXPECT_EQ(qv_parse_guid("5e986e7e-85a2-4f97-a009-c9a517516c2b"),
            qv_guid("{5E986E7E-85A2-4F97-A009-C9A517516C2B}"));
  // In order: empty, one digit short in the last group, a plus for a dash, a letter that is not
  // hexadecimal, and an opening brace without its closing one.
  for (const char* bad : {"", "{A5953B05-72E8-11D0-B5DA-000083225D6}", "A5953B05+72E8-11D0-B5DA-000083225D64",
                          "{G5953B05-72E8-11D0-B5DA-000083225D64}", "{A5953B05-72E8-11D0-B5DA-000083225D64"}) {
    EXPECT_FALSE(qv_parse_guid(bad).has_value()) << bad;
  }
}

TEST_F(ComponentModel, AServerIsStartedMadeFromAndStoppedByClassId) {
  ASSERT_EQ(InitializeServer(CLSID_TestCounter, "TS", 1, "AR", "TS", "9.2.18.0"), 1);
  IUnknown* object = CreateInstance(CLSID_TestCounter, "TS");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(add_through(object, 5), 5);
  // The total lives in the object between the two queries: 5 + 2 gives 7.
  EXPECT_EQ(add_through(object, 2), 7);
  // Starts as a non-null address, so the null check below proves that a refused query clears the
  // pointer.
  void* other = &other;
  EXPECT_EQ(object->QueryInterface(IID_IClassFactory, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  // Must come before the stop, since a living object would keep the library loaded and
  // server_loaded would stay true.
  object->Release();

  TerminateServer(CLSID_TestCounter);
  EXPECT_FALSE(server_loaded());
  EXPECT_EQ(CreateInstance(CLSID_TestCounter, "TS"), nullptr);

  // Started again after a stop; a too-old server is not started.
  EXPECT_EQ(InitializeServer(CLSID_TestCounter, "TS", 1, "AR", "TS", "9.9.0.0"), 0);
  ASSERT_EQ(InitializeServer(CLSID_TestCounter, "TS", 1, "AR", "TS", "9.2.18.0"), 1);
  object = CreateInstance(CLSID_TestCounter, "TS");
  ASSERT_NE(object, nullptr);
  // A total of 1, not 8, shows that the new object starts from zero.
  EXPECT_EQ(add_through(object, 1), 1);
  object->Release();
  TerminateServer(CLSID_TestCounter);
  EXPECT_FALSE(server_loaded());
}

TEST_F(ComponentModel, ALibraryStaysLoadedWhileItsObjectsLive) {
  ASSERT_EQ(InitializeServer(CLSID_TestCounter, "TS", 1, "AR", "TS", ""), 1);
  IUnknown* object = CreateInstance(CLSID_TestCounter, "TS");
  ASSERT_NE(object, nullptr);
  TerminateServer(CLSID_TestCounter);
  EXPECT_EQ(add_through(object, 3), 3) << "the object's code is still there";
  // This last call also runs code from the module, after its server was stopped, so the library
  // has to outlast the object.
  object->Release();
}

TEST_F(ComponentModel, CreateByProgramIdBetweenInitializeAndUninitialize) {
  void* object = &object;
  EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_ALL, IID_ITestCounter, &object),
            CO_E_NOTINITIALIZED);
  EXPECT_EQ(object, nullptr);

  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  // A repeated call answers S_FALSE but still counts, so it needs a CoUninitialize of its own.
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  CLSID clsid{};
  // The id was registered as Test.Counter; the lookup ignores case.
  ASSERT_EQ(CLSIDFromProgID("test.counter", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_TestCounter);
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_ITestCounter, &object), S_OK);
  auto* counter = static_cast<ITestCounter*>(object);
  int32_t total = 0;
  EXPECT_EQ(counter->Add(4, &total), S_OK);
  EXPECT_EQ(total, 4);
  counter->Release();

  auto* outer = new Watched;  // aggregation is refused
  void* refused = nullptr;
  EXPECT_EQ(CoCreateInstance(clsid, outer, CLSCTX_ALL, IID_ITestCounter, &refused), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(refused, nullptr);
  // The refused creation leaves the test's own reference as the one to drop.
  outer->Release();

  CoUninitialize();
  EXPECT_TRUE(server_loaded()) << "one CoInitialize is still open";
  CoUninitialize();
  EXPECT_FALSE(server_loaded());
}

TEST_F(ComponentModel, UnknownOrUnavailableClassesAreRefused) {
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID("No.Such.Program", &clsid), CO_E_CLASSSTRING);

  // The registry file maps the suite manager's program id to its module.
  ASSERT_EQ(CLSIDFromProgID("QVBrennSuiteManager.SuiteManager", &clsid), S_OK);

  void* object = nullptr;
  constexpr CLSID unknown = qv_guid("{00000000-1111-2222-3333-444444444444}");
  EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_ALL, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);

  constexpr CLSID orphan = qv_guid("{00000000-1111-2222-3333-555555555555}");
  // Registering does not look for the module, so its absence shows only when an object is asked
  // for.
  ASSERT_EQ(CoRegisterServer(orphan, "", "ZZ"), S_OK);  // its module is not installed
  EXPECT_EQ(CoCreateInstance(orphan, nullptr, CLSCTX_ALL, IID_IUnknown, &object), CLASS_E_CLASSNOTAVAILABLE);

  // A class the loaded server does not serve.
  ASSERT_EQ(CoRegisterServer(orphan, "", "TS"), S_OK);
  EXPECT_EQ(CoCreateInstance(orphan, nullptr, CLSCTX_ALL, IID_IUnknown, &object), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(object, nullptr);
  CoUninitialize();
  // The counter class is registered, but under TS; asking for it from ZZ, which has no running
  // server, gives null.
  EXPECT_EQ(CreateInstance(CLSID_TestCounter, "ZZ"), nullptr);
}

TEST(Variants, HoldValuesAndAReferenceToTheirObject) {
  // VARIANT_TRUE is -1 with all bits set, not 1, so a C++ bool has to be converted and not just
  // copied.
  EXPECT_EQ(VARIANT::Bool(true).boolVal(), VARIANT_TRUE);
  EXPECT_EQ(VARIANT::Bool(false).boolVal(), VARIANT_FALSE);
  EXPECT_EQ(VARIANT::Bool(true).vt(), VT_BOOL);
  EXPECT_EQ(VARIANT(int32_t{4}).vt(), VT_I4);
  EXPECT_EQ(VARIANT(BSTR("Taxable")).bstrVal(), BSTR("Taxable"));

  // Traces the count: 1 from new, 2 with held, 3 with the copy. The move hands its reference over
  // and stays at 3, assigning 3.5 drops it to 2, and the end of the block releases held's, leaving
  // 1.
  auto* object = new Watched;
  {
    VARIANT held(object, VT_DISPATCH);
    EXPECT_EQ(object->References(), 2u);
    VARIANT copy = held;
    EXPECT_EQ(object->References(), 3u);
    VARIANT moved = std::move(copy);
    EXPECT_EQ(object->References(), 3u);
    moved = VARIANT(3.5);
    EXPECT_EQ(object->References(), 2u);
  }
  EXPECT_EQ(object->References(), 1u);
  object->Release();
}

}  // namespace
