/*
 * Builds the port settings dialog: editable combos for the port name and speed, fixed lists for
 * data bits, stop bits, parity, DTR and RTS, and a spin box for the time-out. LoadFrom copies
 * settings into Settings and shows them. accept checks the speed, then writes the controls back
 * into Settings and TimeOut, and only then closes. List indexes stand for the settings' enum
 * ordinals, except data bits, which are offset by 5.
 */
#include "configurator/app/Portcfg.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <string>
#include <vector>

#include "configurator/DialogLogic.h"
#include "gui/QtUserInterface.h"

namespace zem {

namespace {
// An editable box gets NoInsert, so pressing Enter doesn't add the typed text to the list.
QComboBox* Combo(QWidget* parent, const char* name, bool editable) {
  auto* box = new QComboBox(parent);
  box->setObjectName(name);
  box->setEditable(editable);
  if (editable) box->setInsertPolicy(QComboBox::NoInsert);
  return box;
}
void Fill(QComboBox* box, const std::vector<std::string>& items) {
  for (const std::string& item : items) box->addItem(ToQString(item));
}
}  // namespace

TPortConfigForm::TPortConfigForm(QWidget* parent)
    : QDialog(parent), notifier_(std::make_shared<QtUserNotifier>(this)) {
  setObjectName("PortConfigForm");
  setWindowTitle("Настройка порта");

  PortComboBox = Combo(this, "PortComboBox", true);
  BaudRateComboBox = Combo(this, "BaudRateComboBox", true);
  DataBitsComboBox = Combo(this, "DataBitsComboBox", false);
  StopBitsComboBox = Combo(this, "StopBitsComboBox", false);
  ParityComboBox = Combo(this, "ParityComboBox", false);
  DTRComboBox = Combo(this, "DTRComboBox", false);
  RTSComboBox = Combo(this, "RTSComboBox", false);
  // Wide enough for a socket port name.
  PortComboBox->setMinimumWidth(PortComboBox->fontMetrics().horizontalAdvance("tcp:\\\\255.255.255.255:65535") + 40);
  TimeOutSE = new QtSpinEdit(this);
  TimeOutSE->setObjectName("TimeOutSE");
  // The range 0 to 255 keeps the value within the uint8_t TimeOut.
  TimeOutSE->setRange(0, 255);
  TimeOutSE->setSingleStep(1);

  std::vector<std::string> ports;
  // The list offers the serial ports found; a socket name can be typed into the editable text.
  EnumSerialPorts(ports);
  Fill(PortComboBox, ports);
  Fill(BaudRateComboBox, PortDialogBaudRates());
  Fill(DataBitsComboBox, PortDialogDataBits());
  for (const char* name : StopBitsNames) StopBitsComboBox->addItem(name);
  for (const char* name : ParityNames) ParityComboBox->addItem(name);
  Fill(DTRComboBox, PortDialogDtrNames());
  Fill(RTSComboBox, PortDialogRtsNames());

  OKButton = new QPushButton("Подтвердить", this);
  OKButton->setObjectName("OKButton");
  OKButton->setDefault(true);
  CancelButton = new QPushButton("Отменить", this);
  CancelButton->setObjectName("CancelButton");
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

  auto* form = new QFormLayout;
  form->addRow("Порт", PortComboBox);
  form->addRow("Скорость", BaudRateComboBox);
  form->addRow("Биты данных", DataBitsComboBox);
  form->addRow("Стоп биты", StopBitsComboBox);
  form->addRow("Четность", ParityComboBox);
  form->addRow("DTR контроль", DTRComboBox);
  form->addRow("RTS контроль", RTSComboBox);
  form->addRow("Таймаут (сек.)", TimeOutSE);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKButton);
  buttons->addWidget(CancelButton);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  // The dialog takes its layout's size: the layout must be as wide as the
  // caption needs, or the window manager cuts it.
  layout->addItem(new QSpacerItem(CaptionWidth(*this), 0, QSizePolicy::Fixed, QSizePolicy::Fixed));
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TPortConfigForm::LoadFrom(const TPortSettings& settings) {
  Settings.Assign(settings);
  PortComboBox->setEditText(ToQString(Settings.PortName()));
  BaudRateComboBox->setEditText(QString::number(Settings.BaudRate()));
  // An ordinal without an item (DTR handshake, say) shows no selection.
  auto select = [](QComboBox* box, int index) { box->setCurrentIndex(index < box->count() ? index : -1); };
  // Data bits are shown from 5 upward, so a setting of 8 selects index 3.
  select(DataBitsComboBox, Settings.DataBits() - 5);
  select(StopBitsComboBox, static_cast<int>(Settings.StopBits()));
  select(ParityComboBox, static_cast<int>(Settings.Parity()));
  select(DTRComboBox, static_cast<int>(Settings.DTRControl()));
  select(RTSComboBox, static_cast<int>(Settings.RTSControl()));
  TimeOutSE->setValue(TimeOut);
}

void TPortConfigForm::accept() {
  const std::string speedText = BaudRateComboBox->currentText().toStdString();
  // The speed is checked before anything is written, so a refused speed leaves Settings and
  // TimeOut unchanged.
  const std::optional<int32_t> speed = ParseBaudRate(speedText);
  if (!speed) {
    if (notifier_) notifier_->MessageBox(BadBaudRateMessage(speedText), "Настройка порта", MB_OK | MB_ICONERROR);
    BaudRateComboBox->setFocus();
    return;
  }
  // The port name is taken as typed, with no check here.
  Settings.SetPortName(PortComboBox->currentText().toStdString());
  Settings.SetBaudRate(*speed);
  // A list without a selection keeps the value it had.
  if (DataBitsComboBox->currentIndex() >= 0)
    Settings.SetDataBits(static_cast<uint8_t>(DataBitsComboBox->currentIndex() + 5));
  if (StopBitsComboBox->currentIndex() >= 0)
    Settings.SetStopBits(static_cast<TStopBits>(StopBitsComboBox->currentIndex()));
  if (ParityComboBox->currentIndex() >= 0) Settings.SetParity(static_cast<TParitys>(ParityComboBox->currentIndex()));
  if (DTRComboBox->currentIndex() >= 0) Settings.SetDTRControl(static_cast<TDTRControl>(DTRComboBox->currentIndex()));
  if (RTSComboBox->currentIndex() >= 0) Settings.SetRTSControl(static_cast<TRTSControl>(RTSComboBox->currentIndex()));
  TimeOutSE->interpretText();
  TimeOutSE->interpretText();  // a number typed and not yet taken
  // The spin range of 0 to 255 keeps the value within uint8_t.
  TimeOut = static_cast<uint8_t>(TimeOutSE->value());
  QDialog::accept();
}

}  // namespace zem
