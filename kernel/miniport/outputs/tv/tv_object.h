// The TV library: TV out on the chip's own encoder or on a companion chip.
// The private data of the TV object: which encoder it drives, the mode and adjustments, and what was computed for them.
#pragma once

#include <array>
#include <cstdint>

#include "common/chip_family.h"
#include "common/flags.h"
#include "kernel/miniport/outputs/display_interface.h"
#include "kernel/miniport/outputs/tv/registers.h"
#include "kernel/miniport/outputs/tv/standards.h"
#include "kernel/miniport/outputs/tv/timing.h"
#include "kernel/miniport/support/library_services.h"

namespace zrv::mini {

// Boards with an external encoder get family numbers of their own, 37 to 40.
inline constexpr FamilySet TV_CLASS_MAPPED{4, 6, 7, 22, 23, 24, 42, 43, 44, 47, 48};
inline constexpr FamilySet TV_CLASS_LATE{6, 7, 22, 23, 24, 42, 43, 44, 47, 48};
inline constexpr FamilySet TV_CLASS_INDEXED{38, 39};
inline constexpr FamilySet TV_CLASS_LEGACY{1, 2, 3, 5, 8, 21};
inline constexpr FamilySet TV_CLASS_LEGACY_B{5, 8};
inline constexpr FamilySet TV_CLASS_LEGACY_C{3, 21};
inline constexpr FamilySet TV_CLASS_DUAL_LATE{42, 43, 47, 48};
inline constexpr FamilySet TV_CLASS_TRIPLE{22, 23, 24};
inline constexpr FamilySet TV_CLASS_SPLIT{47, 48};

// What an encoder answers when asked who it is; the indexed and built-in ones are given their numbers.
enum class TvEncoderId : uint8_t {
  kNone = 0,
  k11 = 11,
  k24 = 24,
  k25 = 25,
  k26 = 26,
  k27 = 27,
  k48 = 48,
  k49 = 49,
  k84 = 84
};

enum class TvEngineKind : uint8_t { kClassic, kCompanion, kIndexed, kBuiltIn };

enum class TvFlag : uint32_t {
  kHighDacTrim = 0x1,
  kFastLineRate = 0x2,
  kBrightnessToMax = 0x4,
  kSaturationToMax = 0x8,
  kPowersUnusedDacsDown = 0x10,
  kOverscanVideoModes = 0x20,
  kAllows1024x768 = 0x40,
  kRegistrySettings = 0x80,
  kStandardFixed = 0x100,
  kEnabled = 0x200,
  kSharesTiming = 0x400,
  kNtscJ = 0x2000,
  kScrambledI2c = 0x4000,
  kOnVip = 0x10000,
  kModeChangePending = 0x20000,
  kFastEngineClock = 0x40000,
  kOwnClocks = 0x80000,  // The encoder makes both clocks and is fed over a link.
  kSecondDetectionPass = 0x100000,
  kPowerBlock = 0x200000,
  kForcedDetection = 0x400000,
  kSwitchablePowerBlock = 0x800000,
};
using TvFlags = Flags<TvFlag>;

enum class TvInput : uint8_t { kNone, kComposite, kSVideo };
enum class TvSignalFormat : uint8_t { kEncoded, kRgb, kComponent };

struct TvOffset {
  int32_t horizontal = 0;
  int32_t vertical = 0;
};

struct TvModeState {
  uint32_t width = 0;
  uint32_t height = 0;  // After line doubling.
  bool decimation = true;
  TvModeTotals totals;
  TvModeTotals tableTotals;  // Before the vertical size adjustment.
  int32_t centringLines = 0;

  int32_t brightness = 100;
  int32_t saturation = 60;
  int32_t contrast = 0;
  int32_t flickerFilter = 60;
  int32_t chromaFilter = 1;
  int32_t lumaFilter = 1;
  bool overscan = false;
  bool noFilter = false;
  TvOffset position;
  TvOffset size;
  uint32_t sizePercent = 0;
  TvSignalFormat signalFormat = TvSignalFormat::kEncoded;

  bool IsWide() const { return width >= 800; }
  // Controller PLL clocks for each pixel, before the post divider.
  uint32_t PixelRepeat() const { return decimation ? 3 : 2; }
};

struct TvBiosInfo {
  std::array<TvStandardMask, 2> standards{};  // Those that the board supports, and those that need no mode set.
  uint8_t version = 0;
  uint8_t configOffset = 0;
  uint8_t codeSet = 0;
};

struct TvObjectData;

uint32_t TvReadRegister(const TvObjectData& tv, TvRegister reg);
void TvWriteRegister(const TvObjectData& tv, TvRegister reg, uint32_t value);

struct TvObjectData {
  bool Is(FamilySet families) const { return families.Contains(family); }
  bool IsFamily(uint32_t number) const { return family == Family{number}; }
  bool Has(TvFlag flag) const { return flags.Has(flag); }
  // The companion chip and the built-in encoder share one register model.
  bool IsModern() const { return engineKind == TvEngineKind::kCompanion || engineKind == TvEngineKind::kBuiltIn; }
  bool IsOldest() const { return encoderId == TvEncoderId::k26; }
  // The flag outlives a change to another standard, since it says which form of NTSC was chosen last; it shapes the
  // picture only while NTSC is shown.
  bool ShowsNtscJ() const { return standard == TvStandard::kNtsc && Has(TvFlag::kNtscJ); }
  const TvCrystal& Crystal() const { return kTvCrystals[crystalIndex]; }

  uint32_t Read(TvRegister reg) const { return TvReadRegister(*this, reg); }
  void Write(TvRegister reg, uint32_t value) const { TvWriteRegister(*this, reg, value); }
  void Modify(TvRegister reg, uint32_t clear, uint32_t set) const { Write(reg, (Read(reg) & ~clear) | set); }
  void SetBits(TvRegister reg, uint32_t bits) const { Modify(reg, 0, bits); }
  void ClearBits(TvRegister reg, uint32_t bits) const { Modify(reg, bits, 0); }
  void AssignBits(TvRegister reg, uint32_t bits, bool on) const { Modify(reg, bits, on ? bits : 0); }
  template <typename Field>
  void WriteField(TvRegister reg, uint32_t value) const {
    Modify(reg, Field::kMask, Field::Encode(value));
  }

  uint8_t ReadScratch(uint32_t byte) const { return registers.ReadByte(RegisterAt(byte)); }
  void ModifyScratch(uint32_t byte, uint8_t clear, uint8_t set) const {
    registers.WriteByte(RegisterAt(byte), (ReadScratch(byte) & ~clear) | set);
  }

  const char* banner = "[ZRV LIB=TV2.LIB,73.5.0.2]";
  LibraryServiceContext* service = nullptr;
  DisplayObjectInterface* table = nullptr;
  RegisterAperture registers;
  Family family{};
  TvFlags flags;
  uint32_t disableModes = 0;
  TvBiosInfo bios;

  TvEncoderId encoderId = TvEncoderId::kNone;
  TvEngineKind engineKind = TvEngineKind::kClassic;
  uint8_t crystalIndex = 0;
  uint8_t i2cAddress = 0;
  uint8_t vipChannel = 0;
  uint32_t bufferLines = 0;  // Words of the memory that holds the line buffer and the line program.
  TvInput detected = TvInput::kNone;

  TvStandard standard = TvStandard::kNtsc;
  TvStandardMask standardMask = 0;
  TvStandardMask lastMaskSet = 0;
  bool overscanVariant = false;
  TvModeState modeState;
  TvTimingSet timingSet{};  // As adjusted.
  TvTimingSet tableTimingSet{};
  TvTiming timing;
  uint32_t contrastField = 0;

  uint32_t controller = 0;
  TimingAdjustProc adjustController = nullptr;
  void* adjustContext = nullptr;
};

}  // namespace zrv::mini
