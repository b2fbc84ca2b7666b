// Pendrel's main window on the offscreen platform: its controls and
// settings file, its buttons and its unattended command-line run against
// the simulated ZOLV device on a pseudo-terminal.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>
#include <QScreen>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>
#include <QTreeWidgetItemIterator>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include "core/DeviceCodes.h"
#include "platform/IniFile.h"
#include "updater/UpdateProcedure.h"
#include "updater/UpdaterCommandLine.h"
#include "updater/app/PendrelTestApp.h"

namespace zem::testing {
namespace {

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(PendrelWindow, FirstStartShowsDefaultsAndNamedControls) {
  TempDir dir;
  Window w(dir);
  EXPECT_EQ(w->windowTitle(), QString::fromUtf8("Обновление ПО ZOLV-устройства"));
  for (const char* name : {"Panel1", "Panel2", "Panel3", "RzGroupBox1", "CB_Port", "CB_BaudRate", "SE_Timeout",
                           "RzButton8", "Label1", "LE", "RzButton1", "CB_ForceHighSpeed", "ContinueCB", "SE_BlockNum",
                           "RzButton2", "RzButton3", "RzButton4", "RzButton5", "RzButton6", "RzButton7", "RzButton9",
                           "RzButton10", "VST"}) {
    EXPECT_NE(w->findChild<QWidget*>(name), nullptr) << name;
  }
  EXPECT_EQ(w->CB_Port->currentText(), "COM1");
  EXPECT_EQ(w->CB_BaudRate->currentText(), "57600");
  EXPECT_EQ(w->CB_BaudRate->count(), 8);
  EXPECT_TRUE(w->CB_ForceHighSpeed->isChecked());
  EXPECT_EQ(w->LE->text(), "");
  EXPECT_EQ(w->SE_Timeout->value(), 300);
  EXPECT_EQ(w->Procedure().Updater().TimeOutMs(), 300);
  // Page Up and Page Down step the time-out by 500 ms.
  for (const auto& [key, value] : {std::pair{Qt::Key_PageUp, 800}, std::pair{Qt::Key_PageUp, 1300},
                                   std::pair{Qt::Key_PageDown, 800}}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w->SE_Timeout, &press);
    EXPECT_EQ(w->SE_Timeout->value(), value);
    EXPECT_EQ(w->Procedure().Updater().TimeOutMs(), value);
  }
  w->SE_Timeout->setValue(300);
  EXPECT_FALSE(w->SE_BlockNum->isEnabled());
  EXPECT_EQ(w->OpenDialog1.InitialDir, dir.Path());
  // No arguments: no run, and the window stays.
  EXPECT_FALSE(w->CommandLineRun().Ran);
  EXPECT_EQ(w->ExitStatus(), 0);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->Procedure().Logger()->Children(), nullptr);
}

TEST(PendrelWindow, SettingsClampTheSpeedAndComeBackAfterSave) {
  struct Case {
    const char* stored;
    int index;
  };
  for (const Case& c : {Case{"12", 7}, Case{"-3", 0}, Case{"2", 2}, Case{"x", 6}}) {
    TempDir dir;
    WriteFile(dir.Path() + "/pendrel.settings", std::string("[common]\nBaud rate=") + c.stored + "\n");
    Window w(dir);
    EXPECT_EQ(w->CB_BaudRate->currentIndex(), c.index) << c.stored;
  }

  TempDir dir;
  {
    Window w(dir);
    w->CB_Port->setEditText("/dev/ttyUSB3");
    w->CB_BaudRate->setCurrentIndex(3);
    w->LE->setText(QString::fromUtf8("/srv/прошивка.fw"));
    w->CB_ForceHighSpeed->setChecked(false);
    w->SE_Timeout->setValue(1200);
    EXPECT_EQ(w->Procedure().Updater().TimeOutMs(), 1200);
    w->Procedure().Logger()->SetColumnWidth(1, 0);
    w.Close();
  }
  IniFile ini(dir.Path() + "/pendrel.settings");
  ASSERT_TRUE(ini.Load());
  EXPECT_EQ(ini.ReadString("common", "Port", ""), "/dev/ttyUSB3");
  EXPECT_EQ(ini.ReadInteger("common", "Baud rate", -1), 3);
  EXPECT_EQ(ini.ReadString("common", "FW file", ""), "/srv/прошивка.fw");
  EXPECT_FALSE(ini.ReadBool("common", "ForceHighSpeed", true));
  EXPECT_EQ(ini.ReadString("common", "Open file Dlg last dir", ""), dir.Path());
  EXPECT_EQ(ini.ReadString("common", "Logger settings", "").substr(0, 8), "4A42494E");

  Window again(dir);
  EXPECT_EQ(again->CB_Port->currentText(), "/dev/ttyUSB3");
  EXPECT_EQ(again->CB_BaudRate->currentText(), "9600");
  EXPECT_EQ(again->LE->text(), QString::fromUtf8("/srv/прошивка.fw"));
  EXPECT_FALSE(again->CB_ForceHighSpeed->isChecked());
  EXPECT_EQ(again->SE_Timeout->value(), 1200);
  EXPECT_EQ(again->Procedure().Updater().TimeOutMs(), 1200);
  // A stored width of 0 is applied as 0.
  EXPECT_EQ(again->Procedure().Logger()->ColumnWidth(1), 0);
  EXPECT_EQ(again->LogFrame()->VST()->header()->sectionSize(1), 0);
}

// A stored place is bounded by the screen: once on screen, the whole
// window lies on it, frame included (the offscreen platform frames its
// windows as a window manager does).
TEST(PendrelWindow, StoredPlaceIsBoundedByTheScreen) {
  TestApp();
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  enum Where { Anywhere, AtThePlaceStored, InTheBottomRightCorner };
  struct Case {
    std::string place;
    QSize kept;  // the stored size, where it fits: kept as it is
    Where where;
  };
  const Case cases[] = {
      {"Left=2147483647\nTop=-2147483648\nWidth=2147483647\nHeight=2147483647\n", {}, Anywhere},
      {"Left=-500\nTop=99999\nWidth=1\nHeight=-7\n", {}, Anywhere},
      {"Left=20\nTop=30\nWidth=500\nHeight=320\n", QSize(500, 320), AtThePlaceStored},
      // Saved near the right and bottom edges.
      {"Left=" + std::to_string(area.right() - 200) + "\nTop=" + std::to_string(area.bottom() - 100) +
           "\nWidth=500\nHeight=320\n",
       QSize(500, 320), InTheBottomRightCorner},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.place);
    TempDir dir;
    WriteFile(dir.Path() + "/pendrel.settings", "[TForm1]\n" + c.place);
    Window w(dir);
    ASSERT_TRUE(PumpUntil([&] { return w->windowHandle() && w->windowHandle()->isExposed(); }));
    const QRect frame = w->frameGeometry();
    ASSERT_NE(frame, w->geometry()) << "the platform gives the window no frame";
    EXPECT_GE(w->width(), w->minimumWidth());
    EXPECT_GE(w->height(), w->minimumHeight());
    EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                      << frame.height();
    if (c.kept.isValid()) {
      EXPECT_EQ(w->size(), c.kept);
    }
    if (c.where == AtThePlaceStored) {
      EXPECT_EQ(w->pos(), QPoint(20, 30));
    }
    if (c.where == InTheBottomRightCorner) {
      EXPECT_EQ(frame.bottomRight(), area.bottomRight());
    }
    // It paints.
    EXPECT_FALSE(w->grab().isNull());
  }
}

// Closed maximized, the window keeps its normal place and size: the next
// run opens it there, not screen-sized.
TEST(PendrelWindow, AWindowClosedMaximizedOpensAtItsNormalPlace) {
  TempDir dir;
  const std::string stored = "Left=20\nTop=30\nWidth=500\nHeight=320\n";
  WriteFile(dir.Path() + "/pendrel.settings", "[TForm1]\n" + stored);
  {
    Window w(dir);
    ASSERT_TRUE(PumpUntil([&] { return w->windowHandle() && w->windowHandle()->isExposed(); }));
    w->showMaximized();
    ASSERT_TRUE(PumpUntil([&] { return w->width() > 500 && w->height() > 320; }));
    w->close();
  }
  IniFile ini(dir.Path() + "/pendrel.settings");
  ASSERT_TRUE(ini.Load());
  std::string saved;
  for (const char* key : {"Left", "Top", "Width", "Height"})
    saved += key + ("=" + ini.ReadString("TForm1", key, "")) + "\n";
  EXPECT_EQ(saved, stored);
  Window again(dir);
  EXPECT_FALSE(again->isMaximized());
  EXPECT_EQ(QRect(again->pos(), again->size()), QRect(20, 30, 500, 320));
}

// The window's place is stored from a run that showed the window on a
// display, as it then is. A run without a display (the offscreen platform
// standing in for one, as in an unattended run from a script) and a window
// never shown leave the place as the file holds it, and no place where the
// file holds none; the rest of the settings is saved in every case.
TEST(PendrelWindow, OnlyAWindowShownOnADisplayStoresItsPlace) {
  TestApp();
  struct Case {
    const char* what;
    bool headless;
    bool shown;
  };
  const Case cases[] = {
      {"shown on a display", false, true},
      {"shown without a display", true, true},
      {"never shown", false, false},
  };
  const std::string stored = "Left=1500\nTop=700\nWidth=600\nHeight=400\n";
  const std::string moved = "Left=20\nTop=30\nWidth=500\nHeight=320\n";
  for (const Case& c : cases) {
    for (const bool placed : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (placed ? ", a place stored" : ", no place stored"));
      TempDir dir;
      const std::string file = dir.Path() + "/pendrel.settings";
      WriteFile(file, "[TForm1]\n" + (placed ? stored : std::string()) + "SE_Timeout.Value=700\n");
      TForm1Options o;
      o.Arguments = {"pendrel"};
      o.SettingsFile = file;
      o.ProgramDir = dir.Path();
      o.Notifier = std::make_shared<RecordingNotifier>();
      o.Headless = c.headless;
      {
        TForm1 form(o);
        if (c.shown) form.show();
        ASSERT_TRUE(PumpUntil([&] { return form.CommandLineDone(); }, 60000));
        // Wherever the window stands now (put there by the user, or by a
        // platform without a display), only a window seen there has it as
        // its place.
        form.move(20, 30);
        form.resize(500, 320);
        form.CB_Port->setEditText("/dev/ttyUSB3");
      }
      IniFile ini(file);
      ASSERT_TRUE(ini.Load());
      EXPECT_EQ(ini.ReadString("common", "Port", ""), "/dev/ttyUSB3");
      std::string place;
      for (const char* key : {"Left", "Top", "Width", "Height"})
        if (ini.ValueExists("TForm1", key)) place += key + ("=" + ini.ReadString("TForm1", key, "")) + "\n";
      const bool seen = c.shown && !c.headless;
      EXPECT_EQ(place, seen ? moved : placed ? stored : "");
    }
  }
}

TEST(PendrelWindow, AnUnreadableSettingsFileIsToldOnceAndKept) {
  TempDir dir;
  const std::string path = dir.Path() + "/pendrel.settings";
  // A FIFO where the file should be: it exists and cannot be read as one.
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  {
    Window w(dir);
    EXPECT_TRUE(w->SettingsUnreadable());
    EXPECT_EQ(w->CB_BaudRate->currentText(), "57600");
    const std::string note = "Файл настроек не прочитан и не будет перезаписан: " + path + ": это не обычный файл";
    EXPECT_EQ(DumpLog(w->Procedure().Logger()), std::vector<std::string>{note});
    w->CB_Port->setEditText("/dev/ttyUSB9");
    w.Close();
    EXPECT_EQ(w.notifier->Texts(), std::vector<std::string>{});
  }
  EXPECT_TRUE(std::filesystem::is_fifo(path));
  // A readable file is saved as before.
  TempDir other;
  WriteFile(other.Path() + "/pendrel.settings", "[common]\nPort=COM4\n");
  {
    Window w(other);
    EXPECT_FALSE(w->SettingsUnreadable());
    w->CB_Port->setEditText("COM5");
    w.Close();
  }
  IniFile ini(other.Path() + "/pendrel.settings");
  ASSERT_TRUE(ini.Load());
  EXPECT_EQ(ini.ReadString("common", "Port", ""), "COM5");
}

// Where the user's own settings file does not exist yet and the one prepared
// beside the program cannot be read (no access, a FIFO, too large, a folder,
// a loop of links, a name too long, a link to nothing), the window starts
// from its defaults, says so in the log with both files and how the
// prepared one is taken again, and keeps the user's settings in their own
// file, which the next start reads. The prepared one stays as it was.
TEST(PendrelWindow, AnUnreadablePreparedSettingsFileLeavesTheUsersOwnSettingsKept) {
  namespace fs = std::filesystem;
  TestApp();
  TempDir dir;
  const std::string beside = dir.Path() + "/pendrel.settings";
  // Beside a program whose name of 247 bytes a folder takes.
  const std::string longName = dir.Path() + "/" + std::string(247, 'n') + ".settings";
  const std::string gone = dir.Path() + "/share/pendrel.settings";
  const std::string own = dir.Path() + "/config/pendrel.settings";
  const std::string prepared = "[common]\nPort=/dev/prepared\n";
  enum class Kind { kNoAccess, kFifo, kLarge, kFolder, kLoop, kLongName, kDanglingLink };
  struct Case {
    const char* what;
    Kind kind;
    std::string reason;
  };
  const Case cases[] = {
      {"no access", Kind::kNoAccess, "нет прав доступа"},
      {"a FIFO", Kind::kFifo, "это не обычный файл"},
      {"too large", Kind::kLarge, "файл слишком велик"},
      {"a folder", Kind::kFolder, "это не обычный файл"},
      {"a loop of links", Kind::kLoop, "символические ссылки в пути ведут по кругу"},
      {"a name too long", Kind::kLongName, "слишком длинное имя файла"},
      {"a link to nothing", Kind::kDanglingLink, "это символическая ссылка на " + gone + ", а такого файла нет"},
  };
  for (const Case& c : cases) {
    if (c.kind == Kind::kNoAccess && ::geteuid() == 0) continue;
    SCOPED_TRACE(c.what);
    fs::remove_all(dir.Path() + "/config");
    fs::remove_all(beside);
    const std::string path = c.kind == Kind::kLongName ? longName : beside;
    switch (c.kind) {
      case Kind::kNoAccess:
        WriteFile(beside, prepared);
        ASSERT_EQ(::chmod(beside.c_str(), 0), 0);
        break;
      case Kind::kFifo: ASSERT_EQ(::mkfifo(beside.c_str(), 0644), 0); break;
      case Kind::kLarge:
        WriteFile(beside, prepared);
        ASSERT_EQ(::truncate(beside.c_str(), kMaxSettingsFile + 1), 0);
        break;
      case Kind::kFolder:
        ASSERT_EQ(::mkdir(beside.c_str(), 0755), 0);
        WriteFile(beside + "/keep", prepared);
        break;
      case Kind::kLoop: ASSERT_EQ(::symlink("pendrel.settings", beside.c_str()), 0); break;
      case Kind::kLongName: break;
      case Kind::kDanglingLink: ASSERT_EQ(::symlink(gone.c_str(), beside.c_str()), 0); break;
    }
    // What stands there (nothing where the name is too long).
    const auto kind = [](const std::string& name) {
      std::error_code ec;
      return fs::symlink_status(name, ec).type();
    };
    const fs::file_type made = kind(path);
    auto notifier = std::make_shared<RecordingNotifier>();
    TForm1Options o;
    o.Arguments = {"pendrel"};
    o.SettingsFile = SettingsLocation(own, path);
    o.ProgramDir = dir.Path();
    o.Notifier = notifier;
    {
      TForm1 form(o);
      form.show();
      ASSERT_TRUE(PumpUntil([&] { return form.CommandLineDone(); }, 60000));
      EXPECT_FALSE(form.SettingsUnreadable());
      EXPECT_EQ(form.CB_Port->currentText(), "COM1");
      EXPECT_EQ(DumpLog(form.Procedure().Logger()),
                std::vector<std::string>{PreparedSettingsNotReadText(path, c.reason, own)});
      form.CB_Port->setEditText("/dev/ttyUSB9");
    }
    EXPECT_EQ(notifier->Texts(), std::vector<std::string>{});
    IniFile saved(own);
    ASSERT_TRUE(saved.Load()) << saved.LoadError();
    EXPECT_EQ(saved.ReadString("common", "Port", ""), "/dev/ttyUSB9");
    // The prepared one is as it was made; nothing was made where a link
    // leads.
    EXPECT_EQ(kind(path), made);
    EXPECT_FALSE(fs::exists(dir.Path() + "/share"));
    TForm1 again(o);
    ASSERT_TRUE(PumpUntil([&] { return again.CommandLineDone(); }, 60000));
    EXPECT_EQ(again.CB_Port->currentText(), "/dev/ttyUSB9");
    EXPECT_EQ(DumpLog(again.Procedure().Logger()), std::vector<std::string>{});
  }
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"config", "pendrel.settings"}));
}

// Where no settings file can be (a file in place of its folder, a folder
// under its name, a folder name too long, a loop of symbolic links) there
// is nothing to keep, and a file made read-only is not replaced, by root
// either: the save as the window closes fails and says why.
TEST(PendrelWindow, SettingsThatCannotBeSavedWhereTheyShouldBeAreToldAtTheEnd) {
  TempDir dir;
  WriteFile(dir.Path() + "/file", "");
  std::filesystem::create_directories(dir.Path() + "/folder/keep");
  ASSERT_EQ(::symlink("loop", (dir.Path() + "/loop").c_str()), 0);
  const std::string kept = "[common]\nPort=COM4\n";
  const std::string readOnly = dir.Path() + "/readonly.settings";
  WriteFile(readOnly, kept);
  ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
  const std::string longName = dir.Path() + "/" + std::string(260, 'n');
  struct Case {
    std::string path;
    std::string reason;
  };
  const Case cases[] = {
      {dir.Path() + "/file/pendrel.settings",
       "не удалось создать файл " + dir.Path() + "/file/pendrel.settings: часть пути — файл, а не папка"},
      {dir.Path() + "/folder", "не удалось заменить файл " + dir.Path() + "/folder: это папка, а не файл"},
      {longName + "/pendrel.settings", "не удалось создать папку " + longName + " для файла " + longName +
                                           "/pendrel.settings: слишком длинное имя файла"},
      {dir.Path() + "/loop/pendrel.settings", "не удалось создать папку " + dir.Path() + "/loop для файла " +
                                                  dir.Path() +
                                                  "/loop/pendrel.settings: символические ссылки в пути ведут по кругу"},
      {readOnly, "не удалось записать файл " + readOnly + ": файл недоступен для записи (нет прав доступа)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Window w(dir, {}, "", c.path);
    EXPECT_FALSE(w->SettingsUnreadable());
    EXPECT_EQ(DumpLog(w->Procedure().Logger()), std::vector<std::string>{});
    w->CB_Port->setEditText("/dev/ttyUSB9");
    w.Close();
    EXPECT_EQ(w.notifier->Texts(), std::vector<std::string>{"Настройки не сохранены: " + c.reason});
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path() + "/folder/keep"));
  std::ifstream in(readOnly);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), kept);
}

TEST(PendrelWindow, PortBoxKeepsWhatIsTyped) {
  TempDir dir;
  Window w(dir);
  w->CB_Port->addItem("/dev/ttyS0");
  w->CB_Port->addItem("/dev/ttyUSB0");
  w->CB_Port->setEditText("");
  for (const QChar ch : QString("/dev/tty")) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(w->CB_Port->lineEdit(), &press);
    QApplication::sendEvent(w->CB_Port->lineEdit(), &release);
  }
  EXPECT_EQ(w->CB_Port->currentText(), "/dev/tty");
  EXPECT_EQ(w->CB_Port->lineEdit()->text(), "/dev/tty");
}

TEST(PendrelWindow, BrokenLoggerSettingsKeepTheDefaultWidths) {
  TempDir dir;
  WriteFile(dir.Path() + "/pendrel.settings", "[common]\nLogger settings=4A42494EZZ\n");
  Window w(dir);
  EXPECT_EQ(w->Procedure().Logger()->ColumnWidth(1), 200);
}

TEST(PendrelWindow, FileDialogStartsInTheFilesFolderAndFillsTheField) {
  TempDir dir;
  const std::string fw = WriteFirmware(dir, 32770);
  Window w(dir, {}, fw);
  w->LE->setText(QString::fromStdString(fw));
  w->RzButton1->click();
  ASSERT_EQ(w.chooser->calls, 1);
  EXPECT_EQ(w.chooser->last.Title, "Открыть firmware файл...");
  const std::string real = std::filesystem::canonical(dir.Path()).string();
  EXPECT_EQ(w.chooser->last.InitialDir, real);
  EXPECT_EQ(w.chooser->last.FileName, real + "/fw.fw");
  EXPECT_EQ(w->LE->text().toStdString(), fw);

  // A name without a folder: the last folder, else the program's.
  w->LE->setText("?");
  w->OpenDialog1.InitialDir = "/nonexistent/dir";
  w->RzButton1->click();
  EXPECT_EQ(w.chooser->last.InitialDir, dir.Path());

  // A relative answer is kept as the file it names now, wherever the next
  // run starts.
  *w.chooser = FixedFileChooser("sub/../fw.fw");
  w->RzButton1->click();
  EXPECT_EQ(w->LE->text().toStdString(), std::filesystem::current_path().string() + "/sub/../fw.fw");
}

// A field that names its file through a link ("lnk/../a.fw", lnk leading to
// a folder elsewhere) opens the dialog where the system finds that file,
// with that file selected: not in the folder the text folds to, where
// another a.fw would be taken for it.
TEST(PendrelWindow, FileDialogOpensWhereTheSystemFindsTheFile) {
  namespace fs = std::filesystem;
  TempDir dir, work, elsewhere;
  fs::create_directory(elsewhere / "sub");
  WriteFirmware(elsewhere, 32773, 61, "a.fw");
  WriteFirmware(work, 32770, 62, "a.fw");
  fs::create_symlink(elsewhere / "sub", work / "lnk");
  // A link to the file itself is selected as it is, in its own folder.
  fs::create_symlink(elsewhere / "a.fw", work / "flink.fw");
  const std::string real = fs::canonical(elsewhere.Path()).string();
  const std::string workReal = fs::canonical(work.Path()).string();
  struct Case {
    std::string field;
    std::string folder;
    std::string selected;
  };
  const Case cases[] = {
      {work / "lnk/../a.fw", real, real + "/a.fw"},
      {work / "flink.fw", workReal, workReal + "/flink.fw"},
  };
  Window w(dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    w->LE->setText(QString::fromStdString(c.field));
    w->RzButton1->click();
    EXPECT_EQ(w.chooser->last.InitialDir, c.folder);
    EXPECT_EQ(w.chooser->last.FileName, c.selected);
    EXPECT_TRUE(SameFirmwareFile(w.chooser->last.FileName, c.field));
    // Cancelled: the field stays as it was.
    EXPECT_EQ(w->LE->text().toStdString(), c.field);
  }
}

// What is typed into the file field is remembered as the file it names in
// the program's folder of the moment, ".." left for the system to follow.
TEST(PendrelWindow, ATypedFirmwareNameIsSavedWhole) {
  const std::string here = std::filesystem::current_path().string();
  struct Case {
    const char* typed;
    std::string saved;
  };
  const Case cases[] = {
      {"fw.fw", here + "/fw.fw"},
      {"./lnk/../fw.fw", here + "/lnk/../fw.fw"},
      {"/srv/fw/new.fw", "/srv/fw/new.fw"},
      {"", ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    {
      Window w(dir);
      w->LE->setText(QString::fromUtf8(c.typed));
      w.Close();
    }
    IniFile ini(dir.Path() + "/pendrel.settings");
    EXPECT_EQ(ini.ReadString("common", "FW file", "?"), c.saved) << c.typed;
  }
}

// A settings file that cannot be written is told: in the log and in a box
// over the window, once, naming the file; nothing is lost of the old one.
TEST(PendrelWindow, AFailedSettingsSaveIsTold) {
  namespace fs = std::filesystem;
  TempDir dir;
  const std::string path = dir.Path() + "/pendrel.settings";
  WriteFile(path, "[common]\nPort=COM4\n");
  Window w(dir);
  w->CB_Port->setEditText("COM5");
  // The folder goes and a file takes its name: no one, root neither, can
  // write there.
  const std::string moved = dir.Path() + ".moved";
  fs::rename(dir.Path(), moved);
  WriteFile(dir.Path(), "");
  w->close();
  fs::remove(dir.Path());
  fs::rename(moved, dir.Path());
  const auto texts = w.notifier->Texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].rfind("Настройки не сохранены: ", 0), 0u) << texts[0];
  EXPECT_NE(texts[0].find(path), std::string::npos) << texts[0];
  EXPECT_EQ(w.notifier->Flags()[0] & MB_ICONWARNING, MB_ICONWARNING);
  const auto log = DumpLog(w->Procedure().Logger());
  EXPECT_NE(std::find(log.begin(), log.end(), texts[0]), log.end());
  w.Close();
  EXPECT_EQ(w.notifier->Texts().size(), 1u);
  IniFile kept(path);
  EXPECT_EQ(kept.ReadString("common", "Port", ""), "COM4");

  // Once it can be written again, it is saved without a word.
  Window again(dir);
  again->CB_Port->setEditText("COM6");
  again.Close();
  EXPECT_TRUE(again.notifier->Texts().empty());
  EXPECT_EQ(IniFile(path).ReadString("common", "Port", ""), "COM6");
}

TEST(PendrelWindow, AnExceptionLeavingAButtonIsToldAndTheWindowStays) {
  struct ThrowingChooser : FileChooser {
    bool ChooseOpen(const FileDialogRequest&, std::string&) override { throw std::runtime_error("no dialog"); }
    bool ChooseSave(const FileDialogRequest&, std::string&) override { throw 1; }
  };
  TempDir dir;
  Window w(dir);
  TForm1Options o;
  o.SettingsFile = dir.Path() + "/other.settings";
  o.Notifier = w.notifier;
  o.Chooser = std::make_shared<ThrowingChooser>();
  TForm1 form(o);
  form.RzButton1->click();
  EXPECT_EQ(w.notifier->Texts(), std::vector<std::string>{"no dialog"});
  // The buttons still work.
  form.RzButton1->click();
  EXPECT_EQ(w.notifier->Texts().size(), 2u);
}

TEST(PendrelWindow, AutoButtonUploadsWithEveryOtherOperationButtonDisabled) {
  TempDir dir;
  const std::string fw = WriteFirmware(dir, 32772, 7);
  ZolvLine device(57600, false);
  Window w(dir);
  w->CB_Port->setEditText(QString::fromStdString(device.Path()));
  w->CB_BaudRate->setCurrentIndex(0);
  w->LE->setText(QString::fromStdString(fw));

  // Looked at from inside the run, while a request waits.
  std::vector<std::pair<bool, bool>> seen;  // (some operation button enabled, Stop enabled)
  QTimer probe;
  probe.setInterval(20);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (!w->Procedure().Busy()) return;
    bool anyEnabled = false;
    for (QPushButton* b : {w->RzButton2, w->RzButton3, w->RzButton4, w->RzButton5, w->RzButton6, w->RzButton7,
                           w->RzButton8})
      anyEnabled = anyEnabled || b->isEnabled();
    seen.emplace_back(anyEnabled, w->RzButton10->isEnabled());
    // A second step asked for meanwhile is refused.
    w->RzButton3->click();
  });
  probe.start();
  w->RzButton2->click();
  probe.stop();

  ASSERT_FALSE(seen.empty());
  for (const auto& [anyEnabled, stopEnabled] : seen) {
    EXPECT_FALSE(anyEnabled);
    EXPECT_TRUE(stopEnabled);
  }
  EXPECT_TRUE(w->RzButton2->isEnabled());
  EXPECT_TRUE(w->RzButton8->isEnabled());
  EXPECT_TRUE(device.device.ImageMatchesFile(fw));
  EXPECT_EQ(w->CB_BaudRate->currentText(), "57600");
  const auto top = FindLog(w->Procedure().Logger()->Children(), "Автоматическое программирование");
  ASSERT_TRUE(top);
  EXPECT_EQ(top->Text2(), "OK");
  EXPECT_EQ(FindLog(w->Procedure().Logger()->Children(), "Версия ZOLV-устройства"), nullptr);
  // The tree shows the same entry with its word.
  QTreeWidgetItem* item = w->LogFrame()->ItemOf(top);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(0).toStdString(), "Автоматическое программирование");
  EXPECT_EQ(item->text(1), "OK");
}

// What of the log's rows the view has shown whole: for each row, the parts
// of it (from its top, in pixels) seen at the scroll positions looked at.
class RowsSeen {
 public:
  explicit RowsSeen(QTreeWidget* tree) : FTree(tree) {}
  void Press(Qt::Key key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(FTree, &event);
  }
  // Looks at the rows from the top (Home) or the bottom (End) and after
  // each step while the view or the current row moves.
  void ReadFrom(Qt::Key start, const std::function<void()>& step) {
    Press(start);
    // (A bound of its own, so that a step that moves forever fails.)
    for (int steps = 0; steps < 1000; ++steps) {
      Look();
      const int before = FTree->verticalScrollBar()->value();
      QTreeWidgetItem* current = FTree->currentItem();
      step();
      if (FTree->verticalScrollBar()->value() == before && FTree->currentItem() == current) return;
    }
    ADD_FAILURE() << "the view still moves after 1000 steps";
  }
  void ReadFromTheTop(const std::function<void()>& step) { ReadFrom(Qt::Key_Home, step); }
  void ReadWithTheArrows() {
    ReadFromTheTop([this] { FTree->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd); });
  }
  // The rows as the view shows them now.
  void Look() {
    const int height = FTree->viewport()->height();
    for (QTreeWidgetItem* item : Shown()) {
      const QRect row = FTree->visualItemRect(item);
      const int from = std::max(0, -row.top()), to = std::min(row.height(), height - row.top());
      if (from < to) FSeen[item].emplace_back(from, to);
    }
  }
  // The rows with a line of text (a band of the font's line height, at any
  // offset) that was never shown whole; empty when every line of every row
  // was.
  std::string NeverShown() const {
    const int line = FTree->fontMetrics().lineSpacing();
    std::string never;
    for (QTreeWidgetItem* item : Shown()) {
      const int height = FTree->visualItemRect(item).height();
      const int band = std::min(line, height);
      const auto seen = FSeen.find(item);
      for (int y = 0; y + band <= height; ++y) {
        const bool shown = seen != FSeen.end() && std::any_of(seen->second.begin(), seen->second.end(), [&](auto s) {
                             return s.first <= y && y + band <= s.second;
                           });
        if (shown) continue;
        never += "«" + item->text(0).toStdString() + "» from " + std::to_string(y) + " of " + std::to_string(height) +
                 " px; ";
        break;
      }
    }
    return never;
  }
  std::vector<QTreeWidgetItem*> Shown() const {
    std::vector<QTreeWidgetItem*> shown;
    for (QTreeWidgetItemIterator it(FTree); *it; ++it) {
      bool unfolded = true;
      for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent()) unfolded = unfolded && p->isExpanded();
      if (unfolded) shown.push_back(*it);
    }
    return shown;
  }

 private:
  QTreeWidget* FTree;
  std::map<QTreeWidgetItem*, std::vector<std::pair<int, int>>> FSeen;
};

// Every text of the log is read whole at the window's own size, without
// hovering: the step's name with its port or file, the notes, and the
// reason it ended so, a short one on one line, a long one (a port that
// cannot be opened, an upload stopped) wrapped in its row. The settings
// file here cannot be read, the port has a long name and the firmware file
// a long path, each named in the log.
TEST(PendrelWindow, EveryLogTextIsReadWholeAtTheDefaultSize) {
  enum How { kSilentDevice, kNoSuchPort, kUploadStopped };
  struct Case {
    const char* name;
    How how;
    const char* step;
    const char* word;
    const char* reasonBegins;
  };
  const Case cases[] = {
      {"silent device", kSilentDevice, "Версия ZOLV-устройства", "Ошибка", "нет ответа от устройства"},
      {"no such port", kNoSuchPort, "Версия ZOLV-устройства", "Ошибка", "ошибка инициализации канала связи: "},
      {"upload stopped", kUploadStopped, "Программирование RM", "Выполнено частично",
       "прерывание выполнения команды"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir.Path() + "/pendrel.settings").c_str(), 0600), 0);
    const std::string folder = dir.Path() + "/firmware-for-the-water-meters-of-the-north-district";
    std::filesystem::create_directory(folder);
    const std::string fw = WriteFirmware(dir, 32772, 1, "firmware-for-the-water-meters-of-the-north-district/new.fw");
    ZolvLine device(57600, true);
    const std::string port = dir.Path() + "/serial-adapter-of-the-test-bench-in-the-second-room";
    if (c.how != kNoSuchPort) {
      ASSERT_EQ(::symlink(device.Path().c_str(), port.c_str()), 0);
    }
    if (c.how == kSilentDevice) device.Silence();
    if (c.how == kUploadStopped) {
      devsim::ZolvDevice::Faults slow;
      slow.answerDelay = std::chrono::milliseconds(2);
      device.device.SetFaults(slow);
    }
    Window w(dir);
    const QSize defaultSize = w->size();
    w->CB_Port->setEditText(QString::fromStdString(port));
    w->LE->setText(QString::fromStdString(fw));
    QTimer stopper;
    stopper.setInterval(1);
    QObject::connect(&stopper, &QTimer::timeout, [&] {
      if (device.device.BlocksStored() >= 8) w->RzButton10->click();  // "Stop"
    });
    if (c.how == kUploadStopped) {
      stopper.start();
      w->RzButton5->click();  // "Upload FW"
      stopper.stop();
    } else {
      w->RzButton3->click();  // "Версия RM"
    }
    const auto entry = FindLog(w->Procedure().Logger()->Children(), c.step);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Text2(), c.word);
    ASSERT_EQ(entry->Text3().rfind(c.reasonBegins, 0), 0u) << entry->Text3();
    QTreeWidgetItem* item = w->LogFrame()->ItemOf(entry);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(1).toStdString(), c.word);
    // Every entry unfolded, as a user looking back opens them.
    QTreeWidget* tree = w->LogFrame()->VST();
    tree->expandAll();
    std::vector<QTreeWidgetItem*> items;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) items.push_back(*it);
    EXPECT_GE(items.size(), 4u);
    std::string cut;
    // Once the columns are fitted to the entries.
    EXPECT_TRUE(PumpUntil(
        [&] {
          cut.clear();
          for (QTreeWidgetItem* i : items)
            for (int column = 0; column < 2; ++column)
              cut += w->LogFrame()->CutCellText(i, column).toStdString();
          return cut.empty();
        },
        3000))
        << cut << " in " << tree->header()->sectionSize(0) << " + " << tree->header()->sectionSize(1) << " px";
    // Every line of every row comes into view, a row taller than the view
    // (the note on the unreadable settings file) too.
    RowsSeen rows(tree);
    rows.ReadWithTheArrows();
    EXPECT_EQ(rows.NeverShown(), "");
    // What the tree shows is each entry's whole text.
    const auto top = FindLog(w->Procedure().Logger()->Children(), "Work port настроен");
    ASSERT_TRUE(top);
    EXPECT_NE(top->Text1().find(port), std::string::npos) << top->Text1();
    EXPECT_EQ(w->size(), defaultSize);
  }
}

// A row taller than the log's view at the window's own size (a port given
// as a link with a long name, a missing firmware file with a long path,
// then "Upload FW" and "Auto") is read to its last line: the log follows
// its newest entry to its end; Home and End show the log's first and last
// lines; the wheel and the scroll bar's arrows bring every line of every
// row into view, and so do the keys alone, Down from the top and Up from
// the bottom, Page Down and Page Up likewise, each ending on the row at its
// end of the log.
TEST(PendrelWindow, ARowTallerThanTheLogsViewIsReadToItsLastLine) {
  enum Way { kFollowed, kHomeAndEnd, kWheel, kArrows, kUpAndDown, kPageUpAndDown };
  for (Way way : {kFollowed, kHomeAndEnd, kWheel, kArrows, kUpAndDown, kPageUpAndDown}) {
    SCOPED_TRACE(way);
    TempDir dir;
    const std::string folder = dir / "usb-serial-adapters-of-the-test-bench-in-the-second-room";
    std::filesystem::create_directory(folder);
    const std::string port = folder + "/serial-by-path-pci-0000:00:14.0-usb-0:2.4.1:1.0-port0-wrong-target";
    ASSERT_EQ(::symlink((dir / "no-such-device").c_str(), port.c_str()), 0);
    const std::string fw = dir / ("firmware-for-the-water-meters-of-the-north-district/release-of-the-autumn-for-the-"
                                  "second-batch-of-meters/meters-installed-in-the-spring-in-the-houses-of-the-old-"
                                  "town/new-firmware-of-the-water-meters.fw");
    Window w(dir);
    const QSize defaultSize = w->size();
    w->CB_Port->setEditText(QString::fromStdString(port));
    w->LE->setText(QString::fromStdString(fw));
    w->RzButton5->click();  // "Upload FW"
    w->RzButton2->click();  // "Auto"
    ASSERT_EQ(w.notifier->Texts().size(), 2u);
    QTreeWidget* tree = w->LogFrame()->VST();
    RowsSeen rows(tree);
    // Once the columns are fitted to the entries.
    ASSERT_TRUE(PumpUntil(
        [&] {
          std::string cut;
          for (QTreeWidgetItem* i : rows.Shown())
            for (int column = 0; column < 2; ++column) cut += w->LogFrame()->CutCellText(i, column).toStdString();
          return cut.empty();
        },
        3000));
    QApplication::processEvents();
    EXPECT_EQ(w->size(), defaultSize);
    const int viewHeight = tree->viewport()->height();
    const std::vector<QTreeWidgetItem*> shown = rows.Shown();
    ASSERT_EQ(shown.size(), 3u);
    // The fixture shows the fault: the newest entry (the automatic run, its
    // reason the file's path) is taller than the view.
    QTreeWidgetItem* newest = shown.back();
    EXPECT_EQ(newest->text(0).toStdString(), "Автоматическое программирование");
    ASSERT_GT(tree->visualItemRect(newest).height(), viewHeight);

    const auto endShown = [&](QTreeWidgetItem* item) {
      const QRect row = tree->visualItemRect(item);
      return row.bottom() < viewHeight && row.bottom() >= 0;
    };
    switch (way) {
      case kFollowed:
        EXPECT_TRUE(endShown(newest)) << tree->visualItemRect(newest).top() << " + "
                                      << tree->visualItemRect(newest).height() << " in " << viewHeight;
        break;
      case kHomeAndEnd: {
        // Each also where the current row is already the first or the last
        // one and the view was scrolled away from it.
        QScrollBar* bar = tree->verticalScrollBar();
        const auto topShown = [&] { return tree->visualItemRect(shown.front()).top() == 0; };
        rows.Press(Qt::Key_Home);
        EXPECT_TRUE(topShown());
        EXPECT_FALSE(endShown(newest));
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        EXPECT_FALSE(topShown());
        rows.Press(Qt::Key_Home);
        EXPECT_TRUE(topShown());
        rows.Press(Qt::Key_End);
        EXPECT_TRUE(endShown(newest));
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        EXPECT_FALSE(endShown(newest));
        rows.Press(Qt::Key_End);
        EXPECT_TRUE(endShown(newest));
        break;
      }
      case kWheel:
        rows.ReadFromTheTop([&] {
          const QPointF at(tree->viewport()->rect().center());
          QWheelEvent wheel(at, tree->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                            Qt::NoModifier, Qt::NoScrollPhase, false);
          QApplication::sendEvent(tree->viewport(), &wheel);
        });
        EXPECT_EQ(rows.NeverShown(), "");
        break;
      case kArrows:
        rows.ReadWithTheArrows();
        EXPECT_EQ(rows.NeverShown(), "");
        // A step of the arrows is a line of text, not a row.
        EXPECT_LE(tree->verticalScrollBar()->singleStep(), tree->fontMetrics().lineSpacing());
        break;
      case kUpAndDown:
      case kPageUpAndDown: {
        // The keys alone, down from the log's top and up from its bottom.
        const bool page = way == kPageUpAndDown;
        rows.ReadFrom(Qt::Key_Home, [&] { rows.Press(page ? Qt::Key_PageDown : Qt::Key_Down); });
        EXPECT_EQ(rows.NeverShown(), "");
        EXPECT_EQ(tree->currentItem(), newest);
        EXPECT_TRUE(endShown(newest));
        RowsSeen upwards(tree);
        upwards.ReadFrom(Qt::Key_End, [&] { upwards.Press(page ? Qt::Key_PageUp : Qt::Key_Up); });
        EXPECT_EQ(upwards.NeverShown(), "");
        EXPECT_EQ(tree->currentItem(), shown.front());
        EXPECT_EQ(tree->visualItemRect(shown.front()).top(), 0);
        break;
      }
    }
  }
}

TEST(PendrelWindow, StopEndsTheDetectionPartlyDone) {
  TempDir dir;
  ZolvLine device(57600, false);
  device.Silence();
  Window w(dir);
  w->CB_Port->setEditText(QString::fromStdString(device.Path()));
  QTimer::singleShot(100, w->RzButton10, &QPushButton::click);
  w->RzButton8->click();
  auto detect = FindLog(w->Procedure().Logger()->Children(), "Определение рабочей скорости");
  ASSERT_TRUE(detect);
  EXPECT_EQ(detect->Text2(), "Выполнено частично");
  // The search stopped there: the lowest speed was never tried.
  EXPECT_EQ(FindLog(w->Procedure().Logger()->Children(), "Trying 1200"), nullptr);
  EXPECT_EQ(w->Procedure().Updater().TimeOutMs(), 300);
}

// A close during a step that only asks the device (the speed search, a
// version read, the speed search of an automatic run) stops it without a
// question and closes the window after it.
TEST(PendrelWindow, CloseDuringAStepThatOnlyAsksStopsItAndClosesAfter) {
  struct Case {
    const char* name;
    QPushButton* TForm1::*button;
    const char* entry;
  };
  const Case cases[] = {
      {"Определить", &TForm1::RzButton8, "Определение рабочей скорости"},
      {"Версия RM", &TForm1::RzButton3, "Версия ZOLV-устройства"},
      {"Auto", &TForm1::RzButton2, "Определение рабочей скорости"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string fw = WriteFirmware(dir, 32772);
    ZolvLine device(57600, false);
    device.Silence();
    Window w(dir);
    w->CB_Port->setEditText(QString::fromStdString(device.Path()));
    w->LE->setText(QString::fromStdString(fw));
    bool stillThere = false, asked = true;
    QTimer::singleShot(100, w.form.get(), [&] {
      w->close();
      stillThere = w->isVisible();
      asked = w->findChild<QMessageBox*>() != nullptr;
    });
    (w.form.get()->*c.button)->click();
    EXPECT_TRUE(stillThere);
    EXPECT_FALSE(asked);
    EXPECT_TRUE(PumpUntil([&] { return !w->isVisible(); }));
    const auto entry = FindLog(w->Procedure().Logger()->Children(), c.entry);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Text2(), "Выполнено частично");
    // Nothing went beyond the search.
    EXPECT_EQ(FindLog(w->Procedure().Logger()->Children(), "Переход в режим программирования"), nullptr);
  }
}

// The device has received this command (the signature's: the way into its
// loader has begun; "EA": the switch to the high speed has).
bool Asked(const devsim::ZolvDevice& device, uint8_t command) {
  for (const auto& r : device.Requests())
    if (r.command == command) return true;
  return false;
}

// Closed during a step that changes the device, the window asks what a stop
// there leaves undone, and the step goes on while the question is open:
// "Нет" (the default) lets it end and then closes, "Да" stops it, and a
// step that ends while the question is still open closes the window with
// it. A question opened while the device goes into its loader, or while
// the loader switches to the high speed, says, once the firmware goes in,
// what a stop then leaves undone.
TEST(PendrelWindow, CloseDuringAStepThatChangesTheDeviceAsksWhileTheStepGoesOn) {
  enum Moment { kEntering, kSwitching, kBlocks, kMoreBlocks };
  enum Answer { kNo, kYes, kNone };
  struct Case {
    const char* name;
    QPushButton* TForm1::*button;
    Moment closedAt, answeredAt;
    Answer answer;
    const char* askedFirst;
    const char* askedAtAnswer;
  };
  const Case cases[] = {
      {"Upload FW, Нет", &TForm1::RzButton5, kBlocks, kMoreBlocks, kNo, kCloseDuringUploadQuestion,
       kCloseDuringUploadQuestion},
      {"Upload FW, Да", &TForm1::RzButton5, kBlocks, kBlocks, kYes, kCloseDuringUploadQuestion,
       kCloseDuringUploadQuestion},
      {"Auto, no answer", &TForm1::RzButton2, kBlocks, kBlocks, kNone, kCloseDuringUploadQuestion,
       kCloseDuringUploadQuestion},
      {"Переход в Loader, Нет", &TForm1::RzButton6, kEntering, kEntering, kNo, kCloseDuringEnterLoaderQuestion,
       kCloseDuringEnterLoaderQuestion},
      {"Auto, closed while entering the loader, Нет during the upload", &TForm1::RzButton2, kEntering, kBlocks,
       kNo, kCloseDuringEnterLoaderQuestion, kCloseDuringUploadQuestion},
      {"Upload FW, closed during the switch to the high speed, Нет during the upload", &TForm1::RzButton5,
       kSwitching, kBlocks, kNo, kCloseDuringPrepareUploadQuestion, kCloseDuringUploadQuestion},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string fw = WriteFirmware(dir, 32772, 5);
    const bool uploadOnly = c.button == &TForm1::RzButton5;
    ZolvLine device(57600, uploadOnly);
    // Answers slow enough that the window sees each stage: the blocks take
    // a little each and, where the close comes on the way into the loader,
    // its two answers (after the mode's in an automatic run) a while.
    using std::chrono::milliseconds;
    devsim::ZolvDevice::Faults slow;
    slow.answerDelay = milliseconds(2);
    if (c.closedAt == kEntering) {
      if (c.button == &TForm1::RzButton2) slow.delays.push_back(milliseconds(2));
      slow.delays.insert(slow.delays.end(), {milliseconds(100), milliseconds(100)});
    }
    // Where the close comes during the switch to the high speed, the
    // switch's answer (the first request of a lone upload) takes a while.
    if (c.closedAt == kSwitching) slow.delays.push_back(milliseconds(100));
    device.device.SetFaults(slow);
    Window w(dir);
    w->CB_Port->setEditText(QString::fromStdString(device.Path()));
    w->LE->setText(QString::fromStdString(fw));
    int blocksAtQuestion = -1;
    const auto reached = [&](Moment m) {
      switch (m) {
        case kEntering: return Asked(device.device, zolv::kSignature);
        case kSwitching: return Asked(device.device, zolv::kHighSpeed);
        case kBlocks: return device.device.BlocksStored() >= 32;
        case kMoreBlocks: return blocksAtQuestion >= 0 && device.device.BlocksStored() >= blocksAtQuestion + 16;
      }
      return false;
    };
    // Looked at from inside the step, while its requests wait.
    QPointer<QMessageBox> question;
    std::string askedFirst, askedAtAnswer;
    bool defaultNo = false, answered = false;
    QTimer probe;
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
      if (!w->Procedure().Busy() || answered) return;
      if (askedFirst.empty()) {
        if (!reached(c.closedAt)) return;
        w->close();
        question = w->findChild<QMessageBox*>();
        if (!question) return;
        askedFirst = question->text().toStdString();
        defaultNo = question->defaultButton() == question->button(QMessageBox::No) &&
                    question->button(QMessageBox::Yes) != nullptr;
        blocksAtQuestion = device.device.BlocksStored();
      }
      if (c.answer == kNone || !question || !reached(c.answeredAt)) return;
      askedAtAnswer = question->text().toStdString();
      answered = true;
      question->button(c.answer == kYes ? QMessageBox::Yes : QMessageBox::No)->click();
    });
    probe.start();
    (w.form.get()->*c.button)->click();
    probe.stop();

    EXPECT_EQ(askedFirst, c.askedFirst);
    EXPECT_TRUE(defaultNo);
    EXPECT_EQ(answered, c.answer != kNone);
    if (answered) {
      EXPECT_EQ(askedAtAnswer, c.askedAtAnswer);
    }
    const std::string step = c.button == &TForm1::RzButton6 ? "Переход в режим программирования"
                             : uploadOnly                   ? "Программирование RM"
                                                            : "Автоматическое программирование";
    const auto entry = FindLog(w->Procedure().Logger()->Children(), step);
    ASSERT_TRUE(entry);
    if (c.answer == kYes) {
      // Stopped where the user said: the device stays in its loader with
      // part of the program.
      EXPECT_EQ(entry->Text2(), "Выполнено частично");
      EXPECT_TRUE(device.device.LoaderRunning());
      EXPECT_LT(device.device.BlocksStored(), 256);
      EXPECT_FALSE(device.device.UpdateEnded());
      EXPECT_EQ(w->ExitStatus(), 1);
    } else {
      EXPECT_EQ(entry->Text2(), "OK") << ::testing::PrintToString(DumpLog(w->Procedure().Logger(), true));
      EXPECT_EQ(w->ExitStatus(), 0);
      if (c.button == &TForm1::RzButton6) {
        EXPECT_TRUE(device.device.LoaderRunning());
      } else {
        EXPECT_TRUE(device.device.ImageMatchesFile(fw));
      }
    }
    // The one close asked for comes after the step, without a second one;
    // an unanswered question goes with the step.
    EXPECT_TRUE(PumpUntil([&] { return !w->isVisible(); }));
    EXPECT_TRUE(question.isNull());
    EXPECT_TRUE(w.notifier->Texts().empty()) << ::testing::PrintToString(w.notifier->Texts());
  }
}

// Closed during a step that changes the device, the user let the step go
// on (or left the question open) to keep the device whole, and the step
// then failed: the window does not vanish as if it had ended well. A box
// says which step failed, why, and what that leaves on the device at the
// stage it reached, and the window closes once it is answered. The question
// and the box say what a stop or the failure leaves at the point reached:
// during the switch to the high speed none of the new program has been
// sent, after some blocks it is written in part, once the last block is in
// it is whole.
TEST(PendrelWindow, AStepACloseLetGoOnThatFailsIsToldBeforeTheWindowCloses) {
  enum Moment { kSwitching, kBlocks, kFinishing };
  enum Answer { kNo, kNone };
  enum Fault { kSilence, kSwitchRefused, kEndRefused };
  struct Case {
    const char* name;
    QPushButton* TForm1::*button;
    Moment closedAt;
    Answer answer;
    Fault fault;
    const char* question;
    const char* told;       // how the box begins
    const char* leftUndone;  // what it says the device may be left with
  };
  const Case cases[] = {
      {"Upload FW, closed during the switch to the high speed, Нет, the switch refused", &TForm1::RzButton5,
       kSwitching, kNo, kSwitchRefused, kCloseDuringPrepareUploadQuestion, "Программирование RM: ",
       "Новая программа в устройство не передавалась"},
      {"Auto, closed during the switch to the high speed, left unanswered, the switch refused", &TForm1::RzButton2,
       kSwitching, kNone, kSwitchRefused, kCloseDuringPrepareUploadQuestion, "Автоматическое программирование: ",
       "Новая программа в устройство не передавалась"},
      {"Upload FW, Нет, the device falls silent", &TForm1::RzButton5, kBlocks, kNo, kSilence,
       kCloseDuringUploadQuestion, "Программирование RM: нет ответа от устройства.",
       "новая программа — записанной не полностью"},
      {"Auto, left unanswered, the device falls silent", &TForm1::RzButton2, kBlocks, kNone, kSilence,
       kCloseDuringUploadQuestion, "Автоматическое программирование: нет ответа от устройства.",
       "новая программа — записанной не полностью"},
      {"Upload FW, closed once the blocks are in, the end of the update refused", &TForm1::RzButton5, kFinishing,
       kNone, kEndRefused, kCloseDuringFinishUploadQuestion, "Программирование RM: ",
       "Новая программа передана в устройство, но загрузка не закончена"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string fw = WriteFirmware(dir, 32772, 9);
    const bool uploadOnly = c.button == &TForm1::RzButton5;
    ZolvLine device(57600, uploadOnly);
    using std::chrono::milliseconds;
    devsim::ZolvDevice::Faults slow;
    slow.answerDelay = milliseconds(2);
    if (c.fault == kSwitchRefused) {
      // "EA" is answered late (well within the time-out), after the mode,
      // the signature and the loader's start in an automatic run, so that
      // the window sees the switch wait; then it is refused.
      if (!uploadOnly) slow.delays.assign(3, milliseconds(2));
      slow.delays.push_back(milliseconds(400));
      slow.commandStatus[zolv::kHighSpeed] = 3;
    }
    if (c.fault == kEndRefused) {
      // The station record's answer comes late (well within the time-out),
      // so that the window sees the step between the last block and the
      // end of the update; the end is then refused.
      slow.delays.assign(2 + 256, milliseconds(2));  // "EA", "E0" and the blocks
      slow.delays.push_back(milliseconds(400));
      slow.commandStatus[zolv::kEndUpdate] = 3;
    }
    device.device.SetFaults(slow);
    Window w(dir);
    w->CB_Port->setEditText(QString::fromStdString(device.Path()));
    w->LE->setText(QString::fromStdString(fw));
    if (c.fault != kSilence) w->SE_Timeout->setValue(3000);
    const auto reached = [&](Moment m) {
      if (m == kBlocks) return device.device.BlocksStored() >= 32;
      return Asked(device.device, m == kSwitching ? zolv::kHighSpeed : zolv::kWriteProgrammingInfo);
    };
    QPointer<QMessageBox> question;
    std::string asked;
    QTimer probe;
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
      if (!w->Procedure().Busy() || !asked.empty() || !reached(c.closedAt)) return;
      w->close();
      question = w->findChild<QMessageBox*>();
      if (!question) return;
      asked = question->text().toStdString();
      if (c.answer == kNo) question->button(QMessageBox::No)->click();
      if (c.fault == kSilence) device.Silence();
    });
    bool shownOverTheWindow = false, stepOver = false;
    w.notifier->Answer = [&](const std::string&, unsigned) {
      shownOverTheWindow = w->isVisible();
      stepOver = !w->Procedure().Busy();
      return IDOK;
    };
    probe.start();
    (w.form.get()->*c.button)->click();
    probe.stop();

    EXPECT_EQ(asked, c.question);
    EXPECT_EQ(w->ExitStatus(), 1);
    EXPECT_TRUE(PumpUntil([&] { return !w->isVisible(); }));
    EXPECT_TRUE(question.isNull());
    const std::vector<std::string> told = w.notifier->Texts();
    ASSERT_EQ(told.size(), 1u) << ::testing::PrintToString(DumpLog(w->Procedure().Logger(), true));
    EXPECT_EQ(told[0].rfind(c.told, 0), 0u) << told[0];
    EXPECT_NE(told[0].find(c.leftUndone), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("Программа будет закрыта."), std::string::npos) << told[0];
    EXPECT_EQ(w.notifier->Flags()[0], static_cast<unsigned>(MB_OK | MB_ICONERROR));
    EXPECT_TRUE(shownOverTheWindow);
    EXPECT_TRUE(stepOver);
    // The device is where the box says: in its loader, with none of the
    // program, part of it or all of it.
    EXPECT_TRUE(device.device.LoaderRunning());
    if (c.fault == kSwitchRefused) {
      EXPECT_EQ(device.device.BlocksStored(), 0);
      EXPECT_FALSE(device.device.UpdateEnded());
    } else if (c.fault == kSilence) {
      EXPECT_LT(device.device.BlocksStored(), 256);
    } else {
      EXPECT_TRUE(device.device.ImageMatchesFile(fw));
    }
  }
}

TEST(PendrelWindow, CommandLineRunUploadsAndCloses) {
  TempDir dir;
  const std::string fw = WriteFirmware(dir, 32778, 3);
  ZolvLine device(57600, false);
  Window w(dir, {"-port=" + QString::fromStdString(device.Path()), "/BR=Auto",
                 "-Firmware=" + QString::fromStdString(fw), "-Mode=Auto", "-CloseIfOK", "-TimeOut=150"});
  EXPECT_TRUE(w->CommandLineRun().Ran);
  EXPECT_TRUE(w->CommandLineRun().Ok);
  EXPECT_EQ(w->ExitStatus(), 0);
  EXPECT_TRUE(device.device.ImageMatchesFile(fw));
  // The time-out below the spin edit's range reaches the updater as given.
  EXPECT_EQ(w->Procedure().Updater().TimeOutMs(), 150);
  EXPECT_EQ(w->LE->text().toStdString(), fw);
  EXPECT_TRUE(w->Panel2->isVisibleTo(w.form.get()));
  EXPECT_TRUE(PumpUntil([&] { return !w->isVisible(); }));
  EXPECT_TRUE(w.notifier->Texts().empty());
}

TEST(PendrelWindow, FailedCommandLineRunKeepsTheWindowAndFailsTheExitStatus) {
  struct Case {
    const char* what;
    bool withFile;
  };
  for (const Case& c : {Case{"silent device", true}, Case{"missing file", false}}) {
    TempDir dir;
    const std::string fw = c.withFile ? WriteFirmware(dir, 32769) : dir.Path() + "/none.fw";
    ZolvLine device(57600, false);
    device.Silence();
    Window w(dir, {"-Port=" + QString::fromStdString(device.Path()), "-BR=9600",
                   "-Firmware=" + QString::fromStdString(fw), "-Mode=Auto", "-CloseIfOK"});
    EXPECT_TRUE(w->CommandLineRun().Ran) << c.what;
    EXPECT_FALSE(w->CommandLineRun().Ok) << c.what;
    EXPECT_EQ(w->ExitStatus(), 1) << c.what;
    QApplication::processEvents();
    EXPECT_TRUE(w->isVisible()) << c.what;
    EXPECT_TRUE(w->Panel2->isVisibleTo(w.form.get())) << c.what;
    // Unattended: no box waits for anybody; the message is in the log.
    EXPECT_TRUE(w.notifier->Texts().empty()) << c.what;
    if (!c.withFile) {
      EXPECT_TRUE(FindLog(w->Procedure().Logger()->Children(), "Файл \"" + fw + "\" не найден.")) << c.what;
    }
  }
}

TEST(PendrelWindow, CommandLineWithoutModeOnlySetsTheControls) {
  TempDir dir;
  Window w(dir, {"-Port=COM1", "-Port=COM2", "-BR=14400", "-Firmware=a,b", "-ForceHighSpeed=0", "-TimeOut=800"});
  EXPECT_FALSE(w->CommandLineRun().Ran);
  EXPECT_EQ(w->CB_Port->currentText(), "COM1");
  EXPECT_EQ(w->CB_BaudRate->currentText(), "57600");
  EXPECT_EQ(w->LE->text(), "");
  EXPECT_FALSE(w->CB_ForceHighSpeed->isChecked());
  EXPECT_EQ(w->SE_Timeout->value(), 800);
  EXPECT_TRUE(w->isVisible());
}

}  // namespace
}  // namespace zem::testing
