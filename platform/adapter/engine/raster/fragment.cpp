/*
 * Takes the fragments of a draw to the depth, stencil and colour buffers. A fragment that is
 * visible is shaded, then coloured, fogged and alpha tested, then tested against the depth word,
 * and what passes is packed, or blended first, into each colour buffer. Fragments whose shading
 * runs in spans are held back and finished together by Flush, so every path that could overtake
 * them flushes first to keep drawing order. Fragments that are alike over many pixels are prepared
 * once and then only tested and written. Memory is reached once for a surface and remembered, with
 * a slower path for pixels outside what was reached.
 */
#include "platform/adapter/engine/raster/fragment.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

namespace sim::raster {
namespace {

// Held to [low, high], not a number to `low`, as fmin(fmax(value, low), high) holds it.
float Within(float value, float low, float high) {
  // Both comparisons are false for not a number, so the first one yields `low`. Written as `value
  // < low ? low : value`, it would let not a number through to the packing.
  const float above = value > low ? value : low;
  return above < high ? above : high;
}

float Clamp01(float value) { return Within(value, 0.0f, 1.0f); }

// The left operand is the incoming side: the alpha test passes the fragment's alpha against the
// reference, the depth test the fragment's depth against the stored one. The stencil test passes
// its reference as `value` and the stored stencil as `reference`, so kLess there means that the
// reference is below what is stored.
template <typename T>
bool Passes(Compare function, T value, T reference) {
  switch (function) {
    case Compare::kNever: return false;
    case Compare::kLess: return value < reference;
    case Compare::kEqualOrLess: return value <= reference;
    case Compare::kEqual: return value == reference;
    case Compare::kEqualOrGreater: return value >= reference;
    case Compare::kGreater: return value > reference;
    case Compare::kNotEqual: return value != reference;
    case Compare::kAlways: return true;
  }
  // A function outside the enumeration passes, as kAlways does.
  return true;
}

// The plain increment and decrement stop at 0xFF and 0. The wrapping ones rely on the return type:
// the sum is an int, and narrowing it to eight bits takes 0xFF + 1 to 0 and 0 - 1 to 0xFF. The
// write mask is not applied here but in DepthWordTest::Run.
uint8_t Apply(StencilOp op, uint8_t value, uint8_t reference) {
  switch (op) {
    case StencilOp::kKeep: return value;
    case StencilOp::kZero: return 0;
    case StencilOp::kReplace: return reference;
    case StencilOp::kIncrement: return value == 0xFF ? value : value + 1;
    case StencilOp::kDecrement: return value == 0 ? value : value - 1;
    case StencilOp::kInvert: return ~value;
    case StencilOp::kIncrementWrap: return value + 1;
    case StencilOp::kDecrementWrap: return value - 1;
  }
  return value;
}

// The factors of the three colour channels; AlphaFactor gives that of alpha. With
// kSourceAlphaSaturate, a source alpha of 0.75 over a target alpha of 0.75 gives min(0.75, 0.25) =
// 0.25.
std::array<float, 3> Factor(BlendFactor factor, const Rgba& source, const Rgba& target, const Rgba& constant) {
  const auto all = [](float v) { return std::array<float, 3>{v, v, v}; };
  switch (factor) {
    case BlendFactor::kZero: return all(0);
    case BlendFactor::kOne: return all(1);
    case BlendFactor::kSourceColour: return {source[0], source[1], source[2]};
    case BlendFactor::kOneMinusSourceColour: return {1 - source[0], 1 - source[1], 1 - source[2]};
    case BlendFactor::kTargetColour: return {target[0], target[1], target[2]};
    case BlendFactor::kOneMinusTargetColour: return {1 - target[0], 1 - target[1], 1 - target[2]};
    case BlendFactor::kSourceAlpha: return all(source[3]);
    case BlendFactor::kOneMinusSourceAlpha: return all(1 - source[3]);
    case BlendFactor::kTargetAlpha: return all(target[3]);
    case BlendFactor::kOneMinusTargetAlpha: return all(1 - target[3]);
    case BlendFactor::kSourceAlphaSaturate: return all(std::fmin(source[3], 1 - target[3]));
    case BlendFactor::kConstantColour: return {constant[0], constant[1], constant[2]};
    case BlendFactor::kOneMinusConstantColour: return {1 - constant[0], 1 - constant[1], 1 - constant[2]};
    case BlendFactor::kConstantAlpha: return all(constant[3]);
    case BlendFactor::kOneMinusConstantAlpha: return all(1 - constant[3]);
  }
  return all(0);
}

// Alpha takes the alpha part of a factor; saturation leaves it whole.
float AlphaFactor(BlendFactor factor, const Rgba& source, const Rgba& target, const Rgba& constant) {
  // A colour factor and its alpha counterpart share a case, since the alpha part of a colour is
  // its alpha.
  switch (factor) {
    case BlendFactor::kZero: return 0;
    case BlendFactor::kOne: return 1;
    case BlendFactor::kSourceColour:
    case BlendFactor::kSourceAlpha: return source[3];
    case BlendFactor::kOneMinusSourceColour:
    case BlendFactor::kOneMinusSourceAlpha: return 1 - source[3];
    case BlendFactor::kTargetColour:
    case BlendFactor::kTargetAlpha: return target[3];
    case BlendFactor::kOneMinusTargetColour:
    case BlendFactor::kOneMinusTargetAlpha: return 1 - target[3];
    case BlendFactor::kSourceAlphaSaturate: return 1;
    case BlendFactor::kConstantColour:
    case BlendFactor::kConstantAlpha: return constant[3];
    case BlendFactor::kOneMinusConstantColour:
    case BlendFactor::kOneMinusConstantAlpha: return 1 - constant[3];
  }
  return 0;
}

// Minimum and maximum leave the factors out. Nothing is clamped here, so a sum may lie above 1 and
// a difference below 0 until the pixel is packed.
float Combine(BlendEquation equation, float source, float sourceFactor, float target, float targetFactor) {
  switch (equation) {
    case BlendEquation::kAdd: return source * sourceFactor + target * targetFactor;
    case BlendEquation::kSubtract: return source * sourceFactor - target * targetFactor;
    case BlendEquation::kReverseSubtract: return target * targetFactor - source * sourceFactor;
    case BlendEquation::kMinimum: return std::fmin(source, target);
    case BlendEquation::kMaximum: return std::fmax(source, target);
  }
  return source;
}

Rgba Blend(const BlendState& blend, const Rgba& source, const Rgba& target) {
  const Rgba& constant = blend.constant;
  const auto sourceFactor = Factor(blend.source, source, target, constant);
  const auto targetFactor = Factor(blend.target, source, target, constant);
  Rgba result;
  for (int i = 0; i < 3; ++i) {
    result[i] = Combine(blend.equation, source[i], sourceFactor[i], target[i], targetFactor[i]);
  }
  result[3] = Combine(blend.equation, source[3],
                      AlphaFactor(blend.sourceAlpha.value_or(blend.source), source, target, constant), target[3],
                      AlphaFactor(blend.targetAlpha.value_or(blend.target), source, target, constant));
  return result;
}

// The low four bits of `code` are a truth table, with bit 2 * source + target giving the result
// for that pair of bits. Code 6 sets the result where exactly one of the two is set, an exclusive
// or; code 12 gives the source and code 10 the target.
uint32_t LogicOp(uint32_t code, uint32_t source, uint32_t target) {
  uint32_t result = 0;
  if (code & 1) result |= ~source & ~target;
  if (code & 2) result |= ~source & target;
  if (code & 4) result |= source & ~target;
  if (code & 8) result |= source & target;
  return result;
}

// The copy avoids an unaligned or wrongly typed access through the pointer, and its constant size
// lets the compiler make it a single load. The word is in the host's byte order.
template <typename Word>
uint64_t LoadWord(const uint8_t* at) {
  Word word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

template <typename Word>
void StoreWord(uint8_t* at, uint64_t value) {
  const auto word = static_cast<Word>(value);
  std::memcpy(at, &word, sizeof word);
}

// A depth word, of two or four bytes.
uint32_t Load(const uint8_t* at, uint32_t bytes) {
  if (bytes == 2) return static_cast<uint32_t>(LoadWord<uint16_t>(at));
  if (bytes == 4) return static_cast<uint32_t>(LoadWord<uint32_t>(at));
  // Zeroed first, because a copy of fewer than four bytes leaves the rest of the word as it was.
  uint32_t value = 0;
  std::memcpy(&value, at, bytes);
  return value;
}

void Store(uint8_t* at, uint32_t bytes, uint32_t value) {
  if (bytes == 2) return StoreWord<uint16_t>(at, value);
  if (bytes == 4) return StoreWord<uint32_t>(at, value);
  std::memcpy(at, &value, bytes);
}

// A colour pixel, of up to eight bytes.
uint64_t LoadPixel(const uint8_t* at, uint32_t bytes) {
  switch (bytes) {
    case 1: return LoadWord<uint8_t>(at);
    case 2: return LoadWord<uint16_t>(at);
    case 4: return LoadWord<uint32_t>(at);
    case 8: return LoadWord<uint64_t>(at);
    default: break;
  }
  uint64_t value = 0;
  // Capped at the size of `value`, so that a larger pixel cannot overrun it; StorePixel has the
  // same cap.
  std::memcpy(&value, at, std::min<uint32_t>(bytes, sizeof value));
  return value;
}

void StorePixel(uint8_t* at, uint32_t bytes, uint64_t value) {
  switch (bytes) {
    case 1: return StoreWord<uint8_t>(at, value);
    case 2: return StoreWord<uint16_t>(at, value);
    case 4: return StoreWord<uint32_t>(at, value);
    case 8: return StoreWord<uint64_t>(at, value);
    default: break;
  }
  std::memcpy(at, &value, std::min<uint32_t>(bytes, sizeof value));
}

// The tile formulas of the depth buffer, which differ from those of colour surfaces.
uint32_t TiledDepthOffset(uint32_t x, uint32_t y, uint32_t pitchPixels, uint32_t bytes) {
  // For words of four bytes a block is 16 by 16 pixels, for two bytes 32 by 16, so 1024 bytes
  // either way. The low two bits of the block number go to bits 8 and 9 and the rest from bit 12
  // up, while bits 7, 10 and 11 come from the coordinates, some of them crossed with an exclusive
  // or. With four bytes and a pitch of 64 pixels, (20, 5) lies in block 1: 4 << 2 | 1 << 5 | 1 <<
  // 8 = 304, bit 7 being 1 ^ 1 = 0.
  const auto bit = [](uint32_t value, int n) { return value >> n & 1; };
  if (bytes == 4) {
    const uint32_t block = (y / 16) * (pitchPixels / 16) + x / 16;
    return (x & 7) << 2 | (y & 3) << 5 | (bit(x, 4) ^ bit(y, 2)) << 7 | (block & 3) << 8 | bit(y, 3) << 10 |
           (bit(x, 3) ^ bit(y, 4)) << 11 | (block >> 2) << 12;
  }
  const uint32_t block = (y / 16) * (pitchPixels / 32) + x / 32;
  return (x & 7) << 1 | (y & 7) << 4 | bit(x, 3) << 7 | (block & 3) << 8 | bit(y, 3) << 10 |
         (bit(x, 4) ^ bit(y, 4)) << 11 | (block >> 2) << 12;
}

// The share of its own colour that the fragment keeps, the fog colour taking the rest. It may lie
// outside [0, 1], and Coloured clamps it. In the linear case, fogFirst 1.5 and fogSecond -0.01 at
// a value of 100 give 0.5.
float FogShare(const RasterState& s, float value) {
  switch (s.fogFunction) {
    case FogFunction::kFactor: return value;
    case FogFunction::kLinear: return s.fogFirst + s.fogSecond * value;
    case FogFunction::kExp: return std::exp(s.fogFirst + s.fogSecond * value);
    case FogFunction::kExp2: return std::exp(s.fogFirst + s.fogSecond * value * value);
  }
  return value;
}

// PixelLayout's Pack and Unpack of an unsigned layout, written out channel by channel with the layout's fields as
// constants.
template <const PixelLayout& kLayout, size_t... kChannel>
uint64_t PackChannels(const Rgba& colour, std::index_sequence<kChannel...>) {
  constexpr PixelLayout layout = kLayout;
  static_assert(!layout.isSigned);
  const auto channel = [&](size_t i, uint32_t bits, uint32_t shift) {
    // The largest value that the channel holds, 31 for five bits. A channel of no bits has 0 here,
    // so its colour is scaled away.
    const auto largest = static_cast<double>(static_cast<int64_t>((uint64_t{1} << bits) - 1));
    return PixelLayout::Rounded(PixelLayout::UnitClamped(colour[i]) * largest) << shift;
  };
  return (channel(kChannel, layout.bits[kChannel], layout.shift[kChannel]) | ...);
}

template <const PixelLayout& kLayout, size_t... kChannel>
Rgba UnpackChannels(uint64_t pixel, std::index_sequence<kChannel...>) {
  constexpr PixelLayout layout = kLayout;
  static_assert(!layout.isSigned);
  const auto channel = [&](uint32_t bits, uint32_t shift) {
    const uint64_t most = (uint64_t{1} << bits) - 1;
    const uint64_t raw = pixel >> shift & most;
    // A channel that the layout lacks reads as 1, so a pixel without alpha is opaque to blending.
    // This has to come before the division, where `most` would be 0.
    if (bits == 0) return 1.0f;
    if (bits == 8) return kByteSteps[raw];
    // For example, a raw 16 in five bits gives 16 / 31, about 0.516.
    return static_cast<float>(static_cast<int64_t>(raw)) / static_cast<float>(static_cast<int64_t>(most));
  };
  return {channel(layout.bits[kChannel], layout.shift[kChannel])...};
}

// The layout argument goes unused, since the template already fixes it; it is there so that the
// function has the same signature as PackAny and fits the same pointer in PixelCodec. UnpackAs
// does likewise.
template <const PixelLayout& kLayout>
uint64_t PackAs(const PixelLayout&, const Rgba& colour) {
  return PackChannels<kLayout>(colour, std::make_index_sequence<4>());
}

template <const PixelLayout& kLayout>
Rgba UnpackAs(const PixelLayout&, uint64_t pixel) {
  return UnpackChannels<kLayout>(pixel, std::make_index_sequence<4>());
}

uint64_t PackAny(const PixelLayout& layout, const Rgba& colour) { return layout.Pack(colour); }
Rgba UnpackAny(const PixelLayout& layout, uint64_t pixel) { return layout.Unpack(pixel); }

template <const PixelLayout& kLayout>
constexpr std::pair<const PixelLayout*, PixelCodec> KnownCodec() {
  return {&kLayout, {PackAs<kLayout>, UnpackAs<kLayout>}};
}

}  // namespace

// Layouts are told apart by address, not by content, so a copy of a known layout gets the general
// functions. So does a null layout, which does no harm as long as nothing calls them with it:
// WriteColourTo and AlongLinearRow check the layout before they pack.
PixelCodec PixelCodec::Of(const PixelLayout* layout) {
  static const std::array kKnown = {KnownCodec<kArgb8888>(), KnownCodec<kRgb565>(), KnownCodec<kArgb1555>(),
                                    KnownCodec<kArgb4444>(), KnownCodec<kRgb332>(), KnownCodec<kRed8>(),
                                    KnownCodec<kAbgr8888>(), KnownCodec<kGrey8>(),  KnownCodec<kGreyAlpha88>()};
  for (const auto& [known, codec] : kKnown) {
    if (layout == known) return codec;
  }
  return {PackAny, UnpackAny};
}

// `stencil_` and the depth test point into `state`, which therefore has to outlive the stage.
// Several initialisers read `active_`, so it has to be declared before the members that they set.
FragmentStage::FragmentStage(Chip& chip, const RasterState& state, const FragmentShading& shading)
    : chip_(chip),
      state_(state),
      stencil_(&state.stencil),
      shading_(shading),
      active_(shading.Active()),
      wantsNeighbours_(active_ && shading.WantsNeighbours()),
      shadesAlike_(!active_ || shading.ShadesAlike()),
      colourCodec_(PixelCodec::Of(state.colour.layout)),
      colourFloor_(state.colour.layout != nullptr ? state.colour.layout->Floor() : 0.0f),
      depthTest_(DepthWordTest::Of(state)),
      inSpans_(active_ && shading.ShadesInSpans()) {
  // Kept in the order of `moreColours`, as WriteColour pairs the two by index.
  moreCodecs_.reserve(state.moreColours.size());
  for (const ColourTarget& target : state.moreColours) moreCodecs_.push_back(PixelCodec::Of(target.layout));
  for (uint32_t unit = 0; unit < kTextureUnits && active_; ++unit) {
    if (shading.UsesUnit(unit)) unitsUsed_ |= 1u << unit;
  }
  if (inSpans_) heldUnits_ = unitsUsed_;
}

// Looks a surface up by its address alone. Surfaces that share an address share the extent worked
// out for the first of them, and LocateWithin sends what lies beyond it the slow way.
inline std::span<uint8_t> FragmentStage::Reachable(const Surface& surface) const {
  for (uint32_t n = 0; n < reachedCount_; ++n) {
    if (reached_[n].address == surface.address) return reached_[n].bytes;
  }
  return ReachFirst(surface);
}

std::span<uint8_t> FragmentStage::ReachFirst(const Surface& surface) const {
  // With no entry left, the empty span makes LocateWithin reach for each pixel on its own, which
  // is slower but gives the same place.
  if (reachedCount_ == reached_.size()) return {};
  // The rows that the bounds hold, and those that a depth buffer's offset and the tiles of either reach beyond them.
  constexpr uint64_t kRowsBeyond = 64;
  const uint64_t rows = static_cast<uint64_t>(std::max(state_.bounds.bottom, 0)) +
                        static_cast<uint64_t>(std::max(state_.depth.offsetY, 0)) + kRowsBeyond;
  // Limited so that address plus extent stays within 32 bits. With bounds down to row 480, no
  // depth offset and a pitch of 2560, the extent is (480 + 64) * 2560 = 1392640 bytes.
  const auto extent = static_cast<uint32_t>(std::min<uint64_t>(rows * surface.pitch, UINT32_MAX - surface.address));
  Reached& reached = reached_[reachedCount_++];
  reached = {surface.address, chip_.Reach(surface.address, extent)};
  return reached.bytes;
}

inline uint8_t* FragmentStage::Locate(const Surface& surface, uint32_t offset) const {
  return LocateWithin(Reachable(surface), surface, offset);
}

// The offset is compared before it is subtracted, as the unsigned difference would wrap for an
// offset past the end. With 100 bytes reached, a pixel of four bytes at offset 98 fails 4 <= 2 and
// goes to LocateBeyond, as it does when the surface was not reached at all.
inline uint8_t* FragmentStage::LocateWithin(std::span<uint8_t> whole, const Surface& surface, uint32_t offset) const {
  const uint32_t size = surface.bytesPerPixel;
  if (size != 0 && offset <= whole.size() && size <= whole.size() - offset) return whole.data() + offset;
  return LocateBeyond(surface, offset);
}

// Reaches for the single pixel. The first one that cannot be reached raises the fault and sets
// `faulted_`, which keeps later ones quiet; callers get null and have to skip the pixel.
uint8_t* FragmentStage::LocateBeyond(const Surface& surface, uint32_t offset) const {
  const std::span<uint8_t> bytes = chip_.Reach(surface.address + offset, surface.bytesPerPixel);
  if (bytes.size() == surface.bytesPerPixel) return bytes.data();
  if (!std::exchange(faulted_, true))
    chip_.Fault("a 3D draw reaches outside mapped memory at " + Hex(surface.address + offset));
  return nullptr;
}

// The place of the depth word for a pixel of the window, or null. A pixel that the offsets take to
// a negative coordinate gives null without a fault, and TestDepthWord counts null as a failed
// test.
uint8_t* FragmentStage::DepthAt(int32_t x, int32_t y) const {
  const DepthTarget& depth = state_.depth;
  x += depth.offsetX;
  y += depth.offsetY;
  if (x < 0 || y < 0) return nullptr;
  const Surface& surface = depth.surface;
  // A tiled surface that brings its own placement uses it; the formulas of TiledDepthOffset serve
  // the others.
  const uint32_t offset =
      surface.tiling == 0 ? y * surface.pitch + x * surface.bytesPerPixel
      : surface.placeOf != nullptr
          ? surface.placeOf(surface, x, y)
          : TiledDepthOffset(x, y, PitchInPixels(surface.pitch, surface.bytesPerPixel), surface.bytesPerPixel);
  // Remembered apart from the table in Reachable, so that a draw searches it once for depth and
  // not once a pixel.
  if (!depthReach_) depthReach_ = Reachable(surface);
  return LocateWithin(*depthReach_, surface, offset);
}

[[gnu::always_inline]] inline bool FragmentStage::Visible(int32_t x, int32_t y, bool polygon) const {
  const RasterState& s = state_;
  if (!s.bounds.Contains(x, y)) return false;
  // Each rectangle that holds the pixel sets its bit in `holding`, and the rule has one bit for
  // each such combination. In rectangles 0 and 2, `holding` is 5 and bit 5 of the rule decides. A
  // rule of 0xFFFF lets every combination through, so the rectangles need no look.
  if (s.clipRule != 0xFFFF) {
    uint32_t holding = 0;
    for (uint32_t i = 0; i < s.clipRectangles.size(); ++i) {
      if (s.clipRectangles[i].Contains(x, y)) holding |= 1u << i;
    }
    if ((s.clipRule >> holding & 1) == 0) return false;
  }
  if (polygon && s.polygonStipple) {
    // The pattern repeats every 32 pixels both ways, and the highest bit of a row is its leftmost
    // pixel: x + stippleX = 0 reads bit 31.
    const uint32_t row = s.stipplePattern[(y + s.stippleY) & 31];
    if ((row >> (31 - ((x + s.stippleX) & 31)) & 1) == 0) return false;
  }
  return true;
}

// False when the shading kills the fragment, with `colour` and `z` left as they were. Depth
// changes only when the shading gives one.
bool FragmentStage::Shade(const TexturedFragment& fragment, Rgba& colour, float& z) const {
  const ShadedFragment shaded = shading_.Run(fragment);
  if (shaded.killed) return false;
  colour = shaded.colour;
  if (shaded.depth) z = *shaded.depth;
  return true;
}

void FragmentStage::Process(Fragment& fragment, bool polygon) {
  // Fragments held by the other Process came earlier and have to reach the buffers first, or
  // blending and depth would see them out of order.
  Flush();
  if (!Visible(fragment.x, fragment.y, polygon)) return;
  Rgba colour = fragment.colour;
  if (active_) {
    const TexturedFragment textured{.x = fragment.x,
                                    .y = fragment.y,
                                    .units = fragment.units,
                                    .primary = fragment.colour,
                                    .secondary = fragment.secondary,
                                    .fog = Clamp01(fragment.fog),
                                    .frontFacing = fragment.frontFacing,
                                    .beside = fragment.beside,
                                    .place = fragment.place};
    if (!Shade(textured, colour, fragment.z)) return;
  }
  Finish(fragment.x, fragment.y, fragment.z, colour, fragment.secondary, fragment.fog, fragment.coverage);
}

// Either finishes the fragment at once or, when shading runs in spans, only holds it. A span that
// is not full stays held until something calls Flush, so a draw is complete only after that.
void FragmentStage::Process(TexturedFragment& fragment, float z, float fog, float coverage, bool polygon) {
  if (!Visible(fragment.x, fragment.y, polygon)) return;
  if (inSpans_) {
    fragment.fog = Clamp01(fog);
    Hold(fragment);
    // Shares its index with the entry that Hold has just filled, so the count may go up only after
    // both are written.
    heldFinish_[heldCount_] = {.z = z, .fog = fog, .coverage = coverage};
    if (++heldCount_ == kSpan) Flush();
    return;
  }
  Rgba colour = fragment.primary;
  if (active_) {
    fragment.fog = Clamp01(fog);
    if (!Shade(fragment, colour, z)) return;
  }
  Finish(fragment.x, fragment.y, z, colour, fragment.secondary, fog, coverage);
}

// All that the shading reads of the fragment: the coordinates of the units that it reads and not the others.
void FragmentStage::Hold(const TexturedFragment& fragment) {
  TexturedFragment& held = held_[heldCount_];
  held.x = fragment.x;
  held.y = fragment.y;
  // Each turn takes the lowest unit left and clears its bit: a mask of binary 101 copies units 0
  // and 2. The other units keep what an earlier fragment left there, so shading must not read a
  // unit outside `heldUnits_`.
  for (uint32_t units = heldUnits_; units != 0; units &= units - 1) {
    const auto unit = static_cast<uint32_t>(std::countr_zero(units));
    held.units[unit] = fragment.units[unit];
  }
  held.primary = fragment.primary;
  held.secondary = fragment.secondary;
  held.fog = fragment.fog;
  held.frontFacing = fragment.frontFacing;
  if (!fragment.beside) {
    held.beside.reset();
  } else {
    // An entry that already has neighbours is reused, not built anew; its coordinates of unread
    // units are stale as well.
    if (!held.beside) held.beside.emplace();
    for (size_t axis = 0; axis < 2; ++axis) {
      const Neighbour& from = (*fragment.beside)[axis];
      Neighbour& to = (*held.beside)[axis];
      to.primary = from.primary;
      to.secondary = from.secondary;
      for (uint32_t units = heldUnits_; units != 0; units &= units - 1) {
        const auto unit = static_cast<uint32_t>(std::countr_zero(units));
        to.strq[unit] = from.strq[unit];
      }
    }
  }
  held.place = fragment.place;
}

void FragmentStage::Face(bool front) {
  // Without a back stencil both faces use the front one, so turning from one to the other changes
  // nothing and breaks no span.
  const StencilState* stencil = front || !state_.backStencil ? &state_.stencil : &*state_.backStencil;
  if (stencil == stencil_) return;
  // The fragments held back belong to the primitive before.
  Flush();
  // Both pointers change together, and only after the flush, because finishing the held fragments
  // reads the stencil state through `depthTest_`.
  stencil_ = stencil;
  depthTest_.stencilState = stencil;
}

void FragmentStage::Flush() {
  if (heldCount_ == 0) return;
  // The count is cleared at the start, and the entries are then finished in the order in which
  // they were held, which keeps the drawing order within the span.
  const size_t count = std::exchange(heldCount_, 0);
  shading_.RunSpan(std::span(held_).first(count), std::span(heldShaded_).first(count));
  for (size_t i = 0; i < count; ++i) {
    const TexturedFragment& fragment = held_[i];
    const ShadedFragment& shaded = heldShaded_[i];
    if (shaded.killed) continue;
    const Held& finish = heldFinish_[i];
    // A depth from the shading takes the place of the interpolated one.
    Finish(fragment.x, fragment.y, shaded.depth.value_or(finish.z), shaded.colour, fragment.secondary, finish.fog,
           finish.coverage);
  }
}

// The alpha test inside Coloured comes before the depth word is touched, so a fragment that it
// rejects changes neither stencil nor depth. Only those that pass everything count in `passed_`.
void FragmentStage::Finish(int32_t x, int32_t y, float z, Rgba colour, const Rgba& secondary, float fog,
                           float coverage) {
  if (!Coloured(colour, secondary, fog, coverage)) return;
  if (!StencilAndDepth(x, y, z)) return;
  ++passed_;
  WriteColour(x, y, colour);
}

[[gnu::always_inline]] inline bool FragmentStage::Coloured(Rgba& colour, const Rgba& secondary, float fog,
                                                           float coverage) const {
  const RasterState& s = state_;
  if (s.colourSum) {
    // The sum may reach 2; the clamp to the buffer's range below brings it back to 1.
    for (int i = 0; i < 3; ++i) colour[i] = Clamp01(colour[i]) + Clamp01(secondary[i]);
  }
  // The floor is that of the first colour buffer's layout, or 0 without one, and not a number
  // becomes the floor.
  for (float& channel : colour) channel = Within(channel, colourFloor_, 1.0f);
  if (s.fog) {
    const float keep = Clamp01(FogShare(s, fog));
    // Fog leaves alpha alone. Coverage then scales alpha after the fog and before the alpha test,
    // which therefore sees the scaled value.
    for (int i = 0; i < 3; ++i) colour[i] = keep * colour[i] + (1 - keep) * s.fogColour[i];
  }
  colour[3] *= coverage;

  if (s.alphaTest) {
    // Alpha is compared as a whole number of steps. With 255 steps, 0.5 becomes 127.5 and rounds
    // to 128.
    const auto alpha =
        static_cast<uint32_t>(std::min<long>(std::lround(colour[3] * static_cast<float>(s.alphaSteps)), 255));
    if (!Passes(s.alphaFunction, alpha, s.alphaReference)) return false;
  }
  return true;
}

// Does the work that does not depend on the pixel, so that ProcessAlike and ProcessAlikeRow can
// repeat the result over many. It writes to no buffer, and the caller's fragment has its fog set
// on the way. A fragment that shading kills is returned before `passes` is worked out.
AlikeFragment FragmentStage::PrepareAlike(TexturedFragment& fragment, float z, float fog, float coverage) const {
  AlikeFragment alike{.colour = fragment.primary, .z = z};
  if (active_) {
    fragment.fog = Clamp01(fog);
    if (!Shade(fragment, alike.colour, alike.z)) return alike;
  }
  alike.passes = Coloured(alike.colour, fragment.secondary, fog, coverage);
  return alike;
}

void FragmentStage::ProcessAlike(const AlikeFragment& fragment, int32_t x, int32_t y, bool polygon) {
  // Held fragments were drawn earlier and go first, even when this one turns out to write nothing.
  Flush();
  if (!fragment.passes || !Visible(x, y, polygon)) return;
  if (!StencilAndDepth(x, y, fragment.z)) return;
  ++passed_;
  WriteColour(x, y, fragment.colour);
}

FragmentStage::DepthWordTest FragmentStage::DepthWordTest::Of(const RasterState& s) {
  DepthWordTest test;
  test.stencilState = &s.stencil;
  // A stencil test without stencil bits in the buffer is left out, so Run never takes depth bits
  // for a stencil.
  test.stencil = s.stencil.enabled && s.hasDepthTarget && s.depth.hasStencil;
  test.depth = s.depthTest && s.hasDepthTarget;
  test.bytes = s.depth.surface.bytesPerPixel;
  // Shifting a 32-bit one by 32 is undefined, hence the case of its own. Sixteen bits give 0xFFFF
  // and 24 give 0xFFFFFF.
  test.depthMax = s.depth.depthBits == 32 ? ~0u : (1u << s.depth.depthBits) - 1;
  // With the stencil below, depth starts at bit 8 and the stencil is the low byte; otherwise depth
  // starts at bit 0 and the stencil is the top byte.
  test.depthShift = s.depth.stencilBelow ? 8 : 0;
  test.stencilShift = s.depth.stencilBelow ? 0 : 24;
  return test;
}

// Inlined where it is taken: once a fragment, or once a run of alike ones.
[[gnu::always_inline]] inline FragmentStage::DepthWordTest FragmentStage::DepthWordTest::At(float z) const {
  DepthWordTest test = *this;
  if (test.depth) {
    // Worked in double, since a float cannot hold every depth value of 32 bits. With sixteen bits,
    // a z of 0.5 scales to 32767.5 and rounds to 32768. The result stays within `depthMax`, so
    // that it cannot spill into the stencil bits when Run shifts it into place.
    const double scaled = std::clamp(double{z}, 0.0, 1.0) * test.depthMax;
    test.value = static_cast<uint32_t>(std::min(std::floor(scaled + 0.5), static_cast<double>(test.depthMax)));
  }
  return test;
}

// The stencil test comes first; what the depth test then says picks the stencil operation.
[[gnu::always_inline]] inline uint32_t FragmentStage::DepthWordTest::Run(const RasterState& s, uint32_t word,
                                                                         bool& passes) const {
  // Works out the new word without touching memory, so the pixel path and the row path share it.
  // The caller stores the result even when `passes` is false, because a failed test may still
  // change the stencil.
  const uint32_t stencilBits = 0xFFu << stencilShift;
  const uint32_t stored = word >> depthShift & depthMax;
  uint32_t next = word;

  bool depthPasses = true;
  if (depth) {
    depthPasses = Passes(s.depthFunction, value, stored);
    if (depthPasses && s.depthWrite) next = (next & ~(depthMax << depthShift)) | value << depthShift;
  }
  passes = depthPasses;
  if (stencil) {
    const StencilState& st = *stencilState;
    // Hides the member `value`, the fragment's depth, which is only needed above.
    const uint8_t value = static_cast<uint8_t>(word >> stencilShift);
    const bool stencilPasses = Passes(st.function, static_cast<uint8_t>(st.reference & st.valueMask),
                                      static_cast<uint8_t>(value & st.valueMask));
    const StencilOp op = !stencilPasses ? st.fail : depthPasses ? st.depthPass : st.depthFail;
    const uint8_t changed = Apply(op, value, st.reference);
    // Bits outside the write mask keep what was stored: 0xA5 changed to 0 under a mask of 0x0F
    // becomes 0xA0.
    const uint8_t written = (value & ~st.writeMask) | (changed & st.writeMask);
    next = (next & ~stencilBits) | uint32_t{written} << stencilShift;
    if (!stencilPasses) {
      // Starts again from the stored word, which drops the depth that may have been put into
      // `next` before the stencil test was known to fail.
      next = (word & ~stencilBits) | uint32_t{written} << stencilShift;
      passes = false;
    }
  }
  return next;
}

[[gnu::always_inline]] inline bool FragmentStage::TestDepthWord(const DepthWordTest& test, int32_t x, int32_t y) {
  // With neither test on, the pixel passes and the depth buffer is not reached, so a draw without
  // one raises no fault.
  if (!test.stencil && !test.depth) return true;
  uint8_t* at = DepthAt(x, y);
  if (at == nullptr) return false;
  const uint32_t word = Load(at, test.bytes);
  bool passes = false;
  const uint32_t next = test.Run(state_, word, passes);
  if (next != word) Store(at, test.bytes, next);
  return passes;
}

void FragmentStage::ProcessAlikeRow(const AlikeFragment& fragment, int32_t y, int32_t from, int32_t to, bool polygon) {
  Flush();
  if (!fragment.passes) return;
  const RasterState& s = state_;
  // Without clip rectangles or a stipple, the bounds alone say which pixels of the run are visible.
  const bool boundsAlone = s.clipRule == 0xFFFF && !(polygon && s.polygonStipple);
  // The run is cut to the bounds once here, and the loop below then skips Visible. `to` and the
  // bottom and right bounds are exclusive.
  if (boundsAlone) {
    if (y < s.bounds.top || y >= s.bounds.bottom) return;
    from = std::max(from, s.bounds.left);
    to = std::min(to, s.bounds.right);
  }
  // The depth is the same along the run, so it is scaled once and not for each pixel.
  const DepthWordTest test = depthTest_.At(fragment.z);
  // An empty or reversed run must not get through, as LinearRun takes the count as unsigned.
  if (boundsAlone && from < to && AlongLinearRow(fragment, test, y, from, to)) return;
  for (int32_t x = from; x < to; ++x) {
    if (!boundsAlone && !Visible(x, y, polygon)) continue;
    if (!TestDepthWord(test, x, y)) continue;
    ++passed_;
    WriteColour(x, y, fragment.colour);
  }
}

// The bytes of a linear buffer from pixel (x, y) on for `count` pixels, where the draw reaches them all; null
// otherwise.
uint8_t* FragmentStage::LinearRun(const Surface& surface, int32_t x, int32_t y, int32_t count) const {
  if (surface.tiling != 0 || surface.bytesPerPixel == 0 || x < 0 || y < 0) return nullptr;
  const std::span<uint8_t> whole = Reachable(surface);
  // In 64 bits, so that a large row or pitch cannot wrap round to an offset that seems to fit.
  const uint64_t first =
      uint64_t{static_cast<uint32_t>(y)} * surface.pitch + uint64_t{static_cast<uint32_t>(x)} * surface.bytesPerPixel;
  const uint64_t end = first + uint64_t{static_cast<uint32_t>(count)} * surface.bytesPerPixel;
  return end <= whole.size() ? whole.data() + first : nullptr;
}

// The run [from, to) of row y, every pixel visible, as ProcessAlikeRow takes it pixel by pixel, where the depth buffer
// and the one colour buffer are linear, the draw reaches the run in both, and a pixel's colour is the fragment's under
// the write mask, without blending or a logic operation. False, having done nothing, where they are not.
bool FragmentStage::AlongLinearRow(const AlikeFragment& fragment, const DepthWordTest& test, int32_t y, int32_t from,
                                   int32_t to) {
  const RasterState& s = state_;
  const ColourTarget& target = s.colour;
  const int32_t count = to - from;
  const bool tests = test.stencil || test.depth;
  uint8_t* depth = nullptr;
  // Both buffers are checked before anything is written, so that on false the caller can take the
  // whole run pixel by pixel without testing any pixel twice.
  if (tests && (depth = LinearRun(s.depth.surface, from + s.depth.offsetX, y + s.depth.offsetY, count)) == nullptr) {
    return false;
  }
  const bool writes = target.writeMask != 0 && target.layout != nullptr;
  uint8_t* colour = nullptr;
  if (writes) {
    if (s.blend.enabled || s.logicOp || !s.moreColours.empty() || (target.samples > 1 && target.samplePlace != nullptr))
      return false;
    if ((colour = LinearRun(target.surface, from, y, count)) == nullptr) return false;
  }
  uint64_t packed = 0;
  if (writes) {
    packed = colourCodec_.pack(*target.layout, fragment.colour);
    // Keeps the remembered colour and its pixel in step, so that WriteColourTo can reuse them for
    // the same colour.
    lastPacked_ = fragment.colour;
    lastPixel_ = packed;
    packedOnce_ = true;
  }
  const uint32_t depthStep = s.depth.surface.bytesPerPixel, colourStep = target.surface.bytesPerPixel;
  // A pointer that is not in use is null and must not advance. The steps stand in the loop header
  // so that a pixel that fails its test still moves both on.
  for (int32_t x = from; x < to; ++x, depth += tests ? depthStep : 0, colour += writes ? colourStep : 0) {
    if (tests) {
      const uint32_t word = Load(depth, test.bytes);
      bool passes = false;
      const uint32_t next = test.Run(s, word, passes);
      if (next != word) Store(depth, test.bytes, next);
      if (!passes) continue;
    }
    ++passed_;
    if (!writes) continue;
    const uint32_t bytes = target.layout->bytes;
    const uint64_t old = LoadPixel(colour, bytes);
    // Bits outside the write mask stay as they are in the buffer.
    const uint64_t pixel = (old & ~target.writeMask) | (packed & target.writeMask);
    if (pixel != old) StorePixel(colour, bytes, pixel);
  }
  return true;
}

[[gnu::always_inline]] inline bool FragmentStage::StencilAndDepth(int32_t x, int32_t y, float z) {
  return TestDepthWord(depthTest_.At(z), x, y);
}

[[gnu::always_inline]] inline void FragmentStage::WriteColour(int32_t x, int32_t y, const Rgba& colour) {
  WriteColourTo(state_.colour, colourCodec_, x, y, colour);
  for (size_t n = 0; n < state_.moreColours.size(); ++n)
    WriteColourTo(state_.moreColours[n], moreCodecs_[n], x, y, colour);
}

// Each buffer blends with its own pixels.
void FragmentStage::WriteColourTo(const ColourTarget& target, const PixelCodec& codec, int32_t column, int32_t row,
                                  Rgba colour) {
  // `colour` is a copy, so blending with this buffer does not change what the next one gets.
  if (target.writeMask == 0 || target.layout == nullptr) return;
  const bool sampled = target.samples > 1 && target.samplePlace != nullptr;
  const auto x = static_cast<uint32_t>(column), y = static_cast<uint32_t>(row);
  const uint32_t offset =
      sampled ? target.samplePlace(target.surface, target.samples, x, y, 0) : target.surface.OffsetOfPixel(x, y);
  uint8_t* at = nullptr;
  // The first buffer is known by its address in `state_`, so it has to be passed by reference from
  // there; a copy would miss the remembered reach and pixel.
  if (&target == &state_.colour) {
    if (!colourReach_) colourReach_ = Reachable(target.surface);
    at = LocateWithin(*colourReach_, target.surface, offset);
  } else {
    at = Locate(target.surface, offset);
  }
  if (at == nullptr) return;
  const uint32_t bytes = target.layout->bytes;
  const uint64_t old = LoadPixel(at, bytes);
  // With several samples, blending reads the first sample alone.
  if (state_.blend.enabled) colour = Blend(state_.blend, colour, codec.unpack(*target.layout, old));
  uint64_t pixel = 0;
  if (&target != &state_.colour) {
    pixel = codec.pack(*target.layout, colour);
  } else if (packedOnce_ && std::memcmp(&lastPacked_, &colour, sizeof colour) == 0) {
    pixel = lastPixel_;
  } else {
    pixel = lastPixel_ = codec.pack(*target.layout, colour);
    lastPacked_ = colour;
    packedOnce_ = true;
  }
  if (state_.logicOp) {
    // The operation covers the low 32 bits; anything above them in a wider pixel passes as packed.
    pixel = (pixel & ~uint64_t{0xFFFFFFFF}) |
            LogicOp(state_.logicOpCode, static_cast<uint32_t>(pixel), static_cast<uint32_t>(old));
  }
  pixel = (old & ~target.writeMask) | (pixel & target.writeMask);
  if (pixel != old) StorePixel(at, bytes, pixel);
  // The other samples get the pixel worked out from the first, even where the first already held
  // it, since they may differ. One that cannot be reached is skipped.
  for (uint32_t sample = 1; sampled && sample < target.samples; ++sample) {
    uint8_t* other = Locate(target.surface, target.samplePlace(target.surface, target.samples, x, y, sample));
    if (other != nullptr) StorePixel(other, bytes, pixel);
  }
}

}  // namespace sim::raster
