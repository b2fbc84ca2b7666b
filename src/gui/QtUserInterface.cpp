#include "gui/QtUserInterface.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>
#include <QThread>

#include "core/Devices32.h"

namespace zem {

int QtUserNotifier::MessageBox(const std::string& AText, const std::string& ACaption, unsigned AFlags) {
  QMessageBox box(parent_);
  box.setWindowTitle(QString::fromStdString(ACaption));
  box.setText(QString::fromStdString(AText));
  switch (AFlags & 0xF0) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  switch (AFlags & 0x0F) {
    case MB_OKCANCEL: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MB_ABORTRETRYIGNORE:
      box.setStandardButtons(QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore);
      break;
    case MB_YESNOCANCEL: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel); break;
    case MB_YESNO: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case MB_RETRYCANCEL: box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel); break;
    default: box.setStandardButtons(QMessageBox::Ok); break;
  }
  switch (box.exec()) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Abort: return IDABORT;
    case QMessageBox::Retry: return IDRETRY;
    case QMessageBox::Ignore: return IDIGNORE;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: return IDCANCEL;
  }
}

QString QtNameFilters(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split('|');
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString text = parts[i];
    QString pattern = parts[i + 1];
    if (!pattern.contains('*')) pattern = "*." + pattern;
    if (!text.contains('(')) text += " (" + pattern + ")";
    else if (!text.contains(pattern)) text = text.left(text.indexOf('(')) + "(" + pattern + ")";
    filters << text;
  }
  return filters.join(";;");
}

QString QtDefaultSuffix(const std::string& ext) {
  QString suffix = QString::fromStdString(ext);
  while (suffix.startsWith('*') || suffix.startsWith('.')) suffix.remove(0, 1);
  return suffix;
}

namespace {
bool Run(QWidget* parent, const FileDialogRequest& r, QFileDialog::AcceptMode mode, std::string& path) {
  QFileDialog dialog(parent, QString::fromStdString(r.Title), QString::fromStdString(r.InitialDir));
  dialog.setAcceptMode(mode);
  dialog.setNameFilter(QtNameFilters(r.Filter));
  dialog.setDefaultSuffix(QtDefaultSuffix(r.DefaultExt));
  dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  if (!r.FileName.empty()) dialog.selectFile(QString::fromStdString(r.FileName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  path = dialog.selectedFiles().front().toStdString();
  return true;
}
}  // namespace

bool QtFileChooser::ChooseOpen(const FileDialogRequest& ARequest, std::string& APath) {
  return Run(parent_, ARequest, QFileDialog::AcceptOpen, APath);
}

bool QtFileChooser::ChooseSave(const FileDialogRequest& ARequest, std::string& APath) {
  return Run(parent_, ARequest, QFileDialog::AcceptSave, APath);
}

void InstallQtWaitHook() {
  TCustomDevice::SetWaitHook([] {
    auto* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) QCoreApplication::processEvents();
  });
}

void RemoveQtWaitHook() { TCustomDevice::SetWaitHook(nullptr); }

bool Guarded(const std::function<void()>& action, const std::function<void(const std::string&)>& report,
             const std::string& fallback) {
  std::string error = fallback;
  try {
    action();
    return true;
  } catch (const std::exception& e) {
    if (*e.what()) error = e.what();
  } catch (...) {
  }
  if (report) report(error);
  return false;
}

}  // namespace zem
