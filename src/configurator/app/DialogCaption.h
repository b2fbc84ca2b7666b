#pragma once
// The width a small dialog needs so that the window manager shows its whole
// caption instead of cutting it ("Сете… GPRS"): the title bar holds the
// title with the program's name that Qt adds to it ("Сетевой номер —
// Конфигуратор GPRS"), commonly in a bold face, beside an icon and buttons.

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QWidget>

namespace zem {

inline int CaptionWidth(const QWidget& dialog) {
  QString caption = dialog.windowTitle();
  const QString program = QGuiApplication::applicationDisplayName();
  if (!program.isEmpty() && !caption.endsWith(program)) caption += QString::fromUtf8(" — ") + program;
  QFont bold = dialog.font();
  bold.setBold(true);
  const QFontMetrics metrics(bold);
  // The icon and up to three buttons, each a little wider than a line is
  // high, and the margins beside the text (measured under openbox, whose
  // title font is smaller than the dialogs' own).
  return metrics.horizontalAdvance(caption) + 6 * metrics.height() + 4 * metrics.averageCharWidth();
}

}  // namespace zem
