/*
 * Reads what the video BIOS says about TV output and tells the BIOS which standard is in use.
 * TvReadBiosStandards and TvReadBiosConnectors fill tv.bios, the crystal index and some flags; the
 * functions that pass on a standard choose their path and codes from those fields, so both readers
 * must run first. The current standard is also kept as a small code in a scratch byte, whose place
 * and meaning depend on the chip and are described by StandardCodes. Engine clock measurement
 * stands apart and combines BIOS reference values with live PLL registers.
 */
#include "kernel/miniport/outputs/tv/bios.h"

#include <algorithm>
#include <bit>
#include <span>

#include "kernel/miniport/jqh/shared_helpers.h"
#include "kernel/miniport/outputs/tv/access.h"

namespace zrv::mini {
namespace {

using enum TvStandard;

// Places in the BIOS's table header.
constexpr uint32_t kPllBlock = 48;
constexpr uint32_t kTvBlock = 50;
constexpr uint32_t kFamily40Standards = 54;
constexpr uint32_t kPowerBlockTable = 56;
constexpr uint32_t kServiceTag = 58;
constexpr uint32_t kExternalTvBlock = 72;
constexpr uint32_t kConnectorTable = 80;
constexpr std::string_view kServiceSignature = "$TVS";
// In the external TV block, the outputs that the board has; none means no TV.
constexpr uint32_t kExternalOutputsByte = 7;
using ExternalOutputs = BitField<3, 0>;
// In the header's PLL block: all ones when the BIOS does not say what the encoder's crystal is.
constexpr uint16_t kNoCrystalWord = 0xFFFF;
// In the first word of the power block table: the blocks that the driver may switch.
using SwitchableBlocks = BitField<4, 0>;
// The encoder's crystal: in the TV block's tenth byte, and in the PLL block's word on the other boards.
constexpr uint32_t kCrystalByte = 9;
using TvBlockCrystal = BitField<4, 2>;
using PllBlockCrystal = BitField<7, 6>;
// In the connector table: the first word's code, which is 1 on boards that skip the second detection pass and have no
// switched power block, and in the word four bytes on family 47's power block.
constexpr uint32_t kPowerBlockOffset = 4;
using ConnectorCode = BitField<11, 8>;
constexpr uint32_t kSingleDetectionCode = 1;
using Family47PowerBlock = Bit<5>;
// In the service block: the set of standard codes, less one.
constexpr uint32_t kCodeSetByte = 5;
using CodeSetLessOne = BitField<7, 5>;

// Turns a BIOS byte into a mask by adding the standards of each set bit: 0x05 gives NTSC and
// PAL-M. Bit 5 means PAL-CN on family 40, and bits 6 and 7 swap their meaning between the mapped
// and indexed classes and mean nothing on the rest.
TvStandardMask TvBiosBitsToMask(const TvObjectData& tv, uint8_t bits) {
  const TvStandardMask palCn = TvStandardToMask(kPalCn);
  const TvStandardMask listedPal = TvStandardToMask(kListedPal);
  const bool mappedOrder = tv.Is(TV_CLASS_MAPPED) || tv.Is(TV_CLASS_LEGACY_B);
  const bool indexed = tv.Is(TV_CLASS_INDEXED);
  constexpr TvStandardMask kEveryPal = 0xBE8;
  const TvStandardMask byBit[] = {TvStandardToMask(kNtsc),
                                  kEveryPal | (tv.Is(TV_CLASS_LEGACY) ? listedPal : 0),
                                  TvStandardToMask(kPalM),
                                  TvStandardToMask(kPal60),
                                  TvStandardToMask(kNtscJ),
                                  tv.IsFamily(40) ? palCn : TvStandardToMask(kPal),
                                  mappedOrder ? palCn : (indexed ? listedPal : 0),
                                  mappedOrder ? listedPal : (indexed ? palCn : 0)};
  TvStandardMask mask = 0;
  for (size_t bit = 0; bit < std::size(byBit); ++bit) mask |= bits >> bit & 1 ? byBit[bit] : 0;
  return mask;
}

bool ReadTvBlock(TvObjectData& tv, const BiosReader& header) {
  const BiosReader block = header.Follow(kTvBlock);
  const auto bytes = block.Get<std::array<uint8_t, 12>>(0);
  // The bytes are tested first because the size is taken through them. A length word that cannot
  // be read compares as less than any size, so it is refused like one that is too short.
  if (!bytes || !block.Matches(1, "TV") || block.Word(4) < bytes->size()) return false;
  // A block of another kind still means that there is TV output, but the standards and the crystal
  // keep the values they had.
  if (block.Byte(3) != 1) return true;

  tv.bios.standards = {TvBiosBitsToMask(tv, (*bytes)[11]), TvBiosBitsToMask(tv, (*bytes)[10])};
  // Takes bits 4 to 2, so a byte of 0x0C gives crystal 3.
  tv.crystalIndex = TvBlockCrystal::Get((*bytes)[kCrystalByte]);
  return true;
}

bool ReadExternalTvBlock(TvObjectData& tv, const BiosReader& header) {
  // An unreadable byte counts as no outputs, and so as no TV.
  if (ExternalOutputs::Get(header.Follow(kExternalTvBlock).Byte(kExternalOutputsByte).value_or(0)) == 0) return false;
  if (tv.IsFamily(40)) {
    tv.bios.standards = {TvBiosBitsToMask(tv, header.Byte(kFamily40Standards).value_or(0)), 0};
  } else if (const auto tag = header.Find(kServiceSignature, 128)) {
    const BiosReader block = header.Follow(*tag + kServiceSignature.size());
    tv.bios.standards = {TvBiosBitsToMask(tv, block.Byte(6).value_or(0)),
                         TvBiosBitsToMask(tv, block.Byte(4).value_or(0))};
    tv.bios.version = block.Byte(8).value_or(0);
  }
  // A word that cannot be read is treated like one of all ones: the answer is false, although the
  // standards have been stored by then.
  const uint16_t crystalWord = header.Word(kPllBlock).value_or(kNoCrystalWord);
  tv.crystalIndex = PllBlockCrystal::Get(crystalWord);
  return crystalWord != kNoCrystalWord;
}

// Where one class of chips keeps the standard, and the standard of each code. A standard is written with the first of
// its codes from `firstCode` on.
struct StandardCodes {
  uint32_t byte;
  uint8_t readMask;
  uint8_t writeMask;
  uint8_t firstCode;
  std::span<const TvStandard> byCode;

  // The code's position follows from the mask: 0x0C gives 2 and 0x0F gives 0. The mask must not be
  // zero.
  int Shift() const { return std::countr_zero(readMask); }
};

StandardCodes CodesOf(const TvObjectData& tv) {
  using namespace tv::scratch_byte;
  // A code is an index into these tables. They are static because the returned span points into
  // them. Some standards appear twice: code 8 reads as PAL like code 2, but PAL is written as 2.
  static constexpr TvStandard kMapped[] = {kNtsc, kNtsc, kPal, kPalM, kPal60, kNtscJ, kScartPal, kPalCn, kPal};
  static constexpr TvStandard kExternal[] = {kNtsc, kPal, kPalM, kPal60, kNtscJ, kPalCn, kPal, kNtsc, kNtsc, kScartPal};
  const auto legacy = std::span(kMapped).first(7);
  // Family 8 is tested before the classes and so takes precedence over them.
  if (tv.IsFamily(8)) return {kStandard, 0xFF, 0xFF, 1, legacy};
  if (tv.Is(TV_CLASS_LEGACY)) return {kLegacyStandard, 0x0C, 0xFC, 1, legacy};
  // Code 0 reads as NTSC, but with a first code of 1 NTSC is written as 1.
  if (tv.Is(TV_CLASS_MAPPED)) return {tv.IsFamily(4) ? kEarlyStandard : kStandard, 0x0F, 0xFF, 1, kMapped};
  return {kExternalStandard, 0x0F, 0x0F, 0, kExternal};
}

}  // namespace

bool TvReadBiosStandards(TvObjectData& tv, const BiosReader& header) {
  return tv.Is(TV_CLASS_LEGACY) || tv.Is(TV_CLASS_MAPPED) ? ReadTvBlock(tv, header) : ReadExternalTvBlock(tv, header);
}

void TvReadBiosConnectors(TvObjectData& tv, const BiosReader& header) {
  if (tv.IsFamily(44)) {
    tv.flags.Set(TvFlag::kPowerBlock);
    tv.flags.Set(TvFlag::kSwitchablePowerBlock,
                 SwitchableBlocks::Get(header.Follow(kPowerBlockTable).Word(0).value_or(0)) != 0);
  } else if (tv.Is(TV_CLASS_SPLIT) && !tv.Has(TvFlag::kRegistrySettings)) {
    const BiosReader connectors = header.Follow(kConnectorTable);
    if (tv.IsFamily(47) && Family47PowerBlock::Get(connectors.Word(kPowerBlockOffset).value_or(0))) {
      tv.flags.Set(TvFlag::kPowerBlock);
    }
    // Must follow the family 47 test, because it also takes back the power block that the test may
    // just have set.
    if (ConnectorCode::Get(connectors.Word(0).value_or(0)) == kSingleDetectionCode) {
      tv.flags.Clear({TvFlag::kSecondDetectionPass, TvFlag::kPowerBlock});
    }
  }

  if (header.Matches(kServiceTag, kServiceSignature)) {
    const BiosReader service = header.Follow(kServiceTag + kServiceSignature.size());
    // Stored less one: 0x60 holds 3 and means set 4, and 0xE0 means set 8. Without a service block
    // neither this nor the config offset is touched.
    tv.bios.codeSet = CodeSetLessOne::Get(service.Byte(kCodeSetByte).value_or(0)) + 1;
    tv.bios.configOffset = service.Byte(6).value_or(0);
  }
  constexpr uint32_t kTvOutputAllowed = 1u << 12;
  if (tv.Is(TV_CLASS_LEGACY)) tv.SetBits(tv::kMainDacControl, kTvOutputAllowed);
}

uint32_t TvMeasureEngineClock(const TvObjectData& tv, const BiosReader& header) {
  constexpr uint32_t kPostDividers[] = {1, 2, 4, 8, 3, 5, 6, 12};
  const BiosReader pll = header.Follow(kPllBlock);
  const uint32_t reference = pll.Word(26).value_or(0);
  const uint32_t referenceDivider = pll.Word(28).value_or(0);
  // Zero means that the clock is unknown; it also keeps the division below from dividing by zero.
  if (referenceDivider == 0) return 0;

  // The reads below move the clock index, so it is put back when the function returns.
  const TvSavedRegisters saved(tv, {tv::kClockIndex});
  const auto read = [&tv](uint32_t index) {
    tv.Modify(tv::kClockIndex, tv::clock_index::kIndexBits, tv::clock_index::DividerSet::Encode(1) | index);
    return tv.Read(tv::kClockData);
  };
  const uint32_t feedback = tv::EngineFeedback::Get(read(tv::kEnginePllFeedback));
  const uint32_t post = kPostDividers[tv::EnginePost::Get(read(tv::kEnginePllPost))];
  // A reference of 2700 with divider 12, feedback 100 and post divider 2 gives 2700 * 2 * 100 * 10
  // / 24 = 225000.
  return reference * 2 * feedback * 10 / (post * referenceDivider);
}

TvStandard TvReadCurrentStandard(const TvObjectData& tv) {
  const StandardCodes codes = CodesOf(tv);
  // On a legacy chip outside family 8, a byte of 0x08 is masked with 0x0C and shifted by 2 to code
  // 2, which is PAL. Codes past the table's end read as NTSC.
  const uint32_t code = (tv.ReadScratch(codes.byte) & codes.readMask) >> codes.Shift();
  return code < codes.byCode.size() ? codes.byCode[code] : kNtsc;
}

void TvWriteStandardCode(const TvObjectData& tv, TvStandard standard) {
  const StandardCodes codes = CodesOf(tv);
  // The search skips the codes below firstCode, but the code is counted from the table's start, so
  // PAL at place 2 is written as 2, or as 8 after the legacy shift. A standard without a code
  // leaves the byte as it was.
  const auto found = std::ranges::find(codes.byCode.subspan(codes.firstCode), standard);
  if (found == codes.byCode.end()) return;
  tv.ModifyScratch(codes.byte, codes.writeMask, (found - codes.byCode.begin()) << codes.Shift());
}

void TvSetBiosStandardCode(const TvObjectData& tv, uint8_t code) {
  constexpr uint32_t kTvFunction = 0xA070;
  constexpr uint32_t kSetStandard = 6;
  // The BIOS call is preferred and the config dword is the fallback. With neither known, nothing
  // is told to the BIOS.
  if (tv.bios.version != 0) {
    JqhCallBios(*tv.service, kTvFunction, kSetStandard, code);
  } else if (tv.bios.configOffset != 0) {
    MpWritePciConfigDword(*tv.service, tv.bios.configOffset, code);
  }
}

uint8_t TvStandardToBiosCode(const TvObjectData& tv, TvStandardMask mask) {
  constexpr uint8_t kMainStandardCode = 0xF;
  // By the mask's bit.
  constexpr uint8_t kCallCodes[] = {0x10, 0x50, 0x12, 0x20, 0x40, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x30, 0x28};
  constexpr uint8_t kConfigCodes[] = {0, 0x10, 0x20, 2, 3, 4, 5, 6, 7, 8, 0, 0xC, 1, 0xA, 0xB, 0x1B, 0x2B, 0x3B};
  // A mask with no bit or several bits gets 32, which lies past both tables, so it ends as 0x10
  // for the call and 0 for the config code.
  const size_t bit = std::has_single_bit(mask) ? std::countr_zero(mask) : 32;

  if (tv.bios.version != 0) return kCallCodes[bit < std::size(kCallCodes) ? bit : 0];
  const uint8_t code = bit < std::size(kConfigCodes) ? kConfigCodes[bit] : 0;
  switch (tv.bios.codeSet) {
    case 8: return code;
    // Bit 15 gives 0x1B in set 8 and is cut to 0xB here.
    case 4: return code & kMainStandardCode;  // This set knows no sub-standards.
    // Other sets use no table and take the top byte of the mask itself.
    default: return mask >> 24;
  }
}

}  // namespace zrv::mini
