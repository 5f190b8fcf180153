// A window that shows a notebook of data-manager controls (platform/ui/data_manager.h): a tab per
// page, the page's grid as a real table (a check-box column, amounts right-aligned, the columns
// the user hid left out), the page's controls below it in the rows of its layout, and the
// window's buttons at the bottom right. Clicks, Space and tab changes become the same input events
// a macro gives (tab, click, gridkey); the table only shows what the model holds.
#pragma once

#include <QWidget>

#include <map>
#include <vector>

#include "platform/qt/panel_view.h"
#include "platform/ui/data_manager.h"

class QHBoxLayout;
class QTabWidget;
class QTableWidget;

namespace qtui {

class NotebookView : public WindowView, public qvdmObserver {
 public:
  NotebookView(FrontEnd& front, const ui::Window& window);
  ~NotebookView() override;
  void Update(const ui::Window& window) override;
  QWidget* FocusTarget(const ui::Window& window) override;
  void Changed() override;
  void Gone(const void* what) override;

  QTabWidget* Tabs() const { return tabs_; }
  // The table of a page (null before its grid exists).
  QTableWidget* Table(int page) const;
  // The widget of a page's control (a label or a read-only edit; null none).
  QWidget* Control(int page, short id) const;
  // One dialog unit in pixels, from the font.
  QSize DialogUnit() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Page {
    QWidget* body = nullptr;
    QTableWidget* table = nullptr;
    qvdmGridWnd* grid = nullptr;
    QWidget* controls = nullptr;
    std::map<short, QWidget*> widgets;
  };
  void Sync();
  void SyncTable(Page& page);
  void SyncControls(Page& page, const qvdmNBDialog& dialog);
  void Watch(qvdmGridWnd* grid);
  void Unwatch();

  qvdmNotebook* notebook_;
  QTabWidget* tabs_;
  QHBoxLayout* buttons_layout_;
  std::vector<Page> pages_;
  std::vector<qvdmGridWnd*> watched_;
  bool syncing_ = false;
};

}  // namespace qtui
