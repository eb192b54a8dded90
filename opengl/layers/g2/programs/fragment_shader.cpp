// The compiler of recorded fragment shaders into combiner blocks, and the copy of its result into the shadow.
#include "opengl/layers/g2/programs/fragment_shader.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "opengl/base/allocation.h"
#include "opengl/context/gl_error.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/layers/g2/state.h"
#include "opengl/state/engine_settings.h"
#include "opengl/state/fragment_shader_state.h"
#include "opengl/state/texture_object.h"
#include "opengl/state/texture_target.h"
#include "opengl/state/unit_textures.h"

namespace zrv::gl {
namespace {

using namespace g2;
using Compiled = G2CompiledFragmentShader;
using Instruction = FragmentShaderInstruction;

// One past the last slot number, so Encode can tell an argument the operation doesn't take from
// slots 0 to 2.
constexpr uint32_t kNoArgument = 3;
// The shader's result is what this register holds after the last pass. That is why ClampOutput
// watches its writers, and why the sample optimization does not drop its record merely because no
// instruction reads it.
constexpr uint32_t kOutputRegister = 0;

// The argument slots (A = 0, B = 1, C = 2) that an operation's first, second and third arguments fill.
struct OperationRow {
  GLenum op;
  uint32_t code;
  std::array<uint32_t, 3> slots;
  // Turns an empty slot B into the factor one: B reads zero and the complement makes it 1 - 0 = 1,
  // so A * B + C becomes A + C.
  bool oneInB = false;
  // Flips the sign of slot C, which turns the same sum into A - C.
  bool negateC = false;
};
// Most rows are forms of A * B + C: MOV fills only C, MUL only A and B. LERP places its arguments
// in reverse order, the first in C and the third in A. The MOV row must stay first, because RowOf
// falls back to it.
constexpr std::array kOperations{
    OperationRow{GL_MOV_ZRV, combiner_a::kMultiplyAdd, {2, kNoArgument, kNoArgument}},
    OperationRow{GL_ADD_ZRV, combiner_a::kMultiplyAdd, {0, 2, kNoArgument}, true},
    OperationRow{GL_SUB_ZRV, combiner_a::kMultiplyAdd, {0, 2, kNoArgument}, true, true},
    OperationRow{GL_MUL_ZRV, combiner_a::kMultiplyAdd, {0, 1, kNoArgument}},
    OperationRow{GL_MAD_ZRV, combiner_a::kMultiplyAdd, {0, 1, 2}},
    OperationRow{GL_LERP_ZRV, combiner_a::kLerp, {2, 1, 0}},
    OperationRow{GL_CND0_ZRV, combiner_a::kConditionZero, {0, 1, 2}},
    OperationRow{GL_DOT3_ZRV, combiner_a::kDot3, {0, 1, kNoArgument}},
    OperationRow{GL_DOT4_ZRV, combiner_a::kDot4, {0, 1, kNoArgument}},
    OperationRow{GL_CND_ZRV, combiner_a::kCondition, {0, 1, 2}},
    OperationRow{GL_DOT2_ADD_ZRV, combiner_a::kDot2Add, {0, 1, 2}},
};

// An operation without a row is encoded as a move of its first argument, so callers never have to
// handle a failed lookup.
const OperationRow& RowOf(GLenum op) {
  const auto* row = std::ranges::find(kOperations, op, &OperationRow::op);
  return row != kOperations.end() ? *row : kOperations[0];
}

struct ModifierRow {
  GLbitfield bit;
  uint32_t code;
};
// These codes are bits of one slot's modifier field and may be joined, so an argument can be
// biased and doubled at once.
constexpr std::array kArgumentModifiers{
    ModifierRow{GL_2X_BIT_ZRV, combiner_a::kScaleByTwo},
    ModifierRow{GL_COMP_BIT_ZRV, combiner_a::kComplement},
    ModifierRow{GL_NEGATE_BIT_ZRV, combiner_a::kNegate},
    ModifierRow{GL_BIAS_BIT_ZRV, combiner_a::kBias},
};
// Unlike the argument modifiers, these codes are values of a single field: 1 to 3 scale up, 5 to 7
// scale down. They must be stored with With and not ORed together, since 1 | 2 would read as 3,
// the scale by eight.
constexpr std::array kDestinationScales{
    ModifierRow{GL_2X_BIT_ZRV, 1},   ModifierRow{GL_4X_BIT_ZRV, 2},      ModifierRow{GL_8X_BIT_ZRV, 3},
    ModifierRow{GL_HALF_BIT_ZRV, 5}, ModifierRow{GL_QUARTER_BIT_ZRV, 6}, ModifierRow{GL_EIGHTH_BIT_ZRV, 7},
};

// The colour write disables of each destination mask: bit 2 red, bit 1 green, bit 0 blue.
constexpr std::array<uint32_t, 8> kWriteDisables{0, 3, 5, 1, 6, 2, 4, 0};

uint32_t RegisterOf(GLenum name) { return name - GL_REG_0_ZRV; }
// The subtraction is unsigned, so a name below GL_REG_0_ZRV wraps to a huge number and one
// comparison rejects names on both sides of the range.
bool IsRegister(GLenum name) { return RegisterOf(name) < kFragmentShaderRegisters; }
// Gives a unit only for texture coordinate names. A route may also name a register as its source,
// for which the result is no unit number, so RouteUnits bounds it before use.
uint32_t TextureUnitOf(GLenum name) { return name - GL_TEXTURE0_ARB; }

// Registers are stored one higher than their number, because 0 in the field means that nothing is
// written. Register 2 is stored as 3, and readers of the field subtract the one again.
uint32_t DestinationField(const Instruction& instruction) {
  return IsRegister(instruction.destination) ? RegisterOf(instruction.destination) + 1 : 0;
}

// Depends only on the destination, not on the operation or arguments, which lets Place reuse it
// for an alpha instruction that takes over the colour's dot product.
uint32_t DestinationWord(const Instruction& instruction) {
  uint32_t word = combiner_b::Destination::Encode(DestinationField(instruction));
  for (const ModifierRow& row : kDestinationScales) {
    if (instruction.destinationModifier & row.bit) word = combiner_b::Scale::With(word, row.code);
  }
  if (instruction.destinationModifier & GL_SATURATE_BIT_ZRV) word |= combiner_b::Saturate::kMask;
  return word;
}

// The even code of an argument's source pair, or nothing for a source that the combiner cannot read.
uint32_t SourceCode(GLenum source, G2ShaderConstants& constants, G2ShaderDescriptor& descriptor) {
  if (source == GL_PRIMARY_COLOR_ARB) return combiner_a::kPrimaryColor;
  if (source == GL_SECONDARY_INTERPOLATOR_ZRV) return combiner_a::kSecondaryColor;
  // Each register owns two codes, the even one for the instruction's usual channels and the odd
  // one for the other. Register 2 gives kFirstTexture + 4, and the caller may set the low bit to
  // reach kFirstTexture + 5.
  if (IsRegister(source)) return combiner_a::kFirstTexture + 2 * RegisterOf(source);
  if (IsFragmentShaderConstant(source)) {
    const uint32_t index = source - GL_CON_0_ZRV;
    // A word has room for two constant indices, so a repeated constant must reuse its place.
    // Arguments naming constants 3, 5 and 3 fill the indices with 3 and 5, and the third argument
    // reads through the first code again.
    if (constants.count > 0 && constants.index[0] == index) return combiner_a::kFirstConstant;
    if (constants.count > 1 && constants.index[1] == index) return combiner_a::kSecondConstant;
    if (constants.count == 0) {
      constants.index[constants.count++] = index;
      combiner_b::FirstConstant::Set(descriptor.wordB, index);
      return combiner_a::kFirstConstant;
    }
    // A third constant can only share the second's code.
    if (constants.count == 1) {
      constants.index[constants.count++] = index;
      combiner_b::SecondConstant::Set(descriptor.wordB, index);
    }
    return combiner_a::kSecondConstant;
  }
  // GL_ZERO and GL_ONE both end here; G2EncodeShaderArgument makes the one by complementing this
  // zero.
  return combiner_a::kZero;
}

void SetSource(G2ShaderDescriptor& descriptor, uint32_t slot, uint32_t code) {
  // The old code is cleared before the new one is put in, so a slot can be set again without
  // mixing two codes.
  const uint32_t shift = combiner_a::SourceShift(slot);
  descriptor.wordA = (descriptor.wordA & ~(combiner_a::kSourceField << shift)) | code << shift;
}

// The arguments in an instruction's own form, before its operation places them.
G2ShaderDescriptor Encode(const Instruction& instruction, bool color) {
  const OperationRow& row = RowOf(instruction.op);
  G2ShaderDescriptor descriptor;
  descriptor.wordB = DestinationWord(instruction);
  if (color) {
    // A recorded mask of 1 asks for red alone and looks up 3, which disables green and blue. A
    // mask of 0 looks up 0, so an instruction without a mask writes all three channels.
    combiner_b::WriteDisable::Set(descriptor.wordB, kWriteDisables[instruction.destinationMask & 7]);
  }
  G2ShaderConstants constants;
  for (uint32_t i = 0; i < instruction.arguments.size(); ++i) {
    // An argument the operation doesn't use is skipped entirely, so it cannot claim one of the two
    // constant places.
    if (row.slots[i] != kNoArgument) {
      G2EncodeShaderArgument(instruction.arguments[i], row.slots[i], descriptor, constants, color);
    }
  }
  // Must follow the loop, and uses exclusive or so that it combines with what the argument itself
  // asked for. In a SUB whose second argument is already negated, the second flip clears the bit,
  // and a - (-b) becomes a + b.
  if (row.oneInB) descriptor.wordA ^= combiner_a::Modifiers(1, combiner_a::kComplement);
  if (row.negateC) descriptor.wordA ^= combiner_a::Modifiers(2, combiner_a::kNegate);
  combiner_a::Operation::Set(descriptor.wordA, row.code);
  return descriptor;
}

// Packs alpha, red, green and blue from the top byte down, though the vector holds red first.
// Channels outside 0 to 1 are clamped, then rounded to the nearest step: {1, 0.5, 0, 1} gives
// 0xFFFF8000, as 127.5 rounds up to 128.
uint32_t PackConstant(const Vec4& value) {
  const auto byte = [](float channel) {
    return static_cast<uint32_t>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f));
  };
  return byte(value[3]) << 24 | byte(value[0]) << 16 | byte(value[1]) << 8 | byte(value[2]);
}

// The answer follows the texture bound now, so anything derived from it goes stale when a unit's
// texture target changes. A unit without a texture counts as a plain one.
uint32_t TargetFlags(const GlContext& ctx, uint32_t unit) {
  const TextureObject* texture = ctx.unitTextures->unitTexture[unit];
  if (texture == nullptr) return 0;
  if (texture->targetIndex == kTexture3D) return kG2VolumeTarget;
  return texture->IsCubeMap() ? kG2CubeTarget : 0;
}

uint32_t RouteLookupKind(const GlContext& ctx, uint32_t unit, const FragmentShaderRoute& route) {
  // A lookup's kind comes from the texture of the register's own unit, not from the unit that
  // supplies its coordinates. A coordinate pass reads no texture and depends on its swizzle alone.
  if (route.kind == RouteKind::kSampleMap) return G2ShaderLookupKind(TargetFlags(ctx, unit), route.swizzle);
  const bool threeComponents = route.swizzle == GL_SWIZZLE_STR_ZRV || route.swizzle == GL_SWIZZLE_STQ_ZRV;
  return threeComponents ? texture_lod::kVolume : texture_lod::kProjective;
}

// Places a pass's paired colour and alpha instructions in its blocks, and answers how many it used.
class PassBuilder {
 public:
  // Keeps a reference to the shader and a view of the blocks, so both must outlive the builder.
  // The flag is set for the pass that produces the final colour, the only one whose output is
  // clamped.
  PassBuilder(const FragmentShaderRecord& shader, uint32_t pass, std::span<Compiled::Block> blocks, bool output)
      : shader_(shader), pass_(pass), blocks_(blocks), output_(output) {}

  // The k-th colour instruction shares a block with the k-th alpha instruction. Three colour and
  // one alpha instructions use three blocks, the last two with an empty alpha half. ClampOutput
  // can add one more, so the result may exceed the number of recorded pairs.
  uint32_t Build() {
    const auto color = InPass(shader_.color);
    const auto alpha = InPass(shader_.alpha);
    // Pairs beyond the room in the blocks are left out, so Place never writes past the span.
    const size_t count = std::min<size_t>(std::max(color.size(), alpha.size()), blocks_.size());
    for (size_t k = 0; k < count; ++k) {
      Place(static_cast<uint32_t>(k), k < color.size() ? color[k] : nullptr, k < alpha.size() ? alpha[k] : nullptr);
    }
    auto used = static_cast<uint32_t>(count);
    if (output_) used = ClampOutput(used);
    return used;
  }

 private:
  // The last block that writes a channel of the output register, and whether it saturates there.
  // The defaults stand for a channel that nobody writes, which must not cause a clamp.
  struct Writer {
    int32_t block = -1;
    bool saturates = true;
  };

  // A fixed list of pointers into the shader's own instructions, valid only while the record is
  // unchanged.
  struct PassList {
    size_t size() const { return count; }
    const Instruction* operator[](size_t i) const { return items[i]; }
    std::array<const Instruction*, kFragmentShaderInstructions> items{};
    size_t count = 0;
  };
  // Keeps the recorded order, on which both the pairing and the meaning of "last writer" rest.
  PassList InPass(const FragmentShaderCode& code) const {
    PassList list;
    for (const Instruction& instruction : code.instructions) {
      if (instruction.pass == pass_ && list.count < list.items.size()) list.items[list.count++] = &instruction;
    }
    return list;
  }

  void Place(uint32_t k, const Instruction* color, const Instruction* alpha) {
    Compiled::Block& block = blocks_[k];
    G2ShaderDescriptor colorWords, alphaWords;
    if (color != nullptr) colorWords = G2PackColorInstruction(*color);
    if (alpha != nullptr) alphaWords = G2PackAlphaInstruction(*alpha);
    // Sharing needs the same operation in both halves. The alpha's arguments are then dropped,
    // since its word A becomes zero and the result arrives through the dot result bit.
    if (color != nullptr && alpha != nullptr && color->op == alpha->op &&
        (color->op == GL_DOT3_ZRV || color->op == GL_DOT2_ADD_ZRV)) {
      // The alpha takes the colour's dot product, but into its own register and under its own scale.
      alphaWords = {0, DestinationWord(*alpha) | combiner_b::DotResult::kMask};
    }
    // A four-component dot product needs both halves of the block: the colour half covers three
    // products and the alpha half the fourth. The alpha half therefore gets the colour's sources
    // as a multiply, whatever arguments its paired instruction had.
    if (color != nullptr && color->op == GL_DOT4_ZRV) {
      alphaWords.wordA = ReadAsAlpha(combiner_a::Operation::With(colorWords.wordA, combiner_a::kMultiplyAdd));
      alphaWords.wordB &= ~combiner_b::WriteDisable::kMask;
      // Codes in word A only say "first" or "second" constant; the indices stand in word B.
      // Sources copied from the colour half need its indices along with them.
      alphaWords.wordB |= colorWords.wordB & (combiner_b::FirstConstant::kMask | combiner_b::SecondConstant::kMask);
      if (alpha != nullptr && alpha->op == GL_DOT4_ZRV) alphaWords.wordB |= combiner_b::DotResult::kMask;
    }
    // Colour words come first, then alpha words. Code that inspects finished blocks relies on
    // this: sources are in words 0 and 2, destinations in 1 and 3.
    block = {colorWords.wordA, colorWords.wordB, alphaWords.wordA, alphaWords.wordB};
    if (color != nullptr && DestinationField(*color) == kOutputRegister + 1) {
      const bool saturates = combiner_b::Saturate::Get(colorWords.wordB);
      // The disables are inverted into the channels written. A write of red alone has disables 3,
      // giving 4, so only entry 2 changes; a later block replaces an earlier one channel by
      // channel.
      const uint32_t written = ~combiner_b::WriteDisable::Get(colorWords.wordB) & 7;
      for (uint32_t channel = 0; channel < 3; ++channel) {
        if (written >> channel & 1) colorWriters_[channel] = {static_cast<int32_t>(k), saturates};
      }
    }
    if (alpha != nullptr && combiner_b::Destination::Get(alphaWords.wordB) == kOutputRegister + 1) {
      alphaWriter_ = {static_cast<int32_t>(k), combiner_b::Saturate::Get(alphaWords.wordB) != 0};
    }
  }

  // Every source of word A read through its odd code.
  static uint32_t ReadAsAlpha(uint32_t word) {
    for (uint32_t slot = 0; slot < 3; ++slot) {
      const uint32_t shift = combiner_a::SourceShift(slot);
      const uint32_t code = word >> shift & combiner_a::kSourceField;
      // A zero source keeps its code, because setting the low bit would select something other
      // than zero.
      if (code != combiner_a::kZero) word |= 1u << shift;
    }
    return word;
  }

  // The result leaves the combiner saturated: its last writers saturate, or a last instruction does it.
  uint32_t ClampOutput(uint32_t used) {
    // Each channel is judged by its own last writer: if a saturated instruction writes red, green
    // and blue and a later unsaturated one writes red, the colour still needs a clamp.
    const bool colorNeeds = std::ranges::any_of(colorWriters_, [](const Writer& w) { return !w.saturates; });
    const bool alphaNeeds = !alphaWriter_.saturates;
    if (!colorNeeds && !alphaNeeds) return used;
    constexpr uint32_t kClamped = combiner_b::Saturate::kMask;
    // With no free block left, the clamp is requested on the last writers themselves. Entries with
    // block -1 have no writer in this pass and are passed over.
    if (used == blocks_.size()) {
      for (const Writer& writer : colorWriters_) {
        if (writer.block >= 0) blocks_[writer.block][1] = combiner_b::Clamp::With(blocks_[writer.block][1], 1);
      }
      if (alphaWriter_.block >= 0)
        blocks_[alphaWriter_.block][3] = combiner_b::Clamp::With(blocks_[alphaWriter_.block][3], 1);
      return used;
    }
    // The added block copies the output register to itself through slot C, the way a MOV is
    // placed, with saturation on. The even code serves both halves, as each then reads its own
    // channels.
    const uint32_t readOutput = combiner_a::SourceC::Encode(combiner_a::kFirstTexture + 2 * kOutputRegister);
    const uint32_t toOutput = kClamped | combiner_b::Destination::Encode(kOutputRegister + 1);
    Compiled::Block& last = blocks_[used];
    // Clearing the block first leaves the half that needs no clamp with destination 0, so it
    // writes nothing.
    last = {};
    if (colorNeeds) last[0] = readOutput, last[1] = toOutput;
    if (alphaNeeds) last[2] = readOutput, last[3] = toOutput;
    return used + 1;
  }

  const FragmentShaderRecord& shader_;
  uint32_t pass_;
  std::span<Compiled::Block> blocks_;
  bool output_;
  // Indexed by write disable bit, so entry 0 is blue, 1 green and 2 red.
  std::array<Writer, 3> colorWriters_{};
  Writer alphaWriter_{};
};

// The registers that a pass writes, a bit for each.
uint32_t RegistersWritten(std::span<const Compiled::Block> blocks) {
  uint32_t written = 0;
  for (const Compiled::Block& block : blocks) {
    for (uint32_t word : {block[1], block[3]}) {
      const uint32_t field = combiner_b::Destination::Get(word);
      // Undoes the offset of DestinationField: a field of 3 marks register 2 as bit 2.
      if (field != 0) written |= 1u << (field - 1);
    }
  }
  return written;
}

// What a pass does first with a register: reads it, or writes all of its channels before any read.
enum class FirstUse { kNone, kRead, kOverwritten };

// Looks at all three slots of both halves without regard to the operation, so it can report a read
// that has no effect but does not overlook one that a slot names.
bool ReadsRegister(const Compiled::Block& block, uint32_t reg) {
  for (const uint32_t word : {block[0], block[2]}) {
    for (uint32_t slot = 0; slot < 3; ++slot) {
      const uint32_t code = word >> combiner_a::SourceShift(slot) & combiner_a::kSourceField;
      // Dropping the low bit matches both codes of the register's pair, so a read of either
      // channel group counts.
      if ((code & ~1u) == combiner_a::kFirstTexture + 2 * reg) return true;
    }
  }
  return false;
}

// Red, green and blue in bits 2-0, alpha in bit 3.
// The channels of a register that a block writes: red, green and blue in the low three bits, alpha in the fourth.
constexpr uint32_t kColorChannels = combiner_b::WriteDisable::kMax, kAlphaChannel = kColorChannels + 1,
                   kAllChannels = kColorChannels | kAlphaChannel;

// A block can write the register from one half only, so the two destinations are checked
// separately. A colour write of red alone answers 4, an alpha write 8, and a full write 15.
uint32_t ChannelsWritten(const Compiled::Block& block, uint32_t reg) {
  uint32_t channels = 0;
  if (combiner_b::Destination::Get(block[1]) == reg + 1)
    channels |= ~combiner_b::WriteDisable::Get(block[1]) & kColorChannels;
  if (combiner_b::Destination::Get(block[3]) == reg + 1) channels |= kAlphaChannel;
  return channels;
}

FirstUse FirstUseIn(std::span<const Compiled::Block> blocks, uint32_t reg) {
  uint32_t written = 0;
  for (const Compiled::Block& block : blocks) {
    // Reads are tested before the block's own writes, because an instruction fetches its sources
    // before it stores. For a block computing r1 = r1 * r0, register 1 counts as read.
    if (ReadsRegister(block, reg)) return FirstUse::kRead;
    written |= ChannelsWritten(block, reg);
    // Partial writes add up across blocks: colour in one and alpha in the next make the register
    // overwritten at the second. A register written only in part and never read ends as kNone.
    if (written == kAllChannels) return FirstUse::kOverwritten;
  }
  return FirstUse::kNone;
}

using Routes = std::array<std::array<FragmentShaderRoute, kFragmentShaderRegisters>, kFragmentShaderPasses>;

// Besides switching the record off, this points its source back at the register's own texture
// unit, so a removed record no longer matches searches for a register source.
void Remove(FragmentShaderRoute& route, uint32_t reg) {
  route = {.used = false, .kind = RouteKind::kPassTexCoord, .swizzle = 0, .source = GL_TEXTURE0_ARB + reg};
}

// A first-pass record that the first pass neither reads nor overwrites serves the second pass, which may take it
// over: a coordinate pass is read there directly, a lookup is made there instead.
void SettleFirstPassRecord(Routes& routes, const Compiled& compiled, uint32_t reg) {
  FragmentShaderRoute& first = routes[0][reg];
  std::span<FragmentShaderRoute> second = routes[1];
  const GLenum asSource = GL_REG_0_ZRV + reg;
  // True when a second-pass record takes its coordinates from this register, which makes the
  // first-pass value needed even if no instruction reads it.
  const bool sourced = std::ranges::any_of(second, [&](const FragmentShaderRoute& r) { return r.source == asSource; });
  const bool anyActive = std::ranges::any_of(second, &FragmentShaderRoute::used);
  // Scans the finished blocks of the second pass, so both passes must have been built before the
  // samples are optimized.
  const bool readLater =
      FirstUseIn(std::span(compiled.finalPass).first(compiled.instructionCount[1]), reg) == FirstUse::kRead;
  const bool sampling = first.kind == RouteKind::kSampleMap;
  // Nobody uses the value, so the record can go. Register 0 is exempt because its content may be
  // the shader's result without being read.
  if (!sourced && !readLater && reg != 0) return Remove(first, reg);
  // A dependent lookup: the texel fetched in the first pass is the coordinate of the second, so
  // the fetch has to happen first.
  if (sourced && sampling) return;
  if (sourced) {
    for (FragmentShaderRoute& r : second) {
      // The second pass can fetch the same coordinates itself. If the first passes GL_TEXTURE2_ARB
      // into register 1 and the second samples with register 1, the second's source becomes
      // GL_TEXTURE2_ARB.
      if (r.source == asSource) r.source = first.source;
    }
    if (readLater && !anyActive)
      second[reg] = {.used = true, .kind = first.kind, .swizzle = first.swizzle, .source = first.source};
    return Remove(first, reg);
  }
  // Needed after the first pass while the second samples something of its own: it stays where it is.
  if (anyActive) return;
  if (sampling || readLater) second[reg] = first;
  Remove(first, reg);
}

// Drops the lookups and coordinate passes whose register is overwritten before it is read, or never read.
void OptimizeSamples(Routes& routes, const Compiled& compiled, uint32_t passes) {
  // The first pass is settled before the last one is pruned, since settling may move records into
  // the second pass that the loop below must then examine too.
  if (passes > 1) {
    const auto firstPass = std::span(compiled.firstPass).first(compiled.instructionCount[0]);
    for (uint32_t reg = 0; reg < kFragmentShaderRegisters; ++reg) {
      if (!routes[0][reg].used) continue;
      const FirstUse use = FirstUseIn(firstPass, reg);
      // Whatever the record delivered would be replaced before any instruction saw it. A register
      // that is read keeps its record unchanged.
      if (use == FirstUse::kOverwritten) Remove(routes[0][reg], reg);
      if (use == FirstUse::kNone) SettleFirstPassRecord(routes, compiled, reg);
    }
  }
  const uint32_t last = passes - 1;
  const auto lastPass = std::span(compiled.finalPass).first(compiled.instructionCount[last]);
  for (uint32_t reg = 0; reg < kFragmentShaderRegisters; ++reg) {
    if (!routes[last][reg].used) continue;
    const FirstUse use = FirstUseIn(lastPass, reg);
    // A one-pass shader that samples into register 3 and never reads it loses that lookup, and
    // unit 3 is then not enabled. For register 0, lack of a read is no reason to drop the record,
    // though a full overwrite is.
    if (use == FirstUse::kOverwritten || (reg != 0 && use == FirstUse::kNone)) Remove(routes[last][reg], reg);
  }
}

// Finds or creates the form that belongs to this context's slot. It works on the shader in force
// at the moment of the call, and the caller must be ready for null.
G2CompiledFragmentShader* CompiledForm(FragmentShaderState& state, bool& fresh) {
  return MakeCompiledFormIn<Compiled>(state.InForce().compiledForms, state.contextSlot, fresh);
}

}  // namespace

// The texture's target decides first, and the swizzle matters only for a texture that is neither
// volume nor cube. There the two swizzles that divide choose the projective lookup.
uint32_t G2ShaderLookupKind(uint32_t targetFlags, GLenum swizzle) {
  if (targetFlags & kG2VolumeTarget) return texture_lod::kVolume;
  if (targetFlags & kG2CubeTarget) return texture_lod::kCube;
  if (swizzle == GL_SWIZZLE_STR_DR_ZRV || swizzle == GL_SWIZZLE_STQ_DQ_ZRV) return texture_lod::kProjective;
  return texture_lod::kPlane;
}

// Expects the slot's modifiers to be clear, because they are ORed in while the source is replaced.
// The same constants object must be passed for all arguments of an instruction, or they would
// overwrite each other's constant indices.
void G2EncodeShaderArgument(const FragmentShaderArgument& argument, uint32_t slot, G2ShaderDescriptor& descriptor,
                            G2ShaderConstants& constants, bool color) {
  uint32_t code = SourceCode(argument.source, constants, descriptor);
  uint32_t modifiers = 0;
  for (const ModifierRow& row : kArgumentModifiers) {
    if (argument.modifier & row.bit) modifiers |= row.code;
  }
  // The source was encoded as zero, and its complement is one. Exclusive or keeps an explicit
  // complement correct: 1 - GL_ONE flips the bit twice and reads zero.
  if (argument.source == GL_ONE) modifiers ^= combiner_a::kComplement;
  // The odd code of a pair reads the other channel: alpha for a colour argument, blue for an alpha one.
  const GLenum otherChannel = color ? GL_ALPHA : GL_BLUE;
  if (argument.replication == otherChannel && code != combiner_a::kZero) {
    code |= 1;
  } else if (argument.replication == GL_RED || argument.replication == GL_GREEN || argument.replication == GL_BLUE) {
    // The three names are consecutive, so red, green and blue become 1, 2 and 3, leaving 0 for no
    // replication. For an alpha argument only red and green normally arrive here, as blue is
    // reached through the odd code.
    descriptor.wordB |= combiner_b::Replicate(slot, argument.replication - GL_RED + 1);
  }
  SetSource(descriptor, slot, code);
  descriptor.wordA |= combiner_a::Modifiers(slot, modifiers);
}

// This and its alpha counterpart encode an instruction on its own; changes that depend on the
// paired instruction are made afterwards in PassBuilder::Place.
G2ShaderDescriptor G2PackColorInstruction(const Instruction& instruction) { return Encode(instruction, true); }
G2ShaderDescriptor G2PackAlphaInstruction(const Instruction& instruction) { return Encode(instruction, false); }

namespace {

// Each route's unit: passed on to the next pass with its coordinates' source, or sampled in the last.
void RouteUnits(const GlContext& ctx, Compiled& compiled, uint32_t passes) {
  const uint32_t last = passes - 1;
  for (uint32_t pass = 0; pass < passes; ++pass) {
    for (uint32_t unit = 0; unit < kFragmentShaderRegisters; ++unit) {
      const FragmentShaderRoute& route = compiled.routes[pass][unit];
      if (!route.used) continue;
      const uint32_t source = TextureUnitOf(route.source);
      const bool threeComponents = route.swizzle == GL_SWIZZLE_STR_ZRV || route.swizzle == GL_SWIZZLE_STR_DR_ZRV;
      // The bit belongs to the unit that supplies the coordinates, which may differ from the
      // sampling unit. A source that is a register has no such unit and sets no bit.
      if (route.kind == RouteKind::kSampleMap && source < kTextureUnits && threeComponents) {
        compiled.rasterB |= 1u << raster_b::UnitTargetShift(source);
      }
      if (pass < last) {
        compiled.routedUnits |= 1u << unit;
        using namespace unit_auxiliary;
        compiled.routing[unit] = PassThrough::Encode(route.kind == RouteKind::kPassTexCoord) |
                                 LookupKind::Encode(RouteLookupKind(ctx, unit, route)) |
                                 CoordinateSource::Encode(std::min(source, kTextureUnits - 1));
      } else if (route.kind == RouteKind::kSampleMap) {
        compiled.sampledUnits |= pixel_control::UnitEnable(unit);
      }
      // Passes run in ascending order, so for a register used in both, the last pass's kind
      // remains here while the first pass's stays in the routing word.
      compiled.lookupKind[unit] = RouteLookupKind(ctx, unit, route);
    }
  }
}

// The last pass's stages, and with two passes the first pass's blocks and the registers that it writes.
void EnableStages(Compiled& compiled, uint32_t passes) {
  const uint32_t last = passes - 1;
  compiled.pixelControl = compiled.sampledUnits;
  for (uint32_t k = 0; k < compiled.instructionCount[last]; ++k) compiled.pixelControl |= pixel_control::StageMask(k);
  compiled.stageEnables = 0;
  if (passes == 1) return;
  // Also the mark by which G2ApplyFragmentShader later recognises a two-pass shader.
  compiled.pixelControl |= pixel_control::StageAuxiliaries::kMask;
  for (uint32_t k = 0; k < compiled.instructionCount[0]; ++k) compiled.stageEnables |= stage_enables::FirstPassBlock(k);
  uint32_t written = RegistersWritten(std::span(compiled.firstPass).first(compiled.instructionCount[0]));
  // Registers 0 to 3 and 5 name all six.
  constexpr uint32_t kAllRegisters = stage_enables::FirstPassRegisters::kMax;
  // A set of 0x2F, every register but 4, is widened to 0x3F; all other sets are stored as they
  // are.
  if (written == (kAllRegisters & ~(1u << 4))) written = kAllRegisters;
  stage_enables::FirstPassRegisters::Set(compiled.stageEnables, written);
  // Takes the units gathered by RouteUnits, which must therefore run first.
  compiled.stageEnables |= compiled.routedUnits;
}

}  // namespace

// The routing of the passes' records: which units sample or pass coordinates, and in which form.
void G2OptimizeShaderSamples(GlContext& ctx, const FragmentShaderRecord& shader, Compiled& compiled) {
  const uint32_t passes = std::clamp<uint32_t>(shader.passCount, 1, kFragmentShaderPasses);
  // Works on a copy, so pruning never alters the recorded shader, and a rebuild starts again from
  // the full routes.
  compiled.routes = shader.routes;
  if (ctx.engineSettings->sampleOptimization) OptimizeSamples(compiled.routes, compiled, passes);
  compiled.inputCoordinates = 0;
  // RouteUnits only adds bits to these masks, so leftovers from an earlier build would keep units
  // switched on.
  compiled.rasterB = 0;
  compiled.routedUnits = 0;
  compiled.sampledUnits = 0;
  compiled.routing = {};
  RouteUnits(ctx, compiled, passes);
  for (uint32_t unit = 0; unit < kTextureUnits; ++unit) {
    if (ctx.fragmentShaders->textureUnitMask >> unit & 1) {
      compiled.inputCoordinates |= input_coordinates::kFromUnit << input_coordinates::Shift(unit);
    }
    compiled.formatBits[unit] = compiled.lookupKind[unit];
  }
  EnableStages(compiled, passes);
}

// The shader's own constants win over the global ones. A constant set in neither place keeps its
// old value, which does no harm because the code that applies constants skips it by the same test.
void G2RefreshShaderConstants(GlContext& ctx, Compiled& compiled) {
  const FragmentShaderConstants& globals = ctx.fragmentShaders->table->globalConstants;
  for (uint32_t i = 0; i < kFragmentShaderConstants; ++i) {
    if (compiled.ownConstants >> i & 1) {
      compiled.constants[i] = compiled.ownConstantValues[i];
    } else if (globals[i].isSet) {
      compiled.constants[i] = PackConstant(globals[i].value);
    }
  }
}

// Recomputes just what depends on the bound textures' targets. The pruned routes, blocks and masks
// don't, so they are kept, which makes this much cheaper than a rebuild.
void G2UpdateShaderRouting(GlContext& ctx, Compiled& compiled) {
  const FragmentShaderRecord& shader = ctx.fragmentShaders->InForce();
  const uint32_t passes = std::clamp<uint32_t>(shader.passCount, 1, kFragmentShaderPasses);
  for (uint32_t unit = 0; unit < kFragmentShaderRegisters; ++unit) {
    for (uint32_t pass = 0; pass < passes; ++pass) {
      const FragmentShaderRoute& route = compiled.routes[pass][unit];
      if (!route.used) continue;
      const uint32_t kind = RouteLookupKind(ctx, unit, route);
      // Replaces one field and leaves the pass-through flag and coordinate source that RouteUnits
      // stored.
      if (pass + 1 < passes) unit_auxiliary::LookupKind::Set(compiled.routing[unit], kind);
      compiled.lookupKind[unit] = kind;
      compiled.formatBits[unit] = kind;
    }
  }
}

// Does as much as the form's state calls for: a full build for a new or uncompiled one, a routing
// update for a stale one, otherwise just the constants. False means that no lock or no memory was
// to be had, and callers must not use the form then.
bool G2CompileFragmentShader(GlContext& ctx) {
  FragmentShaderState& state = *ctx.fragmentShaders;
  const HardwareLock lock(ctx.SharesObjects);
  if (!lock) return false;
  bool fresh = false;
  Compiled* compiled = CompiledForm(state, fresh);
  if (compiled == nullptr) {
    IcdSetGlError(GL_OUT_OF_MEMORY);
    return false;
  }
  const FragmentShaderRecord& shader = state.InForce();
  if (fresh || !compiled->compiled) {
    const uint32_t passes = std::clamp<uint32_t>(shader.passCount, 1, kFragmentShaderPasses);
    // The apply step copies every block, used or not, so blocks beyond the instruction count must
    // be zero and not remains of an earlier build.
    compiled->finalPass = {};
    compiled->firstPass = {};
    compiled->instructionCount = {};
    for (uint32_t pass = 0; pass < passes; ++pass) {
      // The final pass always lands in finalPass: a one-pass shader puts pass 0 there and leaves
      // firstPass empty, a two-pass shader puts pass 1 there. The counts stay indexed by pass
      // number.
      const bool final = pass + 1 == passes;
      compiled->instructionCount[pass] =
          PassBuilder(shader, pass, final ? std::span(compiled->finalPass) : std::span(compiled->firstPass), final)
              .Build();
    }
    compiled->ownConstants = 0;
    for (uint32_t i = 0; i < kFragmentShaderConstants; ++i) {
      if (!shader.localConstants[i].isSet) continue;
      compiled->ownConstants |= 1u << i;
      compiled->ownConstantValues[i] = PackConstant(shader.localConstants[i].value);
    }
    // Comes after the blocks, whose reads and writes decide which records survive and which
    // registers the stages name.
    G2OptimizeShaderSamples(ctx, shader, *compiled);
    compiled->compiled = true;
    // The build has just read the current texture targets, so a pending routing update is already
    // covered.
    compiled->reapply = false;
  } else if (compiled->reapply) {
    G2UpdateShaderRouting(ctx, *compiled);
    compiled->reapply = false;
  }
  // Runs on every call, since global constants can change without the shader being recompiled.
  G2RefreshShaderConstants(ctx, *compiled);
  state.shaderChanged = false;
  return true;
}

// Only sets a flag, on every shader in use that has a form for this context's slot. The
// recomputation waits until G2CompileFragmentShader next meets the shader, so shaders that are
// never used again cost nothing.
void G2MarkShaderRoutingStale(GlContext& ctx) {
  FragmentShaderState& state = *ctx.fragmentShaders;
  if (state.table == nullptr) return;
  const HardwareLock lock(ctx.SharesObjects);
  if (!lock) return;
  for (FragmentShaderRecord* shader : state.table->InUse()) {
    if (auto* compiled = CompiledFormIn<Compiled>(shader->compiledForms, state.contextSlot)) compiled->reapply = true;
  }
}

namespace {

// The units that the shader samples or routes, of those that have a texture, and the units' targets.
void ApplyShaderUnits(GlContext& ctx, const Compiled& compiled) {
  RegisterShadow& shadow = G2(ctx).shadow;
  constexpr uint32_t kKeptPixelControl =
      ~(pixel_control::UnitEnables::kMask | pixel_control::Stages::kMask | pixel_control::StageAuxiliaries::kMask);
  // Sampled units are taken out here and put back in the loop only where a texture is bound. Bits
  // outside the unit and stage fields belong to other state and are carried over.
  shadow.pixelControl = (compiled.pixelControl & ~compiled.sampledUnits) | (shadow.pixelControl & kKeptPixelControl);
  shadow.stageEnables = compiled.stageEnables & ~compiled.routedUnits;
  for (uint32_t unit = 0; unit < kTextureUnits; ++unit) {
    if (ctx.unitTextures->unitTexture[unit] == nullptr) continue;
    shadow.pixelControl |= compiled.sampledUnits & pixel_control::UnitEnable(unit);
    shadow.stageEnables |= compiled.routedUnits & 1u << unit;
  }
  constexpr uint32_t kKeptRasterB = ~raster_b::UnitTargets::kMask;
  shadow.rasterB = compiled.rasterB | (shadow.rasterB & kKeptRasterB);
}

// Each unit's lookup kind and, with two passes, its first-pass routing; then the combiner blocks of both passes.
void ApplyShaderWords(G2State& state, const Compiled& compiled, bool twoPasses) {
  RegisterShadow& shadow = state.shadow;
  for (uint32_t unit = 0; unit < kTextureUnits; ++unit) {
    UnitShadow& words = shadow.units[unit];
    texture_format::ShaderLookup::Set(words.format, compiled.formatBits[unit]);
    texture_lod::LookupKind::Set(words.levelOfDetail, compiled.lookupKind[unit]);
    state.dirty[1] |= dirty1::Unit(unit);
    // A one-pass shader leaves the auxiliary words and the upper half of the combiner blocks
    // alone, as its stage enables are zero.
    if (twoPasses) {
      words.auxiliary = compiled.routing[unit];
      state.dirty[2] |= dirty2::Auxiliary(unit);
    }
  }
  for (uint32_t k = 0; k < kFragmentShaderInstructionsPerPass; ++k) {
    shadow.combiner[k] = compiled.finalPass[k];
    state.dirty[1] |= dirty1::Combiner(k);
    if (twoPasses) {
      // The first pass sits behind the final one: its block 2 goes to
      // kFragmentShaderInstructionsPerPass + 2.
      shadow.combiner[kFragmentShaderInstructionsPerPass + k] = compiled.firstPass[k];
      state.dirty[1] |= dirty1::Combiner(kFragmentShaderInstructionsPerPass + k);
    }
  }
}

// The constants that the shader sets or that are set for every shader: the first in the units' environment colours,
// the rest in the combiner's constants.
void ApplyShaderConstants(GlContext& ctx, const Compiled& compiled) {
  G2State& state = G2(ctx);
  RegisterShadow& shadow = state.shadow;
  const FragmentShaderConstants& globals = ctx.fragmentShaders->table->globalConstants;
  for (uint32_t i = 0; i < kFragmentShaderConstants; ++i) {
    // A constant set nowhere leaves the shadow as it was, so no undefined value is sent.
    if ((compiled.ownConstants >> i & 1) == 0 && !globals[i].isSet) continue;
    if (i < kTextureUnits) {
      shadow.units[i].environmentColor = compiled.constants[i];
      state.dirty[2] |= dirty2::EnvironmentColor(i);
    } else {
      // Numbering restarts here: constant kTextureUnits goes to entry 0, the next one to entry 1.
      // G2WriteShaderConstants uses the same split, and the two must agree.
      shadow.combinerConstants[i - kTextureUnits] = compiled.constants[i];
      state.dirty[2] |= dirty2::kFirstConstant << (i - kTextureUnits);
    }
  }
}

}  // namespace

void G2ApplyFragmentShader(GlContext& ctx) {
  // Held over the copy too: another context may redefine the shader and free its compiled forms.
  const HardwareLock lock(ctx.SharesObjects);
  // The compile step takes the same lock again within this one, so the lock has to nest.
  if (!lock || !G2CompileFragmentShader(ctx)) return;
  G2State& state = G2(ctx);
  bool fresh = false;
  // The compile step has just succeeded under the lock held here, so the form exists and this call
  // finds it without creating another.
  const Compiled& compiled = *CompiledForm(*ctx.fragmentShaders, fresh);
  const bool twoPasses = pixel_control::StageAuxiliaries::Get(compiled.pixelControl);
  ApplyShaderUnits(ctx, compiled);
  // Vertices that the processor transformed bring the coordinates that its own format names.
  const bool processorFormat = state.vertexMode != VertexMode::kFixedFunction && !state.immediatePath;
  if (!processorFormat) {
    state.shadow.tcl.inputFormat[1] = compiled.inputCoordinates;
    state.dirty[0] |= dirty0::kInputCoordinates;
  }
  ApplyShaderWords(state, compiled, twoPasses);
  ApplyShaderConstants(ctx, compiled);
  state.dirty[0] |= dirty0::kStageEnables | dirty0::kRasterB;
}

// Writes the constants straight into the packet stream, without touching the shadow or its dirty
// bits. The values are those of the last refresh, so a global constant changed since then appears
// only after G2RefreshShaderConstants has run.
void G2WriteShaderConstants(GlContext& ctx, PacketWriter& out) {
  FragmentShaderState& state = *ctx.fragmentShaders;
  const HardwareLock lock(ctx.SharesObjects);
  if (!lock) return;
  const FragmentShaderRecord& shader = state.InForce();
  const Compiled* compiled = CompiledFormIn<Compiled>(shader.compiledForms, state.contextSlot);
  // A shader not yet compiled for this context has no values to send, and this function doesn't
  // create a form for it.
  if (compiled == nullptr) return;
  const FragmentShaderConstants& globals = state.table->globalConstants;
  for (uint32_t i = 0; i < kFragmentShaderConstants; ++i) {
    if ((compiled->ownConstants >> i & 1) == 0 && !globals[i].isSet) continue;
    const Register target = i < kTextureUnits ? kUnitRegisters[i].environmentColor
                                              : Register{kCombinerConstants.index + (i - kTextureUnits)};
    out.Write(target, compiled->constants[i]);
  }
}

}  // namespace zrv::gl
