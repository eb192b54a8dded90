#include "platform/adapter/engine/g3/pixel_shader.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/adapter/engine/g3/registers.h"

namespace sim::g3 {
namespace {

using Vec = std::array<float, 4>;

enum TextureOp : uint32_t { kSample = 1, kKill = 2, kProjected = 3, kBiased = 4 };
enum RgbOp : uint32_t { kMad, kDp3, kDp4, kD2a, kMin, kMax, kCnd = 7, kCmp, kFrc, kRepl };
enum AlphaOp : uint32_t { kAMad, kADot, kAMin, kAMax, kACnd = 5, kACmp, kAFrc, kEx2, kLn2, kRcp, kRsq };

constexpr float kScales[] = {1, 2, 4, 8, 0.5f, 0.25f, 0.125f};

float Modified(float value, uint32_t modifier) {
  switch (modifier) {
    case 1: return -value;
    case 2: return std::fabs(value);
    case 3: return -std::fabs(value);
    default: return value;
  }
}

float Presubtract(uint32_t op, float first, float second) {
  switch (op) {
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
  for (uint32_t t = first; t < std::min(first + count, 32u); ++t) {
    const uint32_t word = chip.Stored(reg::kTextureInstructions + t);
    if (Field(word, 17, 15) != kKill) units |= 1u << Field(word, 14, 11);
  }
  return units;
}

}  // namespace

float Fp24(uint32_t word) {
  const uint32_t exponent = Field(word, 22, 16);
  if (exponent == 0) return 0;
  const float magnitude =
      std::ldexp(1.0f + static_cast<float>(Field(word, 15, 0)) / 65536.0f, static_cast<int>(exponent) - 63);
  return Flag(word, 23) ? -magnitude : magnitude;
}

Routing Routing::Read(const Chip& chip) {
  Routing routing;
  const uint32_t count = Field(chip.Stored(reg::kRasterInstructions), 3, 0) + 1;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t word = chip.Stored(reg::kRasterInstruction + i);
    if (Flag(word, 3)) routing.temporaries[Field(word, 10, 6)] = Source{.fromSet = true, .index = Field(word, 2, 0)};
    if (Flag(word, 14)) {
      routing.temporaries[Field(word, 21, 17)] =
          Source{.index = Field(word, 13, 11), .scale = static_cast<float>(1u << Field(word, 24, 23))};
      routing.unknownState.Note(Field(word, 13, 11) > 1, "raster instruction: colour source past the second");
    }
    routing.unknownState.Note(Flag(word, 22), "raster instruction: coordinates scaled by 2");
  }
  for (uint32_t set = 0; set < kInterpolatorSets; ++set) {
    const uint32_t word = chip.Stored(reg::kInterpolators + set);
    routing.firstComponent[set] = Field(word, 5, 0);
    for (uint32_t c = 0; c < 4; ++c) routing.selects[set][c] = Field(word, 15 + 3 * c, 13 + 3 * c);
  }
  return routing;
}

PixelShader::PixelShader(const Chip& chip, const Routing& routing, const std::optional<PatternCoordinates>& pattern)
    : routing_(routing), pattern_(pattern), units_(chip, SampledUnits(chip)) {
  if (pattern_) unknownState_.Note(pattern_->unknownState);
  for (const std::optional<Routing::Source>& source : routing_.temporaries) {
    if (source && source->fromSet) routedSets_ |= 1u << source->index;
  }
  const uint32_t config = chip.Stored(reg::kShaderConfig);
  const uint32_t codeOffset = chip.Stored(reg::kShaderCodeOffset);
  nodeCount_ = Field(config, 2, 0) + 1;
  unknownState_.Note(nodeCount_ > 4, "shader configuration: more than four nodes");
  nodeCount_ = std::min(nodeCount_, 4u);
  const uint32_t aluBase = Field(codeOffset, 5, 0), texBase = Field(codeOffset, 17, 13);
  const uint32_t texTotal = Field(codeOffset, 23, 18) + 1;
  for (uint32_t n = 0; n < nodeCount_; ++n) {
    const uint32_t word = chip.Stored(reg::kShaderNodes + 4 - nodeCount_ + n);
    Node& node = nodes_[n];
    node.aluFirst = aluBase + Field(word, 5, 0);
    node.aluCount = Field(word, 11, 6) + 1;
    node.texFirst = texBase + Field(word, 16, 12);
    // A size field of 0 is one instruction or none: the first node says which in the configuration; a later node
    // begins with a texture instruction whenever its first one lies among the shader's.
    const bool textured = n == 0 ? Flag(config, 3) : Field(word, 16, 12) < texTotal;
    node.texCount = Field(word, 21, 17) != 0 ? Field(word, 21, 17) + 1 : textured ? 1 : 0;
  }
  for (uint32_t i = 0; i < texture_.size(); ++i) texture_[i] = chip.Stored(reg::kTextureInstructions + i);
  for (uint32_t i = 0; i < rgbAddress_.size(); ++i) {
    rgbAddress_[i] = chip.Stored(reg::kRgbAddresses + i);
    alphaAddress_[i] = chip.Stored(reg::kAlphaAddresses + i);
    rgbInstruction_[i] = chip.Stored(reg::kRgbInstructions + i);
    alphaInstruction_[i] = chip.Stored(reg::kAlphaInstructions + i);
  }
  for (uint32_t k = 0; k < kShaderConstants; ++k) {
    for (uint32_t c = 0; c < 4; ++c) constants_[k][c] = Fp24(chip.Stored(reg::kShaderConstants + 4 * k + c));
  }
  Check();
}

// Codes that no document gives a meaning mark the draw, which runs them as moves of nothing.
void PixelShader::Check() {
  for (uint32_t n = 0; n < nodeCount_; ++n) {
    const Node& node = nodes_[n];
    unknownState_.Note(node.aluFirst + node.aluCount > rgbAddress_.size() || node.texFirst + node.texCount > 32,
                       "shader node: instructions past the end");
    for (uint32_t t = node.texFirst; t < std::min(node.texFirst + node.texCount, 32u); ++t) {
      const uint32_t op = Field(texture_[t], 17, 15);
      unknownState_.Note(op < kSample || op > kBiased, "texture instruction: operation code");
    }
    for (uint32_t a = node.aluFirst; a < std::min<uint32_t>(node.aluFirst + node.aluCount, 64); ++a) {
      unknownState_.Note(!KnownRgbOp(Field(rgbInstruction_[a], 26, 23)), "colour instruction: operation code");
      unknownState_.Note(!KnownAlphaOp(Field(alphaInstruction_[a], 26, 23)), "alpha instruction: operation code");
      unknownState_.Note(Field(rgbInstruction_[a], 29, 27) > 6 || Field(alphaInstruction_[a], 29, 27) > 6,
                         "instruction: result modifier code");
      for (int arg = 0; arg < 3; ++arg) {
        unknownState_.Note(!KnownAlphaSelect(Field(alphaInstruction_[a], 4 + 7 * arg, 7 * arg)),
                           "alpha instruction: argument select");
      }
    }
  }
}

bool PixelShader::Sample(uint32_t instruction, std::array<Vec, kShaderTemporaries>& temporaries,
                         const std::array<int, kShaderTemporaries>& sets,
                         const raster::TexturedFragment& fragment) const {
  const uint32_t source = Field(instruction, 4, 0), target = Field(instruction, 10, 6);
  const uint32_t op = Field(instruction, 17, 15);
  const Vec& at = temporaries[source];
  if (op == kKill) return at[0] >= 0 && at[1] >= 0 && at[2] >= 0 && at[3] >= 0;
  const texture::Sampler* sampler = units_.SamplerOf(Field(instruction, 14, 11));
  if (sampler == nullptr) {
    temporaries[target] = {0, 0, 0, 0};
    return true;
  }
  const float q = op == kProjected && at[3] != 0 ? at[3] : 1;
  texture::SamplePoint point{.at = {at[0] / q, at[1] / q, at[2] / q}};
  // A biased sampling adds the coordinate's w to the level of detail.
  if (op == kBiased) point.bias = at[3];
  // Coordinates straight from a set change across the screen as the set does; computed ones are taken as still.
  if (const int set = sets[source]; set >= 0 && static_cast<uint32_t>(set) < raster::kTextureUnits) {
    point.perX = fragment.units[set].perX;
    point.perY = fragment.units[set].perY;
  }
  temporaries[target] = sampler->Sample(point);
  // A stipple's pattern holds no coverage where the primitive is not drawn at all.
  const bool patternUnit = pattern_ && Field(instruction, 14, 11) == pattern_->unit;
  return !(patternUnit && pattern_->dropsUncovered && temporaries[target][0] <= 0);
}

PixelShader::Vec PixelShader::Interpolated(uint32_t set, const raster::TexturedFragment& fragment) const {
  Vec value = set < raster::kTextureUnits ? fragment.units[set].strq : Vec{};
  if (!pattern_ || set >= kInterpolatorSets) return value;
  std::optional<std::array<float, 3>> made;
  for (uint32_t c = 0; c < 4; ++c) {
    const uint32_t select = routing_.selects[set][c];
    const uint32_t at = routing_.firstComponent[set] + select;
    if (select >= 4 || at < pattern_->streamStart || at >= pattern_->streamStart + pattern_->components) continue;
    if (!made) made = pattern_->At(fragment);
    value[c] = (*made)[at - pattern_->streamStart];
  }
  return value;
}

void PixelShader::Alu(uint32_t slot, std::array<Vec, kShaderTemporaries>& temporaries, std::array<Vec, 4>& outputs,
                      std::optional<float>& depth) const {
  const uint32_t rgbAddress = rgbAddress_[slot], alphaAddress = alphaAddress_[slot];
  const uint32_t rgbWord = rgbInstruction_[slot], alphaWord = alphaInstruction_[slot];
  const auto read = [&](uint32_t address) -> const Vec& {
    return address < kShaderTemporaries ? temporaries[address] : constants_[address - kShaderTemporaries];
  };
  // Operand n: x, y and z from its RGB register, w from its alpha register.
  std::array<Vec, 3> operands;
  for (int n = 0; n < 3; ++n) {
    const Vec& rgb = read(Field(rgbAddress, 5 + 6 * n, 6 * n));
    const Vec& alpha = read(Field(alphaAddress, 5 + 6 * n, 6 * n));
    operands[n] = {rgb[0], rgb[1], rgb[2], alpha[3]};
  }
  Vec p;
  for (int c = 0; c < 3; ++c) p[c] = Presubtract(Field(rgbWord, 22, 21), operands[0][c], operands[1][c]);
  p[3] = Presubtract(Field(alphaWord, 22, 21), operands[0][3], operands[1][3]);

  using Triple = std::array<float, 3>;
  const auto rgbArgument = [&](int n) {
    const uint32_t select = Field(rgbWord, 4 + 7 * n, 7 * n), modifier = Field(rgbWord, 6 + 7 * n, 5 + 7 * n);
    Triple value{};
    const auto swizzle = [&](const Vec& v, int a, int b, int c) { value = {v[a], v[b], v[c]}; };
    if (select < 12) {
      const Vec& v = operands[select / 4];
      const uint32_t pick = select % 4;
      pick == 0 ? swizzle(v, 0, 1, 2) : swizzle(v, pick - 1, pick - 1, pick - 1);
    } else if (select < 15) {
      swizzle(operands[select - 12], 3, 3, 3);
    } else if (select == 15) {
      swizzle(p, 0, 1, 2);
    } else if (select < 20) {
      swizzle(p, select - 16, select - 16, select - 16);
    } else if (select < 23) {
      const float constant = select == 20 ? 0.0f : select == 21 ? 1.0f : 0.5f;
      value = {constant, constant, constant};
    } else if (select < 26) {
      swizzle(operands[select - 23], 1, 2, 0);
    } else if (select < 29) {
      swizzle(operands[select - 26], 2, 0, 1);
    } else {
      swizzle(operands[select - 29], 3, 2, 1);
    }
    for (float& f : value) f = Modified(f, modifier);
    return value;
  };
  const auto alphaArgument = [&](int n) {
    const uint32_t select = Field(alphaWord, 4 + 7 * n, 7 * n), modifier = Field(alphaWord, 6 + 7 * n, 5 + 7 * n);
    float value = 0;
    if (select < 9) {
      value = operands[select / 3][select % 3];
    } else if (select < 12) {
      value = operands[select - 9][3];
    } else if (select < 16) {
      value = p[select - 12];
    } else if (select < 19) {
      value = select == 16 ? 0.0f : select == 17 ? 1.0f : 0.5f;
    }
    return Modified(value, modifier);
  };
  const std::array<Triple, 3> a = {rgbArgument(0), rgbArgument(1), rgbArgument(2)};
  const std::array<float, 3> alpha = {alphaArgument(0), alphaArgument(1), alphaArgument(2)};

  const uint32_t rgbOp = Field(rgbWord, 26, 23), alphaOp = Field(alphaWord, 26, 23);
  const float dp3 = a[0][0] * a[1][0] + a[0][1] * a[1][1] + a[0][2] * a[1][2];
  const float dot = rgbOp == kDp4   ? dp3 + alpha[0] * alpha[1]
                    : rgbOp == kD2a ? a[0][0] * a[1][0] + a[0][1] * a[1][1] + a[2][0]
                                    : dp3;
  const auto finish = [](float value, uint32_t word) {
    value *= kScales[std::min(Field(word, 29, 27), 6u)];
    return Flag(word, 30) ? std::clamp(value, 0.0f, 1.0f) : value;
  };

  float w = 0;
  switch (alphaOp) {
    case kAMad: w = alpha[0] * alpha[1] + alpha[2]; break;
    case kADot: w = dot; break;
    case kAMin: w = std::fmin(alpha[0], alpha[1]); break;
    case kAMax: w = std::fmax(alpha[0], alpha[1]); break;
    case kACnd: w = alpha[2] > 0.5f ? alpha[0] : alpha[1]; break;
    case kACmp: w = alpha[2] >= 0 ? alpha[0] : alpha[1]; break;
    case kAFrc: w = alpha[0] - std::floor(alpha[0]); break;
    case kEx2: w = std::exp2(alpha[0]); break;
    case kLn2: w = std::log2(alpha[0]); break;
    case kRcp: w = 1 / alpha[0]; break;
    case kRsq: w = 1 / std::sqrt(alpha[0]); break;
    default: break;
  }
  w = finish(w, alphaWord);
  Triple rgb{};
  for (int c = 0; c < 3; ++c) {
    switch (rgbOp) {
      case kMad: rgb[c] = a[0][c] * a[1][c] + a[2][c]; break;
      case kDp3:
      case kDp4:
      case kD2a: rgb[c] = dot; break;
      case kMin: rgb[c] = std::fmin(a[0][c], a[1][c]); break;
      case kMax: rgb[c] = std::fmax(a[0][c], a[1][c]); break;
      case kCnd: rgb[c] = a[2][c] > 0.5f ? a[0][c] : a[1][c]; break;
      case kCmp: rgb[c] = a[2][c] >= 0 ? a[0][c] : a[1][c]; break;
      case kFrc: rgb[c] = a[0][c] - std::floor(a[0][c]); break;
      case kRepl: rgb[c] = w; break;
      default: break;
    }
    rgb[c] = finish(rgb[c], rgbWord);
  }

  Vec& rgbTarget = temporaries[Field(rgbAddress, 22, 18)];
  for (int c = 0; c < 3; ++c) {
    if (Flag(rgbAddress, 23 + c)) rgbTarget[c] = rgb[c];
  }
  Vec& rgbOutput = outputs[Field(rgbAddress, 30, 29)];
  for (int c = 0; c < 3; ++c) {
    if (Flag(rgbAddress, 26 + c)) rgbOutput[c] = rgb[c];
  }
  if (Flag(alphaAddress, 23)) temporaries[Field(alphaAddress, 22, 18)][3] = w;
  if (Flag(alphaAddress, 24)) outputs[Field(alphaAddress, 26, 25)][3] = w;
  if (Flag(alphaAddress, 27)) depth = w;
}

raster::ShadedFragment PixelShader::Run(const raster::TexturedFragment& fragment) const {
  std::array<Vec, kShaderTemporaries> temporaries{};
  std::array<int, kShaderTemporaries> sets;
  sets.fill(-1);
  for (uint32_t t = 0; t < kShaderTemporaries; ++t) {
    const std::optional<Routing::Source>& source = routing_.temporaries[t];
    if (!source) continue;
    if (source->fromSet) {
      temporaries[t] = Interpolated(source->index, fragment);
      sets[t] = static_cast<int>(source->index);
    } else {
      const raster::Rgba& colour = source->index == 0 ? fragment.primary : fragment.secondary;
      for (int c = 0; c < 4; ++c) temporaries[t][c] = colour[c] * source->scale;
    }
  }
  std::array<Vec, 4> outputs{};
  std::optional<float> depth;
  for (uint32_t n = 0; n < nodeCount_; ++n) {
    const Node& node = nodes_[n];
    for (uint32_t t = node.texFirst; t < std::min(node.texFirst + node.texCount, 32u); ++t) {
      if (!Sample(texture_[t], temporaries, sets, fragment)) return {.killed = true};
      sets[Field(texture_[t], 10, 6)] = -1;
    }
    for (uint32_t a = node.aluFirst; a < std::min<uint32_t>(node.aluFirst + node.aluCount, 64); ++a) {
      Alu(a, temporaries, outputs, depth);
      sets[Field(rgbAddress_[a], 22, 18)] = sets[Field(alphaAddress_[a], 22, 18)] = -1;
    }
  }
  return {.colour = outputs[0], .depth = depth};
}

}  // namespace sim::g3
