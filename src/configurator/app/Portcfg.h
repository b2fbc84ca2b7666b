#pragma once
// "Настройка порта": the port name (a serial device or a socket name), line
// settings and the device time-out.

#include <QDialog>

#include <memory>

#include "core/Port.h"
#include "platform/UserInterface.h"

class QComboBox;
class QSpinBox;
class QPushButton;

namespace zem {

class TPortConfigForm : public QDialog {
  Q_OBJECT
 public:
  explicit TPortConfigForm(QWidget* parent = nullptr);

  // Copies settings into Settings and fills the controls; set TimeOut first.
  void LoadFrom(const TPortSettings& settings);
  void SetNotifier(std::shared_ptr<UserNotifier> notifier) { notifier_ = std::move(notifier); }

  // "Подтвердить": takes the controls into Settings and TimeOut and closes
  // with OK, unless the speed is not a number: then the dialog shows why and
  // stays open with nothing taken.
  void accept() override;

  TPortSettings Settings;
  uint8_t TimeOut = 5;

  QComboBox* PortComboBox;
  QComboBox* BaudRateComboBox;
  QComboBox* DataBitsComboBox;
  QComboBox* StopBitsComboBox;
  QComboBox* ParityComboBox;
  QComboBox* DTRComboBox;
  QComboBox* RTSComboBox;
  QSpinBox* TimeOutSE;
  QPushButton* OKButton;
  QPushButton* CancelButton;

 private:
  std::shared_ptr<UserNotifier> notifier_;
};

}  // namespace zem
