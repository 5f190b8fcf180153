// The field-number cache on the files of a real company: numbers kept by where they were asked
// for, and names the engine did not know asked again.
#include <gtest/gtest.h>

#include "app/field_numbers.h"
#include "platform/io/io.h"
#include "tests/app/ledger/ledger_company.h"

namespace ledgertest {
namespace {

class FieldNumbers : public LedgerCompany {
 protected:
  void SetUp() override {
    LedgerCompany::SetUp();
    Build("{}");
  }
  static short OpenActivity() {
    arFileOpenRequest request{};
    request.kind = 1;
    const short file = ar_opened_file(AR_OPEN_ACTIVITY_FILE(&request, 0, 0), request);
    EXPECT_GT(file, 0);
    return file;
  }
};

TEST_F(FieldNumbers, ANameIsLookedUpForItsOwnKindAndRecordType) {
  const short activity = OpenActivity();
  arFieldNumberCache cache(activity, 2, 1);
  const short status_customer = cache.FieldNumber("SCUST");
  EXPECT_EQ(status_customer, xio_num(activity, 2, 1, "SCUST"));
  EXPECT_GT(status_customer, 0);
  // The activity record has no SCUST: the status record's number is not its answer.
  EXPECT_EQ(cache.Lookup(2, 2, "SCUST"), 0);
  cache.SetRecordType(2);
  EXPECT_EQ(cache.FieldNumber("ACUST"), xio_num(activity, 2, 2, "ACUST"));
  EXPECT_EQ(cache.FieldNumber("SCUST"), 0);
  EXPECT_EQ(cache.Lookup(2, 1, "SCUST"), status_customer);
}

TEST_F(FieldNumbers, ANameTheEngineDidNotKnowIsAskedAgain) {
  // The file number the cache was made for is the master file's first, the activity file's
  // after the master file is closed.
  const short master = master_;
  arFieldNumberCache cache(master, 2, 1);
  EXPECT_EQ(cache.FieldNumber("SCUST"), 0);
  ASSERT_EQ(xio_cls_file(master), XIO_OK);
  const short activity = OpenActivity();
  ASSERT_EQ(activity, master);
  EXPECT_EQ(cache.FieldNumber("SCUST"), xio_num(activity, 2, 1, "SCUST"));
  EXPECT_GT(cache.FieldNumber("SCUST"), 0);
}

}  // namespace
}  // namespace ledgertest
