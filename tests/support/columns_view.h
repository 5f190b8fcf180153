// An entry view built in code for the grids' tests: every field it names is available, and its
// columns are those fields in that order, offered in the grid of the mask given.
#pragma once

#include <string>
#include <vector>

#include "entry/views.h"

namespace testsupport {

class ColumnsView : public VIEW_RECORD {
 public:
  explicit ColumnsView(const std::vector<std::string>& names, short grid_mask = AR_VIEW_GRID_2)
      : VIEW_RECORD(0, AR_INVOICE_VIEW) {
    for (size_t i = 0; i < names.size(); ++i) {
      const auto position = static_cast<short>(i + 1);
      AddAvailableField(position, names[i], names[i], 0, grid_mask);
      CopyAvailableToColumn(position, position);
    }
  }
};

}  // namespace testsupport
