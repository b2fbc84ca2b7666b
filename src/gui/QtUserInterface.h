#pragma once
// The Qt support both programs' windows share: the Qt message box and file
// dialog behind the library's UserNotifier and FileChooser, the wait hook
// that keeps the windows alive while a device request waits, and the guard
// that turns an exception leaving a slot into a message.

#include <QMargins>
#include <QMessageBox>
#include <QMetaObject>
#include <QObject>
#include <QRect>
#include <QThread>
#include <QSpinBox>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/IniFile.h"
#include "platform/UserInterface.h"

#if defined(__SANITIZE_THREAD__)
#define ZEM_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZEM_THREAD_SANITIZER 1
#endif
#endif
#ifdef ZEM_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

namespace zem {

// The library's text (UTF-8) as Qt's.
inline QString ToQString(const std::string& s) { return QString::fromStdString(s); }

class QtUserNotifier : public UserNotifier {
 public:
  explicit QtUserNotifier(QWidget* parent = nullptr) : parent_(parent) {}
  int MessageBox(const std::string& AText, const std::string& ACaption, unsigned AFlags) override;

 private:
  QWidget* parent_;
};

// Gives the box its caption, text, icon, buttons and (MB_DEFBUTTON2) its
// default button as the MB_* flags say, and a width that shows the whole
// caption (CaptionWidth).
void SetUpMessageBox(QMessageBox& box, const std::string& AText, const std::string& ACaption, unsigned AFlags);

// The answer a message box was closed with, as the MB_* boxes answer
// (IDOK, IDYES, ...; IDCANCEL for anything else).
int MessageBoxAnswer(int button);

// Shows a window-modal message box over parent without waiting for it: the
// caller goes on (a device operation further down the stack keeps running)
// and answered gets the answer once the user gives it. The box deletes
// itself once answered. To withdraw it unanswered, disconnect its signals
// (QObject::disconnect(box, nullptr, nullptr, nullptr)) and delete it.
QMessageBox* OpenMessageBox(QWidget* parent, const std::string& AText, const std::string& ACaption, unsigned AFlags,
                            std::function<void(int)> answered);

// The width a window needs so that the window manager shows its whole
// caption instead of cutting it ("Сете… GPRS"): the title bar holds the
// title with the program's name that Qt adds to it ("Сетевой номер —
// Конфигуратор GPRS"), commonly in a bold face, beside an icon and buttons.
int CaptionWidth(const QWidget& window);

// Loads Qt's own Russian texts (Debian's qt6-translations-l10n) into the
// application, so that standard buttons and dialogs speak the programs'
// language. False when they are not installed (Qt's English texts stay).
bool InstallQtTranslations();

class QtFileChooser : public FileChooser {
 public:
  explicit QtFileChooser(QWidget* parent = nullptr) : parent_(parent) {}
  bool ChooseOpen(const FileDialogRequest& ARequest, std::string& APath) override;
  bool ChooseSave(const FileDialogRequest& ARequest, std::string& APath) override;

 private:
  QWidget* parent_;
};

// A filter such as "Log (*.bin)|bin|Все (*.*)|*.*" as a Qt name filter list:
// each pair's text, its pattern ("bin" meaning "*.bin") put in brackets when
// the text holds none or another one.
QString QtNameFilters(const std::string& filter);

// A default extension as Qt's dialog takes it: "*.fw", ".fw" and "fw" are
// all "fw".
QString QtDefaultSuffix(const std::string& ext);

// Installs the process-wide wait hook of the request engine: between its
// wait steps the pending Qt events are processed, so that Stop and the log
// stay live. A request waiting on another thread leaves the GUI's events
// alone.
void InstallQtWaitHook();
// Removes it again (before the application goes).
void RemoveQtWaitHook();

// A window rectangle made to fit an area (the screen's available part):
// left and top are the place of the window's frame (its top left corner, as
// QWidget::pos gives it), width and height its inner size (QWidget::size),
// frame the margins the window manager's frame adds around it. The result
// is the same kind of rectangle: the size at least minimum and, where the
// area allows, no more than the area holds with the frame around it; the
// place moved so that the whole window, frame included, lies inside the
// area. Settings files can hold any numbers (2147483647 included), and a
// window placed from them must still be usable.
QRect FitToArea(int left, int top, int width, int height, const QSize& minimum, const QRect& area,
                const QMargins& frame = {});
// The least size a window can have once shown: its own minimum, and its
// layout's where the window sets none of its own. Qt grows a window to it
// as it is shown, and a window grown there is placed anew by X11, its
// inside where its frame was to be.
QSize LeastSize(const QWidget& window);
// FitToArea for the widget's least size and the available part of the
// screen that holds the top left corner (else the primary one).
QRect FitToScreen(const QWidget& widget, int left, int top, int width, int height, const QMargins& frame = {});

// A window's place as its settings keep it (Left, Top, Width and Height in
// its section: the place of its frame and its inner size), written only
// once the window has been shown on a display in this run. A window never
// shown stands where its platform put it (at 0,0, or wherever the offscreen
// platform moved it to fit its own small screen), and storing that would
// open it elsewhere in the next run that shows it: the place the file holds
// stays as it is, and a place never stored stays unstored.
class WindowPlace : public QObject {
 public:
  // Watches window for its showing. onDisplay false: the run has no display
  // (the offscreen platform stands in for one), so a showing there is seen
  // by nobody and gives the window no place of its own.
  explicit WindowPlace(QWidget& window, bool onDisplay = true);
  // Puts the window where section says: at Left and Top where both are
  // there, at Width by Height where both are there, fitted to the screen.
  // The window manager's frame is not known before the window is on screen
  // (on X11 the frame comes with the mapping), so the window is fitted
  // again, frame included, once it is first on screen. Returns whether the
  // section gave a place (Left and Top).
  bool ReadFrom(const IniFile& ini, std::string_view section);
  // Writes the window's place into section, if it has been shown: its
  // normal place and size, also while it is maximized (a maximized size
  // stored would open a screen-sized window that is not maximized, and the
  // normal size would be lost).
  void WriteTo(IniFile& ini, std::string_view section) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void NoteFrame();

  QWidget& window_;
  bool shown_ = false;
  bool fitPending_ = false;  // placed from settings, not yet on screen
  QMargins frame_;           // the frame last seen around the window in its normal state
};

// Where a window goes beside owner (both frame rectangles, gap pixels
// apart) inside area: right of it, else left, else below, else above, at its
// full size. Where no side has room for all of it, it is made narrower (or
// lower) to fit the side with the most room, down to minimum; where no side
// has room even for that, it goes to the side where it covers the least of
// owner, and where it leaves the top keepTop pixels of owner (its tool bar)
// clear if it can.
QRect PlaceBeside(const QRect& owner, const QSize& size, const QSize& minimum, const QRect& area, int gap,
                  int keepTop = 0);

// A spin edit that takes every number typed: a plain QSpinBox drops the
// keystroke that would leave its range (typing 255 under a maximum of 100
// leaves 25). A number outside the range is corrected to the nearer bound
// when the field is left or Enter is pressed, where the user sees it.
class QtSpinEdit : public QSpinBox {
 public:
  using QSpinBox::QSpinBox;
  QValidator::State validate(QString& input, int& pos) const override;
  void fixup(QString& input) const override;
};

// A call handed from one thread to another through Qt's event queue. The
// queue and the call's reference count live inside Qt, which ThreadSanitizer
// does not see, so the call's own memory (the functor and what it carries:
// written by the posting thread, read by the receiving one, freed by
// whichever lets go of it last) would be reported as a race. Each copy marks
// its construction as released by the thread that made it; running the call
// acquires that first and releases its own reads after; destroying it
// acquires both. That is the ordering the queue and the count really give,
// no more. Without ThreadSanitizer the marks are nothing.
template <class F>
class QueuedCall {
 public:
  explicit QueuedCall(F fn) : fn_(std::move(fn)) { Release(); }
  QueuedCall(QueuedCall&& other) : fn_(std::move(other.fn_)) { Release(); }
  QueuedCall(const QueuedCall& other) : fn_(other.fn_) { Release(); }
  QueuedCall& operator=(const QueuedCall&) = delete;
  ~QueuedCall() { Acquire(); }
  void operator()() {
    Acquire();
    fn_();
    Release();
  }

 private:
#ifdef ZEM_THREAD_SANITIZER
  void Release() { __tsan_release(this); }
  void Acquire() { __tsan_acquire(this); }
#else
  void Release() {}
  void Acquire() {}
#endif
  F fn_;
};

// Runs fn on target's thread when that thread's event loop runs again (also
// when called there: the call waits its turn behind what was posted before).
template <class F>
void PostTo(QObject* target, F fn) {
  QMetaObject::invokeMethod(target, QueuedCall<F>(std::move(fn)), Qt::QueuedConnection);
}

// Runs fn on target's thread: at once when called there, else as PostTo.
template <class F>
void RunOnThreadOf(QObject* target, F fn) {
  if (QThread::currentThread() == target->thread()) fn();
  else PostTo(target, std::move(fn));
}

// Runs a slot's action. An exception leaving it would end the program
// inside Qt's event loop, so it is caught here and its text (fallback when
// it has none) handed to report; the window stays usable. Returns whether
// the action ended normally.
bool Guarded(const std::function<void()>& action, const std::function<void(const std::string&)>& report,
             const std::string& fallback);

}  // namespace zem
