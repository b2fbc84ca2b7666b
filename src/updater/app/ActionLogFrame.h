#pragma once
// The action log's view: a two-column tree over the log model (ILogger).
// Column 0 shows the status icon, the caption and the first note in grey
// brackets; column 1 the status word and the second note (end text or
// duration) in grey brackets. The running entry that began last blinks on a
// 250 ms timer. Column widths go both ways between the header and the model,
// so that the model's settings store keeps what the user dragged.

#include <QFrame>
#include <QIcon>
#include <QTimer>
#include <QTreeWidget>

#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

#include "updater/ActionLogger.h"

namespace zem {

// The tree itself. The log keeps a width per column (the stored one, or
// what the user dragged it to); the tree shows the columns fitted to the
// view from those widths. Where every text has room on one line: after a
// floor for each, the text column (status word and reason) gets what its
// texts need, then the caption column; then each gets what the log keeps
// for it, and what is left goes to the caption column. Where they have not,
// the texts of both columns wrap, their rows growing to hold them, and the
// room for text is shared between the columns in proportion to what their
// texts need on one line: a step's name with its port or file, a note and a
// reason are all read whole without hovering. A column the log keeps at
// nothing stays so.
// After the user drags a column, the columns are fitted anew only when the
// view changes its width, so that the texts of later entries do not undo
// the drag.
// A wrapped row may be taller than the view (at the window's own size the
// view shows five lines or so): the view scrolls by pixels, a line of text
// a step, so that the wheel, the scroll bar and End bring every line of
// such a row into view; Down and Up go through such a row a line a step
// before they move on to the next row (Up showing a tall row from its
// last line), and Page Down and Page Up move by the view less a line.
class TLogTreeWidget : public QTreeWidget {
  Q_OBJECT
 public:
  using QTreeWidget::QTreeWidget;

  // The whole text of a cell when the cell shows it cut, else empty.
  QString CutCellText(const QModelIndex& index) const;
  // The columns are being fitted to the view: the widths the log keeps (the
  // user's and the stored ones) do not follow.
  bool Fitting() const { return FFitting; }
  // The width the log keeps for a column; the columns are fitted anew.
  void SetKeptWidth(int column, int width);
  // The user resized a column to this width (kept from now on).
  void UserResized(int column, int width);
  // The texts changed: the columns are fitted anew once the window
  // processes its events, unless the user has dragged a column since the
  // view last changed its width.
  void FitLater();
  // The item's texts changed: FitLater when one of them needs more room
  // than any the columns were last fitted to and than its column has (an
  // upload retitles its entry per block, and a title that fits must cost
  // nothing more).
  void FitLaterIfCut(const QTreeWidgetItem* item);
  // Fits the columns to the view now.
  void Fit();
  // A column has its new width (fitted or dragged).
  void ColumnWidthChanged(int column);
  // Scrolls the item into view as the log follows its newest entry: the
  // whole item where it fits the view, else its end (where the reason a
  // step ended so is); and keeps it so (KeepFollowing) while the rows are
  // laid out anew (the entry's texts grow, the columns are fitted, the
  // window is resized), until the user scrolls, clicks or presses a key
  // (StopFollowing).
  void ShowEnd(QTreeWidgetItem* item);
  void KeepFollowing();
  void StopFollowing() { FFollowed = QPersistentModelIndex(); }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void updateGeometries() override;

 private:
  // The deepest level of an entry that is shown (0: top level).
  int DeepestShownLevel() const;
  // Scrolls so that the row's end is in view (the whole row where it fits).
  void ScrollToEnd(const QModelIndex& index);
  // The arrow and page keys' reading of rows taller than the view (the
  // key, without modifiers); false where the view's own move is right.
  bool ReadOn(int key);

  bool FFitting = false;
  bool FFitQueued = false;
  bool FUserHeld = false;
  std::array<int, kLogColumnCount> FKept{};
  // What each column's texts needed on one line at the last fit.
  std::array<int, kLogColumnCount> FNeed{};
  // The entry whose end the view follows (ShowEnd), none once the user
  // has moved.
  QPersistentModelIndex FFollowed;
};

class TActionLog_Frame : public QFrame {
  Q_OBJECT
 public:
  // Item data roles of the grey notes.
  static constexpr int kStaticTextRole = Qt::UserRole + 1;

  TActionLog_Frame(std::shared_ptr<ILogger> logger, QWidget* parent = nullptr);
  ~TActionLog_Frame() override;

  const std::shared_ptr<ILogger>& Logger() const { return FLogger; }
  QTreeWidget* VST() const { return FTree; }
  // The image list: seven 16 x 16 icons, slot 1 unused.
  const QIcon& Image(int index) const;

  // The tree item that shows an entry (null when none), with every change
  // made so far shown.
  QTreeWidgetItem* ItemOf(const LogNodePtr& node) const;
  // The whole text of an item's cell when the cell shows it cut (its tool
  // tip), else empty.
  QString CutCellText(const QTreeWidgetItem* item, int column) const;
  // The icon slot the item shows now (-1 none).
  int ShownImage(const QTreeWidgetItem* item) const;
  bool BlinkTimerActive() const { return FBlinkTimer.isActive(); }

 private:
  void NodeAdded(const LogNodePtr& node);
  // Changes are gathered and shown together once the window processes its
  // events: an upload retitles its entry per block, and that must cost the
  // next request nothing.
  void NodeChanged(const LogNodePtr& node);
  void ShowChanges() const;
  void ShowNode(const LogNodePtr& node) const;
  void NodeFocused(const LogNodePtr& node);
  void Cleared();
  void ColumnResized(int column, int oldSize, int newSize);

  std::shared_ptr<ILogger> FLogger;
  TLogTreeWidget* FTree;
  QTimer FBlinkTimer;
  QIcon FImages[7];
  std::unordered_map<const ILogNode*, std::pair<LogNodePtr, QTreeWidgetItem*>> FItems;
  bool FApplyingWidth = false;
  mutable std::vector<LogNodePtr> FChanged;
  mutable bool FShowQueued = false;
};

// Creates the log view filling the parent control.
TActionLog_Frame* CreateActionLogger(QWidget* parent, std::shared_ptr<ILogger> logger);

}  // namespace zem
