#pragma once
// "Набор номера": the number to dial.

#include <QDialog>

#include <memory>

#include "platform/UserInterface.h"

class QComboBox;
class QPushButton;

namespace zem {

class TDialForm1 : public QDialog {
  Q_OBJECT
 public:
  explicit TDialForm1(QWidget* parent = nullptr);
  void SetNotifier(std::shared_ptr<UserNotifier> notifier) { notifier_ = std::move(notifier); }

  // The number as typed (what the caller dials after OK).
  QString Number() const;

  // "Набрать": closes with OK only for a number made of dial characters; any
  // other text (a caret escape or a pause that would reach the modem as a
  // command, say) is refused with a message and the dialog stays open.
  void accept() override;

  QComboBox* NumberComboBox;
  QPushButton* DialButton;
  QPushButton* CancelButton;

 protected:
  // The number of the last call is kept but selected, so that a number
  // typed replaces it instead of being added to it.
  void showEvent(QShowEvent* event) override;

 private:
  std::shared_ptr<UserNotifier> notifier_;
};

}  // namespace zem
