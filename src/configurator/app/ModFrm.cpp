/*
 * Modem progress window. SetModem installs callbacks on ModemLink: dial actions and recognised
 * answers are turned into text by ModemActionText or ModemCommandText, and Apply then runs on this
 * form's thread through RunOnThreadOf. BeginProgress shows the form and disables every other
 * enabled top-level window, and EndProgress enables just those again. The window cannot be closed:
 * the close event is ignored, and Escape clicks "Прервать", which aborts the modem and hangs up
 * with DTR.
 */
#include "configurator/app/ModFrm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "configurator/DialogLogic.h"
#include "gui/QtUserInterface.h"

namespace zem {

TModemForm::TModemForm(QWidget* parent) : QDialog(parent), notifier_(std::make_shared<QtUserNotifier>(this)) {
  setObjectName("ModemForm");
  setWindowTitle("Модем");
  // CustomizeWindowHint with only the title hint leaves the title bar without a close button.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
  auto* picture = new QLabel(this);
  picture->setObjectName("Image1");
  picture->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(48, 48));
  DescriptionMemo = new QPlainTextEdit(this);
  DescriptionMemo->setObjectName("DescriptionMemo");
  DescriptionMemo->setReadOnly(true);
  DescriptionMemo->setFrameShape(QFrame::NoFrame);
  BreakButton = new QPushButton("Прервать", this);
  BreakButton->setObjectName("BreakButton");
  BreakButton->setDefault(true);
  connect(BreakButton, &QPushButton::clicked, this, [this] {
    if (OnBreak) OnBreak();
  });
  auto* top = new QHBoxLayout;
  top->addWidget(picture, 0, Qt::AlignTop);
  top->addWidget(DescriptionMemo, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addWidget(BreakButton, 0, Qt::AlignHCenter);
  resize(360, 160);
}

// Detaches the modem from the link before the form, which the installed callbacks capture, is
// destroyed.
TModemForm::~TModemForm() { ModemLink.SetModem(nullptr); }

namespace {
int32_t BaudRateOf(TModem* modem) {
  TPort* port = modem->Port();
  // Reports 0 when the modem has no port.
  return port ? port->Settings().BaudRate() : 0;
}
}  // namespace

void TModemForm::SetModem(TModem* modem) {
  ModemLink.SetModem(modem);
  // The calling thread (dial and hang-up run on the GUI thread).
  ModemLink.OnAction = [this](TModem* m) { ModemAction(m->Action(), m->Settings().Number, BaudRateOf(m)); };
  // Recognised answers arrive on the port's worker thread; ModemCommand hands
  // the text over to the GUI thread.
  ModemLink.OnCommand = [this](TModem* m) {
    const TModemResult r = m->Result();
    ModemCommand(r.AnswerId, r.Action, m->Settings().Number, BaudRateOf(m),
                 r.Message ? r.Message->Description : std::string());
  };
  OnBreak = [this] {
    if (TModem* m = ModemLink.Modem()) {
      // Abort is called first, then DTR is dropped to hang up the line.
      m->Abort();
      m->DTRHangUp();
    }
  };
}

void TModemForm::BeginProgress() {
  if (isVisible()) hide();
  setEnabled(true);
  // Only windows that are enabled now are recorded and disabled. Windows that something else had
  // already disabled stay disabled after EndProgress.
  DisabledWindows.clear();
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w == this || !w->isEnabled()) continue;
    w->setEnabled(false);
    DisabledWindows.emplace_back(w);
  }
  show();
  raise();
  // Forces an immediate paint, so the window appears even if the GUI thread stays busy after this
  // call.
  repaint();
}

void TModemForm::EndProgress() {
  // QPointer turns null for a window destroyed in the meantime, and such a window is skipped.
  for (const QPointer<QWidget>& w : DisabledWindows)
    if (w) w->setEnabled(true);
  DisabledWindows.clear();
  hide();
}

int TModemForm::Ask(const std::string& text, const std::string& caption, unsigned flags) {
  // With no notifier the question is treated as cancelled.
  return notifier_ ? notifier_->MessageBox(text, caption, flags) : IDCANCEL;
}

void TModemForm::AddText(const QString& text, bool append) {
  QString shown = text;
  // CR becomes a line break in the memo, so a CR LF answer ends up as two line breaks.
  shown.replace('\r', '\n');
  DescriptionMemo->setPlainText(append ? DescriptionMemo->toPlainText() + shown : shown);
}

QString TModemForm::Text() const { return DescriptionMemo->toPlainText(); }

void TModemForm::Apply(int change, const std::string& text) {
  const auto c = static_cast<TModemTextChange>(change);
  if (c == TModemTextChange::None) return;
  AddText(ToQString(text), c == TModemTextChange::Append);
}

void TModemForm::ModemAction(int action, const std::string& number, int32_t baudRate) {
  const TModemText t = ModemActionText(action, number, baudRate);
  // The text is computed on the calling thread and captured by value, because the lambda runs
  // later on the form's thread.
  RunOnThreadOf(this, [this, t] { Apply(static_cast<int>(t.Change), t.Text); });
}

void TModemForm::ModemCommand(int answerId, int action, const std::string& number, int32_t baudRate,
                              const std::string& description) {
  const TModemText t = ModemCommandText(answerId, action, number, baudRate, description);
  RunOnThreadOf(this, [this, t] { Apply(static_cast<int>(t.Change), t.Text); });
}

// Ignoring the close event keeps the window up until EndProgress hides it.
void TModemForm::closeEvent(QCloseEvent* event) { event->ignore(); }

// Escape is the cancel key: it means "Прервать", never closing the window.
void TModemForm::reject() { BreakButton->click(); }

}  // namespace zem
