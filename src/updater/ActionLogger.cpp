/*
 * Keeps the action log as a tree of entries. TLogger treats the innermost running entry as
 * current, nests each new entry under it, and on an end moves current back to the parent. Each
 * TLogNode holds a weak pointer to its logger and passes every change to it, so the logger can
 * raise repaint events and start or stop blinking as entries enter or leave the running status.
 * Notes (status 0) are queued and reported through OnNodeFinished only when the next entry begins
 * or ends, or the log is cleared. Free functions map statuses to icons, render an entry as one
 * indented line and format durations.
 */
#include "updater/ActionLogger.h"

#include <vector>

#include <cstdio>
#include <utility>

namespace zem {

namespace {

const char* const kWordOK = "OK";
const char* const kWordError = "Ошибка";
const char* const kWordPartial = "Выполнено частично";

class TLogger;

// The parent and the logger are held weakly, while each parent's list holds its children strongly.
// Ownership therefore runs only downward from the logger's top-level list and current_, and no
// reference cycle forms.
class TLogNode final : public ILogNode, public std::enable_shared_from_this<TLogNode> {
 public:
  TLogNode(std::weak_ptr<TLogger> logger, std::weak_ptr<TLogNode> parent, std::string caption,
           std::chrono::steady_clock::time_point start)
      : logger_(std::move(logger)), parent_(std::move(parent)), caption_(std::move(caption)), start_(start) {}

  LogNodePtr Parent() const override { return parent_.lock(); }
  std::string Caption() const override { return caption_; }
  std::string Text1() const override { return text1_; }
  std::string Text2() const override { return text2_; }
  std::string Text3() const override { return text3_; }
  std::uint8_t Status() const override { return status_; }
  // Stays 0 until MarkEnd runs. For example, a start at t and an end at t+1500 ms gives 1500.
  std::int64_t Duration() const override {
    if (!ended_ || end_ <= start_) return 0;
    return std::chrono::duration_cast<std::chrono::milliseconds>(end_ - start_).count();
  }
  bool Expanded() const override { return expanded_; }
  std::shared_ptr<ISimpleIntfList> Children() const override { return children_; }

  void SetCaption(const std::string& text) override {
    caption_ = text;
    Changed();
  }
  void SetText1(const std::string& text) override {
    text1_ = text;
    Changed();
  }
  void SetText3(const std::string& text) override {
    text3_ = text;
    Changed();
  }
  void SetText2(const std::string& text) override {
    text2_ = text;
    Changed();
  }
  void SetExpanded(bool expanded) override {
    // The early return matters because Add calls this on every ancestor for each new entry;
    // without it, every add would repaint the whole chain.
    if (expanded_ == expanded) return;
    expanded_ = expanded;
    Changed();
  }

  // Inside the model only.
  void SetStatus(std::uint8_t status);
  // The list is created lazily, so Children() stays null until the first child arrives, as the
  // interface promises.
  void AddChild(const LogNodePtr& child) {
    if (!children_) children_ = NewSimpleInterfaceList();
    children_->Add(child);
  }
  void MarkEnd(std::chrono::steady_clock::time_point end) {
    end_ = end;
    ended_ = true;
  }
  bool HasChildren() const { return children_ && children_->Count() > 0; }
  std::shared_ptr<TLogNode> ParentNode() const { return parent_.lock(); }

 private:
  void Changed();

  std::weak_ptr<TLogger> logger_;
  std::weak_ptr<TLogNode> parent_;
  std::shared_ptr<ISimpleIntfList> children_;
  std::string caption_, text1_, text2_, text3_;
  std::uint8_t status_ = kLogAdded;
  bool expanded_ = false;
  bool ended_ = false;
  std::chrono::steady_clock::time_point start_, end_;
};

class TLogger final : public ILogger, public std::enable_shared_from_this<TLogger> {
 public:
  explicit TLogger(LogClock clock) : clock_(std::move(clock)) {
    // An empty clock falls back to steady_clock::now. Tests can pass a fixed clock to get
    // predictable durations.
    if (!clock_) clock_ = [] { return std::chrono::steady_clock::now(); };
    widths_ = kLogDefaultColumnWidths;
  }

  LogNodePtr CurrentNode() const override { return current_; }
  LogNodePtr AddNode(const std::string& caption) override { return Add(caption, kLogAdded); }
  LogNodePtr BeginNode(const std::string& caption) override { return Add(caption, kLogRunning); }
  LogNodePtr EndOK(const std::string& text) override { return End(kLogDone, kWordOK, text); }
  LogNodePtr EndError(const std::string& text) override { return End(kLogFailed, kWordError, text); }
  LogNodePtr EndPartial(const std::string& text) override { return End(kLogPartial, kWordPartial, text); }

  // The scan runs from the last child backwards and stops at the first item that casts to
  // ILogNode.
  LogNodePtr EndFromChildren() override {
    if (!current_) return nullptr;
    LogNodePtr last;
    if (auto kids = current_->Children())
      for (int i = kids->Count() - 1; i >= 0 && !last; --i) last = std::dynamic_pointer_cast<ILogNode>(kids->Get(i));
    if (!last) return End(kLogAdded, "", "");
    // kLogDurationText is passed on, not the child's own text, so End replaces it with this
    // entry's duration. If the last child ended OK, a parent that ran 2000 ms shows "OK (2.000
    // сек)".
    const std::string text = last->Status() == kLogDone ? kLogDurationText : last->Text3();
    return End(last->Status(), last->Text2(), text);
  }

  void Clear() override {
    // Pending notes are reported first so a clear never loses them, and blinking is stopped before
    // the current entry is dropped.
    TellNotes();
    SetBlinking(false);
    current_.reset();
    children_.reset();
    if (OnCleared) OnCleared();
  }

  std::shared_ptr<ISimpleIntfList> Children() const override { return children_; }

  std::string CellText(const LogNodePtr& node, int column, bool staticText) const override {
    if (!node) return {};
    if (column == 0) {
      if (!staticText) return node->Caption();
      return node->Text1().empty() ? std::string() : "(" + node->Text1() + ")";
    }
    if (column == 1) {
      if (!staticText) return node->Text2();
      return node->Text3().empty() ? std::string() : "(" + node->Text3() + ")";
    }
    return {};
  }

  int ImageIndex(const LogNodePtr& node, int column) const override {
    if (!node || column != 0) return -1;
    // Only the current entry alternates. On every other tick it shows the blink icon in place of
    // its status icon.
    if (node == current_ && blinking_ && phase_) return kLogIconBlink;
    return LogStatusIcon(node->Status());
  }

  bool Blinking() const override { return blinking_; }
  void BlinkTick() override {
    if (!blinking_) return;
    // Repaints the current entry, then flips the phase that ImageIndex reads on that repaint.
    if (current_) Changed(current_);
    phase_ = !phase_;
  }

  int ColumnWidth(int column) const override {
    // A column out of range yields 0 rather than indexing past the array.
    return column >= 0 && column < kLogColumnCount ? widths_[static_cast<std::size_t>(column)] : 0;
  }
  void SetColumnWidth(int column, int width) override {
    if (column < 0 || column >= kLogColumnCount) return;
    auto& w = widths_[static_cast<std::size_t>(column)];
    if (w == width) return;
    w = width;
    if (OnColumnWidthChanged) OnColumnWidthChanged(column, width);
  }

  void LoadSettings(const std::shared_ptr<IJXBinarySection>& root) override {
    if (!root) return;
    auto section = root->GetSection(kLogSettingsSection, false);
    if (!section) return;
    for (int i = 0; i < kLogColumnCount; ++i) {
      const int w = section->ReadInteger(i, ColumnWidth(i));
      // A negative width, or one wider than any screen, can only come from
      // a damaged store (and would overflow the view's sums).
      if (w >= 0 && w <= kLogMaxColumnWidth) SetColumnWidth(i, w);
    }
  }

  void SaveSettings(const std::shared_ptr<IJXBinarySection>& root) const override {
    if (!root) return;
    auto section = root->GetSection(kLogSettingsSection, true);
    for (int i = 0; i < kLogColumnCount; ++i) section->WriteInteger(i, ColumnWidth(i));
  }

  // Called by the entries.
  void Changed(const LogNodePtr& node) {
    if (OnNodeChanged) OnNodeChanged(node);
  }
  void SetBlinking(bool on) {
    if (blinking_ == on) return;
    blinking_ = on;
    if (OnBlinkingChanged) OnBlinkingChanged(on);
  }

 private:
  void TellNotes() {
    // The queue is moved out and emptied before any handler runs. A note added from inside a
    // handler therefore lands in the fresh queue, not in the one being iterated.
    auto notes = std::move(pendingNotes_);
    pendingNotes_.clear();
    if (OnNodeFinished)
      for (const auto& n : notes) OnNodeFinished(n);
  }

  LogNodePtr Add(const std::string& caption, std::uint8_t status) {
    TellNotes();
    auto parent = current_;
    // The start time is taken here for every entry, but only an entry that later goes through End
    // gets an end, so a note's Duration stays 0.
    auto node = std::make_shared<TLogNode>(weak_from_this(), parent, caption, clock_());
    if (parent) {
      parent->AddChild(node);
    } else {
      if (!children_) children_ = NewSimpleInterfaceList();
      children_->Add(node);
    }
    if (OnNodeAdded) OnNodeAdded(node);
    // Only a running entry becomes current. A note sits under the current entry and leaves it
    // unchanged.
    if (status == kLogRunning) current_ = node;
    // A new node already has status kLogAdded, so setting a note's status returns early with no
    // event. A running status starts blinking and repaints the node.
    node->SetStatus(status);
    for (auto p = parent; p; p = p->ParentNode()) p->SetExpanded(true);
    if (OnNodeFocused) OnNodeFocused(node);
    // A note is told once it is complete: its notes are set right after it
    // is added, so it goes out before the next entry begins or ends.
    if (status == kLogAdded) pendingNotes_.push_back(node);
    return node;
  }

  LogNodePtr End(std::uint8_t status, const std::string& word, const std::string& text) {
    auto node = current_;
    if (!node) return nullptr;
    TellNotes();
    // The end time is stamped before anything else so the duration formatted below is final.
    node->MarkEnd(clock_());
    // Move on before the status change, so that the entry's repaint already
    // shows it as no longer current.
    current_ = node->ParentNode();
    // Leaving the running status switches blinking off even while the parent still runs. Blinking
    // resumes only with the next BeginNode.
    node->SetStatus(status);
    node->SetText2(word);
    node->SetText3(text == kLogDurationText ? FormatLogDuration(node->Duration()) : text);
    // An ended entry that has children is collapsed and focused, so the tree shows the finished
    // step as one line.
    if (node->HasChildren()) {
      node->SetExpanded(false);
      if (OnNodeFocused) OnNodeFocused(node);
    }
    Changed(node);
    if (OnNodeFinished) OnNodeFinished(node);
    return node;
  }

  LogClock clock_;
  std::shared_ptr<ISimpleIntfList> children_;
  std::shared_ptr<TLogNode> current_;
  std::vector<LogNodePtr> pendingNotes_;
  bool blinking_ = false;
  bool phase_ = false;
  std::array<int, kLogColumnCount> widths_{};
};

void TLogNode::SetStatus(std::uint8_t status) {
  if (status == status_) return;
  const std::uint8_t old = status_;
  status_ = status;
  auto logger = logger_.lock();
  // Without a logger the status is still stored, but no blinking or repaint follows.
  if (!logger) return;
  // The old and new statuses are checked separately, so a change from running to running never
  // occurs (it returns above). Any other change touches blinking at most once.
  if (old == kLogRunning) logger->SetBlinking(false);
  if (status == kLogRunning) logger->SetBlinking(true);
  logger->Changed(shared_from_this());
}

void TLogNode::Changed() {
  if (auto logger = logger_.lock()) logger->Changed(shared_from_this());
}

}  // namespace

int LogStatusIcon(std::uint8_t status) {
  // Only the value modulo 128 selects the icon: 130 gives 3, the same as kLogDone.
  switch (status % 128) {
    case kLogAdded: return 6;
    case kLogRunning: return 0;
    case kLogDone: return 3;
    case kLogFailed: return 4;
    case kLogPartial: return 5;
    default: return -1;
  }
}

std::shared_ptr<ILogger> CreateLogger(LogClock clock) { return std::make_shared<TLogger>(std::move(clock)); }

std::string LogEntryLine(const LogNodePtr& node) {
  if (!node) return {};
  std::string line;
  // Each ancestor adds two blanks. An entry two levels deep reads, for example, "    Caption
  // (note): OK (1.500 сек)".
  for (auto p = node->Parent(); p; p = p->Parent()) line += "  ";
  line += node->Caption();
  if (!node->Text1().empty()) line += " (" + node->Text1() + ")";
  if (!node->Text2().empty()) line += ": " + node->Text2();
  if (!node->Text3().empty()) line += " (" + node->Text3() + ")";
  return line;
}

std::string FormatLogDuration(std::int64_t milliseconds) {
  char buf[64];
  // 1500 ms becomes "1.500 сек". The 3 is only a minimum width, so longer values are printed
  // whole.
  std::snprintf(buf, sizeof buf, "%3.3f сек", static_cast<double>(milliseconds) / 1000.0);
  return buf;
}

}  // namespace zem
