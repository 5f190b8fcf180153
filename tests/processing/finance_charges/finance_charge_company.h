// The sample company with finance charges set up in its settings (the settings cannot be edited
// through the program for this yet): charged per customer, past due after the first period, at
// 1.5 % plus 10.00 on account 4500-00, with no minimum balance or charge; after Post Entries
// posted the batches waiting.
#pragma once

#include "tests/processing/processing_company.h"

namespace fctest {

// The finance-charge settings of these companies.
inline void ChargePerCustomer(arSettings& s) {
  s.SFCS.Set(true);
  s.SFCGLVL.Set(1);
  s.SFAPCPD.Set(1);
  s.SFCRT.Set(4);
  s.SFCPERC.Set(15000);
  s.SFCFLAT.Set(1000);
  s.SFCACT.Set("4500-00");
  s.SMINBAL.Set(0);
  s.SMINCHG.Set(0);
}

class FinanceChargeCompany : public proctest::ProcessingCompany {
 protected:
  void SetUp() override {
    proctest::ProcessingCompany::SetUp();
    if (HasFatalFailure()) return;
    change_settings(ChargePerCustomer);
    PostAll();
  }
};

}  // namespace fctest
