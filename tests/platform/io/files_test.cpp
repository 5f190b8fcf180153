/*
 * Exercises files as a whole: opening, creating, removing and upgrading them, finding them by
 * code, and reading and writing them through bound cursors and headers. The ledger fixture
 * supplies a fresh company with LEDGER.TST open, except in the foreign catalog test, which builds
 * and removes its own folder. Files live in the company's database, so the damage tests change its
 * tables by SQL and then expect statuses from the ordinary reads. Cursor tests fill bound members
 * first, since a fetch by key takes its key from them and puts the record found back into them.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "fixture.h"
#include "platform/control/control.h"
#include "platform/io/qvio.h"

namespace iotest {
namespace {

using Files = Ledger;

TEST_F(Files, OpenFindsCreatesAndRefusesAsAsked) {
  // With create 0 an absent file is reported and, as the next check shows, no trace of it is left.
  EXPECT_EQ(open("OTHER.TST", XIO_UPDATE, "", 0), -XIO_NOT_FOUND);
  EXPECT_FALSE(xio_data_file_exists((folder_ / "OTHER.TST").string()));
  EXPECT_TRUE(xio_data_file_exists((folder_ / "ledger.tst").string()));  // names ignore case
  EXPECT_TRUE(xio_data_file_exists("LEDGER.TST"));                       // relative to the company
  EXPECT_EQ(open("../ELSEWHERE.TST"), -XIO_NO_DRIVE);
  // Joining an absolute path to the company folder yields the absolute path alone, so this asks
  // for a file outside the company just as the ".." above does.
  EXPECT_EQ(open("/tmp/ELSEWHERE.TST"), -XIO_NO_DRIVE);
  EXPECT_EQ(open("LEDGER.TST", XIO_UPDATE, "test_other"), -XIO_INCOMPATIBLE);  // of another kind
  const short history = open("history/LEDGER.TST");                            // a folder inside the company
  ASSERT_GT(history, 0);
  EXPECT_EQ(xio_data_version(history), 1);
  EXPECT_EQ(xio_rd_first(history, kCustomer, 0, 0), XIO_EMPTY);  // its own records
  ASSERT_EQ(customer("C1", "Ann", 0, history), 0);
  // The customer went into the history file, so the open ledger of the same name must still be
  // empty.
  EXPECT_EQ(xio_rd_first(file_, kCustomer, 0, 0), XIO_EMPTY);

  xio_open_def def;
  // A path of 300 characters is refused when the definition is filled, before any open is tried.
  EXPECT_EQ(xio_init_open_def(&def, std::string(300, 'x'), XIO_UPDATE, 1), XIO_BAD_VALUE);
  EXPECT_EQ(xio_open_file(nullptr), XIO_BAD_VALUE);

  // A removed file is gone with its records, and its number is closed.
  ASSERT_EQ(xio_remove_file(history), 0);
  EXPECT_FALSE(xio_data_file_exists((folder_ / "history/LEDGER.TST").string()));
  EXPECT_EQ(xio_rd_first(history, kCustomer, 0, 0), XIO_NOT_OPEN);
  // Opening the removed name creates it anew, and no record of the old file may come back.
  const short again = open("history/LEDGER.TST");
  EXPECT_EQ(xio_rd_first(again, kCustomer, 0, 0), XIO_EMPTY);
  // Not while another holds a lock in it.
  ASSERT_EQ(customer("C1", "Ann", 0, again), 0);
  // A second number on the same file holds the lock, so the removal is asked for through a number
  // that does not own it.
  const short second = open("history/LEDGER.TST");
  put(kCustomer, "CUST", "C1", second);
  ASSERT_EQ(xio_rd_record(second, kCustomer, 0, 1), 0);
  EXPECT_EQ(xio_remove_file(again), XIO_LOCKED);
  // Closing the number gives up its lock, which is what lets the removal below succeed.
  ASSERT_EQ(xio_cls_file(second), 0);
  EXPECT_EQ(xio_remove_file(again), 0);
}

TEST_F(Files, PrenamedFilesAreFoundInTheFolderOfTheirCode) {
  // The code's folder has to be stored and the control file closed before the prenamed files are
  // looked up.
  ASSERT_EQ(xc_open_control_file(1), 1);
  ASSERT_EQ(xc_put_file_control_def("ARA", "data", 0), XC_OK);
  ASSERT_EQ(xc_wr_control_file(), 1);
  xc_cls_control_file();
  ASSERT_EQ(xio_define_prenamed("ARA", 1, "ACTIVITY.ARA", "test_ledger"), 0);
  // Codes ignore case: this adds variant 2 to the same ARA that is asked for in capitals below.
  ASSERT_EQ(xio_define_prenamed("ara", 2, "HISTORY.ARA", "test_ledger"), 0);
  ASSERT_EQ(xio_define_prenamed("ARX", 0, "NOFOLDER.ARX", "test_ledger"), 0);
  EXPECT_EQ(xio_define_prenamed("ARA", 1, "../ESCAPE.ARA", "test_ledger"), XIO_BAD_VALUE);
  // A blank inside the code is refused, as is a name that leaves the folder.
  EXPECT_EQ(xio_define_prenamed("A R", 1, "X.ARA", "test_ledger"), XIO_BAD_VALUE);

  // Defining a prenamed file does not create it.
  EXPECT_FALSE(xio_file_exists("ara", 1));
  xio_open_def def;
  ASSERT_EQ(xio_open_prenamed_def(&def, "ara", 0, XIO_UPDATE), 0);  // variant 0 is the first
  // The path is put together from the company folder, the code's folder and the defined name.
  EXPECT_EQ(std::string(def.path), (folder_ / "data" / "ACTIVITY.ARA").string());
  EXPECT_EQ(xio_open_prenamed_file(&def, false), XIO_NOT_FOUND);
  ASSERT_EQ(xio_open_prenamed_file(&def, true), 0);
  EXPECT_TRUE(xio_file_exists("ARA", 1));
  // Creating variant 1 leaves variant 2 absent, so the checks below can still create it.
  EXPECT_FALSE(xio_file_exists("ARA", 2));
  // The open stores the file's number in the definition; 6 is CUST's place in the test ledger,
  // after the five header fields.
  EXPECT_EQ(xio_num(def.file, 2, 1, "CUST"), 6);

  short file = 0;
  EXPECT_EQ(qvioFileSpec("ARA", 2, XIO_UPDATE).Open(&file), XIO_NOT_FOUND);
  EXPECT_EQ(qvioFileSpec("ARA", 2, XIO_UPDATE).Open(&file, true), 0);
  EXPECT_TRUE(qvioFileSpec("ARA", 2, XIO_READ_ONLY).Exists());
  EXPECT_EQ(xio_open_prenamed_def(&def, "ARZ", 1, XIO_UPDATE), XIO_NOT_FOUND);  // not defined
  EXPECT_EQ(xio_open_prenamed_def(&def, "ARX", 1, XIO_UPDATE), XIO_NO_DRIVE);   // no folder
}

TEST_F(Files, ChangedDictionaryMakesTheFileIncompatibleUntilUpgraded) {
  const fs::path dir = folder_ / "dictionaries";
  fs::create_directories(dir);
  // Rewrites the one dictionary in place, so each call stands for a program whose dictionary has
  // changed under an existing file. The header stays the same throughout; only the version, fields
  // and keys vary.
  auto write_dictionary = [&](int version, const std::string& fields, const std::string& keys) {
    std::ofstream(dir / "test_grow.json")
        << R"({"kind": "test_grow", "version": )" << version
        << R"(, "headers": [{"number": 1, "fields": [{"name": "HRUN", "type": "long"}]}],)"
        << R"( "records": [{"type": 1, "fields": [)" << fields << R"(], "keys": )" << keys << "}]}";
  };
  const std::string v1_fields =
      R"({"name": "CODE", "type": "alpha", "length": 4}, {"name": "NAME", "type": "alpha", "length": 10})";
  const std::string v1_keys = R"([{"number": 0, "fields": ["CODE"]}])";
  write_dictionary(1, v1_fields, v1_keys);
  xio_set_dictionary_dir(dir);
  short file = open("GROW.TST", XIO_UPDATE, "test_grow");
  ASSERT_GT(file, 0);
  // Both records get the same NAME on purpose: it breaks the unique key tried later and makes CODE
  // decide the order under the new key.
  for (const char* code : {"A", "B"}) {
    xio_clr_record(file, 1);
    put(1, "CODE", code, file);
    put(1, "NAME", "same", file);
    ASSERT_EQ(xio_wr_record(file, 1), 0);
  }
  ASSERT_EQ(xio_rd_header(file, 1, 0), 0);
  // Type 0 addresses the fields of headers, whose values must also survive the upgrade.
  put(0, "HRUN", 12, file);
  ASSERT_EQ(xio_wr_header(file, 1), 0);
  // An upgrade answers XIO_LOCKED while the file is open here, so it has to be closed first.
  ASSERT_EQ(xio_cls_file(file), 0);
  const std::string path = (folder_ / "GROW.TST").string();

  // Changes that would lose data, or need a unique key the records break, are refused.
  struct Refused {
    const char* what;
    int version;
    std::string fields, keys;
  };
  const Refused refused[] = {
      {"a field removed", 2, R"({"name": "CODE", "type": "alpha", "length": 4})", v1_keys},
      {"a text shortened", 2,
       R"({"name": "CODE", "type": "alpha", "length": 4}, {"name": "NAME", "type": "alpha", "length": 3})", v1_keys},
      {"a type changed", 2, R"({"name": "CODE", "type": "alpha", "length": 4}, {"name": "NAME", "type": "date"})",
       v1_keys},
      {"a unique key over equal values", 2, v1_fields,
       R"([{"number": 0, "fields": ["CODE"]}, {"number": 1, "fields": ["NAME"], "unique": true}])"},
  };
  for (const auto& r : refused) {
    write_dictionary(r.version, r.fields, r.keys);
    // No kind is given and nothing may be created, so the dictionary is the one the existing file
    // was made from.
    EXPECT_EQ(open("GROW.TST", XIO_UPDATE, "", 0), -XIO_INCOMPATIBLE) << r.what;
    // A higher version number alone is not enough: each of these is version 2 and still refused,
    // leaving the file fit for the good upgrade below.
    EXPECT_EQ(x_upgrade_file(path), XIO_INCOMPATIBLE) << r.what;
  }

  // Version 2 adds a field with a default and a key: the upgrade keeps the records.
  write_dictionary(2, v1_fields + R"(, {"name": "LIMIT", "type": "currency", "default": 5000})",
                   R"([{"number": 0, "fields": ["CODE"]}, {"number": 1, "fields": ["NAME", "CODE"]}])");
  // Even a change that can be carried out does not happen on open; it takes the explicit upgrade.
  EXPECT_EQ(open("GROW.TST", XIO_UPDATE, "", 0), -XIO_INCOMPATIBLE);
  ASSERT_EQ(x_upgrade_file(path), 0);
  EXPECT_EQ(x_upgrade_file(path), 0);  // nothing more to do
  file = open("GROW.TST", XIO_UPDATE, "", 0);
  ASSERT_GT(file, 0);
  EXPECT_EQ(xio_data_version(file), 2);
  EXPECT_EQ(x_upgrade_file(path), XIO_LOCKED);  // not while open here
  // Key 1 is new in version 2. Reading by it shows that it covers the old records: both names are
  // "same", so CODE puts A before B.
  ASSERT_EQ(xio_rd_first(file, 1, 1, 0), 0);
  EXPECT_EQ(text(1, "CODE", file), "A");
  // The record was written before LIMIT existed, so 5000 can only be the default filled in by the
  // upgrade.
  EXPECT_EQ(number(1, "LIMIT", file), 5000);
  ASSERT_EQ(xio_rd_header(file, 1, 0), 0);
  EXPECT_EQ(number(0, "HRUN", file), 12);
  ASSERT_EQ(xio_cls_file(file), 0);

  // A dictionary older than the file cannot open or upgrade it.
  write_dictionary(1, v1_fields, v1_keys);
  // The file is now at version 2, and going back to 1 is refused even though that dictionary once
  // made it.
  EXPECT_EQ(open("GROW.TST", XIO_UPDATE, "", 0), -XIO_INCOMPATIBLE);
  EXPECT_EQ(x_upgrade_file(path), XIO_INCOMPATIBLE);
  EXPECT_EQ(x_upgrade_file((folder_ / "ABSENT.TST").string()), XIO_NOT_FOUND);
}

TEST_F(Files, DamagedRecordsAndTablesGiveCorruptWithoutHarm) {
  ASSERT_EQ(customer("C1", "Ann", 100), 0);
  ASSERT_EQ(customer("C2", "Bob", 200), 0);
  // Writes past the engine, straight into the table of file 1, record type 1. C2 gets letters
  // where a number belongs, and C1 below gets a date in month 13.
  db::Company::database().exec("UPDATE f1_r1 SET \"CBAL\" = 'abc' WHERE \"CUST\" = 'C2'");
  db::Company::database().exec("UPDATE f1_r1 SET \"COPEN\" = '2026-13-01' WHERE \"CUST\" = 'C1'");
  xio_clr_record(file_, kCustomer);
  put(kCustomer, "CUST", "C2");
  EXPECT_EQ(xio_rd_record(file_, kCustomer, 0, 0), XIO_CORRUPT);
  EXPECT_EQ(xio_io_error(file_, 0), "The record is corrupt");
  EXPECT_EQ(text(kCustomer, "CNAME"), "");  // the buffer is as it was
  // C1 comes first by CUST, so this read meets the bad date, not C2's bad balance.
  EXPECT_EQ(xio_rd_first(file_, kCustomer, 0, 0), XIO_CORRUPT);

  // With the activity table gone, both reading and writing answer a status instead of throwing.
  db::Company::database().exec("DROP TABLE f1_r2");
  EXPECT_EQ(xio_rd_first(file_, kActivity, 0, 0), XIO_CORRUPT);
  EXPECT_EQ(activity("A", D(2026, 1, 1), 1, 1), XIO_CORRUPT);
}

// A company database whose catalog table is not the engine's (made by something else under
// the company's mark).
TEST(ForeignCatalog, IsNotTakenForTheEngines) {
  // This test has no fixture, so it makes its own folder; the process number keeps runs at the
  // same time apart.
  const fs::path folder = fs::path(::testing::TempDir()) / ("io_foreign_" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  {
    // The inner block ends this connection before the company opens the same database.
    db::Database other = db::Database::open(folder / db::kCompanyDatabaseName);
    // The mark makes the database pass for a company's, so the refusal has to come from the
    // catalog table's columns.
    other.exec(("PRAGMA application_id=" + std::to_string(db::kCompanyApplicationId)).c_str());
    other.exec("CREATE TABLE xio_files(owner TEXT, size INTEGER)");
  }
  db::Company::open(folder);
  xio_set_dictionary_dir(TEST_DICTIONARY_DIR);
  xio_open_def def;
  ASSERT_EQ(xio_init_open_def(&def, (folder / "LEDGER.TST").string(), XIO_UPDATE, 1, "test_ledger"), 0);
  EXPECT_EQ(xio_open_file(&def), XIO_INCOMPATIBLE);
  EXPECT_FALSE(xio_data_file_exists((folder / "LEDGER.TST").string()));
  db::Company::close();
  // The same definition is used again: it was filled while the company was open, yet opening it
  // now depends on the company at this moment.
  EXPECT_EQ(xio_open_file(&def), XIO_NO_DRIVE);  // no company open

  // A sound company opened next, which may be given the same connection handle, is not taken
  // for the foreign one.
  fs::remove_all(folder);
  fs::create_directories(folder);
  db::Company::open(folder);
  ASSERT_EQ(xio_init_open_def(&def, (folder / "LEDGER.TST").string(), XIO_UPDATE, 1, "test_ledger"), 0);
  EXPECT_EQ(xio_open_file(&def), 0);
  // Files are closed before the company whose database they use, in the order the fixture also
  // keeps.
  xio_close_all();
  db::Company::close();
  fs::remove_all(folder);
}

// A cursor over activity records like the entry grids use: key members filled, FetchGT.
class ActivityCursor : public qvioCursor {
 public:
  using qvioCursor::qvioCursor;
  // Ties each member to a field by name. The first three are the fields of key 0 in order, so
  // setting them gives the key to fetch by; the amount is carried along as data.
  void Initialize() override {
    AttachColumn("ACUST", customer);
    AttachColumn("ADATE", date);
    AttachColumn("ASEQ", sequence);
    AttachColumn("AAMT", amount);
  }
  qvAlpha customer;
  qvDate date;
  qvNum<short> sequence;
  qvCurrency amount;
};

TEST_F(Files, CursorFetchesByKeyMembersAndConditions) {
  // B gets amounts 100 to 400 in sequence order, so an amount tells which record was read; C's
  // single 900 follows them in key order.
  for (short seq = 1; seq <= 4; ++seq) ASSERT_EQ(activity("B", D(2026, 3, 1), seq, seq * 100), 0);
  ASSERT_EQ(activity("C", D(2026, 3, 1), 1, 900), 0);
  ActivityCursor cursor(qvioDataFileReference(file_), kActivity, 0);
  cursor.Initialize();
  cursor.customer.Set("B");
  cursor.date.Set(D(2026, 3, 1));
  cursor.sequence.Set(2);
  // From (B, 1 March, 2) the next greater key is sequence 3, whose amount is 300.
  ASSERT_EQ(cursor.FetchGT(), 0);
  EXPECT_EQ(cursor.sequence.Value(), 3);
  EXPECT_EQ(cursor.amount.Get(), 300);
  ASSERT_EQ(cursor.Fetch(), 0);  // the key members now hold record 3's key
  EXPECT_EQ(cursor.amount.Get(), 300);

  ASSERT_EQ(cursor.AddCondition("AAMT", qvioCursor::GreaterOrEqual, qvCurrency(300)), 0);
  ASSERT_EQ(cursor.AddCondition("ACUST", qvioCursor::Equal, qvAlpha("B")), 0);
  EXPECT_EQ(cursor.AddCondition("NOSUCH", qvioCursor::Equal, qvAlpha("B")), XIO_NO_SUCH_FIELD);
  // The first read passes over 100 and 200, which fail the condition, and stops at 300.
  ASSERT_EQ(cursor.FetchFirst(), 0);
  EXPECT_EQ(cursor.amount.Get(), 300);
  ASSERT_EQ(cursor.FetchNext(), 0);
  EXPECT_EQ(cursor.amount.Get(), 400);
  EXPECT_EQ(cursor.FetchNext(), XIO_END);  // C's record fails the conditions
  // Running into the end leaves the position after the last record, so one step back gives 400
  // again, not 300.
  ASSERT_EQ(cursor.FetchPrevious(), 0);
  EXPECT_EQ(cursor.amount.Get(), 400);
  cursor.ClearConditions();

  // A range on the key's leading field ends the read at the first record beyond it, before a
  // condition could let the scan run on into the next customers.
  ASSERT_EQ(activity("A", D(2026, 3, 1), 1, 50), 0);
  ASSERT_EQ(cursor.SetRange("ACUST", qvAlpha("B"), qvAlpha("B")), 0);
  // The refused name must leave the range on B standing, since the reads below rely on it.
  EXPECT_EQ(cursor.SetRange("NOSUCH", qvAlpha("B"), qvAlpha("B")), XIO_NO_SUCH_FIELD);
  ASSERT_EQ(cursor.AddCondition("AAMT", qvioCursor::GreaterOrEqual, qvCurrency(400)), 0);
  cursor.customer.Set("B");
  // A zero date and sequence sort before B's real keys, so FetchGE starts at B's first record and
  // skips 100, 200 and 300 on the condition.
  cursor.date.Set(x_date_type{0, 0, 0});
  cursor.sequence.Set(0);
  ASSERT_EQ(cursor.FetchGE(), 0);
  EXPECT_EQ(cursor.amount.Get(), 400);
  EXPECT_EQ(cursor.FetchNext(), XIO_END) << "C's 900 meets the condition but lies beyond the range";
  ASSERT_EQ(cursor.FetchFirst(), 0) << "A's record before the range is passed over";
  EXPECT_EQ(cursor.amount.Get(), 400);
  EXPECT_EQ(cursor.FetchPrevious(), XIO_END) << "reading back, A's record lies beyond the range";
  cursor.ClearConditions();
  cursor.ClearRange();
  // With conditions and range both gone, A's record of 50 is reached again.
  ASSERT_EQ(cursor.FetchFirst(), 0);
  EXPECT_EQ(cursor.customer.Get(), "A");

  // Writes through the bound members.
  cursor.sequence.Set(9);
  cursor.amount.Set(950);
  // The members still hold A and its date from the last read, so sequence 9 makes a new key, and
  // inserting it twice is a duplicate.
  ASSERT_EQ(cursor.Insert(), 0);
  EXPECT_EQ(cursor.Insert(), XIO_DUPLICATE);
  cursor.amount.Set(975);
  ASSERT_EQ(cursor.Update(), 0);
  // Cleared first, so that the 975 read back can come only from the file.
  cursor.amount.Set(0);
  ASSERT_EQ(cursor.Fetch(), 0);
  EXPECT_EQ(cursor.amount.Get(), 975);
  ASSERT_EQ(cursor.Delete(), 0);
  EXPECT_EQ(cursor.Fetch(), XIO_NO_RECORD);
}

// Texts longer than a value record carries go whole through bound values, in headers and records.
TEST_F(Files, BoundTextsKeepTheirFullLength) {
  // The ending "end" shows up a text cut short, which a run of equal letters would not make plain.
  const std::string design(120, 'd'), note = std::string(150, 'n') + "end";
  {
    qvText bound_design;
    qvioHeader header(qvioDataFileReference(file_), 2);
    ASSERT_EQ(header.AttachColumn("SDESIGN", bound_design), 0);
    // Get(true) comes before each Update; the plain read back uses Get(false).
    ASSERT_EQ(header.Get(true), 0);
    bound_design.Set(design);
    ASSERT_EQ(header.Update(), 0);
    // Emptied so that the comparison proves the text was read from the file and not left over in
    // the member.
    bound_design.Set("");
    ASSERT_EQ(header.Get(false), 0);
    EXPECT_EQ(bound_design.Get(), design);
    ASSERT_EQ(header.Get(true), 0);
    bound_design.Set(design + "x");  // wider than the field
    // The field takes 120 characters, so 121 are refused rather than cut, and the header is then
    // given up with Release.
    EXPECT_EQ(header.Update(), XIO_BAD_VALUE);
    ASSERT_EQ(header.Release(), 0);
  }
  class Customers : public qvioCursor {
   public:
    using qvioCursor::qvioCursor;
    // Binds just the key and the long text, which is enough to insert a customer and fetch it
    // again by CUST.
    void Initialize() override {
      AttachColumn("CUST", id);
      AttachColumn("CNOTE", note);
    }
    qvAlpha id;
    qvText note;
  } cursor(qvioDataFileReference(file_), kCustomer, 0);
  cursor.Initialize();
  cursor.id.Set("C9");
  cursor.note.Set(note);
  ASSERT_EQ(cursor.Insert(), 0);
  cursor.note.Set("");
  ASSERT_EQ(cursor.Fetch(), 0);
  EXPECT_EQ(cursor.note.Get(), note);
}

}  // namespace
}  // namespace iotest
