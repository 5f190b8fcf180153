/*
 * Checks how JSON dictionaries, which describe a file's headers, records and keys, are parsed,
 * queried and turned into files. One test asks the open ledger for field numbers and definitions,
 * another feeds faulty texts to the parser and compares its messages. The other two point the
 * dictionary folder elsewhere and open files from it, so xio_set_dictionary_dir has to run before
 * those opens. The fixture's open answers a failure as a negative status, which is why expected
 * statuses carry a minus sign there.
 */
#include "platform/io/dictionary.h"

#include <gtest/gtest.h>

#include <fstream>

#include "fixture.h"
#include "platform/base/paths.h"

namespace iotest {
namespace {

TEST_F(Ledger, FieldsAreNumberedThroughHeadersThenRecordsInOrder) {
  // Header 1 has 1 field, header 2 has 4, the customer 7, the activity 5.
  EXPECT_EQ(xio_num(file_, 1, 1, "HRUN"), 1);
  // HRUN takes 1, header 2 takes 2 to 5, the customer 6 to 12 and the activity 13 to 17. A field
  // added to a header therefore shifts the numbers expected below.
  EXPECT_EQ(xio_num(file_, 1, 2, "SYED"), 2);
  EXPECT_EQ(xio_num(file_, 1, 2, "SLSTINN"), xio_num(file_, 1, 2, "SLSTINT") + 1);
  EXPECT_EQ(xio_num(file_, 2, 1, "CUST"), 6);
  EXPECT_EQ(xio_num(file_, 2, 2, "ACUST"), 13);
  EXPECT_EQ(xio_num(file_, 2, 2, "APAID"), 17);
  EXPECT_EQ(xio_num(file_, 0, 0, "CNAME"), 7);  // anywhere in the file
  // Absent: the wrong record, an unknown name, a header or record the file lacks, a closed file.
  EXPECT_EQ(xio_num(file_, 2, 2, "CUST"), 0);
  EXPECT_EQ(xio_num(file_, 1, 2, "NOSUCH"), 0);
  EXPECT_EQ(xio_num(file_, 1, 3, "HRUN"), 0);
  // A record type of 0 finds nothing when records are asked for; the search through the whole file
  // needs both numbers to be 0.
  EXPECT_EQ(xio_num(file_, 2, 0, "CUST"), 0);
  EXPECT_EQ(xio_num(99, 0, 0, "CUST"), 0);

  xio_fld_def def;
  ASSERT_EQ(xio_get_fld_def(file_, num("CTYPE"), &def), 0);
  EXPECT_STREQ(def.name, "CTYPE");
  EXPECT_STREQ(def.description, "Customer type");
  EXPECT_EQ(def.type, XIO_CHOICE);
  EXPECT_EQ(def.record_type, kCustomer);
  EXPECT_EQ(def.items, 3);
  EXPECT_EQ(def.initial.number, 1);  // a new choice is 1
  EXPECT_EQ(def.key, 0);
  ASSERT_EQ(xio_get_fld_def(file_, num("CNAME"), &def), 0);
  EXPECT_EQ(def.key, 1);
  EXPECT_EQ(def.length, 30);
  ASSERT_EQ(xio_get_fld_def(file_, num("CUST"), &def), 0);
  EXPECT_EQ(def.format, 300);
  ASSERT_EQ(xio_get_fld_def(file_, num("SDESIGN"), &def), 0);
  // A field of a header carries the header's number and has record_type 0, which tells it from a
  // record's field.
  EXPECT_EQ(def.header, 2);
  EXPECT_EQ(def.record_type, 0);
  // The file has 1 + 4 + 7 + 5 = 17 fields, so 18 is the first number past the end.
  EXPECT_EQ(xio_get_fld_def(file_, 18, &def), XIO_NO_SUCH_FIELD);

  char item[16];
  ASSERT_EQ(xio_get_item_alpha(file_, num("CTYPE"), 2, item, sizeof item), 0);
  EXPECT_STREQ(item, "Government");
  // A size of 4 leaves room for three characters and the terminator; the cut text still counts as
  // success.
  ASSERT_EQ(xio_get_item_alpha(file_, num("CTYPE"), 3, item, 4), 0);
  EXPECT_STREQ(item, "Int");  // cut to the buffer
  // Items count from 1, so with three of them 4 is the first that does not exist.
  EXPECT_EQ(xio_get_item_alpha(file_, num("CTYPE"), 4, item, sizeof item), XIO_NO_SUCH_FIELD);

  xio_rec_def rec;
  ASSERT_EQ(xio_get_rec_def(file_, kActivity, &rec), 0);
  EXPECT_STREQ(rec.name, "Activity");
  // The 12 fields of the headers and the customer come first, so the activity's five run from 13
  // to 17.
  EXPECT_EQ(rec.first_field, 13);
  EXPECT_EQ(rec.fields, 5);
  EXPECT_EQ(rec.keys, 2);
  EXPECT_EQ(rec.notes, 1);
  ASSERT_EQ(xio_get_rec_def(file_, kCustomer, &rec), 0);
  EXPECT_EQ(rec.notes, 0);
  EXPECT_EQ(xio_get_rec_def(file_, 3, &rec), XIO_NO_SUCH_FIELD);
}

TEST(DictionaryLoader, RejectsMalformedDocumentsSayingWhatIsWrong) {
  // Each document differs from a good one in one fault.
  auto doc = [](const std::string& fields, const std::string& keys = R"([{"number": 0, "fields": ["CUST"]}])",
                const std::string& top = R"("kind": "t", "version": 1)") {
    // The default keys and top fit a record whose one field is CUST, so a case that spoils just
    // the field list need give nothing else.
    return "{" + top + R"(, "records": [{"type": 1, "fields": )" + fields + R"(, "keys": )" + keys + "}]}";
  };
  const std::string cust = R"({"name": "CUST", "type": "alpha", "length": 10})";
  struct Case {
    std::string text;
    std::string message;
  };
  // Several cases sit just past a limit: a length of 83 where 82 is the most, a three-letter
  // default in a field of 2, 40000 where a short ends at 32767. Each message is only a part of the
  // full text, enough to tell which check refused the document.
  const Case cases[] = {
      {"{not json", "not a valid JSON document"},
      {doc("[" + cust + "]", R"([{"number": 0, "fields": ["CUST"]}])", R"("kind": "other", "version": 1)"),
       "\"kind\" is \"other\""},
      {doc("[" + cust + "]", R"([{"number": 0, "fields": ["CUST"]}])", R"("kind": "t", "version": 0)"),
       "\"version\" must be a whole number from 1"},
      {doc(R"([{"name": "cust", "type": "alpha", "length": 10}])"), "field name \"cust\" must be"},
      {doc(R"([{"name": "CUSTOMERID", "type": "alpha", "length": 10}])"), "\"name\" is longer than 8 characters"},
      {doc(R"([{"name": "CUST", "type": "money"}])"), "unknown type \"money\""},
      {doc(R"([{"name": "CUST", "type": "alpha"}])"), "\"length\" is missing"},
      {doc(R"([{"name": "CUST", "type": "alpha", "length": 83}])"), "\"length\" must be a whole number from 1 to 82"},
      {doc("[" + cust + "," + cust + "]"), "field name \"CUST\" appears twice"},
      {doc("[" + cust + "]", R"([{"number": 0, "fields": ["CNAME"]}])"), "names a field the record does not have"},
      {doc("[" + cust + "]", "[]"), "\"keys\" must be a list of at least one key"},
      {doc("[" + cust + "]", R"([{"number": 1, "fields": []}])"),
       "\"fields\" must be a list of at least one field name"},
      {doc("[" + cust + "]", R"([{"number": 0, "fields": ["CUST", "CUST"]}])"), "names field CUST twice"},
      {doc(R"([{"name": "CUST", "type": "alpha", "length": 10, "width": 3}])"), "unknown member \"width\""},
      {doc(R"([{"name": "CUST", "type": "alpha", "length": 2, "default": "ABC"}])"),
       "\"default\" must be a text of at most 2"},
      {doc(R"([{"name": "CUST", "type": "short", "default": 40000}])"), "\"default\" is not a whole number"},
      {doc(R"([{"name": "CUST", "type": "date", "default": "2026-02-30"}])"), "\"default\" must be a date"},
      {doc("[]"), "\"fields\" must be a list of at least one field"},
      {R"({"kind": "t", "version": 1, "headers": [{"number": 2, "fields": [)" + cust +
           R"(]}, {"number": 1, "fields": [)" + cust + "]}]}",
       "header 1 is out of order"},
      {R"({"kind": "t", "version": 1})", "has neither headers nor records"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(xio::Dictionary::parse(c.text, "t", &error), nullptr) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos) << "message: " << error << "\nexpected: " << c.message;
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(error.rfind("t.json", 0), 0u) << error;  // names the document
  }
  std::string error;
  // The unspoiled document must parse, or the refusals above could come from the template and not
  // from the faults.
  EXPECT_NE(xio::Dictionary::parse(doc("[" + cust + "]"), "t", &error), nullptr) << error;
}

TEST_F(Ledger, FileFromAMissingOrMalformedDictionaryIsNotCreated) {
  const fs::path dir = folder_ / "dictionaries";
  fs::create_directories(dir);
  std::ofstream(dir / "broken.json") << R"({"kind": "broken", "version": 1, "records": [{"type": 1}]})";
  // The ledger is already open from the test dictionaries; the new folder matters to the opens
  // that follow.
  xio_set_dictionary_dir(dir);
  EXPECT_EQ(open("BROKEN.TST", XIO_UPDATE, "broken"), -XIO_BAD_DICTIONARY);
  EXPECT_EQ(open("ABSENT.TST", XIO_UPDATE, "absent"), -XIO_BAD_DICTIONARY);
  // A kind is a plain name, and one that climbs out of the dictionary folder gets the same status
  // as a bad or absent dictionary.
  EXPECT_EQ(open("ESCAPE.TST", XIO_UPDATE, "../test_ledger"), -XIO_BAD_DICTIONARY);
  EXPECT_FALSE(xio_data_file_exists((folder_ / "BROKEN.TST").string()));
}

// The suite's own dictionaries build files whose every record type takes a record and reads
// it back on each of its keys.
TEST_F(Ledger, EveryResourceDictionaryMakesAWorkingFile) {
  const fs::path dir = x_resource_path("dictionaries");
  xio_set_dictionary_dir(dir);
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".json") continue;
    // The file name without .json is the kind, so ar_master.json is loaded and opened as
    // "ar_master".
    const std::string kind = entry.path().stem().string();
    std::string error;
    // Loaded directly as well as through open, because the loops below need the header, record and
    // key numbers it declares.
    const auto dict = xio::Dictionary::load(dir, kind, &error);
    ASSERT_NE(dict, nullptr) << error;
    const short file = open(kind + ".DAT", XIO_UPDATE, kind.c_str());
    ASSERT_GT(file, 0) << kind;
    for (const auto& header : dict->headers) EXPECT_EQ(xio_rd_header(file, header.number, 0), 0) << kind;
    for (const auto& record : dict->records) {
      // Nothing is put into the record after this, so the initial values alone must make a record
      // that can be written.
      ASSERT_EQ(xio_init_record(file, record.number), 0) << kind;
      ASSERT_EQ(xio_wr_record(file, record.number), 0) << kind << " " << record.number;
      // The file holds one record of this type, so a first read on any of its keys must find it; a
      // key left out of the write would fail here.
      for (const auto& key : record.keys)
        EXPECT_EQ(xio_rd_first(file, record.number, key.number, 0), 0) << kind << " " << record.number;
    }
  }
  const short master = open("MASTER.ARM", XIO_UPDATE, "ar_master");
  ASSERT_GT(master, 0);
  // Both fields must exist in header 2 and keep adjacent numbers, as in the test ledger.
  EXPECT_GT(xio_num(master, 1, 2, "SLSTINT"), 0);
  EXPECT_EQ(xio_num(master, 1, 2, "SLSTINN"), xio_num(master, 1, 2, "SLSTINT") + 1);
}

}  // namespace
}  // namespace iotest
