// bare_qt_window: the yardstick of the start-up benchmark (bench/startup.sh), a Qt program that
// does no more than a start must: a main window with a menu bar and a message box over it. It
// waits for the user as the program does, or ends once painted under AR_EXIT_WHEN_PAINTED.
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include "platform/qt/painted.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Bare Qt window"));
  QMenu* file = window.menuBar()->addMenu(QStringLiteral("&File"));
  file->addAction(QStringLiteral("E&xit"), &application, &QApplication::quit);
  window.menuBar()->addMenu(QStringLiteral("&Help"))->addAction(QStringLiteral("&About"));
  window.resize(1100, 720);
  window.show();
  QMessageBox box(QMessageBox::Information, window.windowTitle(), QStringLiteral("A message over the main window."),
                  QMessageBox::Ok, &window);
  box.open();
  qtui::ExitWhenPaintedIfAsked();
  return QApplication::exec();
}
