#include "gui/QtUserInterface.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QFileDialog>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLayout>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QStringList>
#include <QThread>
#include <QTranslator>
#include <QWindow>

#include <algorithm>

#include "core/Devices32.h"

namespace zem {

int QtUserNotifier::MessageBox(const std::string& AText, const std::string& ACaption, unsigned AFlags) {
  QMessageBox box(parent_);
  SetUpMessageBox(box, AText, ACaption, AFlags);
  return MessageBoxAnswer(box.exec());
}

int MessageBoxAnswer(int button) {
  switch (button) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Abort: return IDABORT;
    case QMessageBox::Retry: return IDRETRY;
    case QMessageBox::Ignore: return IDIGNORE;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: return IDCANCEL;
  }
}

void SetUpMessageBox(QMessageBox& box, const std::string& AText, const std::string& ACaption, unsigned AFlags) {
  box.setWindowTitle(ToQString(ACaption));
  box.setText(ToQString(AText));
  switch (AFlags & 0xF0) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  switch (AFlags & 0x0F) {
    case MB_OKCANCEL: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MB_ABORTRETRYIGNORE:
      box.setStandardButtons(QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore);
      break;
    case MB_YESNOCANCEL: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel); break;
    case MB_YESNO: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case MB_RETRYCANCEL: box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel); break;
    default: box.setStandardButtons(QMessageBox::Ok); break;
  }
  if (AFlags & MB_DEFBUTTON2) {
    QMessageBox::StandardButton second = QMessageBox::NoButton;
    switch (AFlags & 0x0F) {
      case MB_OKCANCEL:
      case MB_RETRYCANCEL: second = QMessageBox::Cancel; break;
      case MB_ABORTRETRYIGNORE: second = QMessageBox::Retry; break;
      case MB_YESNOCANCEL:
      case MB_YESNO: second = QMessageBox::No; break;
      default: break;
    }
    if (second != QMessageBox::NoButton) box.setDefaultButton(second);
  }
  // The box sizes itself to its text and to its bare caption in another
  // font, so a short text gets a caption cut short: a spacer across the
  // bottom row makes its layout as wide as the caption needs.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
    grid->addItem(new QSpacerItem(CaptionWidth(box), 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(),
                  0, 1, grid->columnCount());
}

QMessageBox* OpenMessageBox(QWidget* parent, const std::string& AText, const std::string& ACaption, unsigned AFlags,
                            std::function<void(int)> answered) {
  auto* box = new QMessageBox(parent);
  box->setAttribute(Qt::WA_DeleteOnClose);
  SetUpMessageBox(*box, AText, ACaption, AFlags);
  QObject::connect(box, &QMessageBox::finished, box, [box, answered = std::move(answered)](int) {
    const int answer = MessageBoxAnswer(box->standardButton(box->clickedButton()));
    if (answered) answered(answer);
  });
  box->open();
  return box;
}

int CaptionWidth(const QWidget& window) {
  QString caption = window.windowTitle();
  const QString program = QGuiApplication::applicationDisplayName();
  if (!program.isEmpty() && !caption.endsWith(program)) caption += QString::fromUtf8(" — ") + program;
  QFont bold = window.font();
  bold.setBold(true);
  const QFontMetrics metrics(bold);
  // The icon and up to three buttons, each a little wider than a line is
  // high, and the margins beside the text (measured under openbox, whose
  // title font is smaller than the dialogs' own).
  return metrics.horizontalAdvance(caption) + 6 * metrics.height() + 4 * metrics.averageCharWidth();
}

bool InstallQtTranslations() {
  // The programs speak Russian whatever the desktop's language: Qt's own
  // texts (standard buttons, file dialogs, questions) must match them.
  auto* app = QCoreApplication::instance();
  if (!app) return false;
  auto* translator = new QTranslator(app);
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (translator->load("qt_ru", folder) || translator->load("qtbase_ru", folder)) {
    QCoreApplication::installTranslator(translator);
    return true;
  }
  delete translator;
  return false;
}

QString QtNameFilters(const std::string& filter) {
  const QStringList parts = ToQString(filter).split('|');
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString text = parts[i];
    QString pattern = parts[i + 1];
    if (!pattern.contains('*')) pattern = "*." + pattern;
    if (!text.contains('(')) text += " (" + pattern + ")";
    else if (!text.contains(pattern)) text = text.left(text.indexOf('(')) + "(" + pattern + ")";
    filters << text;
  }
  return filters.join(";;");
}

QString QtDefaultSuffix(const std::string& ext) {
  QString suffix = ToQString(ext);
  while (suffix.startsWith('*') || suffix.startsWith('.')) suffix.remove(0, 1);
  return suffix;
}

namespace {
bool Run(QWidget* parent, const FileDialogRequest& r, QFileDialog::AcceptMode mode, std::string& path) {
  QFileDialog dialog(parent, ToQString(r.Title), ToQString(r.InitialDir));
  dialog.setAcceptMode(mode);
  dialog.setNameFilter(QtNameFilters(r.Filter));
  dialog.setDefaultSuffix(QtDefaultSuffix(r.DefaultExt));
  dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  if (!r.FileName.empty()) dialog.selectFile(ToQString(r.FileName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  path = dialog.selectedFiles().front().toStdString();
  return true;
}
}  // namespace

bool QtFileChooser::ChooseOpen(const FileDialogRequest& ARequest, std::string& APath) {
  return Run(parent_, ARequest, QFileDialog::AcceptOpen, APath);
}

bool QtFileChooser::ChooseSave(const FileDialogRequest& ARequest, std::string& APath) {
  return Run(parent_, ARequest, QFileDialog::AcceptSave, APath);
}

QRect FitToArea(int left, int top, int width, int height, const QSize& minimum, const QRect& area,
                const QMargins& frame) {
  auto fit = [](long long pos, long long size, long long lo, long long span) {
    // Larger than the area: as large as it may be, at the area's start.
    if (size >= span) return lo;
    return std::clamp(pos, lo, lo + span - size);
  };
  // What the frame adds across and down.
  const long long frameW = static_cast<long long>(frame.left()) + frame.right();
  const long long frameH = static_cast<long long>(frame.top()) + frame.bottom();
  const long long minW = std::max(minimum.width(), 1), minH = std::max(minimum.height(), 1);
  const long long w = std::clamp<long long>(width, minW, std::max<long long>(area.width() - frameW, minW));
  const long long h = std::clamp<long long>(height, minH, std::max<long long>(area.height() - frameH, minH));
  const long long x = fit(left, w + frameW, area.x(), area.width());
  const long long y = fit(top, h + frameH, area.y(), area.height());
  return QRect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h));
}

QRect PlaceBeside(const QRect& owner, const QSize& size, const QSize& minimum, const QRect& area, int gap,
                  int keepTop) {
  const int w = size.width(), h = size.height();
  auto fit = [&](int left, int top, int width, int height) {
    return FitToArea(left, top, width, height, minimum, area);
  };
  // Right, left, below, above, at full size.
  const QRect sides[] = {fit(owner.right() + 1 + gap, owner.top(), w, h), fit(owner.left() - gap - w, owner.top(), w, h),
                         fit(owner.left(), owner.bottom() + 1 + gap, w, h), fit(owner.left(), owner.top() - gap - h, w, h)};
  for (const QRect& r : sides)
    if (!r.intersects(owner)) return r;
  // The room each side leaves, and the window cut down to it.
  const int right = area.right() - owner.right() - gap;
  const int left = owner.left() - gap - area.left();
  const int below = area.bottom() - owner.bottom() - gap;
  const int above = owner.top() - gap - area.top();
  const QRect cut[] = {fit(owner.right() + 1 + gap, owner.top(), std::min(w, right), h),
                       fit(area.left(), owner.top(), std::min(w, left), h),
                       fit(owner.left(), owner.bottom() + 1 + gap, w, std::min(h, below)),
                       fit(owner.left(), area.top(), w, std::min(h, above))};
  const bool roomy[] = {right >= minimum.width(), left >= minimum.width(), below >= minimum.height(),
                        above >= minimum.height()};
  auto areaOf = [](const QRect& r) { return static_cast<long long>(r.width()) * r.height(); };
  const QRect* best = nullptr;
  for (int i = 0; i < 4; ++i)
    if (roomy[i] && !cut[i].intersects(owner) && (!best || areaOf(cut[i]) > areaOf(*best))) best = &cut[i];
  if (best) return *best;
  const QRect top(owner.left(), owner.top(), owner.width(), keepTop);
  auto coversTop = [&](const QRect& r) { return keepTop > 0 && r.intersects(top); };
  auto worse = [&](const QRect& a, const QRect& b) {  // a covers more than b
    if (coversTop(a) != coversTop(b)) return coversTop(a);
    return areaOf(a.intersected(owner)) > areaOf(b.intersected(owner));
  };
  best = &sides[0];
  for (const QRect& r : sides)
    if (worse(*best, r)) best = &r;
  return *best;
}

QSize LeastSize(const QWidget& window) {
  // Before its first showing a window's layout has not given the window its
  // minimum yet. The showing does, as Qt's layouts do by default: the
  // layout's least size across or down, where the window sets no minimum of
  // its own that way.
  QSize least = window.minimumSize();
  const QLayout* layout = window.layout();
  if (layout && layout->sizeConstraint() == QLayout::SetDefaultConstraint) {
    const QSize laidOut = layout->totalMinimumSize();
    if (least.width() == 0) least.setWidth(laidOut.width());
    if (least.height() == 0) least.setHeight(laidOut.height());
  }
  return least;
}

QRect FitToScreen(const QWidget& widget, int left, int top, int width, int height, const QMargins& frame) {
  QScreen* screen = QGuiApplication::screenAt(QPoint(left, top));
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  return FitToArea(left, top, width, height, LeastSize(widget), area, frame);
}

namespace {
// The margins that the window manager's frame adds around a window as it
// stands now: none before the window is framed (on X11, until it is mapped).
QMargins FrameAround(const QWidget& window) {
  const QRect outer = window.frameGeometry(), inner = window.geometry();
  return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                  outer.bottom() - inner.bottom());
}

// Maximized and full screen windows have a frame of their own (commonly
// without borders), and minimized ones none on screen.
bool InNormalState(const QWidget& window) {
  return !(window.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}
}  // namespace

WindowPlace::WindowPlace(QWidget& window, bool onDisplay) : window_(window) {
  if (onDisplay) window.installEventFilter(this);
}

bool WindowPlace::ReadFrom(const IniFile& ini, std::string_view section) {
  const bool placed = ini.ValueExists(section, "Left") && ini.ValueExists(section, "Top");
  const bool sized = ini.ValueExists(section, "Width") && ini.ValueExists(section, "Height");
  if (!placed && !sized) return false;
  const QPoint at = window_.pos();
  const QRect r = FitToScreen(window_, placed ? ini.ReadInteger(section, "Left", at.x()) : at.x(),
                              placed ? ini.ReadInteger(section, "Top", at.y()) : at.y(),
                              sized ? ini.ReadInteger(section, "Width", window_.width()) : window_.width(),
                              sized ? ini.ReadInteger(section, "Height", window_.height()) : window_.height());
  window_.resize(r.size());
  if (placed) window_.move(r.topLeft());
  fitPending_ = true;
  return placed;
}

void WindowPlace::NoteFrame() {
  if (!window_.isVisible() || !InNormalState(window_)) return;
  const QMargins frame = FrameAround(window_);
  if (!frame.isNull()) frame_ = frame;
}

bool WindowPlace::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &window_) {
    switch (event->type()) {
      case QEvent::Show:
        shown_ = true;
        // Its native window, which tells when the window is on screen,
        // exists from its first showing on.
        if (QWindow* native = window_.windowHandle()) native->installEventFilter(this);
        break;
      case QEvent::Move:
      case QEvent::Resize: NoteFrame(); break;
      default: break;
    }
  } else if (event->type() == QEvent::Expose && watched == window_.windowHandle() &&
             window_.windowHandle()->isExposed()) {
    // On screen, and so framed: its frame is known now, and not before.
    NoteFrame();
    if (fitPending_) {
      fitPending_ = false;
      const QPoint place = window_.pos();
      const QRect r =
          FitToScreen(window_, place.x(), place.y(), window_.width(), window_.height(), FrameAround(window_));
      if (r.size() != window_.size()) window_.resize(r.size());
      if (r.topLeft() != place) window_.move(r.topLeft());
    }
  }
  return QObject::eventFilter(watched, event);
}

void WindowPlace::WriteTo(IniFile& ini, std::string_view section) const {
  if (!shown_) return;
  QPoint place = window_.pos();
  QSize size = window_.size();
  if (window_.isMaximized() || window_.isFullScreen()) {
    // Its normal place and size: the inner rectangle it had, less the
    // frame it had then.
    const QRect normal = window_.normalGeometry();
    place = normal.topLeft() - QPoint(frame_.left(), frame_.top());
    size = normal.size();
  }
  ini.WriteInteger(section, "Left", place.x());
  ini.WriteInteger(section, "Top", place.y());
  ini.WriteInteger(section, "Width", size.width());
  ini.WriteInteger(section, "Height", size.height());
}

QValidator::State QtSpinEdit::validate(QString& input, int& pos) const {
  const QValidator::State state = QSpinBox::validate(input, pos);
  if (state != QValidator::Invalid) return state;
  // Digits (and a sign where the range has negative numbers) beyond the
  // range are kept for now; fixup brings them back into it.
  QString text = input.trimmed();
  if (!prefix().isEmpty() && text.startsWith(prefix())) text.remove(0, prefix().size());
  if (!suffix().isEmpty() && text.endsWith(suffix())) text.chop(suffix().size());
  text = text.trimmed();
  if (text.startsWith('-') && minimum() < 0) text.remove(0, 1);
  else if (text.startsWith('+')) text.remove(0, 1);
  if (text.isEmpty() || text.size() > 18) return QValidator::Invalid;
  for (QChar c : text)
    if (!c.isDigit() || c.unicode() > '9') return QValidator::Invalid;
  return QValidator::Intermediate;
}

void QtSpinEdit::fixup(QString& input) const {
  QString text = input.trimmed();
  if (!prefix().isEmpty() && text.startsWith(prefix())) text.remove(0, prefix().size());
  if (!suffix().isEmpty() && text.endsWith(suffix())) text.chop(suffix().size());
  bool ok = false;
  const long long v = text.trimmed().toLongLong(&ok);
  if (!ok) {
    QSpinBox::fixup(input);
    return;
  }
  input = prefix() + textFromValue(static_cast<int>(std::clamp<long long>(v, minimum(), maximum()))) + suffix();
}

void InstallQtWaitHook() {
  TCustomDevice::SetWaitHook([] {
    auto* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) QCoreApplication::processEvents();
  });
}

void RemoveQtWaitHook() { TCustomDevice::SetWaitHook(nullptr); }

bool Guarded(const std::function<void()>& action, const std::function<void(const std::string&)>& report,
             const std::string& fallback) {
  std::string error = fallback;
  try {
    action();
    return true;
  } catch (const std::exception& e) {
    if (*e.what()) error = e.what();
  } catch (...) {
  }
  if (report) report(error);
  return false;
}

}  // namespace zem
