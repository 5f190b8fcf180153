// The interface of the test server, shared by the server library and the tests.
#pragma once

#include "platform/modules/com.h"

inline constexpr CLSID CLSID_TestCounter = qv_guid("{6B1D2C3E-4F50-4A61-8B72-9C83D4E5F601}");
inline constexpr IID IID_ITestCounter = qv_guid("{6B1D2C3E-4F50-4A61-8B72-9C83D4E5F602}");

struct ITestCounter : IUnknown {
  // Adds `amount` to the counter and answers the new total.
  virtual HRESULT Add(int32_t amount, int32_t* total) = 0;

 protected:
  ~ITestCounter() = default;
};
