#pragma once

// The СЭТ-4ТМ electricity meters as the 7300.2 controller polls them: the
// СЭТ-4ТМ line, the СЭТ-4ТМ2 line and its instantaneous-values table. The
// meter's password sits in settings bytes 4-9 as six character codes; the
// СЭТ-4ТМ2 line also keeps a variant flag in settings byte 0.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "adapters/SeriesAdapter.h"

namespace zem {

// Password, line and timing defaults of the whole family; no table.
class TSETBaseAdapter : public TAdapterClass<TSETBaseAdapter, TZem73002SeriesAdapter> {
 public:
  static constexpr std::string_view kDefaultPassword = "736184";
  static constexpr size_t kPasswordByte = 4;
  static constexpr size_t kPasswordLength = 6;

  explicit TSETBaseAdapter(TCustomEprom* AOwner);

  // The password's first six characters (Windows-1251) as their codes in
  // settings bytes 4-9; a shorter password is padded with 00 bytes, so no
  // byte of an older password stays behind.
  void SetPassword(std::string_view APassword);
};

// The СЭТ-4ТМ2 line: the base plus the variant flag.
class TSET2BaseAdapter : public TAdapterClass<TSET2BaseAdapter, TSETBaseAdapter> {
 public:
  explicit TSET2BaseAdapter(TCustomEprom* AOwner);

  // The configurator's build sets or clears bit 0 of settings byte 0 and
  // keeps the other bits; the updater's build writes the whole byte (1 or 0).
  void SetVariantFlag(bool AValue);
};

class TSETAdapter : public TAdapterClass<TSETAdapter, TSETBaseAdapter> {
 public:
  explicit TSETAdapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

class TSETAdapter1 : public TAdapterClass<TSETAdapter1, TSETBaseAdapter> {
 public:
  explicit TSETAdapter1(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

class TSET2Adapter : public TAdapterClass<TSET2Adapter, TSET2BaseAdapter> {
 public:
  explicit TSET2Adapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

class TSET2Adapter1 : public TAdapterClass<TSET2Adapter1, TSET2BaseAdapter> {
 public:
  explicit TSET2Adapter1(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

// Instantaneous values. The meter sends each apparent power ("S" to "S3")
// in a 4-byte field whose value is the low three bytes; both decoders read
// those three and skip the fourth.
class TSet2AdapterQ : public TAdapterClass<TSet2AdapterQ, TSET2BaseAdapter> {
 public:
  explicit TSet2AdapterQ(TCustomEprom* AOwner);
  std::unique_ptr<TZemDataBlock> DecodeReply(const std::string& data, TResultCode& AResult) override;
  std::unique_ptr<TZemDataBlock> DecodeRecordData(const std::string& data, TResultCode& AResult) override;
  std::string RequestGroups() const override;
};

}  // namespace zem
