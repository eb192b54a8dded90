#include "platform/adapter/engine/texture/units.h"

#include <algorithm>
#include <bit>

#include "platform/adapter/board_model.h"

namespace sim::texture {
namespace {

constexpr uint32_t kFacesOfACube = 6;
constexpr uint32_t kMicroTileMode = 1;
constexpr uint32_t kVolumeDepthUnit = 2;
constexpr uint32_t kRectanglePitchUnit = 32;  // Half that when micro-tiled.
constexpr uint32_t kLodBiasOne = 127;

// The second generation keeps the first's three words of each of units 0 to 2 and its environment colour, and adds
// a level-of-detail word of its own; its combiner is a program of stages rather than a word pair for each unit.
namespace second {
constexpr uint32_t kUnits = 6;
constexpr uint32_t kLevelOfDetail[kUnits] = {0xB02, 0xB0A, 0xB12, 0xB1A, 0xB22, 0xB2A};
constexpr uint32_t kBiasHigh = 26, kBiasLow = 19;
constexpr uint32_t kLookupHigh = 18, kLookupLow = 16;
constexpr uint32_t kPlaneLookup = 0, kCubeLookup = 1, kProjectiveLookup = 3;
// A cube map's faces: the first in a word of its own for each unit, the other five in a block of six words a unit.
constexpr uint32_t kFirstFace[kUnits] = {0x749, 0x74A, 0x74B, 0xB1E, 0xB26, 0xB2E};
constexpr uint32_t kOtherFaces[kUnits] = {0xB41, 0xB47, 0xB4D, 0xB53, 0xB59, 0xB5F};
// In the unit-mode word, from bit 16, two bits for each unit: 1 when its coordinates are s, t and r, which a plane
// lookup then reads as they stand; under any other value a plane lookup divides s and t by q, as a projective one does.
constexpr uint32_t kCoordinateFormLow = 16, kCoordinateFormBits = 2;
constexpr uint32_t kThreeCoordinates = 1;
constexpr uint32_t kAnySize = 7;           // In the format word: a rectangle's sizes.
constexpr uint32_t kCompanion = 1u << 27;  // The whole format word of unit 1 while it helps unit 0 filter.
}  // namespace second

// Reads the unit's words and counts what has no meaning.
class UnitReader {
 public:
  UnitReader(const Chip& chip, uint32_t unit, UnknownField& unknown, bool second = false)
      : chip_(chip), unit_(unit), unknown_(unknown), second_(second), words_(BlockOf(unit)) {}

  // A unit of the second generation: its coordinates are its own, and it has no combiner words.
  Unit ReadSecond() {
    const uint32_t lookup = Bits(chip_.Stored(second::kLevelOfDetail[unit_]), second::kLookupHigh, second::kLookupLow);
    const bool cube = lookup == second::kCubeLookup;
    unknown_.Note(Bit(Format(), format::kCubeMap) != cube, "second-generation unit: cube map in one word only");
    unknown_.Note(lookup != second::kPlaneLookup && !cube && lookup != second::kProjectiveLookup,
                  "second-generation unit: lookup code");
    Unit unit;
    unit.factor = UnpackArgb(words_[unit_block::kFactor]);
    unit.coordinateSet = unit_;
    const uint32_t formLow = second::kCoordinateFormLow + second::kCoordinateFormBits * unit_;
    const uint32_t form = Bits(chip_.Stored(unit_modes::kRegister), formLow + second::kCoordinateFormBits - 1, formLow);
    unit.dividesByQ = lookup == second::kProjectiveLookup || form != second::kThreeCoordinates;
    const LevelShape shape = BaseShape();
    Filtering filtering = FilteringOf(false);
    if (cube) {
      // Each face is one level, of the size that the format word gives.
      unit.cubeMap = true;
      std::vector<LevelImage> faces;
      for (uint32_t face = 0; face < kFacesOfACube; ++face) {
        const uint32_t at =
            face == 0 ? chip_.Stored(second::kFirstFace[unit_]) : chip_.Stored(second::kOtherFaces[unit_] + face - 1);
        faces.emplace_back(chip_, at & address::kAddressMask, shape);
      }
      unit.sampler.emplace(filtering, std::move(faces), 2, true);
      return unit;
    }
    filtering.unnormalised = CountsTexels();
    const uint32_t address = words_[unit_block::kAddress] & address::kAddressMask;
    const uint32_t top = IsRectangle() ? 0 : TopLevel(shape);
    std::vector<LevelImage> levels;
    for (const auto& [at, level] : MipmapChain(address, shape, top)) levels.emplace_back(chip_, at, level);
    unit.sampler.emplace(filtering, std::move(levels), 2);
    return unit;
  }

  Unit Read(bool volume) {
    Unit unit;
    unit.colourWord = words_[unit_block::kColourCombine];
    unit.alphaWord = words_[unit_block::kAlphaCombine];
    unit.factor = UnpackArgb(words_[unit_block::kFactor]);
    unit.coordinateSet = Bits(Format(), format::kCoordinateSetHigh, format::kCoordinateSetLow);
    unit.cubeMap = Bit(Format(), format::kCubeMap);
    unit.volume = volume;

    const LevelShape shape = BaseShape();
    unit.bumpMap = shape.code == TexelCode::kSignedPair;
    Filtering filtering = FilteringOf(volume);
    const uint32_t address = words_[unit_block::kAddress] & address::kAddressMask;
    if (unit.cubeMap) {
      unit.sampler.emplace(filtering, CubeFaces(shape, address), 2, true);
    } else if (volume) {
      const uint32_t depthLog2 =
          Bits(BlockOf(kVolumeDepthUnit)[unit_block::kFormat], format::kWidthLog2High, format::kWidthLog2Low);
      std::vector<LevelImage> levels;
      levels.emplace_back(chip_, address, shape, 1u << depthLog2);
      unit.sampler.emplace(filtering, std::move(levels), 3);
    } else {
      filtering.unnormalised = CountsTexels();
      const uint32_t top = IsRectangle() ? 0 : TopLevel(shape);
      std::vector<LevelImage> levels;
      for (const auto& [at, level] : MipmapChain(address, shape, top)) levels.emplace_back(chip_, at, level);
      unit.sampler.emplace(filtering, std::move(levels), 2);
    }
    return unit;
  }

 private:
  std::array<uint32_t, unit_block::kWords> BlockOf(uint32_t unit) const {
    std::array<uint32_t, unit_block::kWords> words;
    for (uint32_t i = 0; i < words.size(); ++i)
      words[i] = chip_.Stored(unit_block::kFirst + unit_block::kWords * unit + i);
    return words;
  }

  uint32_t Format() const { return words_[unit_block::kFormat]; }
  uint32_t Filter() const { return words_[unit_block::kFilter]; }
  // A texture of any size: one level, whose size and row pitch the unit's pair of rectangle words give.
  bool IsRectangle() const { return Bit(Format(), second_ ? second::kAnySize : format::kRectangle); }
  // Coordinates that count texels. The first generation's unit-mode word says so for each unit, apart from the
  // layout, so that a filtered copy can address a rectangle across 0 to 1.
  bool CountsTexels() const {
    return second_ ? IsRectangle() : Bit(chip_.Stored(unit_modes::kRegister), unit_modes::kRectangle + unit_);
  }

  uint32_t Tiling() {
    const uint32_t word = words_[unit_block::kAddress];
    const uint32_t mode = Bits(word, address::kTileModeHigh, address::kTileModeLow);
    unknown_.Note(mode > kMicroTileMode, "texture unit: tile mode");
    return (mode == kMicroTileMode ? Surface::kMicroTiled : 0) |
           (Bit(word, address::kMacroTiled) ? Surface::kMacroTiled : 0);
  }

  LevelShape BaseShape() {
    LevelShape shape;
    const std::optional<TexelCode> code = TexelCodeOf(Bits(Format(), format::kCodeHigh, format::kCodeLow));
    unknown_.Note(!code, "texture unit: texel format code");
    shape.code = code.value_or(TexelCode::kIntensity8);
    shape.tiling = Tiling();
    shape.width = 1u << Bits(Format(), format::kWidthLog2High, format::kWidthLog2Low);
    shape.height = 1u << Bits(Format(), format::kHeightLog2High, format::kHeightLog2Low);
    if (IsRectangle()) {
      const uint32_t size = chip_.Stored(kRectangleSize + 2 * unit_);
      const uint32_t pitch = chip_.Stored(kRectangleSize + 2 * unit_ + 1);
      shape.width = Bits(size, rectangle::kWidthHigh, 0) + 1;
      shape.height = Bits(size, rectangle::kHeightHigh, rectangle::kHeightLow) + 1;
      const uint32_t unitBytes = shape.tiling & Surface::kMicroTiled ? kRectanglePitchUnit / 2 : kRectanglePitchUnit;
      shape.rowPitch = (Bits(pitch, rectangle::kPitchHigh, rectangle::kPitchLow) + 1) * unitBytes;
    }
    return shape;
  }

  uint32_t TopLevel(const LevelShape& shape) const {
    const auto longest = static_cast<uint32_t>(std::bit_width(std::max(shape.width, shape.height)) - 1);
    return std::min(Bits(Filter(), filter::kTopLevelHigh, filter::kTopLevelLow), longest);
  }

  Wrap WrapFrom(uint32_t code) {
    const std::optional<Wrap> wrap = WrapOf(code);
    unknown_.Note(!wrap, "texture unit: wrap code");
    return wrap.value_or(Wrap::kRepeat);
  }

  Filtering FilteringOf(bool volume) {
    Filtering filtering;
    const uint32_t word = Filter();
    filtering.magnifyLinear = Bit(word, filter::kMagnifyLinear);
    const std::optional<Minify> minify = MinifyOf(Bits(word, filter::kMinifyHigh, filter::kMinifyLow));
    unknown_.Note(!minify, "texture unit: minify code");
    filtering.minify = minify.value_or(Minify::kNearest);
    filtering.anisotropyLog2 = Bits(word, filter::kAnisotropyHigh, filter::kAnisotropyLow);
    filtering.lodBias =
        second_ ? LodBiasOf(Bits(chip_.Stored(second::kLevelOfDetail[unit_]), second::kBiasHigh, second::kBiasLow))
                : LodBiasOf(Bits(word, filter::kLodBiasHigh, filter::kLodBiasLow));
    filtering.wrap[0] = WrapFrom(Bits(word, filter::kWrapSHigh, filter::kWrapSLow));
    filtering.wrap[1] = WrapFrom(Bits(word, filter::kWrapTHigh, filter::kWrapTLow));
    if (volume) {
      const uint32_t depthFilter = BlockOf(kVolumeDepthUnit)[unit_block::kFilter];
      filtering.wrap[2] = WrapFrom(Bits(depthFilter, filter::kWrapSHigh, filter::kWrapSLow));
    }
    if (Bit(word, filter::kBorderColour)) filtering.border = UnpackArgb(chip_.Stored(kBorderColours + unit_));
    return filtering;
  }

  // A signed byte: 127 is a whole level either way, and one step above 0 is no bias at all.
  static float LodBiasOf(uint32_t byte) {
    const int32_t value = static_cast<int8_t>(byte);
    if (value >= static_cast<int32_t>(kLodBiasOne)) return 1.0f;
    if (value <= -static_cast<int32_t>(kLodBiasOne)) return -1.0f;
    return static_cast<float>(value - 1) / kLodBiasOne;
  }

  // The first five faces lie where the face block says; the sixth is where the unit's address word points.
  std::vector<LevelImage> CubeFaces(LevelShape shape, uint32_t sixth) const {
    const uint32_t size = chip_.Stored(kCubeFaceSize + unit_);
    shape.width = 1u << Bits(size, cube_face_size::kWidthLog2High, cube_face_size::kWidthLog2Low);
    shape.height = 1u << Bits(size, cube_face_size::kHeightLog2High, cube_face_size::kHeightLog2Low);
    std::vector<LevelImage> faces;
    for (uint32_t face = 0; face < kFacesOfACube; ++face) {
      const uint32_t at = face < kCubeFacesInBlock ? chip_.Stored(kCubeFaces[unit_] + face) : sixth;
      faces.emplace_back(chip_, at & address::kAddressMask, shape);
    }
    return faces;
  }

  const Chip& chip_;
  uint32_t unit_;
  UnknownField& unknown_;
  bool second_;
  std::array<uint32_t, unit_block::kWords> words_;
};

// Units 3 to 5 draw nothing here; only the stages read their registers.
TextureUnits ReadSecondGeneration(const Chip& chip) {
  TextureUnits state;
  const uint32_t enables = chip.Stored(enables::kRegister);
  for (uint32_t n = 0; n < second::kUnits; ++n) {
    if (!Bit(enables, enables::kUnitOn + n)) continue;
    const bool companion =
        n == 1 && chip.Stored(unit_block::kFirst + unit_block::kWords + unit_block::kFormat) == second::kCompanion;
    if (companion) continue;
    if (n >= kUnits) {
      state.unknownState.Note(true, "second-generation unit: a unit past the third samples");
      continue;
    }
    Unit& unit = state.units[n];
    unit = UnitReader(chip, n, state.unknownState, true).ReadSecond();
    unit.samples = true;
    state.coordinateSetsRead |= 1u << n;
  }
  state.stages = StageProgram::Read(chip);
  state.unknownState.Note(state.stages->unknownState);
  // The first pass reads the coordinates that the routing names; a unit that samples for it must be one that samples.
  for (uint32_t n = 0; n < kStageRegisters; ++n) {
    if ((state.stages->firstPassUnits >> n & 1) == 0) continue;
    const FirstPassRouting& route = state.stages->routing[n];
    state.coordinateSetsRead |= 1u << route.coordinateSet;
    state.unknownState.Note(!route.passesCoordinates && (n >= kUnits || !state.units[n].samples),
                            "first pass: routing samples a unit that is off");
  }
  return state;
}

}  // namespace

TextureUnits TextureUnits::Read(const Chip& chip) {
  if (chip.board().generation == Generation::kG2) return ReadSecondGeneration(chip);
  TextureUnits state;
  const uint32_t enables = chip.Stored(enables::kRegister);
  const bool volume = Bit(enables, enables::kVolumeOnUnit0);
  for (uint32_t n = 0; n < kUnits; ++n) {
    if (!Bit(enables, enables::kUnitOn + n)) continue;
    // A volume's depth takes the block of unit 2, which then draws nothing of its own.
    if (volume && n == kVolumeDepthUnit) continue;
    Unit& unit = state.units[n];
    unit = UnitReader(chip, n, state.unknownState).Read(volume && n == 0);
    unit.samples = true;
    unit.combines = Bit(enables, enables::kUnitCombines + n);
    state.coordinateSetsRead |= 1u << unit.coordinateSet;
    if (unit.volume) state.coordinateSetsRead |= 1u << kVolumeDepthUnit;
  }
  // A unit that is fetched for another's sake but not combined has no part that any of the card's words explain.
  state.unknownState.Note((chip.Stored(kFastTrilinear) & kFastTrilinearMask) != 0, "fast trilinear control");

  if (Bit(enables, enables::kBump)) {
    Bump bump{.target = Bits(enables, enables::kBumpTargetHigh, enables::kBumpTargetLow),
              .matrix = BumpMatrix::FromWords(chip.Stored(kBumpMatrix), chip.Stored(kBumpMatrix + 1))};
    bool found = false;
    for (uint32_t n = 0; n < std::min(bump.target, kUnits); ++n) {
      if (state.units[n].samples && state.units[n].bumpMap) bump.source = n, found = true;
    }
    if (found && bump.target < kUnits) {
      state.bump = bump;
    } else {
      state.unknownState.Note(true, "bump target: no earlier unit samples a bump map");
    }
  }
  return state;
}

bool TextureUnits::Active() const {
  return stages.has_value() || std::ranges::any_of(units, [](const Unit& unit) { return unit.samples; });
}

}  // namespace sim::texture
