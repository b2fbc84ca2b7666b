#pragma once
// The terminal's read-only hex view: 16 bytes a row, an offset gutter, a
// ruler, the hex columns and a character column. Bytes the program sent are
// drawn maroon on light yellow; received bytes in the normal colours. The
// bytes live in a TTermView, which keeps the one-megabyte bound.

#include <QAbstractScrollArea>

#include "configurator/TermLogic.h"

namespace zem {

class THexView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  static constexpr int kBytesPerRow = 16;
  static inline const QColor kSentText{128, 0, 0};
  static inline const QColor kSentBack{255, 255, 168};

  explicit THexView(QWidget* parent = nullptr);

  // AppendToView: clears first when the view holds more than the limit,
  // appends, marks sent bytes and moves the caret to the last byte.
  void Append(std::string_view data, bool sent);
  void Clear();
  const TTermView& Data() const { return view_; }

  // The selected bytes [from, to); empty when nothing is selected.
  std::string SelectedBytes() const;
  void SetSelection(size_t from, size_t to);
  size_t Caret() const { return caret_; }
  // Whether a point of the viewport lies on a byte (not on empty space).
  bool ByteUnder(const QPoint& viewportPos) const;
  // Width of the gutter: the text " 0000" in the view's font, wider once
  // the offsets need more than four digits.
  int GutterWidth() const { return gutter_; }
  // The gutter text of a row: a blank and at least four upper-case hex digits.
  static QString OffsetText(size_t offset);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void UpdateScroll();
  void UpdateGutter();
  // The byte under a point of the viewport, or -1.
  long long ByteAt(const QPoint& p) const;
  int RowHeight() const;
  int CharWidth() const;

  TTermView view_;
  size_t caret_ = 0;
  size_t selFrom_ = 0, selTo_ = 0;
  size_t anchor_ = 0;
  int gutter_ = 0;
  int baseGutter_ = 0;
};

}  // namespace zem
