/*
 * Draws a TTermView as a scrollable hex grid: a ruler row on top, an offset gutter at the left,
 * then three cells per byte and a character column. Append and Clear change the view and then
 * recompute the gutter width and the scroll range before repainting. ByteAt turns a viewport point
 * into a byte index, and the mouse handlers use it to maintain a selection from an anchor.
 * Selection, caret and anchor are byte offsets, so they are reset whenever the view is emptied.
 */
#include "configurator/app/HexView.h"

#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace zem {

namespace {
// Columns in character cells: gutter, space, 16 x "XX ", space, 16 characters.
constexpr int kHexAt = 1;       // after the gutter
// Hex cells start at cell 1 and take three cells per byte. With 16 bytes the character column
// starts at cell 1 + 48 + 1 = 50.
constexpr int kCharsAt = 1 + 3 * THexView::kBytesPerRow + 1;
}  // namespace

THexView::THexView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // The gutter starts wide enough for " 0000". baseGutter_ keeps this minimum for when
  // UpdateGutter recomputes it.
  gutter_ = fontMetrics().horizontalAdvance(" 0000");
  baseGutter_ = gutter_;
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setCursor(Qt::IBeamCursor);
}

int THexView::RowHeight() const { return fontMetrics().height(); }
int THexView::CharWidth() const { return fontMetrics().horizontalAdvance('0'); }

void THexView::Append(std::string_view data, bool sent) {
  // The clear check must happen before appending, because TTermView::Append clears silently. Old
  // offsets for selection and anchor would point at the wrong bytes afterwards.
  const bool cleared = view_.Size() > TTermView::kLimit;
  view_.Append(data, sent);
  if (cleared) selFrom_ = selTo_ = anchor_ = 0;
  caret_ = view_.CaretPosition();
  UpdateGutter();
  UpdateScroll();
  // Jumps to the bottom so the newest bytes are in view after each block.
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
  viewport()->update();
}

void THexView::Clear() {
  view_.Clear();
  caret_ = selFrom_ = selTo_ = anchor_ = 0;
  UpdateGutter();
  UpdateScroll();
  viewport()->update();
}

std::string THexView::SelectedBytes() const { return view_.Range(selFrom_, selTo_); }

void THexView::SetSelection(size_t from, size_t to) {
  selFrom_ = std::min(from, view_.Size());
  selTo_ = std::min(std::max(to, selFrom_), view_.Size());
  viewport()->update();
}

QString THexView::OffsetText(size_t offset) { return QString(" %1").arg(offset, 4, 16, QChar('0')).toUpper(); }

void THexView::UpdateGutter() {
  // The view grows past 64 KiB, where offsets take five and more digits:
  // the gutter widens with them rather than run into the hex columns.
  const size_t lastRow = view_.Size() == 0 ? 0 : (view_.Size() - 1) / kBytesPerRow * kBytesPerRow;
  gutter_ = std::max(baseGutter_, fontMetrics().horizontalAdvance(OffsetText(lastRow)));
}

void THexView::UpdateScroll() {
  // This is the row count rounded up, so a partial last row still counts.
  const int rows = static_cast<int>((view_.Size() + kBytesPerRow - 1) / kBytesPerRow);
  // The ruler takes the first row of the viewport and is excluded from the visible rows. At least
  // one row is assumed, so a tiny viewport still scrolls.
  const int visible = std::max(1, (viewport()->height() - RowHeight()) / RowHeight());
  verticalScrollBar()->setRange(0, std::max(0, rows - visible));
  verticalScrollBar()->setPageStep(visible);
}

void THexView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScroll();
}

long long THexView::ByteAt(const QPoint& p) const {
  const int cw = CharWidth();
  // Row 0 of the data starts one row below the top because of the ruler. The scroll value is added
  // to turn the visible row into a data row.
  const int row = (p.y() - RowHeight()) / RowHeight() + verticalScrollBar()->value();
  // Integer division truncates toward zero, so a point on the ruler could still yield row 0. The
  // explicit y check rejects it.
  if (p.y() < RowHeight() || row < 0) return -1;
  const int cell = (p.x() - gutter_) / cw;
  int column = -1;
  // Each byte owns three cells, its two digits and the space after them, so a click on that space
  // still hits the byte. Cell 4, for example, is column 1.
  if (cell >= kHexAt && cell < kHexAt + 3 * kBytesPerRow) column = (cell - kHexAt) / 3;
  else if (cell >= kCharsAt && cell < kCharsAt + kBytesPerRow) column = cell - kCharsAt;
  if (column < 0) return -1;
  const long long index = static_cast<long long>(row) * kBytesPerRow + column;
  // A point in a full grid row past the last byte returns -1.
  return index < static_cast<long long>(view_.Size()) ? index : -1;
}

void THexView::mousePressEvent(QMouseEvent* event) {
  const long long i = ByteAt(event->position().toPoint());
  if (event->button() != Qt::LeftButton) {
    // The context menu works on the selection: a click inside it keeps it,
    // one on another byte selects that byte, and one on empty space (where
    // the menu's actions on the selection are off) leaves nothing looking
    // selected.
    if (i < 0) {
      // A right click on empty space clears the selection, and the context menu then sees nothing
      // selected.
      SetSelection(0, 0);
    } else if (static_cast<size_t>(i) < selFrom_ || static_cast<size_t>(i) >= selTo_) {
      anchor_ = static_cast<size_t>(i);
      SetSelection(anchor_, anchor_ + 1);
    }
    return;
  }
  if (i < 0) {
    SetSelection(0, 0);
    return;
  }
  // A left click starts a new selection of one byte, and drags extend it from this anchor.
  anchor_ = static_cast<size_t>(i);
  SetSelection(anchor_, anchor_ + 1);
}

void THexView::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  const long long i = ByteAt(event->position().toPoint());
  if (i < 0) return;
  const size_t at = static_cast<size_t>(i);
  // The selection covers the anchor and the current byte inclusive, in either drag direction.
  // Dragging over empty space keeps the last selection.
  SetSelection(std::min(anchor_, at), std::max(anchor_, at) + 1);
}

bool THexView::ByteUnder(const QPoint& viewportPos) const { return ByteAt(viewportPos) >= 0; }

void THexView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const QPalette& pal = palette();
  painter.fillRect(viewport()->rect(), pal.base());
  const int rh = RowHeight();
  const int cw = CharWidth();
  const int ascent = fontMetrics().ascent();
  // Ruler.
  painter.fillRect(QRect(0, 0, viewport()->width(), rh), pal.button());
  painter.setPen(pal.buttonText().color());
  for (int c = 0; c < kBytesPerRow; ++c)
    painter.drawText(gutter_ + (kHexAt + 3 * c) * cw, ascent, QString("%1").arg(c, 2, 16, QChar('0')).toUpper());

  const int first = verticalScrollBar()->value();
  // The added row covers a row that is only partly visible at the bottom.
  const int visible = viewport()->height() / rh + 1;
  const std::string& bytes = view_.Bytes();
  for (int r = 0; r < visible; ++r) {
    const size_t rowStart = static_cast<size_t>(first + r) * kBytesPerRow;
    if (rowStart >= bytes.size()) break;
    const int y = rh * (r + 1);
    painter.fillRect(QRect(0, y, gutter_, rh), pal.button());
    painter.setPen(pal.buttonText().color());
    painter.drawText(0, y + ascent, OffsetText(rowStart));
    for (int c = 0; c < kBytesPerRow && rowStart + c < bytes.size(); ++c) {
      const size_t i = rowStart + c;
      const auto b = static_cast<unsigned char>(bytes[i]);
      const bool selected = i >= selFrom_ && i < selTo_;
      QColor text = pal.text().color();
      QColor back = pal.base().color();
      if (view_.IsSent(i)) {
        text = kSentText;
        back = kSentBack;
      }
      // The selection colours are applied after the sent colours, so a selected sent byte shows as
      // selected.
      if (selected) {
        text = pal.highlightedText().color();
        back = pal.highlight().color();
      }
      const QRect hexCell(gutter_ + (kHexAt + 3 * c) * cw, y, 2 * cw, rh);
      const QRect charCell(gutter_ + (kCharsAt + c) * cw, y, cw, rh);
      painter.fillRect(hexCell, back);
      painter.fillRect(charCell, back);
      // The caret byte's hex digits are drawn in the highlight colour, but only while the view has
      // focus.
      painter.setPen(i == caret_ && hasFocus() ? pal.highlight().color() : text);
      painter.drawText(hexCell.x(), y + ascent, QString("%1").arg(b, 2, 16, QChar('0')).toUpper());
      painter.setPen(text);
      // Only printable ASCII is shown as a character, and every other byte is shown as '.'.
      painter.drawText(charCell.x(), y + ascent, (b >= 32 && b < 127) ? QString(QChar(b)) : QString("."));
    }
  }
}

}  // namespace zem
