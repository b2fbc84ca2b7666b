#pragma once
// "Варианты инициализации модема": the editor of a module's GPRS start-up
// variants. Each variant is a tab; its frames are rows of the grid, edited in
// place. The data live in a TModemInitVarsModel; the caller loads it before
// the modal run and reads it after a confirmation.

#include <QDialog>
#include <QTreeWidget>

#include <memory>
#include <string>

#include "configurator/ModemInitVarsLogic.h"
#include "configurator/MainFormLogic.h"
#include "gui/QtUserInterface.h"
#include "platform/UserInterface.h"

class QComboBox;
class QMenu;
class QPushButton;
class QTabBar;

namespace zem {

// The frame grid: every cell editable in place, one row selected at a time.
class TFramesTree : public QTreeWidget {
 public:
  explicit TFramesTree(QWidget* parent = nullptr);
  // Writes back and closes a cell editor that is open.
  void CommitOpenEditor();
};

class TModemInitVarsForm : public QDialog {
  Q_OBJECT
 public:
  static constexpr const char* kStorageSection = "SenderCfgForm";

  // settingsFile: the program's settings file, for the window position and
  // the column widths (empty: nothing is restored or stored).
  explicit TModemInitVarsForm(SettingsLocation settingsFile, QWidget* parent = nullptr);
  ~TModemInitVarsForm() override;

  void SetNotifier(std::shared_ptr<UserNotifier> notifier) { notifier_ = std::move(notifier); }
  // Where a failed save of the window's settings is told (by default on
  // stderr and in a box of the window's own).
  void SetSaveTeller(std::shared_ptr<TSettingsSaveTeller> teller) { saveTeller_ = std::move(teller); }

  // Takes the variants and a copy of the list, one tab per variant, and
  // shows the first.
  void LoadVariants(TModemInitVariantArray variants, const TModemInitFrameList& frames);
  // Shows the variant of the selected tab.
  void TabControlChange();

  // The row selected in the grid, -1 when none.
  int SelectedRow() const;
  void SelectRow(int row);

  TModemInitVarsModel Model;

  QTabBar* TabControl;
  QComboBox* ChannelCB;
  QComboBox* SIMCardCB;
  TFramesTree* FramesVSTree;
  QPushButton* AddVariantButton;
  QPushButton* DelVariantButton;
  QPushButton* VarLeftButton;
  QPushButton* VarRightButton;
  QPushButton* AddFrameButton;
  QPushButton* DelFrameButton;
  QPushButton* FrameUpButton;
  QPushButton* FrameDownButton;
  QPushButton* TemplateRzMB;
  QMenu* TemplateMenu;
  QPushButton* Button1;

  void done(int result) override;

 private:
  void RebuildTabs(int select);
  void FillRow(QTreeWidgetItem* item, int row);
  void RebuildGrid(int select);
  void UpdateFrameButtons();
  void CellEdited(QTreeWidgetItem* item, int column);
  void RestoreStorage();
  void SaveStorage();

  SettingsLocation settingsFile_;
  std::shared_ptr<UserNotifier> notifier_;
  std::shared_ptr<TSettingsSaveTeller> saveTeller_;
  bool filling_ = false;
  WindowPlace place_{*this};  // stored only once shown in this run
};

}  // namespace zem
