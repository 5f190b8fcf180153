// The QApplication of a test program that draws with Qt, on the offscreen platform: no display
// needed. Made once per program; the programs that include this link Qt themselves.
#pragma once

#include <QApplication>

namespace testsupport {

inline void StartOffscreenQt() {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "test";
  static char* argv[] = {name, nullptr};
  if (!qApp) new QApplication(argc, argv);
}

}  // namespace testsupport
