#include "configurator/app/TermUnit.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QCursor>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include <cstdlib>
#include <limits>

#include "configurator/app/HexView.h"
#include "configurator/app/NetNumUnit.h"
#include "configurator/app/UMain.h"
#include "gui/QtUserInterface.h"
#include "core/PacketFrame.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"

namespace zem {

namespace {

// The buffer's text is its bytes: a byte Windows-1251 leaves undefined
// (0x98) must reach the line as it came from the view or the hex, not as '?'.
QString FromCp1251(const std::string& bytes) { return ToQString(CodePageToUtf8Exact(bytes, CodePage::Cp1251)); }
std::string ToCp1251(const QString& text) { return Utf8ToCodePageExact(text.toStdString(), CodePage::Cp1251); }

// The send buffer keeps its selection when another control takes the focus
// ("Макро" on a click, any control on Tab): "Контрольная сумма" takes the
// selected part first, and the selection stays shown, so that the person
// sees what it covers. A line edit of Qt's own drops it then.
class TSendBufferEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

 protected:
  void focusOutEvent(QFocusEvent* event) override {
    const int start = selectionStart();
    const int length = selectionLength();
    const int cursor = cursorPosition();
    QLineEdit::focusOutEvent(event);
    if (start < 0 || length <= 0 || hasSelectedText()) return;
    // Selected backwards, the cursor stands at the start.
    if (cursor == start) setSelection(start + length, -length);
    else setSelection(start, length);
  }
};

}  // namespace

TTermForm::TTermForm(TCustomPort* port, std::function<void()> portDialog, SettingsLocation settingsFile,
                     QWidget* parent)
    : QWidget(parent, Qt::Window),
      port_(port),
      portDialog_(std::move(portDialog)),
      settingsFile_(std::move(settingsFile)),
      notifier_(std::make_shared<QtUserNotifier>(this)),
      chooser_(std::make_shared<QtFileChooser>(this)) {
  setObjectName("TermForm");
  saveTeller_ =
      TSettingsSaveTeller::WithStderrLog([this](const std::string& text, unsigned icon) { Message(text, MB_OK | icon); });
  setWindowTitle("Терминал");
  SaveDialog.DefaultExt = "bin";
  SaveDialog.Filter = "Log (*.bin)|bin|Все (*.*)|*.*";

  MPHexEditorEx1 = new THexView(this);
  MPHexEditorEx1->setObjectName("MPHexEditorEx1");
  MPHexEditorEx1->setContextMenuPolicy(Qt::CustomContextMenu);

  ToSendEdit = new TSendBufferEdit(this);
  ToSendEdit->setObjectName("ToSendEdit");
  ToSendEdit->setContextMenuPolicy(Qt::CustomContextMenu);
  // No limit of its own: what is copied from the view for sending (as much
  // as the view holds, two hex digits a byte) is sent whole, never cut at
  // the line edit's default of 32767 characters.
  ToSendEdit->setMaxLength(std::numeric_limits<int>::max());
  auto* bufferLabel = new QLabel("Буфер отправки", this);
  bufferLabel->setBuddy(ToSendEdit);

  FormatRadioGroup = new QGroupBox("Формат", this);
  FormatRadioGroup->setObjectName("FormatRadioGroup");
  AsciiRadio = new QRadioButton("ASCII", FormatRadioGroup);
  AsciiRadio->setObjectName("FormatRadioGroup.0");
  BinRadio = new QRadioButton("BIN", FormatRadioGroup);
  BinRadio->setObjectName("FormatRadioGroup.1");
  AsciiRadio->setChecked(true);
  auto* formatLayout = new QHBoxLayout(FormatRadioGroup);
  formatLayout->addWidget(AsciiRadio);
  formatLayout->addWidget(BinRadio);
  // clicked comes from the user only, never from setChecked; it comes for
  // the button already checked too, which FormatRadioGroupClick passes over.
  connect(AsciiRadio, &QRadioButton::clicked, this, [this] { FormatRadioGroupClick(TermFormat::Ascii); });
  connect(BinRadio, &QRadioButton::clicked, this, [this] { FormatRadioGroupClick(TermFormat::Bin); });

  SendButton = new QPushButton("Отправить", this);
  SendButton->setObjectName("SendButton");
  SendButton->setDefault(true);
  SendButton->setAutoDefault(true);
  PortButton = new QPushButton("Порт", this);
  PortButton->setObjectName("PortButton");
  CalcButton = new QPushButton("Калькулятор", this);
  CalcButton->setObjectName("CalcButton");
  Button1 = new QPushButton("Макро", this);
  Button1->setObjectName("Button1");
  connect(SendButton, &QPushButton::clicked, this, &TTermForm::SendButtonClick);
  connect(ToSendEdit, &QLineEdit::returnPressed, this, &TTermForm::SendButtonClick);
  connect(PortButton, &QPushButton::clicked, this, [this] {
    if (portDialog_) portDialog_();
  });
  connect(CalcButton, &QPushButton::clicked, this, &TTermForm::StartCalculator);

  // The view's menu.
  ViewMenu = new QMenu(this);
  ViewMenu->setObjectName("ViewMenu");
  auto add = [](QMenu* menu, const char* name, const QString& text, auto fn) {
    QAction* a = menu->addAction(text);
    a->setObjectName(name);
    QObject::connect(a, &QAction::triggered, menu, fn);
    return a;
  };
  add(ViewMenu, "ClearViewItem", "Очистить", [this] { ClearView(); });
  QAction* copyItem = add(ViewMenu, "CopyForSendItem", "Копировать для отправки", [this] { CopyForSend(); });
  QAction* sumItem = add(ViewMenu, "ViewChecksumItem", "Контрольная сумма", [this] { ShowChecksum(); });
  add(ViewMenu, "SaveViewItem", "Сохранить в файле", [this] { SaveView(); });
  // The point is in the viewport's coordinates. On empty space the actions
  // on the selection are off: a copy there would wipe the send buffer.
  connect(MPHexEditorEx1, &QWidget::customContextMenuRequested, this, [this, copyItem, sumItem](const QPoint& p) {
    const bool onSelection = MPHexEditorEx1->ByteUnder(p) && !MPHexEditorEx1->SelectedBytes().empty();
    copyItem->setEnabled(onSelection);
    sumItem->setEnabled(onSelection);
    ViewMenu->popup(MPHexEditorEx1->viewport()->mapToGlobal(p));
  });

  // The buffer's menu.
  BufferMenu = new QMenu(this);
  BufferMenu->setObjectName("BufferMenu");
  add(BufferMenu, "TestZem", "Тест ЗЕМ", [this] { TestZem(); });
  add(BufferMenu, "TestMerc200", "Тест Меркурий 200.02", [this] { TestMerc200(); });
  add(BufferMenu, "TestMerc230", "Тест Меркурий 230", [this] { TestMerc230(); });
  add(BufferMenu, "TestPSC", "Тест ПСЧ", [this] { TestPSC(); });
  add(BufferMenu, "TestSET_CS", "Тест СЭТ-4ТМ (CS)", [this] { TestSET_CS(); });
  add(BufferMenu, "TestSET_CRC", "Тест СЭТ-4ТМ (CRC)", [this] { TestSET_CRC(); });
  add(BufferMenu, "CE68__Test", "Тест ЦЭ68**", [this] { CE68__Test(); });
  SelectMacroMenu = BufferMenu->addMenu("Выбрать макрос");
  SelectMacroMenu->setObjectName("SelectMacroMenu");
  SaveMacroMenu = BufferMenu->addMenu("Сохранить макрос");
  SaveMacroMenu->setObjectName("SaveMacroMenu");
  BufferMenu->addSeparator();
  add(BufferMenu, "BufferChecksumItem", "Контрольная сумма", [this] { ShowChecksum(); });
  connect(ToSendEdit, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { BufferMenu->popup(ToSendEdit->mapToGlobal(p)); });
  connect(Button1, &QPushButton::clicked, this, [this] { BufferMenu->popup(QCursor::pos()); });

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(SendButton);
  buttons->addWidget(PortButton);
  buttons->addWidget(CalcButton);
  buttons->addWidget(Button1);
  buttons->addStretch();
  auto* bottom = new QHBoxLayout;
  auto* bufferColumn = new QVBoxLayout;
  bufferColumn->addWidget(bufferLabel);
  bufferColumn->addWidget(ToSendEdit);
  bufferColumn->addLayout(buttons);
  bottom->addLayout(bufferColumn, 1);
  bottom->addWidget(FormatRadioGroup);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(MPHexEditorEx1, 1);
  layout->addLayout(bottom);
  resize(640, 420);

  // Creation order: the number dialog, the stored settings, the macro menus,
  // and only then the port link, so no port data arrives before the window
  // can take it.
  EnsureNetNumForm();
  RestoreStorage();
  BuildMacroMenus();
  // Worker thread: the block goes into the inbox, and the GUI thread is
  // asked to take what waits there (once, however many blocks come before
  // it does: a fast peer must not fill the event queue). An empty received
  // block is not passed on.
  PortLink1.OnReceiveData = [this](const std::string& data) {
    if (inbox_.Put(data, false)) PostTo(this, [this] { TakeInbox(); });
  };
  // The sending thread (here the GUI thread): the same way, so the block
  // shows in order when the event loop runs again.
  PortLink1.OnSendData = [this](const std::string& data) {
    if (inbox_.Put(data, true)) PostTo(this, [this] { TakeInbox(); });
  };
  PortLink1.SetPort(port_);
}

TTermForm::~TTermForm() {
  // Detach first: SetPort waits for a delivery in progress on the worker.
  PortLink1.SetPort(nullptr);
  SaveStorage();
}

void TTermForm::Message(const std::string& text, unsigned flags) {
  if (notifier_) notifier_->MessageBox(text, TForm1::kCaption, flags);
}

TermFormat TTermForm::Format() const { return BinRadio->isChecked() ? TermFormat::Bin : TermFormat::Ascii; }

void TTermForm::SetFormat(TermFormat format) {
  (format == TermFormat::Bin ? BinRadio : AsciiRadio)->setChecked(true);
  bufferFormat_ = format;
}

std::string TTermForm::BufferBytes() const { return ToCp1251(ToSendEdit->text()); }

void TTermForm::SetBufferBytes(const std::string& bytes) { ToSendEdit->setText(FromCp1251(bytes)); }

void TTermForm::SetBinaryBuffer(const std::string& bytes) {
  SetBufferBytes(BytesToHex(bytes));
  SetFormat(TermFormat::Bin);
}

std::string TTermForm::GetViewSelection() const {
  return ViewSelectionForBuffer(MPHexEditorEx1->SelectedBytes(), Format());
}

void TTermForm::TakeInbox() {
  for (const TTermInbox::Block& b : inbox_.Take()) AppendToView(b.Data, b.Sent);
}

void TTermForm::AppendToView(const std::string& data, bool sent) {
  if (data.empty()) return;
  MPHexEditorEx1->Append(data, sent);
}

void TTermForm::SendButtonClick() {
  if (port_ == nullptr) return;
  // A socket port whose connection has gone throws; an exception must not
  // leave the slot.
  try {
    port_->Send(BufferToSend(BufferBytes(), Format()));
  } catch (const std::exception& e) {
    Message(e.what(), MB_OK | MB_ICONERROR);
  }
}

void TTermForm::FormatRadioGroupClick(TermFormat to) {
  // The buttons are checked by the time their click comes: whether the
  // format changed is told by the one the buffer is written in.
  const bool changed = to != bufferFormat_;
  SetFormat(to);
  if (changed) SetBufferBytes(ConvertBuffer(BufferBytes(), to));
}

void TTermForm::CopyForSend() { SetBufferBytes(GetViewSelection()); }

void TTermForm::ClearView() { MPHexEditorEx1->Clear(); }

void TTermForm::SaveView() {
  if (!chooser_) return;
  std::string path;
  if (!chooser_->ChooseSave(SaveDialog, path)) return;
  const std::string error = SaveFileAtomically(path, MPHexEditorEx1->Data().Bytes());
  if (!error.empty()) Message(error, MB_OK | MB_ICONERROR);
}

void TTermForm::ShowChecksum() {
  const std::string selected = ToCp1251(ToSendEdit->selectedText());
  const std::string buffer = BufferBytes();
  const std::string view = GetViewSelection();
  const std::string message = ChecksumMessage(ChecksumSource(selected, buffer, view), Format());
  if (!message.empty()) Message(message, MB_OK);
}

void TTermForm::StartCalculator() {
  const char* path = std::getenv("PATH");
  const std::string program = FindCalculator(path ? path : "");
  // Started directly, never through a shell; nothing is reported on failure.
  if (!program.empty()) QProcess::startDetached(ToQString(program), {});
}

void TTermForm::BuildMacroMenus() {
  SelectMacroMenu->clear();
  SaveMacroMenu->clear();
  for (int i = 1; i <= TTermMacros::kCount; ++i) {
    const QString caption = ToQString(macros_.Caption(i));
    QAction* select = SelectMacroMenu->addAction(caption);
    select->setObjectName(QString("SelectMacro%1").arg(i));
    select->setData(i);
    connect(select, &QAction::triggered, this, [this, i] { SelectMacro(i); });
    QAction* save = SaveMacroMenu->addAction(caption);
    save->setObjectName(QString("SaveMacro%1").arg(i));
    save->setData(i);
    connect(save, &QAction::triggered, this, [this, i] { SaveMacro(i); });
  }
}

void TTermForm::SelectMacro(int i) {
  const QList<QAction*> items = SelectMacroMenu->actions();
  if (i < 1 || i > items.size()) return;
  ToSendEdit->setText(ToQString(TTermMacros::TextOfCaption(items[i - 1]->text().toStdString())));
}

void TTermForm::SaveMacro(int i) {
  if (i < 1 || i > TTermMacros::kCount) return;
  macros_.SetValue(i, ToSendEdit->text().toStdString());
  const QString caption = ToQString(macros_.Caption(i));
  SaveMacroMenu->actions()[i - 1]->setText(caption);
  SelectMacroMenu->actions()[i - 1]->setText(caption);
}

int TTermForm::AskNumber(int kind) { return EnsureNetNumForm()->Execute(kind); }

void TTermForm::TestZem() {
  const int n = AskNumber(0);
  if (n < 0) return;
  if (Format() == TermFormat::Ascii) SetBufferBytes(TestZemAscii(n));
  else SetBinaryBuffer(TestZemBin(n));
}

void TTermForm::TestMerc200() {
  const int n = AskNumber(1);
  if (n >= 0) SetBinaryBuffer(zem::TestMerc200(n));
}

void TTermForm::TestMerc230() {
  const int n = AskNumber(2);
  if (n >= 0) SetBinaryBuffer(zem::TestMerc230(n));
}

void TTermForm::TestPSC() {
  const int n = AskNumber(3);
  if (n >= 0) SetBinaryBuffer(zem::TestPSC(n));
}

void TTermForm::TestSET_CS() {
  const int n = AskNumber(4);
  if (n >= 0) SetBinaryBuffer(zem::TestSET_CS(n));
}

void TTermForm::TestSET_CRC() {
  const int n = AskNumber(4);
  if (n >= 0) SetBinaryBuffer(zem::TestSET_CRC(n));
}

void TTermForm::CE68__Test() {
  const int n = AskNumber(5);
  if (n < 0) return;
  SetFormat(TermFormat::Ascii);
  SetBufferBytes(CE68Test(n));
}

void TTermForm::ShowBeside(const TForm1& owner) {
  if (!positioned_) {
    const QRect main = owner.frameGeometry();
    // This window will get the frame the window manager gave the main one.
    const QSize frame = main.size() - owner.size();
    const QRect stored(pos(), size() + frame);
    // A stored place was beside the main window where that window was in
    // its session; the main window is placed anew in each, so the place is
    // kept only where it leaves the main window clear now. (A place at the
    // screen's corner, written by earlier sessions that never showed the
    // terminal, is one of these.)
    if (!restored_ || stored.intersects(main)) {
      const QScreen* screen = owner.screen();
      const QRect area = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), main.size() * 2);
      constexpr int kGap = 8;
      // The main window's tool buttons ("Порт", dial, "Терм") stay clear
      // where the screen allows it.
      const int toolBar = owner.geometry().top() - main.top() +
                          owner.RxSpeedButton3->mapTo(&owner, QPoint(0, owner.RxSpeedButton3->height())).y();
      const QRect r = PlaceBeside(main, size() + frame, LeastSize(*this) + frame, area, kGap, toolBar);
      move(r.topLeft());
      resize(r.size() - frame);
    }
    positioned_ = true;
  }
  show();
  raise();
}

void TTermForm::RestoreStorage() {
  if (settingsFile_.empty()) return;
  IniFile ini(settingsFile_);
  if (!ini.Load()) return;
  const char* s = kStorageSection;
  restored_ = place_.ReadFrom(ini, s);
  SetFormat(ini.ReadInteger(s, "FormatRadioGroup.ItemIndex", 0) == 1 ? TermFormat::Bin : TermFormat::Ascii);
  ToSendEdit->setText(ToQString(ini.ReadString(s, "ToSendEdit.Text", "")));
  SaveDialog.InitialDir = ini.ReadString(s, "SaveDialog.InitialDir", "");
  for (int i = 1; i <= TTermMacros::kCount; ++i) macros_.SetValue(i, ini.ReadString(s, std::to_string(i), ""));
}

void TTermForm::SaveStorage() {
  if (settingsFile_.empty()) return;
  IniFile ini(settingsFile_);
  if (!ini.Load()) {  // never replace a file we could not read
    if (saveTeller_) saveTeller_->TellUnreadable(ini.LoadedFrom());
    return;
  }
  const char* s = kStorageSection;
  place_.WriteTo(ini, s);
  ini.WriteInteger(s, "FormatRadioGroup.ItemIndex", Format() == TermFormat::Bin ? 1 : 0);
  ini.WriteString(s, "SaveDialog.InitialDir", SaveDialog.InitialDir);
  // The buffer and the macros have no length limit: a whole view copied
  // into them could take the file past what the program reads, and a file
  // it cannot read would cost every setting in it at the next start. What
  // does not fit is left out, and the file keeps what it held for it.
  std::vector<std::string> notStored;
  // A value in the file is one line: a line break in one (a frame copied
  // for sending ends in CR LF) is stored as a blank, and what comes back
  // at the next start, and is sent, differs from what was kept.
  std::vector<std::string> breaksLost;
  const auto store = [&](const std::string& key, const std::string& value, std::string name) {
    if (!ini.WriteStringWithin(s, key, value, kMaxSettingsFile - kTermSettingsRoom))
      notStored.push_back(std::move(name));
    else if (value.find_first_of("\r\n") != std::string::npos)
      breaksLost.push_back(std::move(name));
  };
  store("ToSendEdit.Text", ToSendEdit->text().toStdString(), "буфер отправки");
  for (int i = 1; i <= TTermMacros::kCount; ++i)
    store(std::to_string(i), macros_.Value(i), "макрос " + std::to_string(i));
  if (!saveTeller_ || !saveTeller_->Save(ini)) return;
  if (!notStored.empty()) saveTeller_->Tell(TermValuesNotStoredText(ini.FileName(), notStored));
  // Saved, with a change: a warning, not a failure.
  if (!breaksLost.empty())
    saveTeller_->Tell(TermLineBreaksNotStoredText(ini.FileName(), breaksLost), MB_ICONWARNING);
}

}  // namespace zem
