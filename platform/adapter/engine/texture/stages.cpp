#include "platform/adapter/engine/texture/stages.h"

#include <algorithm>
#include <cstring>

#include "platform/adapter/engine/texture/bump.h"
#include "platform/adapter/engine/texture/registers.h"

namespace sim::texture {
namespace {

constexpr uint32_t kPixelControl = 0x70E;
constexpr uint32_t kFirstStageBit = 12;  // Stages 0 to 6; stage 7 has bit 11.
constexpr uint32_t kLastStageBit = 11;
constexpr uint32_t kTwoPasses = 19;
constexpr uint32_t kFinalPassBlocks = 0xBC0;
constexpr uint32_t kFirstPassBlocks = 0xBE0;
constexpr uint32_t kColourConstants = 8;
constexpr uint32_t kConstants[kColourConstants] = {0x71A, 0x720, 0x726, 0xBBB, 0xBBC, 0xBBD, 0xBBE, 0xBBF};
constexpr uint32_t kBumpRows = 0xB3C;  // Two words, each a row of the matrix as a pair that shares an exponent.

// The first pass's enables: the units that route into it, the registers that it hands on, and its stages.
namespace first_pass {
constexpr uint32_t kRegister = 0xB31;
constexpr uint32_t kUnitsHigh = 5, kUnitsLow = 0;
constexpr uint32_t kRegistersHigh = 11, kRegistersLow = 6;
constexpr uint32_t kFirstStageBit = 12;
}  // namespace first_pass

// A unit's routing word, eight registers from the next.
namespace routing {
constexpr uint32_t kFirst = 0xB07, kStride = 8;
constexpr uint32_t kPassesCoordinates = 0;
constexpr uint32_t kLookupHigh = 3, kLookupLow = 1;
constexpr uint32_t kSetHigh = 7, kSetLow = 4;
constexpr uint32_t kCoordinatesHigh = 26, kCoordinatesLow = 24;  // 0 its own; 2 + r the first pass's register r.
constexpr uint32_t kOwnCoordinates = 0, kFirstRegisterCode = 2;
constexpr uint32_t kPlaneLookup = 0, kProjectiveLookup = 3;
}  // namespace routing

enum Operation : uint32_t {
  kMultiplyAdd = 0,
  kConditionNotNegative = 2,
  kLerp = 3,
  kDot3 = 4,
  kDot4 = 5,
  kConditionAboveHalf = 6,
  kDot2Add = 7,
};

// Argument source codes; the odd code of a pair reads the other channel.
constexpr uint32_t kZero = 0, kPrimary = 4, kSecondary = 6, kFirstConstant = 8, kFirstRegister = 10,
                   kSecondConstant = 26;
constexpr int kAlphaChannel = 3, kBlueChannel = 2;

// The arguments' modifiers, four bits each from bit 16: complement, bias, scale by two, negate.
constexpr uint32_t kComplement = 1, kBias = 2, kDouble = 4, kNegate = 8;
constexpr float kScales[8] = {1, 2, 4, 8, 1, 0.5f, 0.25f, 0.125f};
constexpr uint32_t kUnknownScale = 4;

struct Context {
  const Rgba& primary;
  const Rgba& secondary;
  const std::array<Rgba, kStageConstants>& constants;
  const std::array<Rgba, kStageRegisters>& registers;
};

// An argument as four channels, or the alpha's one channel in each.
Rgba Source(uint32_t code, uint32_t wordB, bool colour, const Context& in, UnknownField& unknown) {
  const uint32_t pair = code & ~1u;
  const Rgba* value = nullptr;
  if (pair == kZero) return {};
  if (pair == kPrimary) value = &in.primary;
  if (pair == kSecondary) value = &in.secondary;
  const auto constant = [&](uint32_t index) { return index < kStageConstants ? &in.constants[index] : nullptr; };
  if (pair == kFirstConstant) value = constant(Bits(wordB, 3, 0));
  if (pair == kSecondConstant) value = constant(Bits(wordB, 7, 4));
  if (pair >= kFirstRegister && pair < kFirstRegister + 2 * kStageRegisters) {
    value = &in.registers[(pair - kFirstRegister) / 2];
  }
  if (value == nullptr) {
    unknown.Note(true, "stage: argument source code");
    return {};
  }
  if ((code & 1) == 0) return *value;
  const float other = (*value)[colour ? kAlphaChannel : kBlueChannel];
  return {other, other, other, other};
}

Rgba Argument(uint32_t wordA, uint32_t wordB, uint32_t slot, bool colour, const Context& in, UnknownField& unknown) {
  Rgba value = Source(Bits(wordA, 5 * slot + 4, 5 * slot), wordB, colour, in, unknown);
  const uint32_t modifiers = Bits(wordA, 16 + 4 * slot + 3, 16 + 4 * slot);
  for (float& channel : value) {
    if (modifiers & kComplement) channel = 1 - channel;
    if (modifiers & kBias) channel -= 0.5f;
    if (modifiers & kDouble) channel *= 2;
    if (modifiers & kNegate) channel = -channel;
  }
  // A colour instruction may spread one channel of an argument over the three.
  const uint32_t replicate = colour ? Bits(wordB, 27 + 2 * slot, 26 + 2 * slot) : 0;
  if (replicate != 0) value[0] = value[1] = value[2] = value[replicate - 1];
  return value;
}

float Dot3(const Rgba& a, const Rgba& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The result of an instruction in every channel that it computes; a dot product fills them all.
Rgba Evaluate(uint32_t wordA, uint32_t wordB, bool colour, const Context& in, UnknownField& unknown,
              float alphaProduct) {
  const Rgba a = Argument(wordA, wordB, 0, colour, in, unknown);
  const Rgba b = Argument(wordA, wordB, 1, colour, in, unknown);
  const Rgba c = Argument(wordA, wordB, 2, colour, in, unknown);
  Rgba result{};
  const auto each = [&](auto&& f) {
    for (int i = 0; i < 4; ++i) result[i] = f(a[i], b[i], c[i]);
  };
  switch (Bits(wordA, 30, 28)) {
    case kMultiplyAdd: each([](float x, float y, float z) { return x * y + z; }); break;
    case kConditionNotNegative: each([](float x, float y, float z) { return z >= 0 ? x : y; }); break;
    case kLerp: each([](float x, float y, float z) { return z * y + (1 - z) * x; }); break;
    case kDot3: result.fill(Dot3(a, b)); break;
    case kDot4: result.fill(Dot3(a, b) + alphaProduct); break;
    case kConditionAboveHalf: each([](float x, float y, float z) { return z > 0.5f ? x : y; }); break;
    case kDot2Add: result.fill(a[0] * b[0] + a[1] * b[1] + c[2]); break;
    default: unknown.Note(true, "stage: operation code"); break;
  }
  return result;
}

Stage StageAt(const Chip& chip, uint32_t block) {
  return {chip.Stored(block), chip.Stored(block + 1), chip.Stored(block + 2), chip.Stored(block + 3)};
}

// The first pass's stages, its registers and each unit's routing.
void ReadFirstPass(const Chip& chip, StageProgram& program) {
  const uint32_t enables = chip.Stored(first_pass::kRegister);
  program.twoPasses = true;
  program.firstPassUnits = Bits(enables, first_pass::kUnitsHigh, first_pass::kUnitsLow);
  program.firstPassRegisters = Bits(enables, first_pass::kRegistersHigh, first_pass::kRegistersLow);
  for (uint32_t stage = 0; stage < 8; ++stage) {
    if (Bit(enables, first_pass::kFirstStageBit + stage))
      program.firstPass.push_back(StageAt(chip, kFirstPassBlocks + 4 * stage));
  }
  for (uint32_t unit = 0; unit < kStageRegisters; ++unit) {
    if (!Bit(program.firstPassUnits, unit)) continue;
    const uint32_t word = chip.Stored(routing::kFirst + routing::kStride * unit);
    const uint32_t lookup = Bits(word, routing::kLookupHigh, routing::kLookupLow);
    const uint32_t coordinates = Bits(word, routing::kCoordinatesHigh, routing::kCoordinatesLow);
    const uint32_t set = Bits(word, routing::kSetHigh, routing::kSetLow);
    program.unknownState.Note(
        (lookup != routing::kPlaneLookup && lookup != routing::kProjectiveLookup) || set >= kStageRegisters ||
            (coordinates != routing::kOwnCoordinates && (coordinates < routing::kFirstRegisterCode ||
                                                         coordinates - routing::kFirstRegisterCode >= kStageRegisters)),
        "first pass: unit routing");
    FirstPassRouting& route = program.routing[unit];
    route.passesCoordinates = Bit(word, routing::kPassesCoordinates);
    route.coordinateSet = set % kStageRegisters;
    if (coordinates >= routing::kFirstRegisterCode) {
      route.coordinatesFrom = (coordinates - routing::kFirstRegisterCode) % kStageRegisters;
    }
  }
}

// The file of values that a decoded argument names: zero, the two colours, the constants, then the registers.
constexpr uint8_t kFileZero = 0, kFilePrimary = 1, kFileSecondary = 2, kFileConstants = 3,
                  kFileRegisters = kFileConstants + kStageConstants;
using File = StageFile;
static_assert(kFileRegisters + kStageRegisters == kStageFile);

// Where Source finds an argument's value; a code that names nothing reads as zero, as Source answers it.
uint8_t FilePlace(uint32_t code, uint32_t wordB) {
  const uint32_t pair = code & ~1u;
  const auto constant = [](uint32_t index) {
    return index < kStageConstants ? static_cast<uint8_t>(kFileConstants + index) : kFileZero;
  };
  if (pair == kPrimary) return kFilePrimary;
  if (pair == kSecondary) return kFileSecondary;
  if (pair == kFirstConstant) return constant(Bits(wordB, 3, 0));
  if (pair == kSecondConstant) return constant(Bits(wordB, 7, 4));
  if (pair >= kFirstRegister && pair < kFirstRegister + 2 * kStageRegisters) {
    return static_cast<uint8_t>(kFileRegisters + (pair - kFirstRegister) / 2);
  }
  return kFileZero;
}

DecodedInstruction DecodeInstruction(uint32_t wordA, uint32_t wordB, bool colour) {
  DecodedInstruction decoded;
  for (uint32_t slot = 0; slot < 3; ++slot) {
    DecodedArgument& argument = decoded.arguments[slot];
    const uint32_t code = Bits(wordA, 5 * slot + 4, 5 * slot);
    argument.source = FilePlace(code, wordB);
    if ((code & 1) != 0) argument.spread = colour ? kAlphaChannel : kBlueChannel;
    argument.modifiers = static_cast<uint8_t>(Bits(wordA, 16 + 4 * slot + 3, 16 + 4 * slot));
    argument.replicate = colour ? static_cast<uint8_t>(Bits(wordB, 27 + 2 * slot, 26 + 2 * slot)) : 0;
  }
  decoded.operation = Bits(wordA, 30, 28);
  decoded.scale = kScales[Bits(wordB, 10, 8)];
  decoded.clamps = Bit(wordB, 12);
  const uint32_t target = Bits(wordB, 18, 16);
  decoded.target = target >= 1 && target <= kStageRegisters ? target : 0;
  return decoded;
}

std::vector<DecodedStage> Decode(const std::vector<Stage>& stages) {
  std::vector<DecodedStage> decoded;
  for (const Stage& stage : stages) {
    decoded.push_back({.colour = DecodeInstruction(stage.colourA, stage.colourB, true),
                       .alpha = DecodeInstruction(stage.alphaA, stage.alphaB, false),
                       .writeDisable = Bits(stage.colourB, 22, 20),
                       .alphaTakesDot = Bit(stage.alphaB, 20)});
  }
  return decoded;
}

// Runs the stages on the file, whose registers they leave as they end.
void RunStages(const std::vector<DecodedStage>& stages, const Rgba& primary, const Rgba& secondary,
               const StageRegisters& registers, File& file);

}  // namespace

StageProgram StageProgram::Read(const Chip& chip) {
  StageProgram program;
  const uint32_t pixelControl = chip.Stored(kPixelControl);
  for (uint32_t stage = 0; stage < 8; ++stage) {
    const uint32_t bit = stage == 7 ? kLastStageBit : kFirstStageBit + stage;
    if (Bit(pixelControl, bit)) program.stages.push_back(StageAt(chip, kFinalPassBlocks + 4 * stage));
  }
  if (Bit(pixelControl, kTwoPasses)) ReadFirstPass(chip, program);
  for (uint32_t i = 0; i < kColourConstants; ++i) program.constants[i] = UnpackArgb(chip.Stored(kConstants[i]));
  for (uint32_t row = 0; row < 2; ++row) {
    const auto [first, second] = UnpackBumpPair(chip.Stored(kBumpRows + row));
    program.constants[kColourConstants + row] = {first, second, 0, 0};
  }
  // Whether the words hold a code without a meaning does not depend on the fragment.
  UnknownField unknown;
  const Rgba none{};
  const std::array<Rgba, kStageRegisters> registers{};
  const Context in{none, none, program.constants, registers};
  std::vector<Stage> every = program.stages;
  every.insert(every.end(), program.firstPass.begin(), program.firstPass.end());
  for (const Stage& stage : every) {
    Evaluate(stage.colourA, stage.colourB, true, in, unknown, 0);
    Evaluate(stage.alphaA, stage.alphaB, false, in, unknown, 0);
    unknown.Note(Bits(stage.colourB, 10, 8) == kUnknownScale || Bits(stage.alphaB, 10, 8) == kUnknownScale,
                 "stage: result scale code");
    unknown.Note(Bits(stage.colourB, 18, 16) == 7 || Bits(stage.alphaB, 18, 16) == 7, "stage: target register");
  }
  program.unknownState.Note(unknown);
  program.decoded = Decode(program.stages);
  program.decodedFirstPass = Decode(program.firstPass);
  std::ranges::copy(program.constants, program.file.begin() + kFileConstants);
  return program;
}

Rgba StageProgram::Run(const Rgba& primary, const Rgba& secondary, const StageRegisters& registers) const {
  RunStages(decoded, primary, secondary, registers, file);
  return file[kFileRegisters];
}

StageRegisters StageProgram::RunFirstPass(const Rgba& primary, const Rgba& secondary,
                                          const StageRegisters& registers) const {
  RunStages(decodedFirstPass, primary, secondary, registers, file);
  StageRegisters out;
  std::copy_n(file.begin() + kFileRegisters, kStageRegisters, out.begin());
  return out;
}

namespace {

// The steps of Argument, on fields already read, in the first `Channels` channels.
// Inlined where it is read: a stage reads six arguments for each fragment.
template <int Channels>
[[gnu::always_inline]] inline Rgba ArgumentOf(const DecodedArgument& argument, const File& file) {
  Rgba value = file[argument.source];
  if (argument.spread < 4) value.fill(value[argument.spread]);
  const uint32_t modifiers = argument.modifiers;
  if (modifiers != 0) {
    for (int i = 0; i < Channels; ++i) {
      float& channel = value[i];
      if (modifiers & kComplement) channel = 1 - channel;
      if (modifiers & kBias) channel -= 0.5f;
      if (modifiers & kDouble) channel *= 2;
      if (modifiers & kNegate) channel = -channel;
    }
  }
  if (argument.replicate != 0) value[0] = value[1] = value[2] = value[argument.replicate - 1];
  return value;
}

// The alpha channel of an argument alone.
[[gnu::always_inline]] inline float AlphaOf(const DecodedArgument& argument, const File& file) {
  const Rgba& source = file[argument.source];
  float channel = source[argument.spread < 4 ? argument.spread : kAlphaChannel];
  const uint32_t modifiers = argument.modifiers;
  if (modifiers & kComplement) channel = 1 - channel;
  if (modifiers & kBias) channel -= 0.5f;
  if (modifiers & kDouble) channel *= 2;
  if (modifiers & kNegate) channel = -channel;
  return channel;
}

// The steps of Evaluate, in the first `Channels` channels; a dot product fills all four.
template <int Channels>
Rgba EvaluateDecoded(const DecodedInstruction& instruction, const File& file, float alphaProduct) {
  const Rgba a = ArgumentOf<Channels>(instruction.arguments[0], file);
  const Rgba b = ArgumentOf<Channels>(instruction.arguments[1], file);
  const Rgba c = ArgumentOf<Channels>(instruction.arguments[2], file);
  Rgba result{};
  switch (instruction.operation) {
    case kMultiplyAdd:
      for (int i = 0; i < Channels; ++i) result[i] = a[i] * b[i] + c[i];
      break;
    case kConditionNotNegative:
      for (int i = 0; i < Channels; ++i) result[i] = c[i] >= 0 ? a[i] : b[i];
      break;
    case kLerp:
      for (int i = 0; i < Channels; ++i) result[i] = c[i] * b[i] + (1 - c[i]) * a[i];
      break;
    case kDot3: result.fill(Dot3(a, b)); break;
    case kDot4: result.fill(Dot3(a, b) + alphaProduct); break;
    case kConditionAboveHalf:
      for (int i = 0; i < Channels; ++i) result[i] = c[i] > 0.5f ? a[i] : b[i];
      break;
    case kDot2Add: result.fill(a[0] * b[0] + a[1] * b[1] + c[2]); break;
    default: break;
  }
  return result;
}

// An alpha instruction's result. Its dot products read the arguments' other channels, as Evaluate's do.
float EvaluateAlpha(const DecodedInstruction& instruction, const File& file) {
  const uint32_t operation = instruction.operation;
  if (operation == kDot3 || operation == kDot4 || operation == kDot2Add) {
    return EvaluateDecoded<4>(instruction, file, 0)[kAlphaChannel];
  }
  const float a = AlphaOf(instruction.arguments[0], file);
  const float b = AlphaOf(instruction.arguments[1], file);
  const float c = AlphaOf(instruction.arguments[2], file);
  switch (operation) {
    case kMultiplyAdd: return a * b + c;
    case kConditionNotNegative: return c >= 0 ? a : b;
    case kLerp: return c * b + (1 - c) * a;
    case kConditionAboveHalf: return c > 0.5f ? a : b;
    default: return 0;
  }
}

float ScaledBy(const DecodedInstruction& instruction, float value) {
  value *= instruction.scale;
  return instruction.clamps ? std::clamp(value, 0.0f, 1.0f) : value;
}

void RunStages(const std::vector<DecodedStage>& stages, const Rgba& primary, const Rgba& secondary,
               const StageRegisters& registers, File& file) {
  file[kFilePrimary] = primary;
  file[kFileSecondary] = secondary;
  std::ranges::copy(registers, file.begin() + kFileRegisters);
  for (const DecodedStage& stage : stages) {
    // A four-component dot product takes the alphas' product from the paired alpha instruction's arguments.
    float alphaProduct = 0;
    if (stage.colour.operation == kDot4) {
      alphaProduct = AlphaOf(stage.alpha.arguments[0], file) * AlphaOf(stage.alpha.arguments[1], file);
    }
    // Only the colour channels of a colour instruction are kept.
    const Rgba colour = EvaluateDecoded<3>(stage.colour, file, alphaProduct);
    // The alpha may take the colour's dot product instead of an operation of its own.
    const float alpha = stage.alphaTakesDot ? colour[0] : EvaluateAlpha(stage.alpha, file);
    if (stage.colour.target != 0) {
      Rgba& target = file[kFileRegisters + stage.colour.target - 1];
      for (uint32_t i = 0; i < 3; ++i) {
        if (!Bit(stage.writeDisable, 2 - i)) target[i] = ScaledBy(stage.colour, colour[i]);
      }
    }
    if (stage.alpha.target != 0) {
      file[kFileRegisters + stage.alpha.target - 1][kAlphaChannel] = ScaledBy(stage.alpha, alpha);
    }
  }
}

}  // namespace

}  // namespace sim::texture

namespace sim::texture {
namespace {

// A value's four channels together, in the order of Rgba.
using Channels = float __attribute__((vector_size(16)));
using ChannelMask = int32_t __attribute__((vector_size(16)));

[[gnu::always_inline]] inline Channels Load(const Rgba& value) {
  Channels channels;
  std::memcpy(&channels, value.data(), sizeof channels);
  return channels;
}
[[gnu::always_inline]] inline void Store(Channels channels, Rgba& value) {
  std::memcpy(value.data(), &channels, sizeof channels);
}
[[gnu::always_inline]] inline Channels Spread(float value) { return Channels{value, value, value, value}; }
[[gnu::always_inline]] inline Channels Choose(ChannelMask mask, Channels a, Channels b) { return mask ? a : b; }

// ArgumentOf's steps on the four channels at once. ArgumentOf<3> leaves alpha unmodified, but a colour instruction
// reads only red, green and blue of its arguments, and spreads no other over the three.
[[gnu::always_inline]] inline Channels ArgumentTogether(const DecodedArgument& argument, const File& file) {
  Channels value = Load(file[argument.source]);
  if (argument.spread < 4) value = Spread(value[argument.spread]);
  if (const uint32_t modifiers = argument.modifiers; modifiers != 0) {
    if (modifiers & kComplement) value = 1.0f - value;
    if (modifiers & kBias) value = value - 0.5f;
    if (modifiers & kDouble) value = value * 2.0f;
    if (modifiers & kNegate) value = -value;
  }
  if (argument.replicate != 0) {
    const float spread = value[argument.replicate - 1];
    value = Channels{spread, spread, spread, value[3]};
  }
  return value;
}

[[gnu::always_inline]] inline float Dot3Of(Channels a, Channels b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// EvaluateDecoded's operations on channels taken together; a dot product fills all four. The channels past those an
// instruction keeps are not looked at.
[[gnu::always_inline]] inline Channels EvaluateTogether(const DecodedInstruction& instruction, const File& file,
                                                        float alphaProduct) {
  const Channels a = ArgumentTogether(instruction.arguments[0], file);
  const Channels b = ArgumentTogether(instruction.arguments[1], file);
  const Channels c = ArgumentTogether(instruction.arguments[2], file);
  switch (instruction.operation) {
    case kMultiplyAdd: return a * b + c;
    case kConditionNotNegative: return Choose(c >= 0.0f, a, b);
    case kLerp: return c * b + (1.0f - c) * a;
    case kDot3: return Spread(Dot3Of(a, b));
    case kDot4: return Spread(Dot3Of(a, b) + alphaProduct);
    case kConditionAboveHalf: return Choose(c > 0.5f, a, b);
    case kDot2Add: return Spread(a[0] * b[0] + a[1] * b[1] + c[2]);
    default: return Channels{};
  }
}

// ScaledBy on each channel.
[[gnu::always_inline]] inline Channels ScaledTogether(const DecodedInstruction& instruction, Channels value) {
  value *= instruction.scale;
  if (!instruction.clamps) return value;
  value = Choose(value < 0.0f, Channels{}, value);
  return Choose(1.0f < value, Spread(1.0f), value);
}

}  // namespace

Rgba StageProgram::RunTogether(const Rgba& primary, const Rgba& secondary, const StageRegisters& registers) const {
  file[kFilePrimary] = primary;
  file[kFileSecondary] = secondary;
  std::memcpy(&file[kFileRegisters], registers.data(), sizeof registers);
  // The channels that a colour instruction writes, by its write-disable bits: blue, green and red from the lowest.
  static constexpr ChannelMask kWritten[8] = {{-1, -1, -1, 0}, {-1, -1, 0, 0}, {-1, 0, -1, 0}, {-1, 0, 0, 0},
                                              {0, -1, -1, 0},  {0, -1, 0, 0},  {0, 0, -1, 0},  {0, 0, 0, 0}};
  for (const DecodedStage& stage : decoded) {
    // An alpha argument is the alpha channel of the argument taken whole: its spread channel, then its modifiers.
    float alphaProduct = 0;
    if (stage.colour.operation == kDot4) {
      alphaProduct = ArgumentTogether(stage.alpha.arguments[0], file)[kAlphaChannel] *
                     ArgumentTogether(stage.alpha.arguments[1], file)[kAlphaChannel];
    }
    const Channels colour = EvaluateTogether(stage.colour, file, alphaProduct);
    const float alpha = stage.alphaTakesDot ? colour[0] : EvaluateTogether(stage.alpha, file, 0)[kAlphaChannel];
    if (stage.colour.target != 0) {
      Rgba& target = file[kFileRegisters + stage.colour.target - 1];
      Store(Choose(kWritten[stage.writeDisable & 7], ScaledTogether(stage.colour, colour), Load(target)), target);
    }
    if (stage.alpha.target != 0) {
      file[kFileRegisters + stage.alpha.target - 1][kAlphaChannel] = ScaledBy(stage.alpha, alpha);
    }
  }
  return file[kFileRegisters];
}

}  // namespace sim::texture
