// Billing's files in a test's company made unreadable: files of a kind ("bl_invoices",
// "bl_draws", "bl_tables"), or only those whose disk name ends so ("HISTORY.BLI"), given a stored
// layout of their own, which the data-file engine then refuses to open (15, the data file is
// incompatible).
#pragma once

#include <string>

#include "platform/db/company.h"

namespace billingtest {

inline void DamageBillingFiles(const char* kind, const std::string& disk_name = "") {
  db::Company::database()
      .prepare("UPDATE xio_files SET dictionary = ?1 WHERE kind = ?2 AND name LIKE ?3")
      .bind(1, "{")
      .bind(2, kind)
      .bind(3, "%" + disk_name)
      .run();
}

}  // namespace billingtest
