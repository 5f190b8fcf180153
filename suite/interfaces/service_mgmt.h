// Service management ("SM") as the receivables module sees it: the automation object through
// which an invoice that service management issued is voided there as well. Operation numbers
// count QueryInterface, AddRef and Release as 0 to 2.
//
// Service management keeps the invoices it issued in the company's file "SMI"; an invoice is
// open or void.
#pragma once

#include "platform/base/typed.h"
#include "platform/modules/com.h"

inline constexpr CLSID CLSID_smAutomation = qv_guid("{8E3C5F0A-2B71-4C9D-9A4E-6F1D3B7C2E85}");
inline constexpr IID IID_IsmAutomation = qv_guid("{1C7A9E24-5D3B-4F60-8B2A-93E4D6F0A1B7}");

struct IsmAutomation : IUnknown {
  // 3: opens the invoices of the company's folder: 0, or the data-file status that stopped it
  // (xio_status_string gives its text).
  virtual short Initialize() = 0;
  // 4: voids an invoice of a customer at a date (an automation date: days since 30 December
  // 1899); with in_sm 0 service management only records that the receivables voided it. 0 done;
  // XIO_NO_RECORD for an invoice of the customer it did not issue, XIO_NOT_AUTHORIZED for one
  // void already, XIO_NOT_OPEN before Initialize, another data-file status when it cannot write.
  virtual short VoidInvoice(double date, const qvAlpha& invoice, const qvAlpha& customer, short in_sm) = 0;
  // 5: closes what Initialize opened.
  virtual void Close() = 0;

 protected:
  ~IsmAutomation() = default;
};
