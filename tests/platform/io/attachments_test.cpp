// Notes and file links of records: kept with the record they were written for, read back whole,
// gone with the record, undone with the transaction.
#include <gtest/gtest.h>

#include "fixture.h"
#include "platform/io/qvio.h"

namespace iotest {
namespace {

using Attachments = Ledger;

TEST_F(Attachments, BelongToTheRecordWrittenAndAreReadBackWithIt) {
  ASSERT_EQ(activity("A", D(2026, 3, 1), 1, 10), 0);
  qvioAttachments written(qvioDataFileReference(file_), kActivity);
  EXPECT_TRUE(written.IsNull());
  written.SetNotes("Call before delivery.");
  written.SetFileLinks({"/docs/a.pdf", "/docs/b.pdf"});
  ASSERT_EQ(written.Write(), 0);  // the record just written
  ASSERT_EQ(activity("B", D(2026, 3, 2), 1, 20), 0);
  EXPECT_EQ(xio_find_notes(file_, kActivity), 0);
  EXPECT_EQ(xio_find_file_links(file_, kActivity), 0);

  put(kActivity, "ACUST", "A");
  put(kActivity, "ADATE", D(2026, 3, 1));
  put(kActivity, "ASEQ", 1);
  ASSERT_EQ(xio_rd_record(file_, kActivity, 0, 0), 0);
  EXPECT_EQ(xio_find_notes(file_, kActivity), 1);
  EXPECT_EQ(xio_find_file_links(file_, kActivity), 1);
  qvioAttachments read(qvioDataFileReference(file_), kActivity);
  ASSERT_EQ(read.Find(), 0);
  ASSERT_EQ(read.Fetch(), 0);
  EXPECT_EQ(read.Notes(), "Call before delivery.");
  EXPECT_EQ(read.FileLinks(), (std::vector<std::string>{"/docs/a.pdf", "/docs/b.pdf"}));

  // Written again whole: the links left out are gone.
  read.SetFileLinks({});
  ASSERT_EQ(read.Write(), 0);
  EXPECT_EQ(xio_find_file_links(file_, kActivity), 0);
  EXPECT_EQ(xio_find_notes(file_, kActivity), 1);

  // A record type without notes takes none.
  qvioAttachments customer(qvioDataFileReference(file_), kCustomer);
  ASSERT_EQ(this->customer("C1", "Brick Works"), 0);
  EXPECT_EQ(customer.Find(), XIO_NO_SUCH_FIELD);
  customer.SetNotes("x");
  EXPECT_EQ(customer.Write(), XIO_NO_SUCH_FIELD);
}

TEST_F(Attachments, GoWithTheirRecordAndWithARolledBackTransaction) {
  ASSERT_EQ(activity("A", D(2026, 3, 1), 1, 10), 0);
  qvioAttachments notes(qvioDataFileReference(file_), kActivity);
  ASSERT_EQ(notes.Find(), 0);
  notes.SetNotes("Kept?");
  ASSERT_EQ(xio_start_transaction(), 0);
  ASSERT_EQ(notes.Write(), 0);
  EXPECT_EQ(xio_find_notes(file_, kActivity), 1);
  ASSERT_EQ(xio_rollback_transaction(), 0);
  EXPECT_EQ(xio_find_notes(file_, kActivity), 0);

  ASSERT_EQ(notes.Write(), 0);
  ASSERT_EQ(xio_del_record(file_, kActivity), 0);
  // Nothing stays behind for the deleted record, and nothing is written for it afterwards.
  EXPECT_EQ(notes.Write(), XIO_NO_RECORD);
  ASSERT_EQ(activity("A", D(2026, 3, 1), 1, 10), 0);
  EXPECT_EQ(xio_find_notes(file_, kActivity), 0);
  qvioAttachments again(qvioDataFileReference(file_), kActivity);
  ASSERT_EQ(again.Find(), 0);
  ASSERT_EQ(again.Fetch(), 0);
  EXPECT_TRUE(again.IsNull());
}

}  // namespace
}  // namespace iotest
