// The invoices the benchmarks store through the AR common library: invoice i of five
// distribution lines, as an entry task hands it to AR_UPDATE_ARA_INFORMATION.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "suite/interfaces/wire.h"

namespace benchnodes {

constexpr int kLines = 5;

template <size_t N>
void put_text(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// Invoice i of customer "C<i % customers>", dated in 2024, of five lines (retainage on the
// first, with its account) into node and lines (kLines of them, linked; node.lines the last).
inline void fill_invoice(int i, arActivityNode& node, std::vector<arTransactionNode>& lines, int customers = 500) {
  node = arActivityNode{};
  put_text(node.ACUST, "C" + std::to_string(i % customers));
  node.ASTYPE = AR_STATUS_INVOICE;
  node.ADATE = {2024, static_cast<short>(1 + i % 12), static_cast<short>(1 + i % 28)};
  node.ATYPE = AR_ACTIVITY_INVOICE;
  node.ASTAT = AR_ACTIVITY_UNPOSTED;
  put_text(node.AINV, std::to_string(100000 + i));
  node.AINVDAT = node.AACTDAT = node.ADUEDAT = node.ADATE;
  put_text(node.ADESC, "Progress billing");
  node.state = AR_NODE_ADDED;
  lines.resize(kLines);
  for (int l = 0; l < kLines; ++l) {
    arTransactionNode& line = lines[l];
    line = arTransactionNode{};
    std::memcpy(line.TCUST, node.ACUST, sizeof line.TCUST);
    line.TYPE = AR_TRAN_INVOICE;
    line.TATYPE = static_cast<short>(1 + l);
    std::memcpy(line.TINV, node.AINV, sizeof line.TINV);
    line.TREFDAT = line.TADATE = node.ADATE;
    line.TAMT = 10000 + 137 * l + i % 97;
    line.retainage = l == 0 ? 1000 : 0;
    put_text(line.TDA, "1200-00");
    put_text(line.TCA, "4000-00");
    if (line.retainage != 0) put_text(line.RRETA, "1250-00");
    put_text(line.TDESC, "Line " + std::to_string(l + 1));
    line.state = AR_LINE_ADDED;
    line.previous = l ? &lines[l - 1] : nullptr;
    line.next = l + 1 < kLines ? &lines[l + 1] : nullptr;
    node.AAMT += line.TAMT;
    node.ARETHLD += line.retainage;
  }
  node.lines = &lines[kLines - 1];
}

}  // namespace benchnodes
