#include "updater/app/ActionLogFrame.h"

#include <QApplication>
#include <QHelpEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QToolTip>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "gui/QtUserInterface.h"

namespace zem {

namespace {

constexpr int kImageRole = Qt::UserRole + 2;
const QColor kNoteColor(0x80, 0x80, 0x80);

QIcon DrawIcon(int index) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  switch (index) {
    case 0:  // running: a blue arrow in a circle
      p.setPen(QPen(QColor(0x1e, 0x5a, 0xc8), 1.5));
      p.setBrush(QColor(0xd8, 0xe6, 0xff));
      p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
      p.setBrush(QColor(0x1e, 0x5a, 0xc8));
      p.setPen(Qt::NoPen);
      p.drawPolygon(QPolygonF({QPointF(6, 4), QPointF(12, 8), QPointF(6, 12)}));
      break;
    case 2:  // the blink phase of the running entry: the empty circle
      p.setPen(QPen(QColor(0x1e, 0x5a, 0xc8), 1.5));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
      break;
    case 3: {  // done: a green tick
      p.setPen(QPen(QColor(0x1a, 0x9a, 0x2a), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      QPainterPath tick;
      tick.moveTo(3, 8.5);
      tick.lineTo(6.5, 12);
      tick.lineTo(13, 4);
      p.drawPath(tick);
      break;
    }
    case 4:  // failed: a red cross
      p.setPen(QPen(QColor(0xd0, 0x20, 0x20), 2.5, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(4, 4), QPointF(12, 12));
      p.drawLine(QPointF(12, 4), QPointF(4, 12));
      break;
    case 5:  // partly done: an orange exclamation mark
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0xf0, 0x90, 0x10));
      p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(7, 4, 2, 5.5));
      p.drawRect(QRectF(7, 10.5, 2, 2));
      break;
    case 6:  // a note: a grey dot
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0x90, 0x90, 0x90));
      p.drawEllipse(QRectF(5, 5, 6, 6));
      break;
    default:
      return {};
  }
  p.end();
  return QIcon(pixmap);
}

// Space between a cell's main text and its note.
constexpr int kNoteGap = 8;

// Paints the main text and the note after it in grey as one paragraph. A
// text that does not fit its column's width wraps, and its row grows to
// hold it: a step's name with its port or file and the reason it ended so
// are read whole without hovering, however narrow the column.
class NoteDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    PaintWrapped(painter, option, index);
  }

  // The width: the cell's text on one line (what the column needs for it to
  // fit). The height: that of the text wrapped at the column's present
  // width (in the tree column, less the indentation of the cell's level).
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const QString note = index.data(TActionLog_Frame::kStaticTextRole).toString();
    if (!note.isEmpty()) size.rwidth() += option.fontMetrics.horizontalAdvance(note) + kNoteGap;
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const auto* view = qobject_cast<const QTreeView*>(opt.widget);
    if (!view) return size;
    int width = view->header()->sectionSize(index.column());
    if (index.column() == view->header()->logicalIndex(0)) {
      int depth = view->rootIsDecorated() ? 1 : 0;
      for (QModelIndex p = index.parent(); p.isValid(); p = p.parent()) ++depth;
      width -= depth * view->indentation();
    }
    opt.rect = QRect(0, 0, width, size.height());
    const QRect text = TextRect(opt);
    if (text.width() <= 0) return size;
    QTextLayout wrapped;
    SetUp(wrapped, opt, note);
    const qreal height = LayOut(wrapped, text.width());
    // The lines beyond the first one, which the size above holds.
    if (wrapped.lineCount() > 1)
      size.rheight() += static_cast<int>(std::ceil(height - wrapped.lineAt(0).height()));
    return size;
  }

 private:
  static QColor NoteColor(const QStyleOptionViewItem& opt) {
    // Grey, except on the selection's colour, where grey cannot be read.
    QColor color = kNoteColor;
    if (opt.state & QStyle::State_Selected) {
      color = opt.palette.color(QPalette::HighlightedText);
      color.setAlpha(200);
    }
    return color;
  }

  static QRect TextRect(const QStyleOptionViewItem& opt) {
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    return style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
  }

  // The main text and its note as one paragraph, the note in grey.
  static void SetUp(QTextLayout& layout, const QStyleOptionViewItem& opt, const QString& note) {
    QString whole = opt.text;
    QList<QTextLayout::FormatRange> formats;
    if (!note.isEmpty()) {
      if (!whole.isEmpty()) whole += QLatin1Char(' ');
      QTextLayout::FormatRange grey;
      grey.start = static_cast<int>(whole.size());
      grey.length = static_cast<int>(note.size());
      grey.format.setForeground(NoteColor(opt));
      formats.append(grey);
      whole += note;
    }
    layout.setText(whole);
    layout.setFont(opt.font);
    QTextOption wrap(Qt::AlignLeft);
    // A reason may hold a long path: it breaks where it must.
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrap);
    layout.setFormats(formats);
  }

  // Lays the text out in lines of this width; returns its height.
  static qreal LayOut(QTextLayout& layout, qreal width) {
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      line.setPosition(QPointF(0, height));
      height += line.height();
    }
    layout.endLayout();
    return height;
  }

  void PaintWrapped(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QRect rect = TextRect(opt);
    QTextLayout layout;
    SetUp(layout, opt, index.data(TActionLog_Frame::kStaticTextRole).toString());
    // The background, selection and focus as for any cell; the text here.
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    if (rect.width() <= 0) return;
    const qreal height = LayOut(layout, rect.width());
    painter->save();
    painter->setClipRect(rect);
    const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (opt.state & QStyle::State_Active) ? QPalette::Normal
                                                                            : QPalette::Inactive;
    painter->setPen(opt.palette.color(
        group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
    layout.draw(painter, QPointF(rect.left(), rect.top() + std::max<qreal>(0, (rect.height() - height) / 2)));
    painter->restore();
  }
};

}  // namespace

void TLogTreeWidget::resizeEvent(QResizeEvent* event) {
  QTreeWidget::resizeEvent(event);
  if (event->oldSize().width() == event->size().width()) return;
  FUserHeld = false;
  Fit();
}

void TLogTreeWidget::SetKeptWidth(int column, int width) {
  if (column < 0 || column >= kLogColumnCount) return;
  FKept[column] = width;
  FUserHeld = false;
  Fit();
}

void TLogTreeWidget::UserResized(int column, int width) {
  if (column < 0 || column >= kLogColumnCount) return;
  FKept[column] = width;
  FUserHeld = true;
}

void TLogTreeWidget::FitLater() {
  if (FFitQueued || FUserHeld) return;
  FFitQueued = true;
  QTimer::singleShot(0, this, [this] {
    FFitQueued = false;
    if (!FUserHeld) Fit();
  });
}

void TLogTreeWidget::FitLaterIfCut(const QTreeWidgetItem* item) {
  if (!item || FFitQueued || FUserHeld) return;
  int depth = 0;
  for (const QTreeWidgetItem* p = item->parent(); p; p = p->parent()) {
    if (!p->isExpanded()) return;  // not shown
    ++depth;
  }
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  for (int column = 0; column < kLogColumnCount; ++column) {
    if (FKept[column] == 0) continue;  // hidden: its texts give it nothing
    const QModelIndex index = indexFromItem(item, column);
    int needed = itemDelegateForIndex(index)->sizeHint(option, index).width();
    if (column == 0) needed += indentation() * (depth + (rootIsDecorated() ? 1 : 0));
    // Only a text longer than any the columns were fitted to changes the
    // fit; a shorter one, or one that wraps as others do, does not.
    if (needed > FNeed[column] && needed > header()->sectionSize(column)) {
      FitLater();
      return;
    }
  }
}

int TLogTreeWidget::DeepestShownLevel() const {
  int deepest = 0;
  for (QTreeWidgetItemIterator it(const_cast<TLogTreeWidget*>(this)); *it; ++it) {
    int depth = 0;
    bool shown = true;
    for (const QTreeWidgetItem* p = (*it)->parent(); p && shown; p = p->parent()) {
      shown = p->isExpanded();
      ++depth;
    }
    if (shown) deepest = std::max(deepest, depth);
  }
  return deepest;
}

void TLogTreeWidget::Fit() {
  // Below this a column gives nothing more to a narrow view.
  constexpr int kFloor = 120;
  // The order below is between a caption column and a text column.
  static_assert(kLogColumnCount == 2);
  constexpr int kCaption = 0, kText = 1;
  for (int i = 0; i < kLogColumnCount; ++i) FNeed[i] = FKept[i] > 0 ? std::max(0, sizeHintForColumn(i)) : 0;
  const std::array<int, kLogColumnCount>& need = FNeed;
  const int view = viewport()->width();
  std::array<int, kLogColumnCount> width{};
  if (need[kCaption] + need[kText] <= view || FKept[kCaption] == 0 || FKept[kText] == 0) {
    // Every text on one line. The view's width is handed out in this
    // order: each column its floor; what its texts need on one line, the
    // text column first; the width the log keeps for each; the rest to the
    // caption column, as it always has (to the text column when the caption
    // column is kept at nothing).
    int left = view;
    auto give = [&](int column, int goal) {
      const int more = std::clamp(goal - width[column], 0, std::max(left, 0));
      width[column] += more;
      left -= more;
    };
    for (int i : {kCaption, kText}) give(i, std::min(FKept[i], kFloor));
    give(kText, need[kText]);
    give(kCaption, need[kCaption]);
    for (int i : {kCaption, kText}) give(i, FKept[i]);
    if (left > 0) width[FKept[kCaption] > 0 || FKept[kText] == 0 ? kCaption : kText] += left;
  } else {
    // The texts of both columns cannot have one line each: both wrap, and
    // the room for text is shared in proportion to what each column's
    // texts need on one line, so that neither column is many lines high
    // beside a short one. The caption column's indentation, icon and
    // margins are no room for text: they come off its need and its share
    // first.
    const int overhead = std::min(
        need[kCaption], indentation() * (DeepestShownLevel() + (rootIsDecorated() ? 1 : 0)) + iconSize().width() + 8);
    const int captionText = std::max(1, need[kCaption] - overhead);
    const int room = std::max(0, view - overhead);
    int text = static_cast<int>(static_cast<long long>(room) * need[kText] / (captionText + need[kText]));
    text = std::max(text, std::min(kFloor, need[kText]));
    text = std::min({text, need[kText], std::max(0, view - std::max(kFloor, overhead + kFloor / 2))});
    width[kText] = std::max(0, text);
    width[kCaption] = view - width[kText];
  }
  QHeaderView* h = header();
  FFitting = true;
  for (int i = 0; i < kLogColumnCount; ++i)
    if (width[i] != h->sectionSize(i)) h->resizeSection(i, width[i]);
  FFitting = false;
}

void TLogTreeWidget::ColumnWidthChanged(int) {
  // The rows' heights follow the columns' widths (their texts wrap); the
  // view keeps them until it lays its rows out again.
  scheduleDelayedItemsLayout();
}

QString TLogTreeWidget::CutCellText(const QModelIndex& index) const {
  if (!index.isValid()) return {};
  const QString whole = index.data(Qt::ToolTipRole).toString();
  if (whole.isEmpty()) return {};
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  option.rect = visualRect(index);
  const QSize needed = itemDelegateForIndex(index)->sizeHint(option, index);
  // The texts wrap: only a row lower than its lines cuts them.
  return needed.height() > option.rect.height() ? whole : QString();
}

void TLogTreeWidget::ScrollToEnd(const QModelIndex& index) {
  if (!index.isValid()) return;
  scrollTo(index);
  // Shown from its top where it is taller than the view: its end instead.
  const QRect row = visualRect(index);
  const int below = row.bottom() + 1 - viewport()->height();
  if (row.height() > viewport()->height() && below > 0)
    verticalScrollBar()->setValue(verticalScrollBar()->value() + below);
}

void TLogTreeWidget::ShowEnd(QTreeWidgetItem* item) {
  FFollowed = indexFromItem(item);
  ScrollToEnd(FFollowed);
}

void TLogTreeWidget::KeepFollowing() {
  // An entry folded away is followed no more: scrolling to it would unfold
  // its parent again.
  for (QModelIndex p = FFollowed.parent(); FFollowed.isValid() && p.isValid(); p = p.parent())
    if (!isExpanded(p)) StopFollowing();
  if (FFollowed.isValid()) ScrollToEnd(FFollowed);
}

void TLogTreeWidget::updateGeometries() {
  QTreeWidget::updateGeometries();
  // One line of text a step of the wheel and of the scroll bar's arrows
  // (the view would derive the step from the rows' heights).
  verticalScrollBar()->setSingleStep(fontMetrics().lineSpacing());
}

bool TLogTreeWidget::ReadOn(int key) {
  const QModelIndex current = currentIndex();
  const int height = viewport()->height();
  const int line = fontMetrics().lineSpacing();
  QScrollBar* bar = verticalScrollBar();
  if (key == Qt::Key_Down || key == Qt::Key_Up) {
    // Through the current row while it is in view and goes on beyond it,
    // a line a step; from its end (its top going up) on to the next row.
    if (!current.isValid()) return false;
    const QRect row = visualRect(current);
    if (row.bottom() < 0 || row.top() >= height) return false;
    const int beyond = key == Qt::Key_Down ? row.bottom() + 1 - height : -row.top();
    if (beyond <= 0) return false;
    const int step = std::min(line, beyond);
    bar->setValue(bar->value() + (key == Qt::Key_Down ? step : -step));
    return true;
  }
  if (key != Qt::Key_PageDown && key != Qt::Key_PageUp) return false;
  // A view less a line, so that the line at one edge is still in view at
  // the other; the row at the edge moved to becomes the current one, shown
  // as it is (the view would show it from its top, over lines not yet
  // read), and the arrows go on through it from there.
  const bool down = key == Qt::Key_PageDown;
  const int page = std::max(line, height - line);
  bar->setValue(bar->value() + (down ? page : -page));
  const int value = bar->value();
  // The row at a height of the view, in a column that has a width.
  const auto rowAt = [this](int y) {
    for (int column = 0; column < header()->count(); ++column)
      if (!header()->isSectionHidden(column) && header()->sectionSize(column) > 0)
        return indexAt(QPoint(columnViewportPosition(column), y));
    return QModelIndex();
  };
  QModelIndex edge = rowAt(down ? height - 1 : 0);
  // The rows end above the view's bottom: the last one.
  if (!edge.isValid())
    for (QModelIndex row = rowAt(0); row.isValid(); row = indexBelow(row)) edge = row;
  if (!edge.isValid()) return true;
  setCurrentIndex(edge.siblingAtColumn(current.isValid() ? current.column() : 0));
  bar->setValue(value);
  return true;
}

void TLogTreeWidget::keyPressEvent(QKeyEvent* event) {
  StopFollowing();
  // A row may be taller than the view: the keys read every line of it
  // before they move on, where the view would show a row from its top.
  const int key = event->key();
  const QModelIndex before = currentIndex();
  if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && ReadOn(key)) {
    event->accept();
    return;
  }
  QTreeWidget::keyPressEvent(event);
  // Up onto a row taller than the view shows its last lines (the view
  // would show its top), so that the log is read upwards without a gap;
  // Up then goes on up through it a line a step.
  if (key == Qt::Key_Up && currentIndex() != before && currentIndex().isValid()) {
    const QRect row = visualRect(currentIndex());
    if (row.height() > viewport()->height())
      verticalScrollBar()->setValue(verticalScrollBar()->value() + row.bottom() + 1 - viewport()->height());
  }
  // End moves to the last row, and the view to the log's last line: a row
  // scrolled to is shown from its top, and the last one may be taller than
  // the view. Home and End move the view also where the current row is
  // already the first or the last one, which the view takes for no move.
  if (event->key() == Qt::Key_End) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
  if (event->key() == Qt::Key_Home) verticalScrollBar()->setValue(verticalScrollBar()->minimum());
}

bool TLogTreeWidget::viewportEvent(QEvent* event) {
  // The user looks elsewhere: the view no longer follows an entry.
  if (event->type() == QEvent::MouseButtonPress) StopFollowing();
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString text = CutCellText(indexAt(help->pos()));
    if (text.isEmpty()) QToolTip::hideText();
    else QToolTip::showText(help->globalPos(), text, viewport(), visualRect(indexAt(help->pos())));
    return true;
  }
  return QTreeWidget::viewportEvent(event);
}

TActionLog_Frame::TActionLog_Frame(std::shared_ptr<ILogger> logger, QWidget* parent)
    : QFrame(parent), FLogger(std::move(logger)), FTree(new TLogTreeWidget(this)) {
  setObjectName("TActionLog_Frame");
  for (int i = 0; i < 7; ++i) FImages[i] = DrawIcon(i);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FTree);

  FTree->setObjectName("VST");
  FTree->setColumnCount(kLogColumnCount);
  FTree->setHeaderLabels({QString(), QString()});
  FTree->setHeaderHidden(false);
  FTree->setIconSize(QSize(16, 16));
  FTree->setItemDelegate(new NoteDelegate(FTree));
  FTree->setSelectionMode(QAbstractItemView::SingleSelection);
  FTree->setDragDropMode(QAbstractItemView::NoDragDrop);
  // A row grows where its reason wraps.
  FTree->setUniformRowHeights(false);
  // Such a row may be taller than the view: every line of it is reached.
  FTree->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  FTree->setExpandsOnDoubleClick(true);
  QHeaderView* header = FTree->header();
  header->setStretchLastSection(false);
  header->setSectionsMovable(false);
  header->setMinimumSectionSize(0);
  header->setSectionResizeMode(QHeaderView::Interactive);
  for (int i = 0; i < kLogColumnCount; ++i) FTree->SetKeptWidth(i, FLogger->ColumnWidth(i));
  connect(header, &QHeaderView::sectionResized, this, &TActionLog_Frame::ColumnResized);
  connect(header, &QHeaderView::sectionResized, FTree, [this](int column) { FTree->ColumnWidthChanged(column); });
  // A double click on a column's edge fits it to its contents.
  connect(header, &QHeaderView::sectionHandleDoubleClicked, this,
          [this](int column) { FTree->resizeColumnToContents(column); });
  // The user scrolls (the arrows, the bar, a drag, the wheel): the view no
  // longer follows an entry. Rows grown or laid out anew (a text that
  // wraps further, the columns fitted, the window resized) change the
  // scroll range: the view follows on, once the view has settled.
  QScrollBar* bar = FTree->verticalScrollBar();
  connect(bar, &QAbstractSlider::actionTriggered, FTree, [this] { FTree->StopFollowing(); });
  connect(
      bar, &QAbstractSlider::rangeChanged, FTree, [this] { FTree->KeepFollowing(); }, Qt::QueuedConnection);

  // The user's expanding and collapsing is kept in the entries, so that a
  // later repaint of an entry does not undo it.
  auto expanded = [this](QTreeWidgetItem* item, bool on) {
    for (auto& [key, value] : FItems)
      if (value.second == item) {
        value.first->SetExpanded(on);
        break;
      }
  };
  // Entries shown or hidden: their texts count for the widths, or no more.
  connect(FTree, &QTreeWidget::itemExpanded, this, [this, expanded](QTreeWidgetItem* i) {
    expanded(i, true);
    FTree->FitLater();
  });
  connect(FTree, &QTreeWidget::itemCollapsed, this, [this, expanded](QTreeWidgetItem* i) {
    expanded(i, false);
    FTree->FitLater();
  });

  FBlinkTimer.setInterval(250);
  connect(&FBlinkTimer, &QTimer::timeout, this, [this] { FLogger->BlinkTick(); });

  FLogger->OnNodeAdded = [this](const LogNodePtr& n) { NodeAdded(n); };
  FLogger->OnNodeChanged = [this](const LogNodePtr& n) { NodeChanged(n); };
  FLogger->OnNodeFocused = [this](const LogNodePtr& n) { NodeFocused(n); };
  FLogger->OnCleared = [this] { Cleared(); };
  FLogger->OnBlinkingChanged = [this](bool on) {
    if (on) FBlinkTimer.start();
    else FBlinkTimer.stop();
  };
  // A width the log is given (stored settings) becomes the kept one; the
  // user's own drags are kept by the tree already.
  FLogger->OnColumnWidthChanged = [this](int column, int width) {
    if (!FApplyingWidth) FTree->SetKeptWidth(column, width);
  };
  // Entries the model already holds (a log shown anew).
  std::function<void(const std::shared_ptr<ISimpleIntfList>&)> addAll =
      [&](const std::shared_ptr<ISimpleIntfList>& list) {
        if (!list) return;
        for (int i = 0; i < list->Count(); ++i) {
          auto node = std::dynamic_pointer_cast<ILogNode>(list->Get(i));
          if (!node) continue;
          NodeAdded(node);
          addAll(node->Children());
        }
      };
  addAll(FLogger->Children());
  if (FLogger->Blinking()) FBlinkTimer.start();
}

TActionLog_Frame::~TActionLog_Frame() {
  FBlinkTimer.stop();
  FLogger->OnNodeAdded = nullptr;
  FLogger->OnNodeChanged = nullptr;
  FLogger->OnNodeFocused = nullptr;
  FLogger->OnCleared = nullptr;
  FLogger->OnBlinkingChanged = nullptr;
  FLogger->OnColumnWidthChanged = nullptr;
}

const QIcon& TActionLog_Frame::Image(int index) const {
  static const QIcon none;
  return index >= 0 && index < 7 ? FImages[index] : none;
}

QTreeWidgetItem* TActionLog_Frame::ItemOf(const LogNodePtr& node) const {
  ShowChanges();
  const auto it = FItems.find(node.get());
  return it == FItems.end() ? nullptr : it->second.second;
}

QString TActionLog_Frame::CutCellText(const QTreeWidgetItem* item, int column) const {
  return item ? FTree->CutCellText(FTree->indexFromItem(item, column)) : QString();
}

int TActionLog_Frame::ShownImage(const QTreeWidgetItem* item) const {
  return item ? item->data(0, kImageRole).toInt() : -1;
}

void TActionLog_Frame::NodeAdded(const LogNodePtr& node) {
  if (!node || FItems.count(node.get())) return;
  QTreeWidgetItem* parentItem = ItemOf(node->Parent());
  auto* item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(FTree);
  FItems[node.get()] = {node, item};
  // A note keeps the status it was made with, so no change will paint it.
  ShowNode(node);
  FTree->FitLaterIfCut(item);
}

void TActionLog_Frame::NodeChanged(const LogNodePtr& node) {
  if (std::find(FChanged.begin(), FChanged.end(), node) == FChanged.end()) FChanged.push_back(node);
  if (FShowQueued) return;
  FShowQueued = true;
  QTimer::singleShot(0, this, [this] { ShowChanges(); });
}

void TActionLog_Frame::ShowChanges() const {
  FShowQueued = false;
  if (FChanged.empty()) return;
  const std::vector<LogNodePtr> changed = std::move(FChanged);
  FChanged.clear();
  for (const LogNodePtr& node : changed) {
    ShowNode(node);
    const auto found = FItems.find(node.get());
    if (found != FItems.end()) FTree->FitLaterIfCut(found->second.second);
  }
}

void TActionLog_Frame::ShowNode(const LogNodePtr& node) const {
  const auto found = FItems.find(node.get());
  QTreeWidgetItem* item = found == FItems.end() ? nullptr : found->second.second;
  if (!item) return;
  for (int column = 0; column < kLogColumnCount; ++column) {
    item->setText(column, ToQString(FLogger->CellText(node, column, false)));
    item->setData(column, kStaticTextRole, ToQString(FLogger->CellText(node, column, true)));
  }
  const int image = FLogger->ImageIndex(node, 0);
  if (item->data(0, kImageRole).isNull() || item->data(0, kImageRole).toInt() != image) {
    item->setData(0, kImageRole, image);
    item->setIcon(0, Image(image));
  }
  // The whole text of each cell, shown where the cell cuts it.
  for (int column = 0; column < kLogColumnCount; ++column) {
    const QString tip = item->text(column) + " " + item->data(column, kStaticTextRole).toString();
    item->setToolTip(column, tip.trimmed());
  }
  if (item->isExpanded() != node->Expanded()) item->setExpanded(node->Expanded());
}

void TActionLog_Frame::NodeFocused(const LogNodePtr& node) {
  QTreeWidgetItem* item = ItemOf(node);
  if (!item) return;
  for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) p->setExpanded(true);
  FTree->setCurrentItem(item);
  FTree->ShowEnd(item);
}

void TActionLog_Frame::Cleared() {
  FChanged.clear();
  FTree->clear();
  FItems.clear();
  // The needs the columns were fitted to went with the entries.
  FTree->FitLater();
}

void TActionLog_Frame::ColumnResized(int column, int, int newSize) {
  if (FApplyingWidth || FTree->Fitting()) return;
  FTree->UserResized(column, newSize);
  FApplyingWidth = true;
  FLogger->SetColumnWidth(column, newSize);
  FApplyingWidth = false;
}

TActionLog_Frame* CreateActionLogger(QWidget* parent, std::shared_ptr<ILogger> logger) {
  auto* frame = new TActionLog_Frame(std::move(logger), parent);
  frame->hide();
  if (parent) {
    auto* layout = parent->layout();
    if (!layout) {
      layout = new QVBoxLayout(parent);
      layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(frame);
  }
  frame->show();
  return frame;
}

}  // namespace zem
