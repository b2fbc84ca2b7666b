#pragma once
// What the start-up variant editor decides, without a window: the variants
// and the shared frame list it edits, the grid's cells and the checks of what
// is typed into them, the six templates, the stored column widths, and the
// hand-off between a radio module's configuration and the editor.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "configurator/MainFormLogic.h"
#include "controller/ModemInit.h"
#include "radio/rm_net_settings.h"

namespace zem {

// Grid columns, in order.
enum TFrameColumn {
  fcDisconnect, fcPauseOn, fcTimeout, fcPause, fcRepeats, fcLimit, fcText, fcAnswer, kFrameColumnCount
};
extern const char* const kFrameColumnCaptions[kFrameColumnCount];
extern const int kFrameColumnWidths[kFrameColumnCount];
// What the grid shows for a step whose frame index leads nowhere.
inline constexpr const char* kBadFrameCell = "error";
// Times are kept in steps of this many milliseconds and shown in ms.
inline constexpr int kFrameTimeStep = 50;

// "Канал №" and "SIM карта" items.
extern const char* const kChannelItems[2];
extern const char* const kSimCardItems[4];

// The frame "+" appends: Timeout 2, Repeats 1, Limit 255, empty texts.
TModemInitFrameStore DefaultFrameStore();

// The text of a cell: times as 50 x value in decimal, repeats in decimal,
// the limit as two upper-case hex digits, texts as display text.
std::string FrameCellText(const TModemInitFrame& frame, int column);

// Takes a typed cell into the frame. An entry that is not a whole number, a
// time that is not a multiple of 50 ms, or a value that does not fit the
// byte or word the module keeps it in is refused: false, the frame as it
// was, and the reason (UTF-8) in error.
bool SetFrameCell(TModemInitFrame& frame, int column, std::string_view text, std::string& error);

// One template frame: the numbers as stored, the texts as display text.
struct TFrameTemplate {
  int32_t Disconnect, PauseOn, Timeout, Pause, Repeats, Limit;
  std::string Text, Answer;
};
struct TModemInitTemplate {
  std::string Name;     // GPRSWavecom4xx, ...
  std::string Caption;  // the menu item
  std::vector<TFrameTemplate> Frames;            // into the current variant
  std::vector<TFrameTemplate> NewVariantFrames;  // into a new variant after it
};
const std::vector<TModemInitTemplate>& ModemInitTemplates();

// "ColumnsWidth": every width followed by ";".
std::string FormatColumnsWidth(const std::vector<int>& widths);
// The stored widths of the first min(items, columns) columns; an item that
// is not a whole number from 1 to 4000 gives none, so the column keeps its
// width.
std::vector<std::optional<int>> ParseColumnsWidth(std::string_view text, size_t columns);

// The editor's data: variants that refer by index into one frame list, and
// the variant shown. A frame is never removed from the list while the editor
// runs: deleting marks it and takes its index out of the variant.
class TModemInitVarsModel {
 public:
  // Takes the variants (one empty variant when none are given) and a copy
  // of the list, and shows variant 0.
  void LoadVariants(TModemInitVariantArray variants, const TModemInitFrameList& frames);

  TModemInitVariantArray Variants;
  TModemInitFrameList FrameList;
  int CurrentVariant = 0;

  TModemInitVariant& Current() { return Variants.at(static_cast<size_t>(CurrentVariant)); }
  const TModemInitVariant& Current() const { return Variants.at(static_cast<size_t>(CurrentVariant)); }
  int RowCount() const { return static_cast<int>(Current().Frames.size()); }
  // The frame of a row of the current variant; null when its index leads
  // nowhere.
  TModemInitFrame* RowFrame(int row);

  // Variants. Each returns whether anything changed.
  void AddVariant();         // after the current one, which it becomes
  bool DeleteVariant();      // only while more than one is left
  bool MoveVariantLeft();
  bool MoveVariantRight();
  int ChannelItem() const;
  int SimCardItem() const;   // 15 shows as "Следующая", above 2 likewise
  void SetChannelItem(int item);
  void SetSimCardItem(int item);

  // Frames of the current variant, on the selected row (-1: none). Each
  // returns the row to select afterwards (-1: none).
  int AddFrame(int selected);
  int DeleteFrame(int selected);
  int MoveFrameUp(int selected);
  int MoveFrameDown(int selected);

  // Appends a template's frames (template index 0..5); the fifth also adds a
  // variant for its second part.
  void ApplyTemplate(int index);

 private:
  int AppendFrame(const TModemInitFrame& frame);
};

// The configuration's start-up variants as the editor edits them: variant i
// of the GPRS variant count, its steps as frames appended in order. Reads
// only: the configuration is not changed. No configuration gives nothing.
void ConfigToVariants(IRMConfig* config, TModemInitVariantArray& variants, TModemInitFrameList& frames);

// Writes the editor's variants into the configuration that is there (a new
// empty one when there is none), keeping every other section: the GPRS
// string gets the variant count in byte 0 and the window's fields in bytes
// 1-4 (bytes from 5 on kept), each variant with steps gets its section
// anew, and variant sections from the new count on are removed. config is
// replaced by a configuration over the same tree. False, with the reason and
// nothing changed, when the variants do not fit the module's format.
bool ApplyVariantsToConfig(const TModemInitVariantArray& variants, const TModemInitFrameList& frames,
                           const TMainFields& fields, std::shared_ptr<IRMConfig>& config, std::string& error);

}  // namespace zem
