// The moment a start is over for its user: every window shown is on the screen and painted, and
// Qt has nothing left to do but wait for the user. Header only, on Qt alone, so that a bare Qt
// program measures its start the same way (bench/startup.sh).
#pragma once

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

namespace qtui {

// True when a window is shown and the window system has put it on the screen (exposed).
inline bool OnScreen(const QWidget& window) {
  return window.isVisible() && window.windowHandle() && window.windowHandle()->isExposed();
}

// Runs Qt's events until every shown window is on the screen and no event is left to handle.
inline void WaitUntilPainted() {
  const auto exposed = [] {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->isVisible() && !OnScreen(*widget)) return false;
    return true;
  };
  QAbstractEventDispatcher* events = QAbstractEventDispatcher::instance();
  for (;;) {
    const bool handled = events->processEvents(QEventLoop::AllEvents);
    if (handled) continue;
    if (exposed()) break;
    events->processEvents(QEventLoop::WaitForMoreEvents);
  }
  QGuiApplication::sync();  // what was painted has reached the display
}

// With AR_EXIT_WHEN_PAINTED in the environment the process ends with status 0 once painted:
// the start-up benchmark times a start to that moment.
inline void ExitWhenPaintedIfAsked() {
  if (!qEnvironmentVariableIsSet("AR_EXIT_WHEN_PAINTED")) return;
  WaitUntilPainted();
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace qtui
