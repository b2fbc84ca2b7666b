#pragma once
// "Модем": the progress window of dialling and hanging up. It stays on top,
// cannot be closed by the user, and shows what the modem is doing; "Прервать"
// ends the modem's current wait.

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "configurator/Modem.h"
#include "platform/UserInterface.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace zem {

class TModemForm : public QDialog {
  Q_OBJECT
 public:
  explicit TModemForm(QWidget* parent = nullptr);
  ~TModemForm() override;

  // Follows a modem through ModemLink; "Прервать" then aborts its wait and
  // drops DTR. nullptr detaches.
  void SetModem(TModem* modem);

  // Shows the window over the program with every other window disabled.
  void BeginProgress();
  // Enables the windows again and hides this one.
  void EndProgress();
  // Message boxes of the dial go through this one, over this window; the
  // default shows Qt boxes.
  void SetNotifier(std::shared_ptr<UserNotifier> notifier) { notifier_ = std::move(notifier); }
  // Asks over this window (which stays on top while the others are
  // disabled), so the question is seen and can be answered.
  int Ask(const std::string& text, const std::string& caption, unsigned flags);

  // append false: the memo := text; true: the memo := its text + text.
  // "\r" separates lines.
  void AddText(const QString& text, bool append);
  QString Text() const;

  // The modem's events; safe from any thread (the modem recognises answers
  // on the port's worker thread): the text changes on the GUI thread, at
  // once when called there (dial and hang-up), else when its event loop runs.
  void ModemAction(int action, const std::string& number, int32_t baudRate);
  void ModemCommand(int answerId, int action, const std::string& number, int32_t baudRate,
                    const std::string& description);

  // "Прервать": abort the modem's wait, then drop DTR.
  std::function<void()> OnBreak;

  TModemLink ModemLink;
  QPlainTextEdit* DescriptionMemo;
  QPushButton* BreakButton;
  std::vector<QPointer<QWidget>> DisabledWindows;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void Apply(int change, const std::string& text);
  std::shared_ptr<UserNotifier> notifier_;
};

}  // namespace zem
