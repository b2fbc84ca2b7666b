/*
 * Builds the dialog that edits modem start-up variants: a tab bar picks the variant, two combo
 * boxes show its channel and SIM items, and a tree grid shows its frames, each cell editable in
 * place. All data changes go through Model. Each button handler calls a Model method, then
 * RebuildTabs or RebuildGrid with the tab or row to select, because the widgets are rebuilt from
 * Model rather than patched. The filling_ flag is raised while code fills widgets, so that the
 * change signals this fires don't write back into Model. Window place and column widths are read
 * from the settings file at construction and written back in done.
 */
#include "configurator/app/ModemInitVars.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

#include "gui/QtUserInterface.h"
#include "platform/IniFile.h"

namespace zem {

namespace {
// Serves as both the window title and the caption of every message box the dialog shows.
constexpr const char* kCaption = "Варианты инициализации модема";

// The design widths suit a smaller font than the system's: a column starts
// no narrower than its caption, a number column no narrower than a
// five-digit value, and "Передача" as wide as a typical modem command.
int FittedColumnWidth(const QTreeWidget* tree, int column) {
  const QFontMetrics cells(tree->font());
  // Added to each measured sample text: two space widths plus 8 px, so with a 7 px space it is 22
  // px.
  const int pad = 2 * cells.horizontalAdvance(' ') + 8;
  // Starts from the larger of the design width and the header's own size hint, so the caption
  // always fits; the two checks below can only widen the column further.
  int width = std::max(kFrameColumnWidths[column], tree->header()->sectionSizeHint(column));
  if (column < fcText) width = std::max(width, cells.horizontalAdvance("00000") + pad);
  if (column == fcText) width = std::max(width, cells.horizontalAdvance("AT+WIPBR=2,6,11,\"internet\"$0D") + pad);
  return width;
}

// A one-character button fixed at 32 px wide, whose tooltip carries the word the character stands
// for.
QPushButton* SmallButton(const char* text, const char* hint, const char* name, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setToolTip(hint);
  b->setFixedWidth(32);
  return b;
}
}  // namespace

// A flat list with no root decoration and one row selected at a time; editing starts on a
// double-click, on the edit key, or on a click in a cell that is already selected.
TFramesTree::TFramesTree(QWidget* parent) : QTreeWidget(parent) {
  setRootIsDecorated(false);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::SelectedClicked);
}

// Acts only while the view is editing; it looks among the viewport's visible QLineEdit children.
// commitData writes the editor's text into the item, which emits itemChanged and so reaches
// CellEdited, and closeEditor with NoHint closes it without moving to another cell.
void TFramesTree::CommitOpenEditor() {
  if (state() != QAbstractItemView::EditingState) return;
  for (QLineEdit* editor : viewport()->findChildren<QLineEdit*>()) {
    if (!editor->isVisible()) continue;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
}

TModemInitVarsForm::TModemInitVarsForm(SettingsLocation settingsFile, QWidget* parent)
    : QDialog(parent), settingsFile_(std::move(settingsFile)), notifier_(std::make_shared<QtUserNotifier>(this)) {
  setObjectName("ModemInitVarsForm");
  // The lambda reads notifier_ each time it runs, so a notifier given later through SetNotifier
  // also receives the save reports.
  saveTeller_ = TSettingsSaveTeller::WithStderrLog([this](const std::string& text, unsigned icon) {
    if (notifier_) notifier_->MessageBox(text, kCaption, MB_OK | icon);
  });
  setWindowTitle(kCaption);
  setSizeGripEnabled(true);
  setMinimumSize(500, 200);

  TabControl = new QTabBar(this);
  TabControl->setObjectName("TabControl");
  TabControl->setShape(QTabBar::RoundedNorth);
  TabControl->setExpanding(false);

  ChannelCB = new QComboBox(this);
  ChannelCB->setObjectName("ChannelCB");
  for (const char* item : kChannelItems) ChannelCB->addItem(item);
  SIMCardCB = new QComboBox(this);
  SIMCardCB->setObjectName("SIMCardCB");
  for (const char* item : kSimCardItems) SIMCardCB->addItem(item);

  FramesVSTree = new TFramesTree(this);
  FramesVSTree->setObjectName("FramesVSTree");
  QStringList headers;
  for (const char* c : kFrameColumnCaptions) headers << c;
  FramesVSTree->setHeaderLabels(headers);
  // Widths are fitted after the header labels are set, because sectionSizeHint measures those
  // captions.
  for (int c = 0; c < kFrameColumnCount; ++c) FramesVSTree->setColumnWidth(c, FittedColumnWidth(FramesVSTree, c));

  auto* variants = new QGroupBox("Варианты", this);
  AddVariantButton = SmallButton("+", "Добавить", "AddVariantButton", variants);
  DelVariantButton = SmallButton("-", "Удалить", "DelVariantButton", variants);
  VarLeftButton = SmallButton("<", "Переместить левее", "VarLeftButton", variants);
  VarRightButton = SmallButton(">", "Переместить правее", "VarRightButton", variants);
  auto* vl = new QHBoxLayout(variants);
  for (auto* b : {AddVariantButton, DelVariantButton, VarLeftButton, VarRightButton}) vl->addWidget(b);

  auto* frames = new QGroupBox("Фреймы", this);
  AddFrameButton = SmallButton("+", "Добавить", "AddFrameButton", frames);
  DelFrameButton = SmallButton("-", "Удалить", "DelFrameButton", frames);
  FrameUpButton = SmallButton("<", "Переместить выше", "FrameUpButton", frames);
  FrameDownButton = SmallButton(">", "Переместить ниже", "FrameDownButton", frames);
  auto* fl = new QHBoxLayout(frames);
  for (auto* b : {AddFrameButton, DelFrameButton, FrameUpButton, FrameDownButton}) fl->addWidget(b);

  TemplateRzMB = new QPushButton("Шаблоны", this);
  TemplateRzMB->setObjectName("TemplateRzMB");
  TemplateMenu = new QMenu(TemplateRzMB);
  TemplateMenu->setObjectName("TemplateMenu");
  const auto& templates = ModemInitTemplates();
  for (size_t i = 0; i < templates.size(); ++i) {
    QAction* a = TemplateMenu->addAction(ToQString(templates[i].Caption));
    a->setObjectName(ToQString(templates[i].Name));
    // Each action captures its template's index. A template with empty NewVariantFrames is
    // followed by a grid rebuild only, with no row selected; one that has them rebuilds the tabs
    // at Model.CurrentVariant, which also rebuilds the grid through TabControlChange.
    connect(a, &QAction::triggered, this, [this, i] {
      Model.ApplyTemplate(static_cast<int>(i));
      if (ModemInitTemplates()[i].NewVariantFrames.empty()) {
        RebuildGrid(-1);
      } else {
        RebuildTabs(Model.CurrentVariant);
      }
    });
  }
  TemplateRzMB->setMenu(TemplateMenu);

  Button1 = new QPushButton("Подтвердить", this);
  Button1->setObjectName("Button1");
  Button1->setDefault(true);

  auto* top = new QHBoxLayout;
  top->addWidget(TabControl, 1);
  top->addWidget(new QLabel("Канал №", this));
  top->addWidget(ChannelCB);
  top->addWidget(new QLabel("SIM карта", this));
  top->addWidget(SIMCardCB);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(variants);
  bottom->addWidget(frames);
  bottom->addWidget(TemplateRzMB);
  bottom->addStretch();
  bottom->addWidget(Button1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(FramesVSTree, 1);
  layout->addLayout(bottom);
  int gridWidth = 0;
  for (int c = 0; c < kFrameColumnCount; ++c) gridWidth += FramesVSTree->columnWidth(c);
  // Width is the sum of the fitted columns plus 60, at least 700: columns summing to 720 give a
  // window 780 wide and 380 high.
  resize(std::max(700, gridWidth + 60), 380);

  // While filling_ is raised the tabs and combos are being set from Model, so their signals must
  // not be handled as user changes.
  connect(TabControl, &QTabBar::currentChanged, this, [this] {
    if (!filling_) TabControlChange();
  });
  connect(ChannelCB, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!filling_) Model.SetChannelItem(i);
  });
  connect(SIMCardCB, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!filling_) Model.SetSimCardItem(i);
  });
  connect(AddVariantButton, &QPushButton::clicked, this, [this] {
    Model.AddVariant();
    RebuildTabs(Model.CurrentVariant);
  });
  connect(DelVariantButton, &QPushButton::clicked, this, [this] {
    // Each of these Model calls returns false when nothing changed, and then the tabs are left as
    // they are.
    if (Model.DeleteVariant()) RebuildTabs(Model.CurrentVariant);
  });
  connect(VarLeftButton, &QPushButton::clicked, this, [this] {
    if (Model.MoveVariantLeft()) RebuildTabs(Model.CurrentVariant);
  });
  connect(VarRightButton, &QPushButton::clicked, this, [this] {
    if (Model.MoveVariantRight()) RebuildTabs(Model.CurrentVariant);
  });
  // AddFrame takes the selected row (-1 when none) and returns the row the grid should select
  // afterwards.
  connect(AddFrameButton, &QPushButton::clicked, this, [this] { RebuildGrid(Model.AddFrame(SelectedRow())); });
  connect(DelFrameButton, &QPushButton::clicked, this, [this] {
    // Deleting needs a selected row; without one the click does nothing.
    if (SelectedRow() >= 0) RebuildGrid(Model.DeleteFrame(SelectedRow()));
  });
  connect(FrameUpButton, &QPushButton::clicked, this, [this] { RebuildGrid(Model.MoveFrameUp(SelectedRow())); });
  connect(FrameDownButton, &QPushButton::clicked, this,
          [this] { RebuildGrid(Model.MoveFrameDown(SelectedRow())); });
  connect(FramesVSTree, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateFrameButtons(); });
  connect(FramesVSTree, &QTreeWidget::itemChanged, this,
          [this](QTreeWidgetItem* item, int column) { CellEdited(item, column); });
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);

  // Restores the stored place and widths first, then shows the dialog's starting state until the
  // caller loads real data.
  RestoreStorage();
  LoadVariants({}, TModemInitFrameList());
}

TModemInitVarsForm::~TModemInitVarsForm() = default;

void TModemInitVarsForm::LoadVariants(TModemInitVariantArray variants, const TModemInitFrameList& frames) {
  Model.LoadVariants(std::move(variants), frames);
  RebuildTabs(0);
}

// filling_ stays raised while tabs are removed and added, so currentChanged doesn't run
// TabControlChange for each passing index; it is called once at the end. "-" is enabled only with
// two or more tabs, so the last variant can't be deleted here.
void TModemInitVarsForm::RebuildTabs(int select) {
  filling_ = true;
  while (TabControl->count() > 0) TabControl->removeTab(0);
  for (size_t i = 0; i < Model.Variants.size(); ++i) TabControl->addTab("Вариант " + QString::number(i + 1));
  TabControl->setCurrentIndex(select);
  filling_ = false;
  DelVariantButton->setEnabled(TabControl->count() > 1);
  TabControlChange();
}

// Returns with nothing changed when there is no tab (-1) or the index lies beyond Model.Variants.
// Otherwise it makes the tab Model's current variant and shows its channel and SIM items under
// filling_. The move buttons follow the tab's position: with 3 tabs, tab 0 enables only ">" and
// tab 2 only "<". Finally the grid is rebuilt with no row selected.
void TModemInitVarsForm::TabControlChange() {
  const int tab = TabControl->currentIndex();
  if (tab < 0 || tab >= static_cast<int>(Model.Variants.size())) return;
  Model.CurrentVariant = tab;
  filling_ = true;
  ChannelCB->setCurrentIndex(Model.ChannelItem());
  SIMCardCB->setCurrentIndex(Model.SimCardItem());
  filling_ = false;
  VarLeftButton->setEnabled(tab >= 1);
  VarRightButton->setEnabled(tab + 1 < TabControl->count());
  RebuildGrid(-1);
}

// When Model.RowFrame gives no frame for the row, every cell shows kBadFrameCell instead.
void TModemInitVarsForm::FillRow(QTreeWidgetItem* item, int row) {
  const TModemInitFrame* frame = Model.RowFrame(row);
  for (int c = 0; c < kFrameColumnCount; ++c)
    item->setText(c, frame ? ToQString(FrameCellText(*frame, c)) : QString(kBadFrameCell));
}

// Adding items and setting their text emits itemChanged, hence filling_. Passing -1, or any row
// without an item, leaves nothing selected, because topLevelItem returns null for it.
void TModemInitVarsForm::RebuildGrid(int select) {
  filling_ = true;
  FramesVSTree->clear();
  for (int r = 0; r < Model.RowCount(); ++r) {
    auto* item = new QTreeWidgetItem(FramesVSTree);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    FillRow(item, r);
  }
  filling_ = false;
  SelectRow(select);
  UpdateFrameButtons();
}

// Selection is single, so the first selected item is the only one.
int TModemInitVarsForm::SelectedRow() const {
  const auto items = FramesVSTree->selectedItems();
  return items.isEmpty() ? -1 : FramesVSTree->indexOfTopLevelItem(items.front());
}

// Setting the current item too makes the keyboard focus row follow the selection.
void TModemInitVarsForm::SelectRow(int row) {
  FramesVSTree->clearSelection();
  if (QTreeWidgetItem* item = FramesVSTree->topLevelItem(row)) {
    FramesVSTree->setCurrentItem(item);
    item->setSelected(true);
  }
}

// "-" is enabled whenever rows exist, even with none selected; its handler then does nothing. With
// 4 rows and row 3 selected, up is on and down is off.
void TModemInitVarsForm::UpdateFrameButtons() {
  const int row = SelectedRow();
  const int rows = Model.RowCount();
  DelFrameButton->setEnabled(rows > 0);
  FrameUpButton->setEnabled(row >= 1);
  FrameDownButton->setEnabled(row >= 0 && row + 1 < rows);
}

// SetFrameCell parses the cell text into the frame; on refusal it returns false with the reason in
// error, shown as a warning. Refilling the row sets text, which emits itemChanged again, so it
// runs under filling_ to avoid re-entering here.
void TModemInitVarsForm::CellEdited(QTreeWidgetItem* item, int column) {
  if (filling_) return;
  const int row = FramesVSTree->indexOfTopLevelItem(item);
  TModemInitFrame* frame = Model.RowFrame(row);
  if (frame) {
    std::string error;
    if (!SetFrameCell(*frame, column, item->text(column).toStdString(), error) && notifier_)
      notifier_->MessageBox(error, kCaption, MB_OK | MB_ICONWARNING);
  }
  // Show what is kept: the value taken, or the old one after a refusal.
  filling_ = true;
  FillRow(item, row);
  filling_ = false;
}

// Both accept and reject pass through done, so a cell still being edited is taken into Model on
// either close before the settings are saved.
void TModemInitVarsForm::done(int result) {
  FramesVSTree->CommitOpenEditor();
  SaveStorage();
  // It opens next where it is closed now. A dialog that was never given a
  // place is centred anew at each showing, over wherever the user moved it.
  setAttribute(Qt::WA_Moved);
  QDialog::done(result);
}

// Does nothing when there is no file, the file can't be loaded, or the section is absent. Columns
// without a stored width keep their fitted one.
void TModemInitVarsForm::RestoreStorage() {
  if (settingsFile_.empty()) return;
  IniFile ini(settingsFile_);
  if (!ini.Load() || !ini.SectionExists(kStorageSection)) return;
  place_.ReadFrom(ini, kStorageSection);
  const auto widths = ParseColumnsWidth(ini.ReadString(kStorageSection, "ColumnsWidth", ""), kFrameColumnCount);
  for (size_t c = 0; c < widths.size(); ++c)
    if (widths[c]) FramesVSTree->setColumnWidth(static_cast<int>(c), *widths[c]);
}

// Writes the window place and every column's width; saveTeller_ performs the write and reports a
// failure.
void TModemInitVarsForm::SaveStorage() {
  if (settingsFile_.empty()) return;
  IniFile ini(settingsFile_);
  if (!ini.Load()) {  // an unreadable file is not replaced by a new one
    if (saveTeller_) saveTeller_->TellUnreadable(ini.LoadedFrom());
    return;
  }
  place_.WriteTo(ini, kStorageSection);
  std::vector<int> widths;
  for (int c = 0; c < kFrameColumnCount; ++c) widths.push_back(FramesVSTree->columnWidth(c));
  ini.WriteString(kStorageSection, "ColumnsWidth", FormatColumnsWidth(widths));
  if (saveTeller_) saveTeller_->Save(ini);
}

}  // namespace zem
