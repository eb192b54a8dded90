/*
 * Works out a texture unit's colour and alpha from two packed words: arguments are picked by code,
 * complemented where a bit asks for it, put through an operation, scaled and clamped. One Combine
 * decodes the words at every call and notes the codes that have no meaning; the other takes fields
 * that ReadCombinerWords decoded beforehand. Both share the same argument and operation helpers,
 * so a change to the steps in one has to be made in the other too. Both also write into the
 * caller's `inputs`, so units that share them depend on the order in which they run.
 */
#include "platform/adapter/engine/texture/combiner.h"

#include <algorithm>

namespace sim::texture {
namespace {

using Rgb = std::array<float, 3>;

// The values are the codes in the words, so the order matters, and `kOperations` has to match
// their count.
enum class Operation : uint32_t { kMultiplyAdd = 0, kMultiplySubtract, kMultiplyAddSigned, kBlend, kDot };

constexpr uint32_t kOperations = 5;
// Indexed by the two-bit scale code; 3 lies past the end, and FieldsOf reads it as 0, a scale of
// 1.
constexpr float kScales[] = {1.0f, 2.0f, 4.0f};

Rgb Replicated(float value) { return {value, value, value}; }
Rgb ColourOf(const Rgba& colour) { return {colour[0], colour[1], colour[2]}; }

// The colour argument codes: 0 zero; 2, 3 the previous result; 4, 5 the primary colour; 6 the secondary colour;
// 8, 9 the unit's factor; 10 to 15 the texture registers of units 0, 1 and 2. The odd ones are alphas.
bool ColourArgument(uint32_t code, const Rgba& previous, const CombineInputs& in, Rgb& value) {
  const auto pick = [&](const Rgba& colour, bool alpha) { value = alpha ? Replicated(colour[3]) : ColourOf(colour); };
  switch (code) {
    case 0: value = {}; return true;
    case 2:
    case 3: pick(previous, code == 3); return true;
    case 4:
    case 5: pick(in.primary, code == 5); return true;
    case 6: pick(in.secondary, false); return true;
    case 8:
    case 9: pick(in.factor, code == 9); return true;
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    // Two codes share a register: 13 gives (13 - 10) / 2 = 1, so unit 1's, and being odd takes its
    // alpha.
    case 15: pick(in.textures[(code - 10) / 2], code % 2 == 1); return true;
    // Codes 1, 7 and 16 to 31 end here. The argument is still set, so a caller may ignore the
    // false.
    default: value = {}; return false;
  }
}

// The alpha argument codes: 0 zero, 1 the previous result, 2 the primary colour, 3 fog, 4 the factor, 5 to 7 the
// texture registers.
bool AlphaArgument(uint32_t code, const Rgba& previous, const CombineInputs& in, float& value) {
  switch (code) {
    case 0: value = 0.0f; return true;
    case 1: value = previous[3]; return true;
    case 2: value = in.primary[3]; return true;
    case 3: value = in.fog; return true;
    case 4: value = in.factor[3]; return true;
    case 5:
    case 6:
    case 7: value = in.textures[code - 5][3]; return true;
    default: value = 0.0f; return false;
  }
}

struct Fields {
  Operation operation;
  float scale;
  uint32_t target;
};

Fields FieldsOf(uint32_t word, UnknownField& unknown) {
  uint32_t operation = Bits(word, combine::kOperationHigh, combine::kOperationLow);
  uint32_t scale = Bits(word, combine::kScaleHigh, combine::kScaleLow);
  // Noted before the codes are replaced below, as a replaced code looks the same as a real 0.
  unknown.Note(operation >= kOperations, "combiner: operation code");
  unknown.Note(scale >= std::size(kScales), "combiner: scale code");
  if (operation >= kOperations) operation = 0;
  if (scale >= std::size(kScales)) scale = 0;
  return {Operation{operation}, kScales[scale], Bits(word, combine::kTargetHigh, combine::kTargetLow)};
}

// N is 3 for colour and 1 for alpha, where a dot product has a single term.
template <size_t N>
std::array<float, N> Operate(Operation operation, const std::array<std::array<float, N>, 3>& arguments) {
  const auto& [a, b, c] = arguments;
  std::array<float, N> result{};
  // Each operation's loop on its own, and the dot product only where it is the result.
  switch (operation) {
    case Operation::kMultiplyAdd:
      for (size_t i = 0; i < N; ++i) result[i] = a[i] * b[i] + c[i];
      break;
    case Operation::kMultiplySubtract:
      for (size_t i = 0; i < N; ++i) result[i] = a[i] * b[i] - c[i];
      break;
    case Operation::kMultiplyAddSigned:
      for (size_t i = 0; i < N; ++i) result[i] = a[i] * b[i] + c[i] - 0.5f;
      break;
    case Operation::kBlend:
      // A `c` of 0 gives `a`, and a `c` of 1 gives `b`.
      for (size_t i = 0; i < N; ++i) result[i] = b[i] * c[i] + a[i] * (1.0f - c[i]);
      break;
    case Operation::kDot: {
      float dot = 0.0f;
      // 0.5 stands for zero here: (1, 0.5, 0.5) with itself gives 0.25, which a scale of 4 brings
      // to 1. `c` is not read.
      for (size_t i = 0; i < N; ++i) dot += (a[i] - 0.5f) * (b[i] - 0.5f);
      result.fill(dot);
      break;
    }
  }
  return result;
}

float Saturated(float value) { return std::clamp(value, 0.0f, 1.0f); }

// The product of the colour arguments' dot product, before the scale: what bit 12 of the alpha word takes.
float DotOf(const std::array<Rgb, 3>& arguments) { return Operate(Operation::kDot, arguments)[0]; }

}  // namespace

CombineOutcome Combine(uint32_t colourWord, uint32_t alphaWord, const Rgba& previous, CombineInputs& inputs) {
  CombineOutcome outcome;
  UnknownField& unknown = outcome.unknownState;

  std::array<Rgb, 3> colours;
  std::array<std::array<float, 1>, 3> alphas;
  for (uint32_t n = 0; n < 3; ++n) {
    constexpr uint32_t kColour = combine::kColourArgumentBits, kAlpha = combine::kAlphaArgumentBits;
    // Argument 1 lies in bits 9 to 5 of the colour word and in bits 7 to 4 of the alpha word.
    const uint32_t colourCode = Bits(colourWord, kColour * n + kColour - 1, kColour * n);
    const uint32_t alphaCode = Bits(alphaWord, kAlpha * n + kAlpha - 1, kAlpha * n);
    unknown.Note(!ColourArgument(colourCode, previous, inputs, colours[n]), "combiner: colour argument code");
    unknown.Note(!AlphaArgument(alphaCode, previous, inputs, alphas[n][0]), "combiner: alpha argument code");
    // The complement follows the pick, so code 0 with its bit set makes a constant 1.
    if (Bit(colourWord, combine::kComplementA + n)) {
      for (float& channel : colours[n]) channel = 1.0f - channel;
    }
    if (Bit(alphaWord, combine::kComplementA + n)) alphas[n][0] = 1.0f - alphas[n][0];
  }

  const Fields colourFields = FieldsOf(colourWord, unknown);
  const Fields alphaFields = FieldsOf(alphaWord, unknown);
  const Rgb colour = Operate(colourFields.operation, colours);
  // The dot product takes the colour arguments, complements included, whatever the colour
  // operation is; the alpha word's own operation is then passed over, but its scale still applies.
  const float alpha =
      Bit(alphaWord, combine::kDotIntoAlpha) ? DotOf(colours) : Operate(alphaFields.operation, alphas)[0];
  for (size_t i = 0; i < 3; ++i) outcome.colour[i] = Saturated(colour[i] * colourFields.scale);
  outcome.colour[3] = Saturated(alpha * alphaFields.scale);

  // Only now, with the arguments copied out, may the registers change: this unit reads their old
  // values. Targets are one bit a unit, so 5 writes units 0 and 2, and what they get is already
  // scaled and clamped.
  for (uint32_t unit = 0; unit < kUnits; ++unit) {
    Rgba& texture = inputs.textures[unit];
    if (Bit(colourFields.target, unit)) std::copy_n(outcome.colour.begin(), 3, texture.begin());
    if (Bit(alphaFields.target, unit)) texture[3] = outcome.colour[3];
  }
  return outcome;
}

CombinerWords ReadCombinerWords(uint32_t colourWord, uint32_t alphaWord) {
  CombinerWords words;
  for (uint32_t n = 0; n < 3; ++n) {
    constexpr uint32_t kColour = combine::kColourArgumentBits, kAlpha = combine::kAlphaArgumentBits;
    words.colourCodes[n] = Bits(colourWord, kColour * n + kColour - 1, kColour * n);
    words.alphaCodes[n] = Bits(alphaWord, kAlpha * n + kAlpha - 1, kAlpha * n);
    words.colourComplements[n] = Bit(colourWord, combine::kComplementA + n);
    words.alphaComplements[n] = Bit(alphaWord, combine::kComplementA + n);
  }
  // Needed only to call FieldsOf; its notes are dropped. Unknown operation and scale codes are
  // replaced there, while argument codes stay raw and are resolved at each Combine.
  UnknownField unknown;
  const Fields colourFields = FieldsOf(colourWord, unknown);
  const Fields alphaFields = FieldsOf(alphaWord, unknown);
  words.colourOperation = static_cast<uint32_t>(colourFields.operation);
  words.alphaOperation = static_cast<uint32_t>(alphaFields.operation);
  words.colourScale = colourFields.scale;
  words.alphaScale = alphaFields.scale;
  words.colourTarget = colourFields.target;
  words.alphaTarget = alphaFields.target;
  words.dotIntoAlpha = Bit(alphaWord, combine::kDotIntoAlpha);
  return words;
}

// The operations must be below `kOperations`, as ReadCombinerWords leaves them: Operate has no
// case for others and would return zeros.
Rgba Combine(const CombinerWords& words, const Rgba& previous, CombineInputs& inputs) {
  std::array<Rgb, 3> colours;
  std::array<std::array<float, 1>, 3> alphas;
  for (uint32_t n = 0; n < 3; ++n) {
    ColourArgument(words.colourCodes[n], previous, inputs, colours[n]);
    AlphaArgument(words.alphaCodes[n], previous, inputs, alphas[n][0]);
    if (words.colourComplements[n]) {
      for (float& channel : colours[n]) channel = 1.0f - channel;
    }
    if (words.alphaComplements[n]) alphas[n][0] = 1.0f - alphas[n][0];
  }
  const Rgb colour = Operate(Operation{words.colourOperation}, colours);
  const float alpha = words.dotIntoAlpha ? DotOf(colours) : Operate(Operation{words.alphaOperation}, alphas)[0];
  Rgba result;
  for (size_t i = 0; i < 3; ++i) result[i] = Saturated(colour[i] * words.colourScale);
  result[3] = Saturated(alpha * words.alphaScale);

  for (uint32_t unit = 0; unit < kUnits; ++unit) {
    Rgba& texture = inputs.textures[unit];
    if (Bit(words.colourTarget, unit)) std::copy_n(result.begin(), 3, texture.begin());
    if (Bit(words.alphaTarget, unit)) texture[3] = result[3];
  }
  return result;
}

}  // namespace sim::texture
