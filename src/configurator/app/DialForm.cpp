/*
 * Asks for a phone number to dial in an editable combo box. Enter activates the default "Набрать"
 * button, and the overridden accept checks the text with IsDialNumber before closing with OK. The
 * notifier starts as a Qt message box bound to this dialog, and SetNotifier can replace it. On
 * show, the previous number gets focus with all its text selected.
 */
#include "configurator/app/DialForm.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "configurator/DialogLogic.h"
#include "gui/QtUserInterface.h"

namespace zem {

TDialForm1::TDialForm1(QWidget* parent) : QDialog(parent), notifier_(std::make_shared<QtUserNotifier>(this)) {
  setObjectName("DialForm1");
  setWindowTitle("Набор номера");
  NumberComboBox = new QComboBox(this);
  NumberComboBox->setObjectName("NumberComboBox");
  NumberComboBox->setEditable(true);
  // Typed numbers are not added to the list. The caller decides what the list holds.
  NumberComboBox->setInsertPolicy(QComboBox::NoInsert);
  DialButton = new QPushButton("Набрать", this);
  DialButton->setObjectName("DialButton");
  DialButton->setDefault(true);
  CancelButton = new QPushButton("Отменить", this);
  CancelButton->setObjectName("CancelButton");
  connect(DialButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(DialButton);
  buttons->addWidget(CancelButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(NumberComboBox);
  layout->addLayout(buttons);
  // The minimum width is large enough for the whole caption, including the program name added to
  // it.
  setMinimumWidth(CaptionWidth(*this));
}

void TDialForm1::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  NumberComboBox->setFocus();
  NumberComboBox->lineEdit()->selectAll();
}

QString TDialForm1::Number() const { return NumberComboBox->currentText(); }

void TDialForm1::accept() {
  // A refused number keeps the dialog open. With no notifier it is refused silently.
  if (!IsDialNumber(Number().toStdString())) {
    if (notifier_)
      notifier_->MessageBox("Номер может содержать только цифры и символы набора: * # + , ! @ W P T ( ) -",
                            "Набор номера", MB_OK | MB_ICONERROR);
    NumberComboBox->setFocus();
    return;
  }
  QDialog::accept();
}

}  // namespace zem
