#pragma once

// The action log: the updater's timed record of every step, port action and
// device command, nested as the operations nest. This is the model; a view
// (the two-column tree of the window) draws it and follows its events.
//
// Everything runs on the GUI thread; the log holds no lock.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "updater/jx_BinaryIni.h"
#include "updater/jx_Lists.h"

namespace zem {

// Entry statuses.
inline constexpr std::uint8_t kLogAdded = 0;    // a note, never running
inline constexpr std::uint8_t kLogRunning = 1;
inline constexpr std::uint8_t kLogDone = 2;     // "OK"
inline constexpr std::uint8_t kLogFailed = 3;   // "Ошибка"
inline constexpr std::uint8_t kLogPartial = 4;  // "Выполнено частично"

// The text that, given to an end, is replaced by the entry's duration.
inline const std::string kLogDurationText = std::string(1, '\x01');

// Icons of the image list; slot 1 is unused, slot 2 is the blink phase of the
// running entry.
inline constexpr int kLogIconBlink = 2;
int LogStatusIcon(std::uint8_t status);

inline constexpr int kLogColumnCount = 2;
inline constexpr std::array<int, kLogColumnCount> kLogDefaultColumnWidths = {344, 200};
// The widest column a stored width may ask for.
inline constexpr int kLogMaxColumnWidth = 1 << 16;
// Subsection of the settings root that holds the column widths (value ID =
// column index).
inline constexpr std::int32_t kLogSettingsSection = 100;

using LogClock = std::function<std::chrono::steady_clock::time_point()>;

class ILogNode : public IInterface {
 public:
  // The enclosing entry, null at top level (and once it is gone).
  virtual std::shared_ptr<ILogNode> Parent() const = 0;
  virtual std::string Caption() const = 0;
  // First note: column 0, grey, in brackets.
  virtual std::string Text1() const = 0;
  // Status word: column 1.
  virtual std::string Text2() const = 0;
  // Second note: column 1, grey, in brackets (end text or duration).
  virtual std::string Text3() const = 0;
  virtual std::uint8_t Status() const = 0;
  // End minus start in milliseconds; 0 while running or when the end is not
  // later than the start.
  virtual std::int64_t Duration() const = 0;
  virtual bool Expanded() const = 0;
  // The child entries in order; null until the first child is added.
  virtual std::shared_ptr<ISimpleIntfList> Children() const = 0;

  // Each setter asks the view to repaint the entry.
  virtual void SetCaption(const std::string& text) = 0;
  virtual void SetText1(const std::string& text) = 0;
  virtual void SetText3(const std::string& text) = 0;
  virtual void SetText2(const std::string& text) = 0;
  virtual void SetExpanded(bool expanded) = 0;
};

using LogNodePtr = std::shared_ptr<ILogNode>;

class ILogger : public IInterface {
 public:
  // The innermost running entry, null when none.
  virtual LogNodePtr CurrentNode() const = 0;
  // A new entry with status 0 under the current one; the current stays.
  virtual LogNodePtr AddNode(const std::string& caption) = 0;
  // A new running entry under the current one; it becomes the current.
  virtual LogNodePtr BeginNode(const std::string& caption) = 0;
  // End the current entry (status 2, 3, 4) and return it; null and nothing
  // done when there is no current entry. The current entry becomes its
  // parent. The text goes to Text3; kLogDurationText shows the duration.
  virtual LogNodePtr EndOK(const std::string& text) = 0;
  virtual LogNodePtr EndError(const std::string& text) = 0;
  virtual LogNodePtr EndPartial(const std::string& text) = 0;
  // End the current entry like its last child: the child's status and word;
  // the duration when the child ended OK, else the child's Text3. Without a
  // child: status 0 and empty texts.
  virtual LogNodePtr EndFromChildren() = 0;
  // Drops every entry; no current entry afterwards.
  virtual void Clear() = 0;

  // The top-level entries in order; null until the first one is added.
  virtual std::shared_ptr<ISimpleIntfList> Children() const = 0;

  // Cell texts: column 0 is Caption / "(" Text1 ")", column 1 is Text2 /
  // "(" Text3 ")". The static (grey) text is empty when its note is.
  virtual std::string CellText(const LogNodePtr& node, int column, bool staticText) const = 0;
  // The icon of column 0: the status icon, or kLogIconBlink for the current
  // entry in its blink phase; -1 for other columns.
  virtual int ImageIndex(const LogNodePtr& node, int column) const = 0;

  // Blinking runs while the entry that began last is still running; the
  // view calls BlinkTick every 250 ms while Blinking() holds.
  virtual bool Blinking() const = 0;
  virtual void BlinkTick() = 0;

  virtual int ColumnWidth(int column) const = 0;
  virtual void SetColumnWidth(int column, int width) = 0;
  // Column widths through subsection 100 of a settings root. Loading does
  // nothing for a null root or one without that subsection; a missing value
  // keeps the present width.
  virtual void LoadSettings(const std::shared_ptr<IJXBinarySection>& root) = 0;
  virtual void SaveSettings(const std::shared_ptr<IJXBinarySection>& root) const = 0;

  // Events for the view (empty = not assigned).
  std::function<void(const LogNodePtr&)> OnNodeAdded;
  // Repaint this entry.
  std::function<void(const LogNodePtr&)> OnNodeChanged;
  // Focus, select and scroll this entry into view (its parents are already
  // marked expanded).
  std::function<void(const LogNodePtr&)> OnNodeFocused;
  std::function<void()> OnCleared;
  // Start (true) or stop (false) the 250 ms blink timer.
  std::function<void(bool)> OnBlinkingChanged;
  std::function<void(int column, int width)> OnColumnWidthChanged;
  // An entry is complete: a running entry as it ends, a note (whose notes
  // are set after it is added) when the next entry begins or ends (for a
  // record of the run outside the window).
  std::function<void(const LogNodePtr&)> OnNodeFinished;
};

// A log whose times come from `clock` (steady_clock::now when empty).
std::shared_ptr<ILogger> CreateLogger(LogClock clock = {});

// An entry as one line of text: indented two blanks per enclosing entry,
// "caption (first note): word (second note)", the empty parts left out.
std::string LogEntryLine(const LogNodePtr& node);

// "%3.3f сек" of a duration in milliseconds, with the decimal separator of
// the present C locale.
std::string FormatLogDuration(std::int64_t milliseconds);

}  // namespace zem
