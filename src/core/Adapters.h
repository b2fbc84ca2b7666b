#pragma once

// Adapter parameters and the adapter bases. An adapter is a passive
// description of what one device type delivers to the controller: a
// caption and a table of up to 100 parameters, each telling where a value
// lies in the device's reply data, how it is encoded and what it measures.
// An adapter never talks to a device; the controller hands it reply data to
// decode.
//
// Adding an adapter class: derive through TAdapterClass, which gives the
// class its factory `Create(owner)` and the clone hook, and fill the
// parameter table from a constant row table in the constructor:
//
//   class TFooAdapter : public TAdapterClass<TFooAdapter, TParametersAdapter> {
//    public:
//     explicit TFooAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
//       Attributes.Name = "Foo";
//       SetParameters(kFooRows);   // constexpr TParameterRow kFooRows[] = {...}
//     }
//   };

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/DataRecords.h"
#include "core/Mathem.h"
#include "core/Variant.h"

namespace zem {

struct TResultCode;

// One value an adapter describes.
struct TAdapterParameter {
  std::string Caption;        // at most 255 characters
  std::string Code;           // at most 2 characters ("A+", "КС")
  uint8_t Kind = 0;           // 0 instant, 1 cumulative, 2 increment, 3 time/identity, 4 averaged
  uint8_t Format = 0;         // value format code (Mathem.h)
  uint32_t Offset = 0;        // byte offset in the reply data (and in the settings block)
  uint8_t Size = 0;           // bytes, 1 to 8
  uint8_t SettingFlag = 0;    // non-zero: readable and writable in the settings block
  bool Selected = false;      // stored in the controller's archive record
  uint8_t MeasureGroup = 0;   // units table (Measures.h); descriptive
  uint8_t MeasureUnit = 0;
  uint8_t MeasureUnit2 = 0;   // display unit
  uint32_t DisplayFormat = 0; // VarType code the value is stored as
  Variant Value;              // the last decoded value
  double Scale = 0;           // factor to the quantity in MeasureUnit; descriptive, never applied
  double Range = 0;           // wrap-around of a counter (0 = none); descriptive

  bool operator==(const TAdapterParameter&) const = default;
};

inline constexpr int kMaxAdapterParameters = 100;
using TAdapterParameters = std::array<TAdapterParameter, kMaxAdapterParameters>;

// A parameter row as the adapter classes give it in their constant tables:
// the arguments of FillParameter, in its order.
struct TParameterRow {
  std::string_view Caption;
  std::string_view Code;
  uint8_t Kind = 0;
  uint8_t Format = 0;
  uint32_t Offset = 0;
  uint8_t Size = 0;
  uint8_t SettingFlag = 0;
  bool Selected = false;
  uint8_t MeasureGroup = 0;
  uint8_t MeasureUnit = 0;
  uint8_t MeasureUnit2 = 0;
  uint32_t DisplayFormat = 0;
  double Scale = 0;
  double Range = 0;
};

struct TAdapterAttributes {
  std::string Name;      // the adapter's caption
  uint8_t TypeCode = 0;  // device-type code in an adapter type table; 0 until decoded
  bool operator==(const TAdapterAttributes&) const = default;
};

inline constexpr std::string_view kUnknownAdapterName = "Неизвестный адаптер";

class TCustomAdapter {
 public:
  explicit TCustomAdapter(TCustomEprom* AOwner) : Owner(AOwner), Attributes{std::string(kUnknownAdapterName), 0} {}
  virtual ~TCustomAdapter() = default;
  TCustomAdapter(const TCustomAdapter&) = delete;
  TCustomAdapter& operator=(const TCustomAdapter&) = delete;

  static std::unique_ptr<TCustomAdapter> Create(TCustomEprom* AOwner) {
    return std::make_unique<TCustomAdapter>(AOwner);
  }
  // A new adapter of this object's own class, made by that class's factory.
  virtual std::unique_ptr<TCustomAdapter> NewInstance(TCustomEprom* AOwner) const { return Create(AOwner); }
  // Copies Channel and Attributes; Owner stays.
  virtual void Assign(const TCustomAdapter& source);

  uint8_t Channel = 0;    // the controller's serial channel (0-7)
  TCustomEprom* Owner;    // normally the image holding the adapter; not owned
  TAdapterAttributes Attributes;
};

// Gives an adapter class its factory and clone hook:
//   class TFoo : public TAdapterClass<TFoo, TParent> { ... };
template <class Derived, class Base>
class TAdapterClass : public Base {
 public:
  using Base::Base;
  static std::unique_ptr<Derived> Create(TCustomEprom* AOwner) { return std::make_unique<Derived>(AOwner); }
  std::unique_ptr<TCustomAdapter> NewInstance(TCustomEprom* AOwner) const override { return Derived::Create(AOwner); }
};

class TParametersAdapter : public TCustomAdapter {
 public:
  explicit TParametersAdapter(TCustomEprom* AOwner) : TCustomAdapter(AOwner) {}

  // Copies the base fields, then, from a parameters adapter, the whole
  // table and the count.
  void Assign(const TCustomAdapter& source) override;

  // Index of the first of the ParameterCount parameters whose Size and
  // Offset equal the arguments; -1 when size is 0 or none matches.
  virtual int32_t FindParameter(uint16_t key, uint16_t size) const;
  // Sum of Size over the parameters (only the selected ones when asked).
  virtual uint16_t TotalSize(bool onlySelected) const;

  // A new block decoded from the device's reply data, or none.
  virtual std::unique_ptr<TZemDataBlock> DecodeReply(const std::string& data, TResultCode& AResult) = 0;
  // A new block decoded from the adapter's part of an archive record.
  virtual std::unique_ptr<TZemDataBlock> DecodeRecordData(const std::string& data, TResultCode& AResult) = 0;

  // The value of parameter `index` at byte `offset` of the hex data, with
  // the parameter's Format and Size, as a Double. kValueMarker when the data
  // are too short, the format cannot be decoded, or `index` holds no
  // parameter (at or above ParameterCount).
  virtual Variant GetValue(const std::string& data, uint8_t index, uint16_t offset) const;

  // Writes the arguments into `record` (Value is left as it was). The
  // caption is cut to 255 characters, the code to 2.
  static void FillParameter(std::string_view caption, std::string_view code, uint8_t kind, uint8_t format,
                            uint32_t offset, uint8_t size, uint8_t settingFlag, bool selected,
                            uint8_t measureGroup, uint8_t measureUnit, uint8_t measureUnit2,
                            uint32_t displayFormat, double scale, double range, TAdapterParameter& record);
  static void FillParameter(const TParameterRow& row, TAdapterParameter& record);

  // Fills entries first .. first+rows.size()-1 from a row table and sets
  // ParameterCount to first + rows.size() (a subclass that appends rows
  // passes its parent's count). Throws std::length_error past 100 rows.
  void SetParameters(std::span<const TParameterRow> rows, int32_t first = 0);

  // Stores v as the Value of parameter `index`, converted to the type its
  // DisplayFormat names, and reports caption and value in dv. An empty v
  // empties Value. When the conversion fails, type 3 takes the low 32 bits
  // of v's 64-bit form, type 19 v's 32-bit form as unsigned, and any other
  // type keeps the previous Value. An index at or above ParameterCount
  // changes nothing and returns false.
  bool SetValue(uint8_t index, const Variant& v, TDataValue& dv);

  // Clears Selected of the ParameterCount parameters.
  void UnselectAll();

  int32_t ParameterCount = 0;
  TAdapterParameters Parameters;
};

// A configuration image that owns a list of adapters.
class TAdaptersEprom : public TCustomEprom {
 public:
  TAdaptersEprom() = default;

  // Copies the base fields; from another adapters image also clones each of
  // its adapters (a new object of the source adapter's own class, owned by
  // this image, made equal by Assign; empty entries skipped) and copies
  // PollsPerHour and PollsFlag. Throws std::logic_error, changing no
  // adapter, when a clone would not be of its source's class.
  void Assign(const TCustomEprom& source) override;

  virtual int32_t RecordLength() const { return 0; }
  virtual int32_t RecordCapacity() const { return 0; }
  virtual int32_t ArchiveSize() const { return 0; }
  virtual uint16_t MaxTextLength() const { return 0; }
  virtual int32_t PollsPerDay() const { return PollsPerHour * 24; }

  // The adapter at index, nullptr when index is not below the count.
  TCustomAdapter* GetAdapter(uint8_t index) const;
  size_t AdapterCount() const { return Adapters.size(); }
  void ClearAdapters();

  uint8_t PollsPerHour = 0;
  uint8_t PollsFlag = 0;
  std::vector<std::unique_ptr<TCustomAdapter>> Adapters;
};

}  // namespace zem
