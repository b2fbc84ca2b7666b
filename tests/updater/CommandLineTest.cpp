/*
 * Checks, case by case, how argument strings become parsed commands and then updater settings. The
 * generic parser is given keys with AddKey and turns each argument into a command with an ID, a
 * name, its values and an error flag. ReadUpdaterCommandLine reads the updater's switches on top
 * of it into a TUpdaterCommandLine: its settings, whether a run or help was asked for, and the
 * arguments it rejected. Both Describe overloads flatten a result into one string, so each table
 * row compares whole results. The help-text tests tie the switch names the help shows to what the
 * reader accepts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/TempDir.h"
#include "updater/UpdaterCommandLine.h"
#include "updater/jx_CommandLineParser.h"

namespace zem {
namespace {

// A parsed command as "ID Name [v1|v2] !" (the "!" when HasError).
std::string Describe(const std::shared_ptr<ICLParsedCommand>& c) {
  std::ostringstream s;
  s << c->ID() << ' ' << c->Name() << " [";
  // Values are joined by "|" with none before the first. So an empty inner value in "a,,b" shows
  // as "a||b", and a command with no values shows as "[]".
  for (int i = 0; i < c->Values()->Count(); ++i) s << (i ? "|" : "") << c->Values()->Get(i);
  s << ']' << (c->HasError() ? " !" : "");
  return s.str();
}

// The cases below bear out the AddKey order: ID, name, fewest values, most values, and whether
// letter case must match. "Exact" is the only key marked true, so "-exact" stays unknown, while
// "/port" and "-ПОРТ" still find their keys.
std::vector<std::string> ParseWithTestKeys(const std::vector<std::string>& args) {
  auto p = CreateCommandLineParser(args);
  p->AddKey(1, "Port", 1, 1, false);
  p->AddKey(2, "CloseIfOK", 0, 0, false);
  p->AddKey(3, "Exact", 0, 2, true);
  p->AddKey(4, " list ", 1, 3, false);  // blanks around a key name do not count
  p->AddKey(5, "Порт", 1, 1, false);
  // Parse runs only after every key is added, and the strings come back in the order of the
  // arguments, as the two "-PORT"/"/Port" commands show.
  auto r = p->Parse();
  std::vector<std::string> out;
  for (int i = 0; i < r->Count(); ++i) out.push_back(Describe(r->Item(i)));
  return out;
}

TEST(CommandLineParser, ArgumentsToCommands) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> commands;
  };
  // An unknown switch gets ID -1 and is an error only when it carries values. A word without a
  // prefix is an error. A trailing empty value is dropped but an inner one is kept. Quotes keep a
  // comma inside one value, and an unclosed quote runs to the end. A second dash becomes part of
  // the name, and a lone "-" yields no command. Leading blanks go, yet "Port " with its trailing
  // blank still matches key 1 and its value keeps the leading blank.
  const Case cases[] = {
      {{}, {}},
      {{""}, {}},
      {{"-Port=COM2"}, {"1 Port [COM2]"}},
      {{"/port=com3"}, {"1 port [com3]"}},
      {{"-PORT=COM3", "/Port=COM4"}, {"1 PORT [COM3]", "1 Port [COM4]"}},
      {{"-Port"}, {"1 Port [] !"}},
      {{"-Port="}, {"1 Port [] !"}},
      {{"-CloseIfOK"}, {"2 CloseIfOK []"}},
      {{"-CloseIfOK=1"}, {"2 CloseIfOK [1] !"}},
      {{"-x"}, {"-1 x []"}},
      {{"-x=1,2,3"}, {"-1 x [1|2|3] !"}},
      {{"word"}, {"-1 word [] !"}},
      {{"-Exact"}, {"3 Exact []"}},
      {{"-exact"}, {"-1 exact []"}},
      {{"-list=a,,b"}, {"4 list [a||b]"}},
      {{"-list=a,"}, {"4 list [a]"}},
      {{"-list=a,b,c,d"}, {"4 list [a|b|c|d] !"}},
      {{"-list=\"a,b\",c"}, {"4 list [a,b|c]"}},
      {{"-list=\"open"}, {"4 list [open]"}},
      {{"-\"Port\"=x"}, {"1 Port [x]"}},
      {{"-ПОРТ=1"}, {"5 ПОРТ [1]"}},
      {{"--Port=x"}, {"-1 -Port [x] !"}},
      {{"-", "-=x"}, {"-1 =x [] !"}},
      // Each argument stays whole: blanks inside it belong to it.
      {{"-Port=a b", "c d"}, {"1 Port [a b]", "-1 c d [] !"}},
      {{"  -Port = COM1"}, {"1 Port  [ COM1]"}},
  };
  for (const auto& c : cases) {
    std::string label;
    // Each argument is wrapped in angle brackets so an empty one, or one with edge blanks, stays
    // visible in a failure message.
    for (const auto& a : c.args) label += "<" + a + ">";
    EXPECT_EQ(ParseWithTestKeys(c.args), c.commands) << label;
  }
}

TEST(CommandLineParser, LookupByIdFindsTheFirstCommand) {
  // Four commands result: the stray word at index 0, the two -Port commands at 1 and 2, then the
  // unknown -x.
  auto p = CreateCommandLineParser({"stray", "-Port", "-Port=COM2", "-x"});
  p->AddKey(1, "Port", 1, 1, false);
  auto r = p->Parse();
  ASSERT_EQ(r->Count(), 4);
  // IndexOfID returns the first match. Here that is the valueless -Port at index 1, which has the
  // error, not the valid -Port=COM2 at index 2.
  EXPECT_EQ(r->IndexOfID(1), 1);
  EXPECT_TRUE(r->CommandByID(1)->HasError());
  EXPECT_TRUE(r->CommandByID(1)->IsKnown());
  // An unknown switch and a stray word share ID -1, so looking up -1 finds the stray word first.
  EXPECT_EQ(r->IndexOfID(-1), 0);
  EXPECT_EQ(r->IndexOfID(7), -1);
  // An ID that no command has gives -1 from IndexOfID and a null pointer from CommandByID, while
  // Item past the end throws.
  EXPECT_EQ(r->CommandByID(7), nullptr);
  EXPECT_FALSE(r->Item(3)->IsKnown());
  EXPECT_THROW(r->Item(4), std::out_of_range);
  // Parse reads the arguments anew each time.
  EXPECT_EQ(p->Parse()->Count(), 4);
}

TEST(CommandLineParser, PrefixCharactersCanBeReplaced) {
  auto p = CreateCommandLineParser({"-Port=1", "+Port=2"});
  p->AddKey(1, "Port", 1, 1, false);
  // TCLPrefixChars is used as a set of characters; the default holds exactly '-' and '/'.
  TCLPrefixChars dashSlash;
  dashSlash.set('-');
  dashSlash.set('/');
  EXPECT_EQ(p->GetPrefixChars(), dashSlash);
  TCLPrefixChars plus;
  plus.set('+');
  // Once '+' is the only prefix, "-Port=1" has no prefix at all. It is read whole as a stray word
  // (ID -1, with an error), while "+Port=2" finds key 1.
  p->SetPrefixChars(plus);
  auto r = p->Parse();
  ASSERT_EQ(r->Count(), 2);
  EXPECT_EQ(Describe(r->Item(0)), "-1 -Port=1 [] !");
  EXPECT_EQ(Describe(r->Item(1)), "1 Port [2]");
}

std::string Describe(const TUpdaterCommandLine& c) {
  std::ostringstream s;
  // Unset optional text prints as "-" and unset numbers as 0. ForceHighSpeed has three states,
  // "-", "0" and "1", so false is told apart from unset.
  s << "port=" << c.Port.value_or("-") << " auto=" << c.AutoSpeed << " br=" << c.BaudRate.value_or(0)
    << " fw=" << c.Firmware.value_or("-") << " mode=" << static_cast<int>(c.Mode) << " close=" << c.CloseIfOK
    << " timeout=" << c.TimeOut.value_or(0) << " high=" << (c.ForceHighSpeed ? (*c.ForceHighSpeed ? "1" : "0") : "-");
  return s.str();
}

TEST(UpdaterCommandLine, ArgumentsToSettings) {
  // expect applies a case's setup to a default TUpdaterCommandLine and describes the result, so
  // each row names only the fields its arguments should change.
  auto expect = [](auto setup) {
    TUpdaterCommandLine c;
    setup(c);
    return Describe(c);
  };
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  };
  const std::string none = Describe(TUpdaterCommandLine{});
  // This is the current folder, against which a relative -Firmware is made absolute.
  const std::string here = std::filesystem::current_path().string();
  // -BR takes a listed speed or Auto in any letter case, and "057600" still reads as 57600.
  // -TimeOut takes a positive whole number, with or without "+", and refuses 0, negatives, an
  // overflowing number and a suffix. -ForceHighSpeed reads 0 as false and 2 as true. A comma in
  // -Firmware makes two values and is refused. Of a repeated switch, only the first counts, and a
  // refused value leaves its field unset.
  const Case cases[] = {
      {{}, none},
      {{"-Port=COM2", "/BR=Auto", "-Firmware=/srv/fw/new.fw", "-Mode=Upload", "-CloseIfOK"},
       expect([](auto& c) {
         c.Port = "COM2";
         c.AutoSpeed = true;
         c.Firmware = "/srv/fw/new.fw";
         c.Mode = TUpdaterRunMode::Upload;
         c.CloseIfOK = true;
       })},
      // A relative name is remembered as the file it names here and now.
      {{"-Firmware=fw.fw"}, expect([&](auto& c) { c.Firmware = here + "/fw.fw"; })},
      // ".." is the system's to follow: after a symbolic link it is not the
      // folder the text names.
      {{"-Firmware=./old/../new/fw.fw"}, expect([&](auto& c) { c.Firmware = here + "/old/../new/fw.fw"; })},
      {{"-Firmware=/srv//fw/./new.fw"}, expect([](auto& c) { c.Firmware = "/srv/fw/new.fw"; })},
      // The names the help dialog gives, in any letter case.
      {{"-Action=Auto", "-CloseIFOK"}, expect([](auto& c) { c.Mode = TUpdaterRunMode::Auto; c.CloseIfOK = true; })},
      {{"/ACTION=uploadonly"}, expect([](auto& c) { c.Mode = TUpdaterRunMode::Upload; })},
      {{"-Mode=UploadOnly", "-FORCEHIGHSPEED=0", "-timeout=500"},
       expect([](auto& c) { c.Mode = TUpdaterRunMode::Upload; c.ForceHighSpeed = false; c.TimeOut = 500; })},
      {{"-port=com3"}, expect([](auto& c) { c.Port = "com3"; })},
      {{"/Mode=upload"}, expect([](auto& c) { c.Mode = TUpdaterRunMode::Upload; })},
      {{"-Mode=Auto", "-BR=9600"}, expect([](auto& c) { c.Mode = TUpdaterRunMode::Auto; c.BaudRate = 9600; })},
      {{"-mode=AUTO", "-br=aUTO"}, expect([](auto& c) { c.Mode = TUpdaterRunMode::Auto; c.AutoSpeed = true; })},
      {{"-Mode=Action"}, none},
      {{"-BR=14400"}, none},
      {{"-BR=fast"}, none},
      {{"-BR=057600"}, expect([](auto& c) { c.BaudRate = 57600; })},
      {{"-TimeOut=50"}, expect([](auto& c) { c.TimeOut = 50; })},
      {{"-TimeOut=+700"}, expect([](auto& c) { c.TimeOut = 700; })},
      {{"-TimeOut=0"}, none},
      {{"-TimeOut=-100"}, none},
      {{"-TimeOut=abc"}, none},
      {{"-TimeOut=99999999999"}, none},
      {{"-TimeOut=300ms"}, none},
      {{"-Firmware=a,b"}, none},
      {{"-Firmware=/home/user/my firmware/new fw.fw"},
       expect([](auto& c) { c.Firmware = "/home/user/my firmware/new fw.fw"; })},
      {{"-Port=COM1", "-Port=COM2"}, expect([](auto& c) { c.Port = "COM1"; })},
      {{"-Firmware=/a.fw", "-Firmware=/b.fw"}, expect([](auto& c) { c.Firmware = "/a.fw"; })},
      {{"-Mode=Upload", "-Action=Auto"}, expect([](auto& c) { c.Mode = TUpdaterRunMode::Upload; })},
      {{"-Port", "-Port=COM2"}, none},  // the first one counts, and it has no value
      {{"-ForceHighSpeed=0"}, expect([](auto& c) { c.ForceHighSpeed = false; })},
      {{"-ForceHighSpeed=2"}, expect([](auto& c) { c.ForceHighSpeed = true; })},
      {{"-ForceHighSpeed=yes"}, none},
      {{"-CloseIfOK=1"}, none},
      {{"-x=1,2,3", "stray", "/Actions=Auto"}, none},
  };
  for (const auto& c : cases) {
    std::string label;
    for (const auto& a : c.args) label += "<" + a + ">";
    EXPECT_EQ(Describe(ReadUpdaterCommandLine(c.args)), c.expected) << label;
  }
}

TEST(UpdaterCommandLine, SwitchesThatCannotBeUsedAreNamed) {
  struct Case {
    std::vector<std::string> args;
    bool run;
    std::vector<std::string> rejected;
  };
  // Arguments are named without their prefix. Those the parser itself flags (a value on CloseIfOK,
  // a stray word, a missing or extra value) come before those whose value the reader refuses,
  // whatever their order on the line. That is why "CloseIfOK=1" leads although it was given last.
  const Case cases[] = {
      {{"-Port=COM2", "/BR=Auto", "-Firmware=new.fw", "-Mode=Upload", "-CloseIfOK", "-TimeOut=50"}, true, {}},
      {{"-Firmwre=new.fw", "-Mode=Auto"}, true, {"Firmwre=new.fw"}},
      {{"-Firmware=new,v2.fw", "-Mode=Auto"}, true, {"Firmware=new,v2.fw"}},
      {{"-Mode=Auto", "new.fw"}, true, {"new.fw"}},
      {{"-Mode=Uplod"}, true, {"Mode=Uplod"}},
      {{"-Mode"}, true, {"Mode"}},
      {{"-Mode=Auto", "-BR=14400", "-TimeOut=0", "-ForceHighSpeed=yes", "-CloseIfOK=1"},
       true,
       {"CloseIfOK=1", "BR=14400", "TimeOut=0", "ForceHighSpeed=yes"}},
      // Only the first of a repeated switch counts; a later good one does
      // not mend it, a later bad one is still named.
      {{"-Mode=Auto", "-Port", "-Port=COM2", "-Port=a,b"}, true, {"Port", "Port=a,b"}},
      {{"-Firmwre=new.fw", "-BR=14400"}, false, {"Firmwre=new.fw", "BR=14400"}},
      {{}, false, {}},
      {{"-Action=UploadOnly"}, true, {}},
      {{"-Action"}, true, {"Action"}},
      // A switch given again with another meaning: each of them is named.
      {{"-Mode=Auto", "-Firmware=/a.fw", "-Firmware=/b.fw"}, true, {"Firmware=/a.fw", "Firmware=/b.fw"}},
      {{"-Port=COM1", "-Mode=Auto", "-Port=COM2", "-Port=COM1", "-Port=COM3"},
       true,
       {"Port=COM1", "Port=COM2", "Port=COM3"}},
      {{"-Mode=Upload", "-Action=Auto"}, true, {"Mode=Upload", "Action=Auto"}},
      {{"-Mode=Auto", "-BR=14400", "-BR=9600"}, true, {"BR=14400", "BR=9600"}},
      {{"-Mode=Auto", "-TimeOut=500", "-TimeOut=600"}, true, {"TimeOut=500", "TimeOut=600"}},
      // The same thing asked twice is no conflict.
      {{"-Mode=Upload", "-Action=UploadOnly", "-Firmware=/a.fw", "-firmware=/./a.fw", "-BR=auto", "-BR=Auto",
        "-ForceHighSpeed=1", "-ForceHighSpeed=2", "-TimeOut=500", "-TimeOut=+500", "-CloseIfOK", "-CloseIfOK"},
       true,
       {}},
      // Without a run the first one counts, as always; the others are only
      // named (for a message that lists what was not used).
      {{"-Port=COM1", "-Port=COM2"}, false, {"Port=COM1", "Port=COM2"}},
  };
  for (const auto& c : cases) {
    std::string label;
    for (const auto& a : c.args) label += "<" + a + ">";
    const TUpdaterCommandLine cl = ReadUpdaterCommandLine(c.args);
    // RunRequested is set by any -Mode or -Action, even one with a bad or missing value such as
    // "-Mode=Uplod" or "-Mode", and not by other switches alone.
    EXPECT_EQ(cl.RunRequested, c.run) << label;
    // A repeat with the same meaning is no conflict: Upload and UploadOnly, "/a.fw" and "/./a.fw",
    // 1 and 2 for ForceHighSpeed, 500 and +500. A value repeated exactly is named once, as the
    // second COM1 shows.
    EXPECT_EQ(cl.Rejected, c.rejected) << label;
  }
}

// A repeated -Firmware asks for the same thing when both name one file,
// however they are spelt; ".." after a symbolic link leads to the parent of
// the link's target, so "lnk/../a.fw" is not the "a.fw" beside the link.
TEST(UpdaterCommandLine, RepeatedFirmwareIsComparedByTheFileItNames) {
  namespace fs = std::filesystem;
  // The folder holds two files named a.fw with different contents. It also holds a link lnk to
  // real/sub and a link alias.fw to real/a.fw.
  testing::TempDir dir;
  const std::string d = dir.Path();
  fs::create_directories(d + "/real/sub");
  std::ofstream(d + "/real/a.fw") << "wanted";
  std::ofstream(d + "/a.fw") << "stranger";
  // Through lnk, "lnk/../a.fw" reaches real/sub/.. and so real/a.fw, the "wanted" file, not the
  // "stranger" beside the link.
  fs::create_symlink(d + "/real/sub", d + "/lnk");
  fs::create_symlink(d + "/real/a.fw", d + "/alias.fw");
  struct Case {
    std::string first, second;
    bool same;
  };
  const Case cases[] = {
      {d + "/lnk/../a.fw", d + "/real/a.fw", true},
      {d + "/lnk/../a.fw", d + "/alias.fw", true},
      {d + "/lnk/../a.fw", d + "/a.fw", false},
      {d + "/real/sub/../a.fw", d + "/real/a.fw", true},
      // Neither exists: only the same absolute path is the same file.
      {d + "/none.fw", d + "/./none.fw", true},
      {d + "/gone/../none.fw", d + "/none.fw", false},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> args{"-Mode=Auto", "-Firmware=" + c.first, "-Firmware=" + c.second};
    const TUpdaterCommandLine cl = ReadUpdaterCommandLine(args);
    // No rejection means the two spellings were judged to be one file, and SameFirmwareFile must
    // agree with the reader on every row.
    EXPECT_EQ(cl.Rejected.empty(), c.same) << c.first << " / " << c.second;
    EXPECT_EQ(SameFirmwareFile(c.first, c.second), c.same) << c.first << " / " << c.second;
    // The setting keeps the first spelling as given, with its ".." left in place.
    EXPECT_EQ(cl.Firmware, c.first);
  }
  // The path kept for the upload opens the file the user named.
  std::ifstream in(AbsoluteFilePath(d + "/lnk/../a.fw"));
  std::string content;
  in >> content;
  // Reading "wanted" rather than "stranger" shows that AbsoluteFilePath left ".." for the system
  // to follow through the link.
  EXPECT_EQ(content, "wanted");
}

TEST(UpdaterCommandLine, HelpTextHasItsTwentyThreeLines) {
  const std::string text = CommandLineHelpText();
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The text is split on CR LF only. With 22 separators, the piece after the last one is the 23rd
  // line, so no break may follow the last line.
  for (std::size_t p; (p = text.find("\r\n", start)) != std::string::npos; start = p + 2)
    lines.push_back(text.substr(start, p - start));
  lines.push_back(text.substr(start));
  ASSERT_EQ(lines.size(), 23u);
  EXPECT_EQ(lines[0], "Параметры автоматизации приложения:");
  EXPECT_EQ(lines[2], "");
  // This line keeps a blank before its break; the plain-text help drops that blank.
  EXPECT_EQ(lines[7],
            "<b>-Firmware</b>=<u>\"filename.fw\"</u> - файл прошивки. Если параметр не задан, будет взята ");
  EXPECT_EQ(lines[22], "скорость (57600)");
  EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);  // no bare line feeds
}

// A command written from the help runs: every switch the help names is
// read, with the values it offers.
TEST(UpdaterCommandLine, EverySwitchTheHelpNamesIsRead) {
  const std::string text = CommandLineHelpText();
  const std::map<std::string, std::vector<std::string>> offered = {
      {"Port", {"COM1"}},
      {"BR", {"115200", "57600", "38400", "19200", "9600", "4800", "2400", "1200", "Auto"}},
      {"Firmware", {"filename.fw"}},
      {"Action", {"Auto", "UploadOnly"}},
      {"CloseIFOK", {}},
      {"TimeOut", {"300"}},
      {"ForceHighSpeed", {"0", "1"}},
  };
  std::vector<std::string> named;
  // Matches a bold switch name, with or without a "=" inside the tag, and captures only its
  // letters.
  const std::regex bold("<b>-([A-Za-z]+)=?</b>");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), bold); it != std::sregex_iterator(); ++it)
    named.push_back((*it)[1]);
  // The help must name exactly as many switches as the table offers, and each must be in it, so a
  // switch added to the help needs an entry here.
  ASSERT_EQ(named.size(), offered.size());
  for (const std::string& name : named) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(offered.count(name));
    const auto& values = offered.at(name);
    // Each switch gets at least one pass, so CloseIFOK, which takes no value, is tried once as a
    // bare switch.
    for (std::size_t i = 0; i < std::max<std::size_t>(values.size(), 1); ++i) {
      // -Action=Auto is added so that a run is requested and Mode is not None. For Action itself,
      // the line holds only that switch with the value under test.
      std::vector<std::string> args{"-Action=Auto"};
      if (name != "Action") args.push_back(values.empty() ? "-" + name : "-" + name + "=" + values[i]);
      else args = {"-Action=" + values[i]};
      const TUpdaterCommandLine cl = ReadUpdaterCommandLine(args);
      EXPECT_TRUE(cl.Rejected.empty()) << args.back();
      EXPECT_NE(cl.Mode, TUpdaterRunMode::None) << args.back();
    }
  }
  // The run the help describes, as one line.
  const TUpdaterCommandLine run =
      ReadUpdaterCommandLine({"-Port=COM1", "-BR=Auto", "-Firmware=filename.fw", "-Action=Auto", "-CloseIFOK"});
  EXPECT_TRUE(run.Rejected.empty());
  EXPECT_EQ(run.Mode, TUpdaterRunMode::Auto);
  EXPECT_TRUE(run.CloseIfOK);
}

// The usual ways to ask for help, whatever else the line holds; a switch or
// value that only looks like one is not.
TEST(UpdaterCommandLine, HelpIsAskedForByItsUsualNames) {
  struct Case {
    std::vector<std::string> args;
    bool help;
  };
  // Help is "--help", "-h", "-?" or "/?" in any letter case, wherever it stands. "-help" with one
  // dash, "/h?", a bare "?" and "-h" given as a value do not ask for help.
  const Case cases[] = {
      {{"--help"}, true},
      {{"-h"}, true},
      {{"-?"}, true},
      {{"/?"}, true},
      {{"--HELP"}, true},
      {{"-Port=COM1", "-Mode=Auto", "-H"}, true},
      {{}, false},
      {{"-help"}, false},
      {{"/h?"}, false},
      {{"?"}, false},
      {{"-Firmware=-h"}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReadUpdaterCommandLine(c.args).HelpRequested, c.help) << ::testing::PrintToString(c.args);
}

// On a terminal the help's lines come without their marks.
TEST(UpdaterCommandLine, HelpForATerminalIsPlainText) {
  const std::string text = CommandLineHelpPlainText();
  // 23 line feeds: each of the 23 lines ends with one, the last line included.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 23);
  EXPECT_EQ(text.find_first_of("<>\r"), std::string::npos) << text;
  EXPECT_EQ(text.rfind("Параметры автоматизации приложения:\n-Port=COM1 - рабочий порт. ", 0), 0u) << text;
  EXPECT_NE(text.find("\n-Firmware=\"filename.fw\" - файл прошивки. Если параметр не задан, будет взята\n"),
            std::string::npos)
      << text;
  // No blank may come before a line feed: the trailing blank of the marked help's line is gone
  // here.
  EXPECT_EQ(text.find(" \n"), std::string::npos) << text;
}

TEST(UpdaterCommandLine, WithoutAWindowOrARunTheIgnoredSwitchesAreNamed) {
  // With nothing on the line, the message proposes -Mode=Auto and has no list of unused arguments.
  const std::string none = NoWindowNoRunMessage(ReadUpdaterCommandLine({}));
  EXPECT_NE(none.find("-Mode=Auto"), std::string::npos) << none;
  EXPECT_EQ(none.find("Не использованы"), std::string::npos) << none;
  const std::string some = NoWindowNoRunMessage(ReadUpdaterCommandLine({"-Port=/dev/ttyS1", "-Firmwre=a.fw", "word"}));
  // The valid -Port is listed along with the misspelt switch and the stray word: with neither a
  // window nor a run, none of them was used.
  EXPECT_NE(some.find("Не использованы: Port=/dev/ttyS1, Firmwre=a.fw, word"), std::string::npos) << some;
}

}  // namespace
}  // namespace zem
