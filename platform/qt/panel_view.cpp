/*
 * Builds Qt widgets from the model's windows and sends what the user does with them back as input
 * events. Update reads a ui::Window, makes or reuses the widgets of its fields, places them on a
 * grid of character cells and shows the model's values. Clicks and picks go straight to
 * FrontEnd::Act, and the model's answer comes back through a later Update or ShowField. Typed text
 * instead waits in its editor under an edited flag until TakeEdit turns it into an event or
 * RevertEdit drops it. Panels and message boxes share the button list of WindowView, and the
 * frames around them turn a close into an event instead of closing.
 */
#include "platform/qt/panel_view.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <cmath>

#include "platform/grid/grid.h"
#include "platform/qt/grid_view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace qtui {

namespace {

constexpr int kMargin = 8;         // around the sheet of cells
constexpr int kEditorExtra = 10;   // frame and text margins of an editor, beyond its characters
constexpr int kButtonSpacing = 6;  // between the buttons of the bar, and between its rows

// The length is passed along, so a text with a zero byte in it is not cut short there.
QString Q(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Sets a flag the style sheet draws from; the widget is polished again only when it changed.
void SetFlag(QWidget* widget, const char* name, bool on) {
  // A property not set yet reads as false, so switching a flag off on a new widget costs nothing.
  if (widget->property(name).toBool() == on) return;
  widget->setProperty(name, on);
  // Qt matches the attribute selectors when a widget is polished: with the property alone changed,
  // the old colours would stay.
  widget->style()->unpolish(widget);
  widget->style()->polish(widget);
}

// Of rules with equal weight the later one wins, so the order matters: an output field that is
// also active stays transparent, and a disabled field turns grey whatever its flags say.
const char* const kPanelStyle = R"(
QLineEdit, QPlainTextEdit, QListWidget {
  border: 1px solid #9aa4ae; border-radius: 2px; background: #ffffff; padding: 0px 3px;
  selection-background-color: #2f6fcc; selection-color: #ffffff;
}
QLineEdit:focus, QPlainTextEdit:focus, QListWidget:focus { border: 1px solid #2f6fcc; }
QLineEdit[active="true"], QPlainTextEdit[active="true"] { background: #fff6d2; }
QLineEdit[protect="true"], QPlainTextEdit[protect="true"] { background: #eef1f4; }
QLineEdit[output="true"], QPlainTextEdit[output="true"] {
  border: 1px solid transparent; background: transparent; color: #1d2b3a;
}
QLineEdit:disabled, QPlainTextEdit:disabled, QListWidget:disabled {
  color: #8d949b; background: #f1f2f3; border-color: #cdd2d7;
}
QLabel#status { color: #8a3b00; padding: 2px 8px; }
QWidget#changed { background: #e08a00; border-radius: 1px; }
)";

}  // namespace

// The colours of list lines by the palette numbers programs give them: a payment whose deposit
// was cleared (20) or reconciled (32); inactive lines are dimmed.
QBrush LineBackground(short colour) {
  // A number without a colour gives an empty brush (NoBrush), which the delegate's paint takes as
  // no background at all.
  switch (colour) {
    case 20: return QColor(0xdf, 0xf2, 0xe1);
    case 32: return QColor(0xdc, 0xe8, 0xf8);
    default: return QBrush();
  }
}
const QColor kInactiveLine(0x8a, 0x94, 0x9e);
const QColor kGroupRule(0xb4, 0xbc, 0xc4);

namespace {

// The role that marks the first line of a group.
constexpr int kFirstLineRole = Qt::UserRole + 1;

// Lines of a list as a table of fixed columns: each character of a line stands in one of the
// panel's cells, so that the columns a program lays out in the text sit under the headings
// written over them; the first line of a group has a rule above it. Lines with check boxes keep
// the style's drawing.
class FixedColumnLines : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The check state is valid only where ShowField set one; for lists without boxes it stores an
    // empty value, which leads to the drawing below.
    if (index.data(Qt::CheckStateRole).isValid()) return QStyledItemDelegate::paint(painter, option, index);
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    const QVariant background = index.data(Qt::BackgroundRole);
    if (selected) painter->fillRect(option.rect, option.palette.highlight());
    else if (background.canConvert<QBrush>() && background.value<QBrush>().style() != Qt::NoBrush)
      painter->fillRect(option.rect, background.value<QBrush>());
    // The ink is settled from the weakest claim to the strongest: palette text, the line's own
    // colour, the grey of a disabled line, then the colour for selected text. A selected line
    // therefore stays readable on the highlight even when it is inactive or disabled.
    QColor ink = option.palette.color(QPalette::Text);
    const QVariant foreground = index.data(Qt::ForegroundRole);
    if (foreground.canConvert<QBrush>() && foreground.value<QBrush>().style() != Qt::NoBrush)
      ink = foreground.value<QBrush>().color();
    if (!(index.flags() & Qt::ItemIsEnabled)) ink = option.palette.color(QPalette::Disabled, QPalette::Text);
    if (selected) ink = option.palette.color(QPalette::HighlightedText);
    const QVariant font = index.data(Qt::FontRole);
    painter->setFont(font.canConvert<QFont>() ? font.value<QFont>() : option.font);
    painter->setPen(ink);
    // The text starts at the very edge of the line, without the style's usual margin, since a
    // shift of a few pixels would move the columns away from their headings. TextDontClip lets a
    // long line run on past its rectangle.
    painter->drawText(option.rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, index.data().toString());
    // The top line gets no rule even when it starts a group, as there is no group above it to part
    // from.
    if (index.row() > 0 && index.data(kFirstLineRole).toBool()) {
      painter->setPen(kGroupRule);
      painter->drawLine(option.rect.topLeft(), option.rect.topRight());
    }
    painter->restore();
  }
};

// How far right of the list's own edge its lines' text begins.
int ListTextInset(QListWidget& list) {
  // The frame and padding come from the style sheet, so the contents rectangle is right only once
  // the list is polished; a new list may not be yet.
  list.ensurePolished();
  return list.contentsRect().left() + list.spacing();
}

}  // namespace

// Editors, list lines and placed texts use this font and GridCell measures it, so another size
// here moves the whole layout.
QFont FixedFont() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSize(10);
  return font;
}

// One cell holds a character of the fixed font, at least 6 pixels wide. The 10 extra pixels of
// height make room for an editor's frame and the gap between rows: a font 16 high gives cells of
// 26, and one-line editors of 22 in Layout.
Cell GridCell() {
  const QFontMetrics metrics(FixedFont());
  Cell cell;
  cell.width = std::max(6, metrics.horizontalAdvance(QLatin1Char('0')));
  cell.height = metrics.height() + 10;
  return cell;
}

// Turns the model's mark for an access key into Qt's and doubles real ampersands, which Qt would
// otherwise take for marks: "~Save & Close" becomes "&Save && Close".
QString Caption(const std::string& text) {
  QString caption;
  for (const QChar c : Q(text)) {
    if (c == QLatin1Char('~')) caption += QLatin1Char('&');
    else if (c == QLatin1Char('&')) caption += QStringLiteral("&&");
    else caption += c;
  }
  return caption;
}

// The character after the first tilde in lower case, so "E~xit" gives x. A caption without a
// tilde, or with one at its very end, gives a null character.
QChar AccessKey(const std::string& caption) {
  const QString text = Q(caption);
  const qsizetype at = text.indexOf(QLatin1Char('~'));
  if (at < 0 || at + 1 >= text.size()) return QChar();
  return text[at + 1].toLower();
}

// --- WindowView ---------------------------------------------------------------------------

WindowView::WindowView(FrontEnd& front, short handle) : front_(front), handle_(handle) {}

QPushButton* WindowView::ButtonWidget(short button) const {
  for (const auto& [model, widget] : buttons_)
    if (model.number == button) return widget;
  return nullptr;
}

// Compares the buttons place by place, so a new order counts as a change too. Enabled, highlighted
// and default states are left out because UpdateButtons sets them on the existing widgets. A false
// result also promises that index i means the same button in both lists.
bool WindowView::ButtonsChanged(const ui::Window& window) const {
  if (buttons_.size() != window.buttons.size()) return true;
  for (size_t i = 0; i < buttons_.size(); ++i) {
    const ui::Button& a = buttons_[i].first;
    const ui::Button& b = window.buttons[i];
    if (a.number != b.number || a.caption != b.caption || a.row != b.row || a.column != b.column) return true;
  }
  return false;
}

// The caller's function creates the widget and picks its parent; connecting, showing and listing
// it happen here. The old widgets are deleted at once, so a pointer got from ButtonWidget earlier
// must not be kept across this call.
void WindowView::RemakeButtons(const ui::Window& window,
                               const std::function<QPushButton*(const ui::Button&)>& made) {
  for (auto& [model, widget] : buttons_) delete widget;
  buttons_.clear();
  for (const ui::Button& b : window.buttons) {
    QPushButton* button = made(b);
    // The number is copied for the click handler, which outlives the window description passed in.
    const short number = b.number;
    connect(button, &QPushButton::clicked, this,
            [this, number] { front_.Act({ui::InputEvent::Kind::Button, handle_, 0, number, {}}); });
    button->show();
    buttons_.emplace_back(b, button);
  }
}

// Disabled buttons do not answer, and of two buttons with the same key the first one wins. The
// null check is needed because a caption without an access key yields a null character, which
// would match a null key.
short WindowView::ButtonForKey(QChar key) const {
  for (const auto& [model, widget] : buttons_)
    if (model.enabled && !key.isNull() && AccessKey(model.caption) == key.toLower()) return model.number;
  return 0;
}

// --- PanelView ----------------------------------------------------------------------------

PanelView::PanelView(FrontEnd& front, const ui::Window& window)
    : WindowView(front, window.handle), cell_(GridCell()) {
  setStyleSheet(QString::fromLatin1(kPanelStyle));
  setFocusPolicy(Qt::StrongFocus);  // a window without an enterable field takes the keys itself
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 6);
  layout->setSpacing(0);
  // The panel takes the size its layout asks for, so the fixed size given to the sheet in Update
  // decides how large the window is.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  sheet_ = new QWidget(this);
  layout->addWidget(sheet_);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("status"));
  layout->addWidget(status_);
  bar_ = new QWidget(this);
  bar_rows_ = new QVBoxLayout(bar_);
  bar_rows_->setContentsMargins(kMargin, 4, kMargin, 0);
  bar_rows_->setSpacing(kButtonSpacing);
  layout->addWidget(bar_);
  // Comes last, since it fills the sheet, the status line and the bar made above.
  Update(window);
}

// Keeps the widgets of a field while its type stays the same, so the cursor and selection survive
// an Update. A field that is new or has changed its type gets fresh widgets; the deletes do
// nothing for a new slot, whose pointers are null.
PanelView::Slot& PanelView::SlotFor(const ui::Field& field) {
  Slot& slot = slots_[field.def.number];
  if (slot.editor && slot.type == field.def.type) return slot;
  delete slot.editor;
  delete slot.label;
  delete slot.changed;
  slot = Slot{};
  slot.type = field.def.type;
  const short number = field.def.number;
  slot.label = new QLabel(sheet_);
  slot.changed = new QWidget(sheet_);
  slot.changed->setObjectName(QStringLiteral("changed"));
  slot.changed->setAttribute(Qt::WA_StyledBackground);
  slot.changed->setToolTip(QStringLiteral("Changed"));
  switch (field.def.type) {
    case XW_TEXT: {
      auto* edit = new QPlainTextEdit(sheet_);
      edit->setFont(FixedFont());
      // Tab leaves the text field instead of putting a tab character into it.
      edit->setTabChangesFocus(true);
      // This signal also comes when the program sets the text, so ShowField blocks it while
      // filling the editor; otherwise the model's own value would count as typed.
      connect(edit, &QPlainTextEdit::textChanged, this, [this, number] { slots_[number].edited = true; });
      slot.editor = edit;
      break;
    }
    case XW_CHOICE: {
      auto* combo = new QComboBox(sheet_);
      combo->setFont(FixedFont());
      // Sent only when the user picks an entry, not when ShowField sets the index. Qt counts
      // entries from 0 and the model from 1, so the first entry goes out as 1.
      connect(combo, &QComboBox::activated, this, [this, number](int index) {
        front_.Act({ui::InputEvent::Kind::Select, handle_, number, static_cast<short>(index + 1), {}});
      });
      slot.editor = combo;
      break;
    }
    case XW_CHECK: {
      auto* check = new QCheckBox(sheet_);
      // Unlike a state-change signal, clicked is not sent by setChecked, so showing the model's
      // value does not toggle it again.
      connect(check, &QCheckBox::clicked, this, [this, number] {
        front_.Act({ui::InputEvent::Kind::Toggle, handle_, number, 0, {}});
      });
      slot.editor = check;
      break;
    }
    case XW_LIST: {
      auto* list = new QListWidget(sheet_);
      list->setFont(FixedFont());
      list->setUniformItemSizes(true);
      list->setSelectionMode(QAbstractItemView::SingleSelection);
      list->setItemDelegate(new FixedColumnLines(list));
      // A click picks a line; the keys that move the current line go to the model as keys.
      connect(list, &QListWidget::itemPressed, this, [this, number, list](QListWidgetItem* item) {
        front_.Act({ui::InputEvent::Kind::Select, handle_, number, static_cast<short>(list->row(item) + 1), {}});
      });
      // Fires for a change of an item's text, flags or colours as well as of its check mark.
      // ShowField keeps signals blocked while it sets those, so what gets through here is the
      // user's tick.
      connect(list, &QListWidget::itemChanged, this, [this, number, list](QListWidgetItem* item) {
        front_.Act({ui::InputEvent::Kind::Toggle, handle_, number, static_cast<short>(list->row(item) + 1), {}});
      });
      // The first press of the double click has already picked the line through itemPressed, so
      // Enter then acts on that line.
      connect(list, &QListWidget::itemDoubleClicked, this, [this] {
        front_.Act({ui::InputEvent::Kind::Key, handle_, 0, XW_KEY_ENTER, {}});
      });
      slot.editor = list;
      break;
    }
    default: {
      auto* edit = new QLineEdit(sheet_);
      edit->setFont(FixedFont());
      if (xw_numeric_type(field.def.type)) edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      // Sent for the user's own changes, not for setText. The slot is looked up by number when the
      // signal comes.
      connect(edit, &QLineEdit::textEdited, this, [this, number] { slots_[number].edited = true; });
      slot.editor = edit;
      break;
    }
  }
  // FieldOf finds the field again by this property, also from a widget inside the editor.
  slot.editor->setProperty("ar_field", number);
  return slot;
}

// Places the label, editor and change mark of one field and sets their flags, but not the value,
// which ShowField puts in afterwards. Places are worked out afresh from the definition, so calling
// it again does not shift anything.
void PanelView::Layout(Slot& slot, const ui::Field& field, bool active) {
  const xw_field_def& d = field.def;
  // Rows and columns count from 1. With cells 8 pixels wide, column 5 starts at 8 + 4 * 8 = 40.
  const int x = kMargin + (d.column - 1) * cell_.width;
  const int y = kMargin + (d.row - 1) * cell_.height;
  const int lines = std::max<short>(1, d.height);
  // Four pixels less than a cell; with the editor set 2 pixels below the cell's top, editors on
  // neighbouring rows stay 4 pixels apart.
  const int one_line = cell_.height - 4;
  int width = d.width * cell_.width + kEditorExtra;
  int height = one_line;
  switch (d.type) {
    case XW_TEXT:
    // Whole rows less the same gap: 3 lines of 26 pixels make 74.
    case XW_LIST: height = lines * cell_.height - 4; break;
    case XW_CHECK: width = slot.editor->sizeHint().width(); break;  // the box alone: its label stands apart
    default: break;
  }
  // A list's lines start in the field's first cell: the list's frame and padding stand left of it.
  const int inset = d.type == XW_LIST ? ListTextInset(*static_cast<QListWidget*>(slot.editor)) : 0;
  // The editor moves left by the inset and grows by as much, so its right edge stays where the
  // field's width puts it.
  slot.editor->setGeometry(x - inset, y + 2, width + inset, height);
  // A bar 3 pixels wide that ends 2 pixels before the field, and stays one line high beside a tall
  // text or list.
  slot.changed->setGeometry(x - 5, y + 4, 3, std::min(height, one_line) - 4);

  const QString label = QString::fromUtf8(d.label);
  slot.label->setText(label);
  QRect label_place(kMargin + (d.label_column - 1) * cell_.width, kMargin + (d.label_row - 1) * cell_.height,
                    std::max(slot.label->sizeHint().width(), 1), cell_.height);
  // A label longer than the room before its field ends where the field begins.
  if (d.label_row == d.row && d.label_column < d.column && label_place.right() + 4 >= x)
    label_place.moveRight(std::max(x - 5, kMargin + label_place.width() - 1));
  // A label moved left stops at the sheet's margin. One too long even for that runs on into the
  // editor's place rather than off the sheet.
  slot.label->setGeometry(label_place);
  slot.label->setVisible(!label.isEmpty() && !d.label_hidden && !d.hidden);
  slot.label->setEnabled(!d.disabled);

  slot.editor->setVisible(!d.hidden);
  slot.editor->setEnabled(!d.disabled);
  slot.changed->setVisible(d.changed && !d.hidden);
  // Output-only fields never take the cursor; protected ones take it but keep their value.
  slot.editor->setFocusPolicy(field.Enterable() ? Qt::ClickFocus : Qt::NoFocus);
  if (auto* edit = qobject_cast<QLineEdit*>(slot.editor)) {
    edit->setReadOnly(d.output_only || d.protect);
    // The limit is at least the visible width, also for a field whose length is given as 0. Qt
    // holds text set from the model to it as well as typed text.
    edit->setMaxLength(std::max<short>(d.length, d.width));
  } else if (auto* text = qobject_cast<QPlainTextEdit*>(slot.editor)) {
    text->setReadOnly(d.output_only || d.protect);
  }
  SetFlag(slot.editor, "output", d.output_only);
  // A field that is both protected and output-only gets the output look alone.
  SetFlag(slot.editor, "protect", d.protect && !d.output_only);
  SetFlag(slot.editor, "active", active);

  if (auto* combo = qobject_cast<QComboBox*>(slot.editor)) {
    // A field one line high still drops down with room for three entries.
    combo->setMaxVisibleItems(std::max(lines, 3));
    QStringList items;
    for (const std::string& choice : field.choices) items << Q(choice);
    QStringList shown;
    for (int i = 0; i < combo->count(); ++i) shown << combo->itemText(i);
    // The entries are replaced only when they differ. Clearing drops the current entry, which
    // ShowField sets again after Layout; the blocker keeps the change between from going out as a
    // signal.
    if (items != shown) {
      const QSignalBlocker block(combo);
      combo->clear();
      combo->addItems(items);
    }
  }
}

// Puts the model's value into the field's widget, or hands it to the grid when that holds the
// field. Text typed but not yet taken is overwritten and its flag cleared, so collect it with
// TakeEdit first if it still matters. A field without a slot is passed over.
void PanelView::ShowField(const ui::Window&, const ui::Field& field) {
  if (table_ && table_->Holds(field.def.number)) {
    table_->ShowCell(field);
    return;
  }
  auto it = slots_.find(field.def.number);
  if (it == slots_.end()) return;
  Slot& slot = it->second;
  slot.edited = false;
  // Without this, filling the widget would come back as edits and toggles of the user.
  const QSignalBlocker block(slot.editor);
  const QString shown = Q(field.shown);
  if (auto* edit = qobject_cast<QLineEdit*>(slot.editor)) {
    // Setting a text moves the cursor to the end and drops the selection and undo steps, so an
    // equal text is left alone.
    if (edit->text() != shown) edit->setText(shown);
    // An output field shows all of its text (a line of headings a program wrote into it).
    if (field.def.output_only) {
      // For example 40 characters of 8 pixels need 330. The editor is only widened here; the next
      // Layout sets it back to the field's own width.
      const int needed = edit->fontMetrics().horizontalAdvance(shown) + kEditorExtra;
      if (needed > edit->width()) edit->resize(needed, edit->height());
    }
  } else if (auto* text = qobject_cast<QPlainTextEdit*>(slot.editor)) {
    if (text->toPlainText() != shown) text->setPlainText(shown);
  } else if (auto* combo = qobject_cast<QComboBox*>(slot.editor)) {
    // The value is the number of the entry from 1; a value of 0 becomes index -1, which Qt shows
    // as no choice.
    combo->setCurrentIndex(static_cast<int>(std::lround(field.value.number)) - 1);
  } else if (auto* check = qobject_cast<QCheckBox*>(slot.editor)) {
    check->setChecked(field.value.number != 0);
  } else if (auto* list = qobject_cast<QListWidget*>(slot.editor)) {
    // Check boxes show in check lists and in lists whose lines carry checks.
    bool checks = field.def.check_list != 0;
    // One checked line is enough to give the whole list check boxes.
    for (const ui::ListLine& line : field.lines) checks = checks || line.checked;
    // List-editor lines: the items of a group indented under its heading.
    auto text_of = [](const ui::ListLine& line) {
      return line.level == 1 ? QStringLiteral("    ") + Q(line.text) : Q(line.text);
    };
    // When the texts still agree the items are kept, and only their flags, marks and colours are
    // set again below.
    bool same = list->count() == static_cast<int>(field.lines.size());
    for (int i = 0; same && i < list->count(); ++i) same = list->item(i)->text() == text_of(field.lines[static_cast<size_t>(i)]);
    if (!same) {
      list->clear();
      for (const ui::ListLine& line : field.lines) list->addItem(text_of(line));
    }
    for (int i = 0; i < list->count(); ++i) {
      // The index fits: the list either matched the model's lines in number or has just been
      // refilled from them.
      const ui::ListLine& line = field.lines[static_cast<size_t>(i)];
      QListWidgetItem* item = list->item(i);
      Qt::ItemFlags flags = Qt::ItemIsSelectable;
      // Without the enabled flag Qt does not let the user select the line, and the delegate draws
      // it grey.
      if (!line.disabled) flags |= Qt::ItemIsEnabled;
      if (checks) flags |= Qt::ItemIsUserCheckable;
      item->setFlags(flags);
      // Lines without boxes get an empty check state instead of Unchecked, since an unchecked
      // state would still draw a box and bypass the fixed columns.
      if (checks) item->setCheckState(line.checked ? Qt::Checked : Qt::Unchecked);
      else item->setData(Qt::CheckStateRole, QVariant());
      QFont font = list->font();
      font.setBold(line.level == 0 && line.group != 0);  // a group heading
      item->setFont(font);
      item->setBackground(LineBackground(line.colour));
      // The empty brush takes away the grey of a line that was inactive before, as items are
      // reused.
      item->setForeground(line.inactive ? QBrush(kInactiveLine) : QBrush());
      item->setData(kFirstLineRole, line.first);
    }
    const int current = static_cast<int>(std::lround(field.value.number)) - 1;
    // A value of 0 gives row -1, which leaves the list without a current line.
    list->setCurrentRow(current);
    // First the model's top line goes to the top, counted from 1 and skipped when out of range.
    // The later scroll to the current line moves the list only if that line is not in view, so the
    // current line wins when both do not fit.
    if (field.top >= 1 && field.top <= list->count())
      list->scrollToItem(list->item(field.top - 1), QAbstractItemView::PositionAtTop);
    if (current >= 0) list->scrollToItem(list->item(current));
  }
}

// Makes the buttons anew only when their set, captions or places changed, and otherwise renews
// their states. Update calls it once the sheet has its final width, because the bar wraps to that
// width.
void PanelView::UpdateButtons(const ui::Window& window) {
  const bool remade = ButtonsChanged(window);
  if (remade) {
    RemakeButtons(window, [this](const ui::Button& b) {
      // Row 0 and column 0 together mean the button has no place of its own and goes into the bar;
      // others stand on the sheet at their cell.
      const bool in_bar = b.row == 0 && b.column == 0;
      auto* button = new QPushButton(Caption(b.caption), in_bar ? bar_ : sheet_);
      // The ampersand in the caption gives a Qt button a shortcut of its own, which has to be
      // taken away again.
      button->setShortcut(QKeySequence());  // access keys reach the model through the front end
      button->setFocusPolicy(Qt::NoFocus);  // the cursor stays in the fields
      button->setMinimumWidth(88);
      if (!in_bar) {
        button->move(kMargin + (b.column - 1) * cell_.width, kMargin + (b.row - 1) * cell_.height);
        button->resize(button->sizeHint().width(), cell_.height - 2);
      }
      return button;
    });
    // New buttons stand in no row yet; the zero makes the next check lay out the bar even if the
    // sheet's width stayed the same.
    flowed_width_ = 0;
  }
  if (flowed_width_ != sheet_->width()) FlowBar();
  for (size_t i = 0; i < buttons_.size(); ++i) {
    const ui::Button& b = window.buttons[i];
    QPushButton* button = buttons_[i].second;
    // The copy is renewed too, because ButtonForKey reads the enabled state from it and not from
    // the widget.
    buttons_[i].first = b;
    button->setEnabled(b.enabled);
    button->setDefault(b.number == window.def.default_button || (b.options & XW_BUTTON_DEFAULT));
    QFont font = button->font();
    font.setBold(b.highlighted);
    button->setFont(font);
  }
  const bool bar = std::any_of(window.buttons.begin(), window.buttons.end(),
                               [](const ui::Button& b) { return b.row == 0 && b.column == 0; });
  // True when the bar has to appear or go: wanted but hidden, or not wanted but shown. isHidden
  // tells the bar's own state even while the panel is not on the screen, where isVisible would say
  // false for both.
  const bool resized = remade || bar == bar_->isHidden();
  bar_->setVisible(bar);
  // Buttons drawn or cleared after the window was placed: its frame takes the bar's size.
  if (resized && frame) {
    bar_rows_->activate();  // the rows the bar flowed into count in the size the frame takes
    bar_->updateGeometry();
    // The outer layout has to forget its old size and work it out again before the frame is
    // fitted, or the frame would take the size from before the change.
    layout()->invalidate();
    layout()->activate();
    front_.Refit(*frame);
  }
}

// Spreads the bar's buttons over as many rows as the sheet's width needs, right-aligned by the
// stretch at the start of a row.
void PanelView::FlowBar() {
  flowed_width_ = sheet_->width();
  while (QLayoutItem* row = bar_rows_->takeAt(0)) delete row;  // the buttons stay, children of the bar
  const int room = sheet_->width() - 2 * kMargin;
  QHBoxLayout* row = nullptr;
  int used = 0;
  for (const auto& [model, button] : buttons_) {
    if (button->parentWidget() != bar_) continue;
    // The size hint is used because a button not laid out yet has no useful width of its own.
    const int width = button->sizeHint().expandedTo(button->minimumSize()).width();
    // On a sheet 300 wide there is room for 284: three buttons of 88 with their gaps take 276, and
    // a fourth would need 370, so it starts a new row. A button wider than the room still gets a
    // row to itself.
    if (!row || used + kButtonSpacing + width > room) {
      row = new QHBoxLayout;
      row->setSpacing(kButtonSpacing);
      row->addStretch(1);
      bar_rows_->addLayout(row);
      used = width;
    } else {
      used += kButtonSpacing + width;
    }
    row->addWidget(button);
  }
}

// The icons are made again at each call. Their handle is copied into the click handler, as the
// model's description may be gone by then.
void PanelView::UpdateIcons(const ui::Window& window) {
  for (QLabel* icon : icons_) delete icon;
  icons_.clear();
  for (const ui::Icon& i : window.icons) {
    auto* icon = new ClickableIcon(sheet_, [this, handle = i.handle] {
      front_.Act({ui::InputEvent::Kind::Icon, handle_, 0, handle, {}});
    });
    const int size = cell_.height - 4;
    // The model's resource numbers: a pressed button, a link, or a plain icon.
    const QStyle::StandardPixmap look = i.icon == 159 || i.icon == 11000 ? QStyle::SP_DialogYesButton
                                        : i.icon == 11001                ? QStyle::SP_DialogApplyButton
                                        : i.icon == 11002                ? QStyle::SP_DialogCancelButton
                                                                         : QStyle::SP_MessageBoxInformation;
    icon->setPixmap(style()->standardIcon(look).pixmap(size, size));
    icon->setToolTip(QString::number(i.icon));
    icon->setGeometry(kMargin + (i.column - 1) * cell_.width, kMargin + (i.row - 1) * cell_.height + 2, size, size);
    icon->show();
    icons_.push_back(icon);
  }
}

// Makes boxes and free texts again from the model. It must run after the fields are placed, since
// boxes are fitted to the controls' actual geometry.
void PanelView::UpdateDrawings(const ui::Window& window) {
  for (QWidget* drawing : drawings_) delete drawing;
  drawings_.clear();
  // Boxes are given in half cells.
  for (const ui::Box& b : window.boxes) {
    QWidget* box = nullptr;
    if (b.inset) {
      auto* inset = new QFrame(sheet_);
      inset->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      box = inset;
    } else {
      box = new QGroupBox(QString::fromStdString(b.caption), sheet_);
    }
    // Half cell 2 is the left edge of column 1 and 4 that of column 2. With cells 8 wide, a box
    // from 2 to 22 starts at the margin and is 80 pixels wide.
    QRect area(kMargin + (b.left - 2) * cell_.width / 2, kMargin + (b.top - 2) * cell_.height / 2,
               (b.right - b.left) * cell_.width / 2, (b.bottom - b.top) * cell_.height / 2);
    // The box grows round the controls that start inside it: drawn from the font, they may be
    // wider than the cells the box was measured in.
    const QRect measured = area;
    // Controls are sorted by the box as measured, not as it grows, so the result does not hang on
    // the order of the fields. A control counts as inside when its top left corner is.
    std::vector<QRect> inside, outside;
    for (const auto& [number, slot] : slots_)
      for (QWidget* control : {static_cast<QWidget*>(slot.label), slot.editor})
        if (!control->isHidden()) (measured.contains(control->geometry().topLeft()) ? inside : outside).push_back(control->geometry());
    // Leaves one cell free to the right of the controls and a quarter of a cell below them.
    for (const QRect& control : inside) area = area.united(control.adjusted(0, 0, cell_.width, cell_.height / 4));
    // Its caption never stands over a control above the box: the box starts below that control,
    // as far as the controls inside leave room for the caption.
    if (!b.inset && !b.caption.empty()) {
      const int caption = box->fontMetrics().height();
      // The lowest place the box may start, which keeps the caption above the first control
      // inside. With a top of 100, a caption 16 high, a control above ending at 105 and one inside
      // from 130, the room is 114 and the box starts at 106. Were the inner control at 118, the
      // room would be 102 and the box would start there.
      int room = area.bottom();
      for (const QRect& control : inside) room = std::min(room, control.top() - caption);
      for (const QRect& control : outside)
        if (control.intersects(QRect(area.left(), area.top(), area.width(), caption)))
          area.setTop(std::max(area.top(), std::min(control.bottom() + 1, room)));
    }
    box->setGeometry(area);
    // A new widget lies on top of its siblings, so the box is put behind the fields it surrounds.
    box->lower();
    box->show();
    drawings_.push_back(box);
  }
  // Texts at rows and columns are in the cells' font, so that they stand over the columns of a
  // list's lines (headings).
  for (const ui::PlacedText& t : window.placed_texts) {
    auto* label = new QLabel(QString::fromStdString(t.text), sheet_);
    label->setFont(FixedFont());
    label->setGeometry(kMargin + (t.column - 1) * cell_.width, kMargin + (t.row - 1) * cell_.height,
                       label->sizeHint().width(), cell_.height);
    label->show();
    drawings_.push_back(label);
  }
  for (const auto& [number, text] : window.texts) {
    // These texts belong to a field number and stand to the right of that field; one whose field
    // is not in the window is skipped.
    const ui::Field* field = window.FindField(number);
    if (!field) continue;
    auto* label = new QLabel(QString::fromStdString(text), sheet_);
    // One cell after the editor: a field at column 5, 10 wide, with cells of 8 pixels ends at 130,
    // and its text starts at 138.
    label->setGeometry(kMargin + (field->def.column + field->def.width) * cell_.width + kEditorExtra,
                       kMargin + (field->def.row - 1) * cell_.height, label->sizeHint().width(), cell_.height);
    label->show();
    drawings_.push_back(label);
  }
}

// Keeps the table in step with the window's grid, where 0 means none; a different grid gets a new
// table. Update calls this first, because the table decides which fields get no widgets of their
// own.
void PanelView::UpdateTable(const ui::Window& window) {
  const short grid = xg_grid_of_window(handle_);
  if (table_ && table_->Grid() != grid) {
    delete table_;
    table_ = nullptr;
  }
  if (grid == 0) return;
  if (!table_) {
    table_ = new GridTable(sheet_, front_, handle_, grid, cell_);
    table_->show();
  }
  table_->Update(window);
  // The table starts at its first column's place, its headings on the window's first rows.
  const ui::Field* first = nullptr;
  for (const auto& [number, field] : window.fields)
    if (table_->Holds(number) && (!first || field.def.column < first->def.column)) first = &field;
  if (flush_) table_->move(0, 0);
  else table_->move(kMargin + (first ? first->def.column - 1 : 0) * cell_.width, kMargin);
}

// Takes away the margins round the panel and its grid, then lays the panel out again if the model
// still has the window.
void PanelView::SetFlush() {
  flush_ = true;
  layout()->setContentsMargins(0, 0, 0, 0);
  if (const ui::Window* window = ui::FindWindow(handle_)) Update(*window);
}

// Finds a cell width at which labels in the proportional font end before the next item on their
// row. The result lies between the fixed font's width and twice that; the height of the cells is
// not touched.
int PanelView::FittingCellWidth(const ui::Window& window) const {
  const int base = GridCell().width;
  // Lists line their characters up under headings written in cells: the cells stay the font's.
  if (table_ || !window.placed_texts.empty()) return base;
  // What stands on each row from its first cell: a label (its text's width) or a field (its
  // cells and the editor's frame).
  struct Item {
    short column, cells;
    int pixels;
  };
  std::map<short, std::vector<Item>> rows;
  const QFontMetrics metrics = fontMetrics();
  const int check = style()->pixelMetric(QStyle::PM_IndicatorWidth) + 6;
  for (const auto& [number, field] : window.fields) {
    const xw_field_def& d = field.def;
    if (d.hidden) continue;
    if (d.type == XW_LIST) return base;
    const int extra = d.type == XW_CHECK ? check : kEditorExtra;
    // A field grows with the cells, apart from its frame. A check box and a label keep their width
    // in pixels however wide the cells are, so they count as 0 cells.
    rows[d.row].push_back({d.column, static_cast<short>(d.type == XW_CHECK ? 0 : d.width), extra});
    const QString label = QString::fromUtf8(d.label);
    if (!label.isEmpty() && !d.label_hidden) rows[d.label_row].push_back({d.label_column, 0, metrics.horizontalAdvance(label)});
  }
  // Each item ends a little before the next one on its row begins.
  double width = base;
  for (auto& [row, items] : rows) {
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.column < b.column; });
    for (size_t i = 0; i + 1 < items.size(); ++i) {
      // A label of 90 pixels at column 1 before a field at column 11 has 10 cells of room and
      // needs (90 + 4) / 10 = 9.4, so cells of 10 pixels. Items that touch or overlap have no room
      // to share out and are skipped, which also avoids dividing by 0.
      const int room = items[i + 1].column - items[i].column - items[i].cells;
      if (room > 0) width = std::max(width, (items[i].pixels + 4.0) / room);
    }
  }
  // A layout that would grow past twice its cells is not helped by wider cells.
  return std::min(static_cast<int>(std::ceil(width)), 2 * base);
}

// Brings the panel in line with the model, in an order its steps depend on: the table claims its
// fields, the cell width is settled before anything is placed by it, boxes follow the fields they
// surround, and the sheet grows to its final width before the bar wraps to it. Existing widgets
// are reused where they can be, so it may run as often as the model changes.
void PanelView::Update(const ui::Window& window) {
  UpdateTable(window);
  cell_.width = FittingCellWidth(window);
  // Scrolling windows show the cells from their origin on; a grid scrolls its lines itself.
  const int origin_x = table_ ? 0 : std::max<short>(0, window.def.origin_column - 1) * cell_.width;
  // An origin of 0 or 1 shifts nothing; an origin at row 3 moves the cells up by two rows.
  const int origin_y = table_ ? 0 : std::max<short>(0, window.def.origin_row - 1) * cell_.height;
  const int table_width = table_ ? table_->x() + table_->width() + (flush_ ? 0 : kMargin) : 0;
  const int table_height = table_ ? table_->y() + table_->height() + (flush_ ? 0 : kMargin) : 0;
  if (flush_ && table_) sheet_->setFixedSize(table_width, table_height);
  else sheet_->setFixedSize(std::max(table_width, 2 * kMargin + window.def.width * cell_.width + kEditorExtra - origin_x),
                       std::max(table_height, 2 * kMargin + window.def.height * cell_.height - origin_y));
  // Drops the widgets of fields that left the window or now belong to the grid. The slots hold
  // plain pointers, so the widgets are deleted before the entry is erased.
  for (auto it = slots_.begin(); it != slots_.end();) {
    if (window.fields.count(it->first) && !(table_ && table_->Holds(it->first))) {
      ++it;
      continue;
    }
    delete it->second.editor;
    delete it->second.label;
    delete it->second.changed;
    it = slots_.erase(it);
  }
  for (const auto& [number, field] : window.fields) {
    if (table_ && table_->Holds(number)) continue;
    Slot& slot = SlotFor(field);
    Layout(slot, field, number == window.active_field);
    if (origin_x || origin_y) {
      // Layout has just set the unshifted place, so the shift does not add up over repeated
      // updates.
      for (QWidget* w : std::initializer_list<QWidget*>{slot.editor, slot.label, slot.changed}) w->move(w->pos() - QPoint(origin_x, origin_y));
    }
    slot.label->show();
    ShowField(window, field);
  }
  for (auto& [number, slot] : slots_) {
    const ui::Field* field = window.FindField(number);
    // The loop above showed the labels without looking at their flags; this pass settles which of
    // them stay visible.
    slot.label->setVisible(field && !slot.label->text().isEmpty() && !field->def.label_hidden && !field->def.hidden);
  }
  UpdateIcons(window);
  UpdateDrawings(window);
  // The sheet grows to hold every control drawn from the font's measures.
  QRect used;
  // Only direct children count, as the geometry of deeper ones is measured from their own parents.
  // Hidden ones are left out, so they do not stretch the sheet.
  for (QWidget* child : sheet_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (!child->isHidden() && child->parentWidget() == sheet_) used |= child->geometry();
  if (!used.isNull())
    sheet_->setFixedSize(std::max(sheet_->width(), used.right() + 1 + (flush_ ? 0 : kMargin)),
                         std::max(sheet_->height(), used.bottom() + 1 + (flush_ ? 0 : kMargin)));
  UpdateButtons(window);
  status_->setText(Q(window.status));
  // True when the line has to appear or go: hidden with a text to show, or shown without one.
  if (status_->isHidden() != window.status.empty()) {
    status_->setVisible(!window.status.empty());
    // The frame makes room for the status line, so that it pushes no button out of sight.
    if (frame && !embedded) {
      layout()->activate();
      front_.Refit(*frame);
    }
  }
  // An embedded panel leaves the title of the frame around it alone.
  if (frame && !embedded) frame->setWindowTitle(Q(window.title));
}

// The panel itself takes the keys when the program waits for a single key, when the grid has no
// open editor, and when the active field is missing, disabled or cannot be entered.
QWidget* PanelView::FocusTarget(const ui::Window& window) {
  if (ui::ReadOf(handle_) == ui::Read::Key) return this;
  if (table_ && table_->Holds(window.active_field)) return table_->Editor() ? table_->Editor() : static_cast<QWidget*>(this);
  auto it = slots_.find(window.active_field);
  if (it == slots_.end() || !it->second.editor->isEnabled() || it->second.editor->focusPolicy() == Qt::NoFocus) return this;
  return it->second.editor;
}

// In a grid only the cell being edited has a widget, so its other fields give null, as do unknown
// ones.
QWidget* PanelView::FieldWidget(short field) const {
  if (table_ && table_->Holds(field)) return field == table_->EditorField() ? table_->Editor() : nullptr;
  auto it = slots_.find(field);
  return it == slots_.end() ? nullptr : it->second.editor;
}

// Climbs from the given widget to the panel, since focus or a click may lie on a part inside an
// editor. 0 means the widget belongs to no field.
short PanelView::FieldOf(const QWidget* widget) const {
  for (; widget && widget != this; widget = widget->parentWidget()) {
    const QVariant number = widget->property("ar_field");
    if (number.isValid()) return static_cast<short>(number.toInt());
  }
  return 0;
}

// Hands out at most one edit for each call, the grid's first; further edited fields keep their
// flag for the next call.
std::optional<ui::InputEvent> PanelView::TakeEdit() {
  if (table_)
    if (std::optional<ui::InputEvent> typed = table_->TakeEdit()) return typed;
  const ui::Window* window = ui::FindWindow(handle_);
  for (auto& [number, slot] : slots_) {
    if (!slot.edited) continue;
    // Cleared before the text is compared, so a field typed back to what the model shows is
    // dropped silently and not looked at again.
    slot.edited = false;
    QString text;
    if (auto* edit = qobject_cast<QLineEdit*>(slot.editor)) text = edit->text();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(slot.editor)) text = plain->toPlainText();
    const ui::Field* field = window ? window->FindField(number) : nullptr;
    if (!field || text == Q(field->shown)) continue;
    return ui::InputEvent{ui::InputEvent::Kind::Type, handle_, number, 0, text.toStdString()};
  }
  return std::nullopt;
}

// Puts back the model's value in one edited field, the grid's first, and returns true when there
// was something to undo. A false result lets the caller use the key for something else.
bool PanelView::RevertEdit() {
  if (table_ && table_->RevertEdit()) return true;
  const ui::Window* window = ui::FindWindow(handle_);
  for (auto& [number, slot] : slots_) {
    if (!slot.edited) continue;
    slot.edited = false;
    if (const ui::Field* field = window ? window->FindField(number) : nullptr) ShowField(*window, *field);
    // With the text selected, the next character typed replaces the old value.
    if (auto* edit = qobject_cast<QLineEdit*>(slot.editor)) edit->selectAll();
    return true;
  }
  return false;
}

// Empty also while the panel itself is not shown, because isVisible takes the parents into
// account.
QString PanelView::StatusText() const { return status_->isVisible() ? status_->text() : QString(); }

// --- MessageBoxView -----------------------------------------------------------------------

MessageBoxView::MessageBoxView(FrontEnd& front, const ui::Window& window) : WindowView(front, window.handle) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(18, 18, 18, 12);
  layout->setSpacing(14);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  auto* body = new QHBoxLayout;
  body->setSpacing(16);
  icon_ = new QLabel(this);
  icon_->setAlignment(Qt::AlignTop);
  text_ = new QLabel(this);
  // Without this, Qt might take a text with angle brackets for markup and not show it as written.
  text_->setTextFormat(Qt::PlainText);
  text_->setWordWrap(true);
  text_->setMinimumWidth(260);
  // Short texts keep the box from getting too narrow, and long ones wrap at this width; the box
  // then grows downwards.
  text_->setMaximumWidth(480);
  text_->setTextInteractionFlags(Qt::NoTextInteraction);
  body->addWidget(icon_, 0, Qt::AlignTop);
  body->addWidget(text_, 1);
  layout->addLayout(body);
  bar_layout_ = new QHBoxLayout;
  bar_layout_->addStretch(1);
  layout->addLayout(bar_layout_);
  Update(window);
}

void MessageBoxView::Update(const ui::Window& window) {
  QStyle::StandardPixmap pixmap = QStyle::SP_MessageBoxInformation;
  // These four bits tell the icon; the remaining flags play no part here.
  switch (window.box_flags & 0xF0) {
    case MB_ICONSTOP: pixmap = QStyle::SP_MessageBoxCritical; break;
    case MB_ICONQUESTION: pixmap = QStyle::SP_MessageBoxQuestion; break;
    case MB_ICONWARNING: pixmap = QStyle::SP_MessageBoxWarning; break;
    case MB_ICONINFORMATION: break;
    // -1 is none of Qt's standard pictures and marks a box without an icon.
    default: pixmap = QStyle::StandardPixmap(-1);
  }
  if (pixmap == QStyle::StandardPixmap(-1)) icon_->hide();
  else icon_->setPixmap(style()->standardIcon(pixmap).pixmap(40, 40));
  QString text = Q(window.box_text);
  // The pair has to go first: replacing single carriage returns before it would turn one line
  // break into two.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  text_->setText(text);
  // The buttons are made on the first call and kept from then on, so the focus stays where the
  // user put it; later calls move only the default mark.
  if (buttons_.empty()) {
    for (const ui::Button& b : window.buttons) {
      auto* button = new QPushButton(Caption(b.caption), this);
      button->setShortcut(QKeySequence());
      button->setMinimumWidth(88);
      // In a dialog, Enter then presses the button that has the focus instead of the default one.
      button->setAutoDefault(true);
      const short id = b.number;
      // Sends an Answer with the button's number, unlike the Button event that panels send.
      connect(button, &QPushButton::clicked, this,
              [this, id] { front_.Act({ui::InputEvent::Kind::Answer, handle_, 0, id, {}}); });
      bar_layout_->addWidget(button);
      buttons_.emplace_back(b, button);
    }
  }
  for (auto& [model, button] : buttons_) button->setDefault(model.number == window.def.default_button);
  if (frame && !embedded) frame->setWindowTitle(Q(window.title));
}

// A button that already has the focus keeps it, so an update does not undo the user's move to
// another one. Otherwise the default button gets it, then the first, and a box without buttons
// takes it itself.
QWidget* MessageBoxView::FocusTarget(const ui::Window& window) {
  if (short focused = FocusedButton()) return ButtonWidget(focused);
  if (QPushButton* button = ButtonWidget(window.def.default_button)) return button;
  return buttons_.empty() ? static_cast<QWidget*>(this) : buttons_.front().second;
}

short MessageBoxView::FocusedButton() const {
  for (const auto& [model, button] : buttons_)
    if (button->hasFocus()) return model.number;
  return 0;
}

QString MessageBoxView::Text() const { return text_->text(); }

// --- Frames -------------------------------------------------------------------------------

SetupBody::SetupBody(FrontEnd& front, WindowView& key) : front_(front), key_(key.Handle()), tabs_(new QTabBar(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(&key);
  layout->addWidget(tabs_);
  page_area_ = new QVBoxLayout();
  layout->addLayout(page_area_);
  connect(tabs_, &QTabBar::currentChanged, this, [this](int tab) {
    // Qt reports a change of tab also while Sync takes tabs out and puts them in; passed on, these
    // would ask the model for pages the user did not pick. With no tab left the index is -1.
    if (syncing_ || tab < 0 || tab >= static_cast<int>(pages_.size())) return;
    front_.Act({ui::InputEvent::Kind::Page, key_, 0, pages_[static_cast<size_t>(tab)], {}});
  });
}

// Builds the tabs again and keeps pages_ beside them, because left-out pages make tab and page
// numbers differ: with the second of three pages empty, pages_ holds 1 and 3, and a click on the
// second tab asks for page 3.
void SetupBody::Sync(const ui::Window& key) {
  syncing_ = true;
  pages_.clear();
  while (tabs_->count() > 0) tabs_->removeTab(0);
  for (size_t i = 0; i < key.pages.size(); ++i) {
    if (key.pages[i].empty()) continue;  // a page the window leaves out
    pages_.push_back(static_cast<short>(i + 1));
    tabs_->addTab(Q(key.pages[i]));
    if (pages_.back() == key.page_shown) tabs_->setCurrentIndex(tabs_->count() - 1);
  }
  syncing_ = false;
}

// The layout makes the page a child of this body. The page shown before is not hidden or removed
// here, so that is left to the caller.
void SetupBody::ShowPage(WindowView& page) {
  page_area_->addWidget(&page);
  page.show();
}

void TaskFrame::closeEvent(QCloseEvent* event) {
  // The close becomes a request: Qt must not take the frame away before the model has dealt with
  // it.
  event->ignore();
  front_.Act({ui::InputEvent::Kind::Close, handle_, 0, 0, {}});
}

DialogFrame::DialogFrame(QWidget* parent, FrontEnd& front, short handle)
    : QDialog(parent), front_(front), handle_(handle) {
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The dialog follows the size of the view inside it, so the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void DialogFrame::closeEvent(QCloseEvent* event) {
  // As in TaskFrame, the dialog stays up and the model gets to decide.
  event->ignore();
  front_.Act({ui::InputEvent::Kind::Close, handle_, 0, 0, {}});
}

}  // namespace qtui
