// The layout check of a window drawn with Qt: what a user would see as a fault of its layout.
// Each fault is one line naming the control: a label, button or column heading whose text does
// not fit its width (cut or elided), two sibling controls that overlap, a group box's caption
// over a sibling control, a control that reaches outside the widget that holds it, a raw term
// code ("<306F>") on the screen. The programs that
// include this link Qt themselves.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTabBar>

#include <string>
#include <vector>

namespace testsupport {

namespace layoutcheck {

inline std::string Name(const QWidget* widget) {
  QString text;
  if (auto* label = qobject_cast<const QLabel*>(widget)) text = label->text();
  else if (auto* button = qobject_cast<const QAbstractButton*>(widget)) text = button->text();
  else if (auto* edit = qobject_cast<const QLineEdit*>(widget)) text = edit->text();
  return std::string(widget->metaObject()->className()) + " \"" + text.toStdString() + "\"";
}

// The controls whose places the check compares: what shows text or takes input.
inline bool IsControl(const QWidget* widget) {
  return qobject_cast<const QLabel*>(widget) || qobject_cast<const QAbstractButton*>(widget) ||
         qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QComboBox*>(widget) ||
         qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QListWidget*>(widget) ||
         qobject_cast<const QTableWidget*>(widget);
}

inline bool HasTermCode(const QString& text) {
  static const QRegularExpression code(QStringLiteral("<\\d+[A-Z]*>"));
  return code.match(text).hasMatch();
}

// A caption's text as drawn: "&" marks an access key, "&&" is one.
inline QString Drawn(QString text) {
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  text.remove(QLatin1Char('&'));
  text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
  return text;
}

inline void CheckTexts(const QWidget* widget, std::vector<std::string>& faults) {
  const QFontMetrics metrics = widget->fontMetrics();
  QStringList texts;
  if (auto* label = qobject_cast<const QLabel*>(widget)) {
    texts << label->text();
    const QString shown = label->textFormat() == Qt::RichText ? QString() : Drawn(label->text());
    if (!label->wordWrap() && label->pixmap().isNull() && !shown.contains(QLatin1Char('\n')) &&
        metrics.horizontalAdvance(shown) > label->contentsRect().width() + 1)
      faults.push_back(Name(widget) + " is cut: " + std::to_string(metrics.horizontalAdvance(shown)) + " px of text in " +
                       std::to_string(label->contentsRect().width()));
  } else if (auto* button = qobject_cast<const QPushButton*>(widget)) {
    texts << button->text();
    if (button->sizeHint().width() > button->width() + 2)
      faults.push_back(Name(widget) + " is cut: it needs " + std::to_string(button->sizeHint().width()) + " px, has " +
                       std::to_string(button->width()));
  } else if (auto* check = qobject_cast<const QCheckBox*>(widget)) {
    texts << check->text();
    if (!check->text().isEmpty() && check->sizeHint().width() > check->width() + 2)
      faults.push_back(Name(widget) + " is cut");
  } else if (auto* combo = qobject_cast<const QComboBox*>(widget)) {
    for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
  } else if (auto* edit = qobject_cast<const QLineEdit*>(widget)) {
    texts << edit->text();
    // What the user cannot type into must show whole; an edit scrolls its own text.
    if (edit->isReadOnly() && metrics.horizontalAdvance(edit->text()) > edit->contentsRect().width() - 4)
      faults.push_back(Name(widget) + " is cut");
  } else if (auto* box = qobject_cast<const QGroupBox*>(widget)) {
    texts << box->title();
  } else if (auto* table = qobject_cast<const QTableWidget*>(widget)) {
    const QHeaderView* header = table->horizontalHeader();
    for (int column = 0; column < table->columnCount(); ++column) {
      const QTableWidgetItem* item = table->horizontalHeaderItem(column);
      if (!item || !header->isVisible()) continue;
      texts << item->text();
      for (const QString& line : item->text().split(QLatin1Char('\n')))
        if (header->fontMetrics().horizontalAdvance(line) > table->columnWidth(column) - 4)
          faults.push_back(Name(widget) + " heading \"" + line.toStdString() + "\" is cut");
    }
  } else if (auto* tabs = qobject_cast<const QTabBar*>(widget)) {
    for (int i = 0; i < tabs->count(); ++i) texts << tabs->tabText(i);
  }
  if (widget->isWindow()) texts << widget->windowTitle();
  for (const QString& text : texts)
    if (HasTermCode(text)) faults.push_back(Name(widget) + " shows a term code: \"" + text.toStdString() + "\"");
}

// Whether the widget is one that scrolls inside a scroll area (its place may lie beyond it).
inline bool Scrolled(const QWidget* widget) {
  const QWidget* parent = widget->parentWidget();
  return parent && qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()) &&
         static_cast<const QAbstractScrollArea*>(parent->parentWidget())->viewport() == parent;
}

// Where a group box's caption is drawn: the strip along its top as wide as the caption.
inline QRect CaptionPlace(const QGroupBox& box) {
  if (box.title().isEmpty()) return {};
  const QFontMetrics metrics = box.fontMetrics();
  return {box.x(), box.y(), metrics.horizontalAdvance(Drawn(box.title())) + metrics.averageCharWidth() * 2,
          metrics.height()};
}

inline void CheckPlaces(const QWidget* parent, std::vector<std::string>& faults) {
  std::vector<const QWidget*> controls;
  std::vector<const QGroupBox*> boxes;
  for (const QObject* child : parent->children()) {
    auto* widget = qobject_cast<const QWidget*>(child);
    if (!widget || widget->isWindow() || !widget->isVisible()) continue;
    if (IsControl(widget) && !Scrolled(widget) && !parent->rect().contains(widget->geometry()) &&
        !qobject_cast<const QAbstractScrollArea*>(parent))
      faults.push_back(Name(widget) + " reaches outside its window");
    if (IsControl(widget)) controls.push_back(widget);
    if (auto* box = qobject_cast<const QGroupBox*>(widget)) boxes.push_back(box);
  }
  for (const QGroupBox* box : boxes)
    for (const QWidget* control : controls) {
      const QRect both = CaptionPlace(*box) & control->geometry();
      if (both.width() > 1 && both.height() > 1)
        faults.push_back("QGroupBox \"" + Drawn(box->title()).toStdString() + "\" has its caption over " + Name(control));
    }
  for (size_t i = 0; i < controls.size(); ++i)
    for (size_t j = i + 1; j < controls.size(); ++j) {
      const QRect both = controls[i]->geometry() & controls[j]->geometry();
      if (both.width() > 1 && both.height() > 1)
        faults.push_back(Name(controls[i]) + " overlaps " + Name(controls[j]));
    }
}

}  // namespace layoutcheck

// Every fault of the layout of a shown window and what it holds; none: the layout is sound.
inline std::vector<std::string> LayoutFaults(const QWidget* window) {
  std::vector<std::string> faults;
  if (!window || !window->isVisible()) return faults;
  layoutcheck::CheckTexts(window, faults);
  layoutcheck::CheckPlaces(window, faults);
  for (const QWidget* widget : window->findChildren<const QWidget*>()) {
    if (!widget->isVisible()) continue;
    // A table's own parts (its cells' editor, its headers) are the table's.
    if (qobject_cast<const QTableWidget*>(widget->parentWidget()) ||
        (widget->parentWidget() && qobject_cast<const QTableWidget*>(widget->parentWidget()->parentWidget())))
      continue;
    layoutcheck::CheckTexts(widget, faults);
    layoutcheck::CheckPlaces(widget, faults);
  }
  return faults;
}

// The faults of every window on the screen: the task windows in a document area and the
// dialogs, each fault after its window's title.
inline std::vector<std::string> LayoutFaultsOfShownWindows() {
  std::vector<const QWidget*> windows;
  for (const QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible() || top->inherits("QMenu") || top->inherits("QSplashScreen")) continue;
    const auto areas = top->findChildren<const QMdiArea*>();
    if (areas.isEmpty()) windows.push_back(top);
    for (const QMdiArea* area : areas)
      for (const QMdiSubWindow* sub : area->subWindowList())
        if (sub->isVisible()) windows.push_back(sub);
  }
  std::vector<std::string> faults;
  for (const QWidget* window : windows)
    for (const std::string& fault : LayoutFaults(window)) faults.push_back(window->windowTitle().toStdString() + ": " + fault);
  return faults;
}

}  // namespace testsupport
