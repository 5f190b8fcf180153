// A window that shows a notebook of data-manager controls (platform/ui/data_manager.h): a tab per
// page, the page's grid as a real table (a check-box column, amounts right-aligned, the columns
// the user hid left out), the page's controls below it in the rows of its layout, and the
// window's buttons at the bottom right, all placed by the model's notebook-window layout as the
// window is resized. Clicks, Space, tab changes and double-clicks on a page become the same input
// events a macro gives (tab, click, gridkey, dblclick); the view only shows what the model holds.
#pragma once

#include <QWidget>

#include <map>
#include <vector>

#include "platform/qt/panel_view.h"
#include "platform/ui/data_manager.h"
#include "platform/ui/dialog.h"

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
  // Dialog units in pixels of the view's font.
  qvDialogUnit Units() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Page {
    QWidget* body = nullptr;
    QTableWidget* table = nullptr;
    qvdmGridWnd* grid = nullptr;
    QWidget* controls = nullptr;
    std::map<short, QWidget*> widgets;
    std::vector<std::pair<QHBoxLayout*, std::vector<short>>> rows;  // of the controls, with their ids
  };
  void Sync();
  void SyncTable(Page& page);
  void SyncControls(Page& page, const qvdmNBDialog& dialog);
  // Places the notebook and the buttons for the view's size.
  void Place();
  // The control at a point of a page's controls: a control drawn there, else the only control of
  // the row there (shown or not); 0 none.
  short ControlAt(const Page& page, const QPoint& point) const;
  void Watch(qvdmGridWnd* grid);
  void Unwatch();

  qvdmNotebook* notebook_;
  QTabWidget* tabs_;
  std::vector<Page> pages_;
  std::vector<qvdmGridWnd*> watched_;
  bool syncing_ = false;
};

}  // namespace qtui
