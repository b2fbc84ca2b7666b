/*
 * Builds a small modal dialog holding a spin box with OK and Cancel, whose upper limit is set on
 * each call. A single instance is created on first use and kept between calls, so the spin box
 * still holds the last number when it opens again.
 */
#include "configurator/app/NetNumUnit.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QPointer>

#include "configurator/TermLogic.h"
#include "gui/QtUserInterface.h"

namespace zem {

TNetNumForm::TNetNumForm(QWidget* parent) : QDialog(parent) {
  setObjectName("NetNumForm");
  setWindowTitle("Сетевой номер");
  // Only a title hint is given with CustomizeWindowHint, so the title bar shows no close button.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  SpinEdit = new QtSpinEdit(this);
  SpinEdit->setObjectName("SpinEdit");
  SpinEdit->setMinimum(0);
  SpinEdit->setMaximum(255);
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("OKButton");
  ok->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("CancelButton");
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(SpinEdit);
  layout->addLayout(buttons);
  setMinimumWidth(CaptionWidth(*this));
}

// A value above the new maximum is clamped by the spin box. selectAll lets typing replace the old
// number, and interpretText takes text that was typed but not yet committed before the value is
// read.
int TNetNumForm::Execute(int kind) {
  SpinEdit->setMaximum(NetNumMaximum(kind));
  SpinEdit->selectAll();
  SpinEdit->setFocus();
  if (exec() != QDialog::Accepted) return -1;
  SpinEdit->interpretText();
  return SpinEdit->value();
}

// The form has no parent. If it is destroyed, QPointer becomes null and the next call creates a
// new one.
TNetNumForm* EnsureNetNumForm() {
  static QPointer<TNetNumForm> form;
  if (!form) form = new TNetNumForm(nullptr);
  return form;
}

}  // namespace zem
