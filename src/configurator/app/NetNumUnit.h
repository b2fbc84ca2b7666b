#pragma once
// "Сетевой номер": asks the number a test frame of the terminal is built for.

#include <QDialog>

class QSpinBox;

namespace zem {

class TNetNumForm : public QDialog {
  Q_OBJECT
 public:
  explicit TNetNumForm(QWidget* parent = nullptr);

  // Shows the dialog for a test-frame kind (0 to 5, which sets the largest
  // number) and returns the number, or -1 when not confirmed. The last number
  // entered is offered again.
  int Execute(int kind);

  QSpinBox* SpinEdit;
};

// The program's one number dialog, created on first use.
TNetNumForm* EnsureNetNumForm();

}  // namespace zem
