/*
 * Turns the shader registers into a flat list of decoded steps, then runs that list on fragments.
 * The constructor reads the registers, marks codes without a meaning through Check and fills the
 * steps through Decode; running works from that decoded state. Run shades one fragment with Sample
 * and Alu, while RunSpan takes four at a time through RunLanes, SampleLanes and AluLanes. Both
 * paths must do the same arithmetic in the same order, so a change to one needs its twin in the
 * other.
 */
#include "platform/adapter/engine/g3/pixel_shader.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <tuple>
#include <utility>

#include "platform/adapter/engine/g3/registers.h"

namespace sim::g3 {
namespace {

using Vec = std::array<float, 4>;

// The values are the codes of bits 17 to 15 of a texture instruction, so their order matters.
enum TextureOp : uint32_t { kSample = 1, kKill = 2, kProjected = 3, kBiased = 4 };
// Code 6 is left out here, and code 4 among the alpha operations; KnownRgbOp and KnownAlphaOp
// refuse those same gaps.
enum RgbOp : uint32_t { kMad, kDp3, kDp4, kD2a, kMin, kMax, kCnd = 7, kCmp, kFrc, kRepl };
enum AlphaOp : uint32_t { kAMad, kADot, kAMin, kAMax, kACnd = 5, kACmp, kAFrc, kEx2, kLn2, kRcp, kRsq };

// Indexed by the result modifier code. Seven entries serve a three-bit field, so DecodeAlu limits
// code 7 to the last one.
constexpr float kScales[] = {1, 2, 4, 8, 0.5f, 0.25f, 0.125f};

// The places of an ALU instruction's pool of values, from which its arguments pick their lanes.
constexpr uint32_t kPresubtracted = 12;
// Places 0 to 11 are three operands of four lanes, 12 to 15 the presubtracted value, and these
// constants follow. Place 4 * n + c is thus lane c of operand n.
constexpr uint32_t kZero = 16, kOne = 17, kHalf = 18;
constexpr uint32_t kPoolSize = 19;
constexpr uint32_t kSignBit = 0x80000000u;

// Modifier 1 negates, 2 takes the magnitude and 3 its negation: the sign bit is kept or cleared, then flipped.
constexpr std::pair<uint32_t, uint32_t> SignChange(uint32_t modifier) {
  const uint32_t keep = modifier >= 2 ? ~kSignBit : ~0u;
  const uint32_t flip = modifier == 1 || modifier == 3 ? kSignBit : 0u;
  return {keep, flip};
}

// Works on the bits, not by arithmetic: -2 under modifier 3 first loses its sign bit to become 2,
// then has it flipped to become -2 again.
float Modified(float value, uint32_t keep, uint32_t flip) {
  return std::bit_cast<float>((std::bit_cast<uint32_t>(value) & keep) ^ flip);
}

// The pool places of the three lanes that an RGB argument's select takes: an operand's x, y and z, one of its lanes
// three times, a lane of the presubtracted value, a constant, or an operand's lanes turned about.
std::array<uint8_t, 3> RgbPicks(uint32_t select) {
  const auto of = [](uint32_t operand, uint32_t x, uint32_t y, uint32_t z) {
    return std::array{static_cast<uint8_t>(4 * operand + x), static_cast<uint8_t>(4 * operand + y),
                      static_cast<uint8_t>(4 * operand + z)};
  };
  const auto all = [](uint32_t place) {
    const auto p = static_cast<uint8_t>(place);
    return std::array{p, p, p};
  };
  // Four selects an operand: the first takes x, y and z, the next three repeat one lane. Select 6
  // is operand 1 with pick 2, so its y three times, place 5.
  if (select < 12) {
    const uint32_t pick = select % 4;
    return pick == 0 ? of(select / 4, 0, 1, 2) : of(select / 4, pick - 1, pick - 1, pick - 1);
  }
  // The operand's w three times: select 13 gives place 7, which the pool fills from an alpha
  // register.
  if (select < 15) return of(select - 12, 3, 3, 3);
  if (select == 15) return of(kPresubtracted / 4, 0, 1, 2);
  // Selects 16 to 19 repeat places 12 to 15, the last being the alpha half's presubtracted value.
  if (select < 20) return all(kPresubtracted + select - 16);
  if (select < 23) return all(select == 20 ? kZero : select == 21 ? kOne : kHalf);
  if (select < 26) return of(select - 23, 1, 2, 0);
  if (select < 29) return of(select - 26, 2, 0, 1);
  // Selects 29 to 31 remain, as the field has five bits; they take w, z and y. Every RGB select
  // therefore has a pick, which is why Check tests just the alpha ones.
  return of(select - 29, 3, 2, 1);
}

// An alpha argument's select takes one lane; a select without a meaning reads 0.
uint8_t AlphaPick(uint32_t select) {
  // Three selects an operand for x, y and z: select 5 is operand 1's z, place 6. The w lanes come
  // after all nine, as selects 9 to 11.
  if (select < 9) return static_cast<uint8_t>(4 * (select / 3) + select % 3);
  if (select < 12) return static_cast<uint8_t>(4 * (select - 9) + 3);
  if (select < 16) return static_cast<uint8_t>(kPresubtracted + select - 12);
  if (select < 19) return static_cast<uint8_t>(select == 16 ? kZero : select == 17 ? kOne : kHalf);
  return kZero;
}

float Presubtract(uint32_t op, float first, float second) {
  switch (op) {
    // Takes `first` alone, as the default does; only the two cases between use the second operand.
    case 0: return 1 - 2 * first;
    case 1: return second - first;
    case 2: return second + first;
    default: return 1 - first;
  }
}

bool KnownRgbOp(uint32_t op) { return op <= kRepl && op != 6; }
bool KnownAlphaOp(uint32_t op) { return op <= kRsq && op != 4; }
bool KnownAlphaSelect(uint32_t select) { return select <= 18; }

// The units that the shader's texture instructions sample; a kill samples none. The kill of a shader that samples
// nothing still has a slot enabled for its unit 0, which may point nowhere.
uint32_t SampledUnits(const Chip& chip) {
  const uint32_t codeOffset = chip.Stored(reg::kShaderCodeOffset);
  const uint32_t first = Field(codeOffset, 17, 13), count = Field(codeOffset, 23, 18) + 1;
  uint32_t units = 0;
  // Walks the shader's whole range of texture instructions, not node by node. The range is cut at
  // 32, where the instruction registers end.
  for (uint32_t t = first; t < std::min(first + count, 32u); ++t) {
    const uint32_t word = chip.Stored(reg::kTextureInstructions + t);
    if (Field(word, 17, 15) != kKill) units |= 1u << Field(word, 14, 11);
  }
  return units;
}

}  // namespace

// A sign bit, seven bits of exponent biased by 63 and sixteen of fraction. 0x3F8000 has exponent
// 63 and fraction 0x8000, so it is 1.5. An exponent of 0 reads as 0 whatever the sign and
// fraction.
float Fp24(uint32_t word) {
  const uint32_t exponent = Field(word, 22, 16);
  if (exponent == 0) return 0;
  const float magnitude =
      std::ldexp(1.0f + static_cast<float>(Field(word, 15, 0)) / 65536.0f, static_cast<int>(exponent) - 63);
  return Flag(word, 23) ? -magnitude : magnitude;
}

// Builds the table from temporaries to what fills them before the program starts. Instructions are
// taken in order, so a later one that names the same temporary replaces the earlier source.
Routing Routing::Read(const Chip& chip) {
  Routing routing;
  const uint32_t count = Field(chip.Stored(reg::kRasterInstructions), 3, 0) + 1;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t word = chip.Stored(reg::kRasterInstruction + i);
    if (Flag(word, 3)) routing.temporaries[Field(word, 10, 6)] = Source{.fromSet = true, .index = Field(word, 2, 0)};
    // One instruction may route both a set and a colour. If both name the same temporary, the
    // colour stays, being stored second. The scale is a power of two: field 3 gives 8.
    if (Flag(word, 14)) {
      routing.temporaries[Field(word, 21, 17)] =
          Source{.index = Field(word, 13, 11), .scale = static_cast<float>(1u << Field(word, 24, 23))};
      routing.unknownState.Note(Field(word, 13, 11) > 1, "raster instruction: colour source past the second");
    }
    routing.unknownState.Note(Flag(word, 22), "raster instruction: coordinates scaled by 2");
  }
  for (uint32_t set = 0; set < kInterpolatorSets; ++set) {
    // One word a set: the place of its first component in the interpolated stream, then three bits
    // for each lane that say which component after the first it takes. Interpolated uses them to
    // find lanes that hold pattern coordinates.
    const uint32_t word = chip.Stored(reg::kInterpolators + set);
    routing.firstComponent[set] = Field(word, 5, 0);
    for (uint32_t c = 0; c < 4; ++c) routing.selects[set][c] = Field(word, 15 + 3 * c, 13 + 3 * c);
  }
  return routing;
}

// The samplers are set up from the units that the texture instructions name, before the body runs;
// Decode then looks them up by unit. Everything a run needs from the registers is copied here, so
// later register writes do not reach the constants or steps.
PixelShader::PixelShader(const Chip& chip, const Routing& routing, const std::optional<PatternCoordinates>& pattern)
    : routing_(routing), pattern_(pattern), units_(chip, SampledUnits(chip)) {
  if (pattern_) unknownState_.Note(pattern_->unknownState);
  for (uint32_t t = 0; t < kShaderTemporaries; ++t) {
    const std::optional<Routing::Source>& source = routing_.temporaries[t];
    if (!source) continue;
    // The routed temporaries are packed to the front, so that a run visits routedCount_ entries
    // and not all the temporaries.
    routed_[routedCount_++] = {.temporary = static_cast<uint8_t>(t), .source = *source};
    if (source->fromSet) routedSets_ |= 1u << source->index;
  }
  const uint32_t config = chip.Stored(reg::kShaderConfig);
  const uint32_t codeOffset = chip.Stored(reg::kShaderCodeOffset);
  nodeCount_ = Field(config, 2, 0) + 1;
  unknownState_.Note(nodeCount_ > 4, "shader configuration: more than four nodes");
  // The cap must come before the loop: with more than four nodes, the subtraction from 4 in the
  // register index below would wrap.
  nodeCount_ = std::min(nodeCount_, 4u);
  const uint32_t aluBase = Field(codeOffset, 5, 0), texBase = Field(codeOffset, 17, 13);
  const uint32_t texTotal = Field(codeOffset, 23, 18) + 1;
  for (uint32_t n = 0; n < nodeCount_; ++n) {
    // The nodes lie against the end of the four registers: a shader of two nodes uses registers 2
    // and 3, one of a single node register 3.
    const uint32_t word = chip.Stored(reg::kShaderNodes + 4 - nodeCount_ + n);
    Node& node = nodes_[n];
    // A node's offsets are relative to the shader's bases; the sums are absolute instruction
    // slots, as Check and Decode index them.
    node.aluFirst = aluBase + Field(word, 5, 0);
    node.aluCount = Field(word, 11, 6) + 1;
    node.texFirst = texBase + Field(word, 16, 12);
    // A size field of 0 is one instruction or none: the first node says which in the configuration; a later node
    // begins with a texture instruction whenever its first one lies among the shader's.
    const bool textured = n == 0 ? Flag(config, 3) : Field(word, 16, 12) < texTotal;
    // A field that is not 0 holds the count less one, so 3 means four instructions.
    node.texCount = Field(word, 21, 17) != 0 ? Field(word, 21, 17) + 1 : textured ? 1 : 0;
  }
  std::array<uint32_t, 32> texture{};
  std::array<uint32_t, 64> rgbAddress{}, alphaAddress{}, rgbInstruction{}, alphaInstruction{};
  for (uint32_t i = 0; i < texture.size(); ++i) texture[i] = chip.Stored(reg::kTextureInstructions + i);
  for (uint32_t i = 0; i < rgbAddress.size(); ++i) {
    rgbAddress[i] = chip.Stored(reg::kRgbAddresses + i);
    alphaAddress[i] = chip.Stored(reg::kAlphaAddresses + i);
    rgbInstruction[i] = chip.Stored(reg::kRgbInstructions + i);
    alphaInstruction[i] = chip.Stored(reg::kAlphaInstructions + i);
  }
  for (uint32_t k = 0; k < kShaderConstants; ++k) {
    for (uint32_t c = 0; c < 4; ++c) {
      // Each constant is kept in two forms: as four floats for Alu, and with each component
      // repeated over a whole row for AluLanes. Adding a float to an empty row sets all of its
      // lanes.
      constants_[k][c] = Fp24(chip.Stored(reg::kShaderConstants + 4 * k + c));
      constantLanes_[k].component[c] = LaneRow{} + constants_[k][c];
    }
  }
  Check(texture, rgbInstruction, alphaInstruction);
  Decode(texture, rgbAddress, alphaAddress, rgbInstruction, alphaInstruction);
}

// Codes that no document gives a meaning mark the draw, which runs them as moves of nothing.
void PixelShader::Check(const std::array<uint32_t, 32>& texture, const std::array<uint32_t, 64>& rgbInstruction,
                        const std::array<uint32_t, 64>& alphaInstruction) {
  // Goes through the nodes' instructions only, so that leftover codes in slots that no node runs
  // do not mark the draw. The bounds of 32 and 64 match those in Decode.
  for (uint32_t n = 0; n < nodeCount_; ++n) {
    const Node& node = nodes_[n];
    unknownState_.Note(node.aluFirst + node.aluCount > rgbInstruction.size() || node.texFirst + node.texCount > 32,
                       "shader node: instructions past the end");
    for (uint32_t t = node.texFirst; t < std::min(node.texFirst + node.texCount, 32u); ++t) {
      const uint32_t op = Field(texture[t], 17, 15);
      unknownState_.Note(op < kSample || op > kBiased, "texture instruction: operation code");
    }
    for (uint32_t a = node.aluFirst; a < std::min<uint32_t>(node.aluFirst + node.aluCount, 64); ++a) {
      unknownState_.Note(!KnownRgbOp(Field(rgbInstruction[a], 26, 23)), "colour instruction: operation code");
      unknownState_.Note(!KnownAlphaOp(Field(alphaInstruction[a], 26, 23)), "alpha instruction: operation code");
      // Codes 0 to 6 have an entry in kScales; 7 has none.
      unknownState_.Note(Field(rgbInstruction[a], 29, 27) > 6 || Field(alphaInstruction[a], 29, 27) > 6,
                         "instruction: result modifier code");
      for (int arg = 0; arg < 3; ++arg) {
        // Selects past 18 have no meaning and read 0 through AlphaPick.
        unknownState_.Note(!KnownAlphaSelect(Field(alphaInstruction[a], 4 + 7 * arg, 7 * arg)),
                           "alpha instruction: argument select");
      }
    }
  }
}

// Lays the nodes out as one list in running order: a node's texture instructions, then its ALU
// instructions, then the next node. A step holds an index into textureSteps_ or aluSteps_, which
// stays valid as those vectors grow.
void PixelShader::Decode(const std::array<uint32_t, 32>& texture, const std::array<uint32_t, 64>& rgbAddress,
                         const std::array<uint32_t, 64>& alphaAddress, const std::array<uint32_t, 64>& rgbInstruction,
                         const std::array<uint32_t, 64>& alphaInstruction) {
  // Which set each temporary holds as the program runs: routed ones hold theirs until an instruction writes them.
  std::array<int, kShaderTemporaries> sets;
  // -1 stands for a temporary that holds no untouched set: a routed colour, a computed value or
  // nothing yet.
  sets.fill(-1);
  for (uint32_t r = 0; r < routedCount_; ++r) {
    // A run clears just the first temporariesNamed_ temporaries, so each one that is routed, read
    // or written must be passed to Name here. One that is missed could be read with no value set.
    Name(routed_[r].temporary);
    if (routed_[r].source.fromSet) sets[routed_[r].temporary] = static_cast<int>(routed_[r].source.index);
  }
  for (uint32_t n = 0; n < nodeCount_; ++n) {
    const Node& node = nodes_[n];
    for (uint32_t t = node.texFirst; t < std::min(node.texFirst + node.texCount, 32u); ++t) {
      const uint32_t word = texture[t];
      TextureStep step{.source = static_cast<uint8_t>(Field(word, 4, 0)),
                       .target = static_cast<uint8_t>(Field(word, 10, 6)),
                       .op = static_cast<uint8_t>(Field(word, 17, 15)),
                       .sampler = units_.SamplerOf(Field(word, 14, 11)),
                       .patternUnit = pattern_ && Field(word, 14, 11) == pattern_->unit};
      // The set is recorded only if it lies below raster::kTextureUnits, since sampling uses it to
      // index the fragment's units for their rates of change.
      if (const int set = sets[step.source]; set >= 0 && static_cast<uint32_t>(set) < raster::kTextureUnits) {
        step.set = static_cast<int8_t>(set);
      }
      Name(step.source);
      Name(step.target);
      steps_.push_back({.texture = true, .index = static_cast<uint32_t>(textureSteps_.size())});
      textureSteps_.push_back(step);
      // Done after the source was looked up, so an instruction that samples into its own source
      // still gets its set's rates of change; later readers of that temporary do not.
      sets[step.target] = -1;
    }
    for (uint32_t a = node.aluFirst; a < std::min<uint32_t>(node.aluFirst + node.aluCount, 64); ++a) {
      // The index is taken before the step is appended, so it is the new step's own place.
      steps_.push_back({.texture = false, .index = static_cast<uint32_t>(aluSteps_.size())});
      const AluStep& step =
          aluSteps_.emplace_back(DecodeAlu(rgbAddress[a], alphaAddress[a], rgbInstruction[a], alphaInstruction[a]));
      for (int n = 0; n < 3; ++n) {
        // Addresses from kShaderTemporaries up are constants and need no clearing.
        if (step.rgbRegister[n] < kShaderTemporaries) Name(step.rgbRegister[n]);
        if (step.alphaRegister[n] < kShaderTemporaries) Name(step.alphaRegister[n]);
      }
      Name(step.rgbTarget);
      Name(step.alphaTarget);
      // Both target fields count as written, whatever their lane masks say, so coordinates from
      // them are sampled without rates of change from here on.
      sets[Field(rgbAddress[a], 22, 18)] = sets[Field(alphaAddress[a], 22, 18)] = -1;
    }
  }
}

// Unpacks four words into a step that needs no more bit work when it runs. An address word has
// three six-bit registers, the target and the write masks; an instruction word has three arguments
// of seven bits, a five-bit select and a two-bit modifier, then the presubtraction, operation,
// scale and clamp.
PixelShader::AluStep PixelShader::DecodeAlu(uint32_t rgbAddress, uint32_t alphaAddress, uint32_t rgbWord,
                                            uint32_t alphaWord) {
  AluStep step;
  for (int n = 0; n < 3; ++n) {
    step.rgbRegister[n] = static_cast<uint8_t>(Field(rgbAddress, 5 + 6 * n, 6 * n));
    step.alphaRegister[n] = static_cast<uint8_t>(Field(alphaAddress, 5 + 6 * n, 6 * n));
    step.rgbPicks[n] = RgbPicks(Field(rgbWord, 4 + 7 * n, 7 * n));
    step.alphaPicks[n] = AlphaPick(Field(alphaWord, 4 + 7 * n, 7 * n));
    std::tie(step.rgbKeep[n], step.rgbFlip[n]) = SignChange(Field(rgbWord, 6 + 7 * n, 5 + 7 * n));
    std::tie(step.alphaKeep[n], step.alphaFlip[n]) = SignChange(Field(alphaWord, 6 + 7 * n, 5 + 7 * n));
  }
  step.rgbPresubtract = static_cast<uint8_t>(Field(rgbWord, 22, 21));
  step.alphaPresubtract = static_cast<uint8_t>(Field(alphaWord, 22, 21));
  step.rgbOp = static_cast<uint8_t>(Field(rgbWord, 26, 23));
  step.alphaOp = static_cast<uint8_t>(Field(alphaWord, 26, 23));
  // The limit keeps code 7 inside the table; it then scales by 0.125, as code 6 does.
  step.rgbScale = kScales[std::min(Field(rgbWord, 29, 27), 6u)];
  step.alphaScale = kScales[std::min(Field(alphaWord, 29, 27), 6u)];
  step.rgbClamps = Flag(rgbWord, 30);
  step.alphaClamps = Flag(alphaWord, 30);
  step.rgbTarget = static_cast<uint8_t>(Field(rgbAddress, 22, 18));
  // Bit c of a lane mask lets component c through; 0b101 writes x and z and leaves y as it was.
  step.rgbTargetLanes = static_cast<uint8_t>(Field(rgbAddress, 25, 23));
  step.rgbOutput = static_cast<uint8_t>(Field(rgbAddress, 30, 29));
  step.rgbOutputLanes = static_cast<uint8_t>(Field(rgbAddress, 28, 26));
  step.alphaTarget = static_cast<uint8_t>(Field(alphaAddress, 22, 18));
  step.alphaToTarget = Flag(alphaAddress, 23);
  step.alphaToOutput = Flag(alphaAddress, 24);
  step.alphaOutput = static_cast<uint8_t>(Field(alphaAddress, 26, 25));
  step.alphaToDepth = Flag(alphaAddress, 27);
  // Tells whether any argument picks places 12 to 15. If none does, a run leaves those places
  // unset, so this test must cover all the picks that can reach them.
  const auto presubtracted = [](uint8_t place) { return place >= kPresubtracted && place < kPresubtracted + 4; };
  for (int n = 0; n < 3; ++n) {
    step.presubtracts |= std::ranges::any_of(step.rgbPicks[n], presubtracted) || presubtracted(step.alphaPicks[n]);
  }
  // The alpha half's dot product counts too, even beside an RGB operation that is no dot: it then
  // takes the three-lane product.
  step.dots = step.rgbOp == kDp3 || step.rgbOp == kDp4 || step.rgbOp == kD2a || step.alphaOp == kADot;
  return step;
}

// Runs one texture instruction and returns false when the fragment is dropped, either by a kill or
// by a pattern without coverage.
bool PixelShader::Sample(const TextureStep& step, std::array<Vec, kShaderTemporaries>& temporaries,
                         const raster::TexturedFragment& fragment) const {
  const Vec& at = temporaries[step.source];
  // Zero passes and any lane below zero drops the fragment. A NaN drops it as well, since its
  // comparison is false.
  if (step.op == kKill) return at[0] >= 0 && at[1] >= 0 && at[2] >= 0 && at[3] >= 0;
  if (step.sampler == nullptr) {
    temporaries[step.target] = {0, 0, 0, 0};
    return true;
  }
  // A projected sampling divides by w: (2, 4, 0, 2) samples at (1, 2, 0). A w of 0 divides by 1
  // instead, as do the other operations.
  const float q = step.op == kProjected && at[3] != 0 ? at[3] : 1;
  texture::SamplePoint point{.at = {at[0] / q, at[1] / q, at[2] / q}};
  // A biased sampling adds the coordinate's w to the level of detail.
  if (step.op == kBiased) point.bias = at[3];
  // Coordinates straight from a set change across the screen as the set does; computed ones are taken as still.
  if (step.set >= 0) {
    point.perX = fragment.units[step.set].perX;
    point.perY = fragment.units[step.set].perY;
  }
  Vec& target = temporaries[step.target];
  // `at` may be this same temporary, so the point must be complete, bias included, before the
  // target is written.
  target = step.sampler->Sample(point);
  // A stipple's pattern holds no coverage where the primitive is not drawn at all.
  return !(step.patternUnit && pattern_->dropsUncovered && target[0] <= 0);
}

// Gives a set's coordinates with the lanes that come from the pattern's part of the stream
// replaced. A set past the fragment's units starts from zeros.
PixelShader::Vec PixelShader::Interpolated(uint32_t set, const raster::TexturedFragment& fragment) const {
  Vec value = set < raster::kTextureUnits ? fragment.units[set].strq : Vec{};
  if (!pattern_ || set >= kInterpolatorSets) return value;
  std::optional<std::array<float, 3>> made;
  for (uint32_t c = 0; c < 4; ++c) {
    const uint32_t select = routing_.selects[set][c];
    const uint32_t at = routing_.firstComponent[set] + select;
    // With a stream start of 2 and two components, a set whose first component is 2 has places 2
    // and 3 replaced, its selects 0 and 1, by the pattern's s and t. Selects from 4 up name no
    // component here and keep the interpolated value.
    if (select >= 4 || at < pattern_->streamStart || at >= pattern_->streamStart + pattern_->components) continue;
    // Computed at the first lane that needs it and kept for the others, so a set without pattern
    // lanes costs nothing more.
    if (!made) made = pattern_->At(fragment);
    value[c] = (*made)[at - pattern_->streamStart];
  }
  return value;
}

// Runs one instruction's two halves, RGB and alpha. All arguments are copied out before anything
// is written, so both halves see the temporaries as they were before the instruction, even when a
// target is also an operand.
void PixelShader::Alu(const AluStep& step, std::array<Vec, kShaderTemporaries>& temporaries,
                      std::array<Vec, 4>& outputs, std::optional<float>& depth) const {
  const auto read = [&](uint32_t address) -> const Vec& {
    return address < kShaderTemporaries ? temporaries[address] : constants_[address - kShaderTemporaries];
  };
  // Operand n: x, y and z from its RGB register, w from its alpha register.
  std::array<float, kPoolSize> pool;
  for (int n = 0; n < 3; ++n) {
    const Vec& rgb = read(step.rgbRegister[n]);
    const Vec& alpha = read(step.alphaRegister[n]);
    pool[4 * n] = rgb[0];
    pool[4 * n + 1] = rgb[1];
    pool[4 * n + 2] = rgb[2];
    pool[4 * n + 3] = alpha[3];
  }
  if (step.presubtracts) {
    // Uses operands 0 and 1 as they were read, before any argument's sign change. The w lane comes
    // from the alpha registers, places 3 and 7, with an operation of its own.
    for (int c = 0; c < 3; ++c) pool[kPresubtracted + c] = Presubtract(step.rgbPresubtract, pool[c], pool[4 + c]);
    pool[kPresubtracted + 3] = Presubtract(step.alphaPresubtract, pool[3], pool[7]);
  }
  pool[kZero] = 0.0f;
  pool[kOne] = 1.0f;
  pool[kHalf] = 0.5f;

  using Triple = std::array<float, 3>;
  std::array<Triple, 3> a;
  std::array<float, 3> alpha;
  for (int n = 0; n < 3; ++n) {
    // The sign change belongs to the argument, not to the register: one operand may be picked
    // twice, plain and negated.
    for (int c = 0; c < 3; ++c) a[n][c] = Modified(pool[step.rgbPicks[n][c]], step.rgbKeep[n], step.rgbFlip[n]);
    alpha[n] = Modified(pool[step.alphaPicks[n]], step.alphaKeep[n], step.alphaFlip[n]);
  }

  const uint32_t rgbOp = step.rgbOp, alphaOp = step.alphaOp;
  float dot = 0;
  if (step.dots) {
    const float dp3 = a[0][0] * a[1][0] + a[0][1] * a[1][1] + a[0][2] * a[1][2];
    // The four-lane product takes its last term from the alpha half's first two arguments. The
    // two-lane one adds the third argument's first lane.
    dot = rgbOp == kDp4   ? dp3 + alpha[0] * alpha[1]
          : rgbOp == kD2a ? a[0][0] * a[1][0] + a[0][1] * a[1][1] + a[2][0]
                          : dp3;
  }
  const auto finish = [](float value, float scale, bool clamps) {
    value *= scale;
    return clamps ? std::clamp(value, 0.0f, 1.0f) : value;
  };

  float w = 0;
  // The alpha half goes first, because kRepl copies its result to the RGB lanes. A code without a
  // case leaves 0.
  switch (alphaOp) {
    case kAMad: w = alpha[0] * alpha[1] + alpha[2]; break;
    case kADot: w = dot; break;
    case kAMin: w = std::fmin(alpha[0], alpha[1]); break;
    case kAMax: w = std::fmax(alpha[0], alpha[1]); break;
    // The two selections differ at their edge: exactly 0.5 takes the second argument here, while
    // exactly 0 takes the first in kACmp.
    case kACnd: w = alpha[2] > 0.5f ? alpha[0] : alpha[1]; break;
    case kACmp: w = alpha[2] >= 0 ? alpha[0] : alpha[1]; break;
    // The distance above the next lower whole number, so -0.25 gives 0.75.
    case kAFrc: w = alpha[0] - std::floor(alpha[0]); break;
    case kEx2: w = std::exp2(alpha[0]); break;
    case kLn2: w = std::log2(alpha[0]); break;
    case kRcp: w = 1 / alpha[0]; break;
    case kRsq: w = 1 / std::sqrt(alpha[0]); break;
    default: break;
  }
  w = finish(w, step.alphaScale, step.alphaClamps);
  Triple rgb{};
  // The operation chosen once for the three lanes.
  const auto lanes = [&](auto operation) {
    for (int c = 0; c < 3; ++c) rgb[c] = operation(c);
  };
  switch (rgbOp) {
    case kMad: lanes([&](int c) { return a[0][c] * a[1][c] + a[2][c]; }); break;
    case kDp3:
    case kDp4:
    case kD2a: rgb = {dot, dot, dot}; break;
    case kMin: lanes([&](int c) { return std::fmin(a[0][c], a[1][c]); }); break;
    case kMax: lanes([&](int c) { return std::fmax(a[0][c], a[1][c]); }); break;
    case kCnd: lanes([&](int c) { return a[2][c] > 0.5f ? a[0][c] : a[1][c]; }); break;
    case kCmp: lanes([&](int c) { return a[2][c] >= 0 ? a[0][c] : a[1][c]; }); break;
    case kFrc: lanes([&](int c) { return a[0][c] - std::floor(a[0][c]); }); break;
    // This copies w after its scale and clamp, and the RGB scale is applied on top: 0.25 with both
    // scales at 2 ends as 1 in the RGB lanes.
    case kRepl: rgb = {w, w, w}; break;
    default: break;
  }
  for (float& lane : rgb) lane = finish(lane, step.rgbScale, step.rgbClamps);

  Vec& rgbTarget = temporaries[step.rgbTarget];
  // Lanes outside the mask keep what earlier instructions left in them. The RGB half touches lanes
  // 0 to 2 and the alpha half lane 3, so both can write to one register.
  for (int c = 0; c < 3; ++c) {
    if (step.rgbTargetLanes >> c & 1) rgbTarget[c] = rgb[c];
  }
  Vec& rgbOutput = outputs[step.rgbOutput];
  for (int c = 0; c < 3; ++c) {
    if (step.rgbOutputLanes >> c & 1) rgbOutput[c] = rgb[c];
  }
  if (step.alphaToTarget) temporaries[step.alphaTarget][3] = w;
  if (step.alphaToOutput) outputs[step.alphaOutput][3] = w;
  if (step.alphaToDepth) depth = w;
}

// Shades one fragment: fills the routed temporaries, then runs the steps in order. A dropped
// fragment ends the run at once.
raster::ShadedFragment PixelShader::Run(const raster::TexturedFragment& fragment) const {
  // Only the temporaries that the program names start at zero; it reaches no other.
  std::array<Vec, kShaderTemporaries> temporaries;
  std::fill_n(temporaries.begin(), temporariesNamed_, Vec{});
  for (uint32_t r = 0; r < routedCount_; ++r) {
    const Routing::Source& source = routed_[r].source;
    Vec& temporary = temporaries[routed_[r].temporary];
    if (source.fromSet) {
      temporary = Interpolated(source.index, fragment);
    } else {
      const raster::Rgba& colour = source.index == 0 ? fragment.primary : fragment.secondary;
      for (int c = 0; c < 4; ++c) temporary[c] = colour[c] * source.scale;
    }
  }
  // The outputs start at zero, so a lane that no instruction writes comes out as 0.
  std::array<Vec, 4> outputs{};
  std::optional<float> depth;
  for (const Step& step : steps_) {
    if (!step.texture) {
      Alu(aluSteps_[step.index], temporaries, outputs, depth);
    } else if (!Sample(textureSteps_[step.index], temporaries, fragment)) {
      return {.killed = true};
    }
  }
  // Of the four outputs only the first is handed on. The depth stays empty unless an instruction
  // wrote one.
  return {.colour = outputs[0], .depth = depth};
}

void PixelShader::RunSpan(std::span<const raster::TexturedFragment> fragments,
                          std::span<raster::ShadedFragment> shaded) const {
  // Ten fragments run as groups of 4, 4 and 2. `shaded` must be at least as long as `fragments`,
  // for it is cut at the same places.
  for (size_t first = 0; first < fragments.size(); first += kLanes) {
    const size_t count = std::min<size_t>(kLanes, fragments.size() - first);
    RunLanes(fragments.subspan(first, count), shaded.subspan(first, count));
  }
}

namespace {

using LaneRow = float __attribute__((vector_size(16)));
using LaneBits = uint32_t __attribute__((vector_size(16)));
using LaneMask = int32_t __attribute__((vector_size(16)));

// Each lane of `a` where the mask's is set, else of `b`.
LaneRow Select(LaneMask mask, LaneRow a, LaneRow b) {
  // A comparison of rows gives all ones or all zeros in each lane, so the bits of one side pass
  // whole, NaNs and signs included.
  const auto bits = std::bit_cast<LaneBits>(mask);
  return std::bit_cast<LaneRow>((std::bit_cast<LaneBits>(a) & bits) | (std::bit_cast<LaneBits>(b) & ~bits));
}

LaneRow ModifiedLanes(LaneRow value, uint32_t keep, uint32_t flip) {
  return std::bit_cast<LaneRow>((std::bit_cast<LaneBits>(value) & keep) ^ flip);
}

LaneRow PresubtractLanes(uint32_t op, LaneRow first, LaneRow second) {
  switch (op) {
    case 0: return 1.0f - 2.0f * first;
    case 1: return second - first;
    case 2: return second + first;
    default: return 1.0f - first;
  }
}

// The scale, then the clamp to [0, 1] as std::clamp takes it.
LaneRow FinishLanes(LaneRow value, float scale, bool clamps) {
  value *= scale;
  if (!clamps) return value;
  // A NaN fails both comparisons and passes unchanged, as in the clamp of a single fragment.
  value = Select(value < 0.0f, LaneRow{}, value);
  return Select(1.0f < value, LaneRow{} + 1.0f, value);
}

// A function of the library on each lane, as a fragment alone takes it.
template <class Function>
LaneRow EachLane(LaneRow a, LaneRow b, const Function& function) {
  LaneRow result;
  // Takes two rows for the sake of functions with two arguments; callers with one pass the same
  // row twice and ignore the second.
  for (int lane = 0; lane < 4; ++lane) result[lane] = function(a[lane], b[lane]);
  return result;
}

}  // namespace

// As Run shades each fragment: the same operations in the same order, on every lane at once. A lane past the last
// fragment runs on zeros and samples nothing, and a killed lane samples nothing more; what they make is dropped.
void PixelShader::RunLanes(std::span<const raster::TexturedFragment> fragments,
                           std::span<raster::ShadedFragment> shaded) const {
  // The rows are 16 bytes, four floats, so kLanes cannot change without them.
  static_assert(kLanes == 4);
  const auto count = static_cast<uint32_t>(fragments.size());
  Lanes lanes;
  std::fill_n(lanes.temporaries.begin(), temporariesNamed_, LaneVec{});
  // Marks the lanes past the last fragment as killed from the start: three fragments give 16 - 8,
  // or 0b1000, and four give 0.
  lanes.killed = (1u << kLanes) - (1u << count);
  for (uint32_t lane = 0; lane < count; ++lane) {
    const raster::TexturedFragment& fragment = fragments[lane];
    for (uint32_t r = 0; r < routedCount_; ++r) {
      const Routing::Source& source = routed_[r].source;
      LaneVec& temporary = lanes.temporaries[routed_[r].temporary];
      if (source.fromSet) {
        const Vec value = Interpolated(source.index, fragment);
        // Turns the data about: a fragment's four components go to one lane of four rows, so that
        // an operation on a row serves four fragments.
        for (int c = 0; c < 4; ++c) temporary.component[c][lane] = value[c];
      } else {
        const raster::Rgba& colour = source.index == 0 ? fragment.primary : fragment.secondary;
        for (int c = 0; c < 4; ++c) temporary.component[c][lane] = colour[c] * source.scale;
      }
    }
  }
  for (const Step& step : steps_) {
    // Stops early once no lane is left alive, as Run does for its one fragment.
    if (lanes.killed == (1u << kLanes) - 1) break;
    if (step.texture) {
      SampleLanes(textureSteps_[step.index], lanes, fragments);
    } else {
      AluLanes(aluSteps_[step.index], lanes);
    }
  }
  // Goes over the real fragments only, so `shaded` is not written past their count.
  for (uint32_t lane = 0; lane < count; ++lane) {
    if ((lanes.killed >> lane & 1) != 0) {
      shaded[lane] = {.killed = true};
      continue;
    }
    const LaneVec& colour = lanes.outputs[0];
    shaded[lane] = {.colour = {colour.component[0][lane], colour.component[1][lane], colour.component[2][lane],
                               colour.component[3][lane]}};
    // One flag serves all lanes, since a depth write runs on the whole row.
    if (lanes.depthWritten) shaded[lane].depth = lanes.depth[lane];
  }
}

void PixelShader::SampleLanes(const TextureStep& step, Lanes& lanes,
                              std::span<const raster::TexturedFragment> fragments) const {
  const LaneVec& source = lanes.temporaries[step.source];
  if (step.op == kKill) {
    // The comparisons are joined lane by lane, so one component below zero, or a NaN, clears that
    // fragment's lane and leaves its neighbours alone.
    const LaneMask kept = (source.component[0] >= 0.0f) & (source.component[1] >= 0.0f) &
                          (source.component[2] >= 0.0f) & (source.component[3] >= 0.0f);
    for (uint32_t lane = 0; lane < kLanes; ++lane) {
      if (kept[lane] == 0) lanes.killed |= 1u << lane;
    }
    return;
  }
  LaneVec& target = lanes.temporaries[step.target];
  if (step.sampler == nullptr) {
    // Clears killed lanes too, which does no harm as their values are dropped.
    target = {};
    return;
  }
  for (uint32_t lane = 0; lane < kLanes; ++lane) {
    // This also keeps fragments[lane] in range: lanes past the last fragment have been marked as
    // killed since the start.
    if ((lanes.killed >> lane & 1) != 0) continue;
    Vec at;
    // Copied out lane by lane, since the target may be the source; writing one lane leaves the
    // coordinates of the next intact.
    for (int c = 0; c < 4; ++c) at[c] = source.component[c][lane];
    const float q = step.op == kProjected && at[3] != 0 ? at[3] : 1;
    texture::SamplePoint point{.at = {at[0] / q, at[1] / q, at[2] / q}};
    if (step.op == kBiased) point.bias = at[3];
    if (step.set >= 0) {
      point.perX = fragments[lane].units[step.set].perX;
      point.perY = fragments[lane].units[step.set].perY;
    }
    const Vec sampled = step.sampler->Sample(point);
    for (int c = 0; c < 4; ++c) target.component[c][lane] = sampled[c];
    // The lane is marked after its target was written; the value is of no account, because
    // RunLanes reports the fragment as killed.
    if (step.patternUnit && pattern_->dropsUncovered && sampled[0] <= 0) lanes.killed |= 1u << lane;
  }
}

// The counterpart of Alu on rows. It runs on killed lanes as well, since there is nothing to gain
// from skipping part of a row.
void PixelShader::AluLanes(const AluStep& step, Lanes& lanes) const {
  const auto read = [&](uint32_t address) -> const LaneVec& {
    return address < kShaderTemporaries ? lanes.temporaries[address] : constantLanes_[address - kShaderTemporaries];
  };
  std::array<LaneRow, kPoolSize> pool;
  for (int n = 0; n < 3; ++n) {
    const LaneVec& rgb = read(step.rgbRegister[n]);
    pool[4 * n] = rgb.component[0];
    pool[4 * n + 1] = rgb.component[1];
    pool[4 * n + 2] = rgb.component[2];
    pool[4 * n + 3] = read(step.alphaRegister[n]).component[3];
  }
  // As in Alu, places 12 to 15 stay unset when no argument picks them.
  if (step.presubtracts) {
    for (int c = 0; c < 3; ++c) {
      pool[kPresubtracted + c] = PresubtractLanes(step.rgbPresubtract, pool[c], pool[4 + c]);
    }
    pool[kPresubtracted + 3] = PresubtractLanes(step.alphaPresubtract, pool[3], pool[7]);
  }
  pool[kZero] = LaneRow{};
  pool[kOne] = LaneRow{} + 1.0f;
  pool[kHalf] = LaneRow{} + 0.5f;

  std::array<std::array<LaneRow, 3>, 3> a;
  std::array<LaneRow, 3> alpha;
  for (int n = 0; n < 3; ++n) {
    for (int c = 0; c < 3; ++c) a[n][c] = ModifiedLanes(pool[step.rgbPicks[n][c]], step.rgbKeep[n], step.rgbFlip[n]);
    alpha[n] = ModifiedLanes(pool[step.alphaPicks[n]], step.alphaKeep[n], step.alphaFlip[n]);
  }

  const uint32_t rgbOp = step.rgbOp, alphaOp = step.alphaOp;
  LaneRow dot{};
  if (step.dots) {
    // Keep the terms in the order that Alu has them: float sums depend on it, and a fragment
    // should not change with the path it takes.
    const LaneRow dp3 = a[0][0] * a[1][0] + a[0][1] * a[1][1] + a[0][2] * a[1][2];
    dot = rgbOp == kDp4   ? dp3 + alpha[0] * alpha[1]
          : rgbOp == kD2a ? a[0][0] * a[1][0] + a[0][1] * a[1][1] + a[2][0]
                          : dp3;
  }
  // The library's minimum and maximum return the other argument when one is NaN, which a plain
  // comparison and Select would not do, so they are called lane by lane.
  const auto fmin = [](float x, float y) { return std::fmin(x, y); };
  const auto fmax = [](float x, float y) { return std::fmax(x, y); };
  const auto fraction = [](float x, float) { return x - std::floor(x); };

  LaneRow w{};
  switch (alphaOp) {
    case kAMad: w = alpha[0] * alpha[1] + alpha[2]; break;
    case kADot: w = dot; break;
    case kAMin: w = EachLane(alpha[0], alpha[1], fmin); break;
    case kAMax: w = EachLane(alpha[0], alpha[1], fmax); break;
    // Select computes nothing itself: both arguments are already in rows, and the mask picks one
    // for each lane with the same edges as in Alu.
    case kACnd: w = Select(alpha[2] > 0.5f, alpha[0], alpha[1]); break;
    case kACmp: w = Select(alpha[2] >= 0.0f, alpha[0], alpha[1]); break;
    case kAFrc: w = EachLane(alpha[0], alpha[0], fraction); break;
    case kEx2: w = EachLane(alpha[0], alpha[0], [](float x, float) { return std::exp2(x); }); break;
    case kLn2: w = EachLane(alpha[0], alpha[0], [](float x, float) { return std::log2(x); }); break;
    case kRcp: w = 1.0f / alpha[0]; break;
    case kRsq: w = EachLane(alpha[0], alpha[0], [](float x, float) { return 1 / std::sqrt(x); }); break;
    default: break;
  }
  // Must come before the RGB operations, as kRepl takes the finished value.
  w = FinishLanes(w, step.alphaScale, step.alphaClamps);
  std::array<LaneRow, 3> rgb{};
  const auto lanesOf = [&](auto operation) {
    for (int c = 0; c < 3; ++c) rgb[c] = operation(c);
  };
  switch (rgbOp) {
    case kMad: lanesOf([&](int c) { return a[0][c] * a[1][c] + a[2][c]; }); break;
    case kDp3:
    case kDp4:
    case kD2a: rgb = {dot, dot, dot}; break;
    case kMin: lanesOf([&](int c) { return EachLane(a[0][c], a[1][c], fmin); }); break;
    case kMax: lanesOf([&](int c) { return EachLane(a[0][c], a[1][c], fmax); }); break;
    case kCnd: lanesOf([&](int c) { return Select(a[2][c] > 0.5f, a[0][c], a[1][c]); }); break;
    case kCmp: lanesOf([&](int c) { return Select(a[2][c] >= 0.0f, a[0][c], a[1][c]); }); break;
    case kFrc: lanesOf([&](int c) { return EachLane(a[0][c], a[0][c], fraction); }); break;
    case kRepl: rgb = {w, w, w}; break;
    default: break;
  }
  for (LaneRow& lane : rgb) lane = FinishLanes(lane, step.rgbScale, step.rgbClamps);

  LaneVec& rgbTarget = lanes.temporaries[step.rgbTarget];
  for (int c = 0; c < 3; ++c) {
    // The mask works on components, so a whole row is written at once for all four fragments.
    if (step.rgbTargetLanes >> c & 1) rgbTarget.component[c] = rgb[c];
  }
  LaneVec& rgbOutput = lanes.outputs[step.rgbOutput];
  for (int c = 0; c < 3; ++c) {
    if (step.rgbOutputLanes >> c & 1) rgbOutput.component[c] = rgb[c];
  }
  if (step.alphaToTarget) lanes.temporaries[step.alphaTarget].component[3] = w;
  if (step.alphaToOutput) lanes.outputs[step.alphaOutput].component[3] = w;
  if (step.alphaToDepth) {
    // The flag tells RunLanes to hand the depth on; without it, the fragments' depth stays empty.
    lanes.depth = w;
    lanes.depthWritten = true;
  }
}

}  // namespace sim::g3
