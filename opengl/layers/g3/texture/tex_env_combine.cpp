// The combiner stage of a texture-environment shader: argument preparations into temporaries 19-21, the RGB and
// alpha combines, and the compaction that drops what the combines do not need.
#include <algorithm>

#include "opengl/layers/g3/texture/tex_env_shader.h"
#include "opengl/layers/g3/texture/tex_env_words.h"

namespace zrv::gl {

namespace {

using namespace tex_env_words;
using namespace pixel_inst;

// Zero is also a valid register number; a zero in resultRegister is what marks a unit without a
// texture.
constexpr uint32_t kNoRegister = 0;
// Slots 0-2 prepare the colour arguments, 3-5 the alpha arguments, and 6 and 7 hold the combines.
// They are emitted in this order, so a temporary is written before a combine reads it.
constexpr uint32_t kScratchSlots = 8;
constexpr uint32_t kRgbCombine = 6;
constexpr uint32_t kAlphaCombine = 7;

// A slot starts as a pair of no-ops and is left out of the shader unless something marks it live.
struct Slot {
  uint32_t rgbAddr = 0, alphaAddr = 0, rgbInst = kRgbNop, alphaInst = kAlphaNop;
  bool live = false;
};
using Scratch = std::array<Slot, kScratchSlots>;

// What an argument selects before the operand's complement: nothing of a register, or some channels of one.
enum class Pick { kZero, kOne, kRgb, kRrr, kAaa };
struct Selection {
  Pick pick = Pick::kZero;
  uint32_t reg = kNoRegister;
};

// Holds references to the context and the build state, so it must not outlive the stage being
// built.
struct ArgumentSources {
  const G3TexEnvContext& ctx;
  const G3TexEnvBuild& build;
  uint32_t unit;
  GLenum format;

  // The register and base format of a texture source; no register where the unit named has no texture.
  bool Texture(GLenum source, uint32_t& reg, GLenum& base) const {
    uint32_t n = unit;
    base = format;
    // GL_TEXTURE means the stage's own unit with the format the caller passed. A numbered source
    // reads another unit's result and looks up that unit's format.
    if (source != GL_TEXTURE) {
      n = source - GL_TEXTURE0;
      if (n >= kG3TexEnvUnits || build.resultRegister[n] == 0) return false;
      base = G3TexEnvFormat(ctx.units[n]);
    }
    reg = build.resultRegister[n];
    return true;
  }
};

bool IsTextureSource(GLenum source) {
  return source == GL_TEXTURE || (source >= GL_TEXTURE0 && source < GL_TEXTURE0 + kG3TexEnvUnits);
}
bool IsComplement(GLenum operand) { return operand == GL_ONE_MINUS_SRC_COLOR || operand == GL_ONE_MINUS_SRC_ALPHA; }

// Settles what an argument reads before any complement. A source whose texture is absent gives
// zero, which a complement operand later turns into one.
Selection ColorSelection(const ArgumentSources& sources, GLenum source, GLenum operand) {
  const bool alphaOperand = operand == GL_SRC_ALPHA || operand == GL_ONE_MINUS_SRC_ALPHA;
  if (IsTextureSource(source)) {
    uint32_t reg = kNoRegister;
    GLenum base = GL_RGBA;
    if (!sources.Texture(source, reg, base)) return {};
    // These formats are read from red, which is spread over the three channels. An alpha texture
    // has no colour and gives zero.
    const bool luminance = base == GL_LUMINANCE || base == GL_LUMINANCE_ALPHA || base == GL_INTENSITY;
    if (!alphaOperand) {
      if (base == GL_ALPHA) return {Pick::kZero};
      return {luminance ? Pick::kRrr : Pick::kRgb, reg};
    }
    // These formats carry no alpha, so it counts as one. Intensity takes its alpha from red as
    // well.
    if (base == GL_RGB || base == GL_LUMINANCE) return {Pick::kOne};
    return {base == GL_INTENSITY ? Pick::kRrr : Pick::kAaa, reg};
  }
  uint32_t reg = kNoRegister;
  switch (source) {
    case GL_CONSTANT: reg = Constant(sources.unit); break;
    case GL_PRIMARY_COLOR: reg = kG3TexEnvPrimary; break;
    case GL_PREVIOUS: reg = sources.build.previous; break;
    case GL_SECONDARY_COLOR_ZRVX:
      // The secondary colour's alpha is not read from its register; it counts as one.
      if (alphaOperand) return {Pick::kOne};
      return {Pick::kRgb, kG3TexEnvSecondary};
    case GL_ONE: return {Pick::kOne};
    default: return {Pick::kZero};
  }
  return {alphaOperand ? Pick::kAaa : Pick::kRgb, reg};
}

uint32_t RgbSelect(Pick pick) {
  switch (pick) {
    case Pick::kZero: return pixel_rgb_sel::kZero;
    case Pick::kOne: return pixel_rgb_sel::kOne;
    case Pick::kRgb: return pixel_rgb_sel::kXyz;
    case Pick::kRrr: return pixel_rgb_sel::kXxx;
    default: return pixel_rgb_sel::kWww;
  }
}

// The addend of a preparation: 0 (1 for a complement), or -0.5 (0.5) for a signed argument.
uint32_t Addend(bool complement, bool isSigned, uint32_t zero, uint32_t one, uint32_t half) {
  // Both preparations negate operand A for a complement, and this addend completes it. For 0.75,
  // the complement is -0.75 + 1 = 0.25, and the signed complement is -0.75 + 0.5 = -0.25, the same
  // as 0.25 - 0.5.
  if (isSigned) return ArgCSel::Encode(half) | ArgCMod::Encode(complement ? Modifier::kNone : Modifier::kNegate);
  return ArgCSel::Encode(complement ? one : zero);
}

// Writes one argument to its temporary as selection × 1 + addend, scaled by four on request. The
// result may be a plain move, which the compaction can remove.
void G3EncodeCombineColorArg(const ArgumentSources& sources, GLenum source, GLenum operand, Slot& slot,
                             uint32_t argRegister, bool isSigned, bool timesFour) {
  const Selection sel = ColorSelection(sources, source, operand);
  const bool complement = IsComplement(operand);
  slot.rgbAddr = RgbWrite(pixel_addr::Src0::Encode(sel.reg), argRegister);
  // The alpha channel is reached through the alpha address word, so the register has to be named
  // there too, though the result goes to the colour channels.
  if (sel.pick == Pick::kAaa) slot.alphaAddr = pixel_addr::Src0::Encode(sel.reg);
  slot.rgbInst = ArgASel::Encode(RgbSelect(sel.pick)) |
                 ArgAMod::Encode(complement ? Modifier::kNegate : Modifier::kNone) |
                 ArgBSel::Encode(pixel_rgb_sel::kOne) |
                 Addend(complement, isSigned, pixel_rgb_sel::kZero, pixel_rgb_sel::kOne, pixel_rgb_sel::kHalf) |
                 OutputScale::Encode(timesFour ? Scale::k4 : Scale::k1);
  slot.live = true;
}

// Does for alpha what G3EncodeCombineColorArg does for colour, with a single channel to select. It
// writes the alpha of the same temporary, so the two preparations of an argument do not disturb
// each other.
void G3EncodeCombineAlphaArg(const ArgumentSources& sources, GLenum source, GLenum operand, Slot& slot,
                             uint32_t argRegister, bool isSigned) {
  uint32_t select = pixel_alpha_sel::kW;
  uint32_t reg = kNoRegister;
  bool complement = operand == GL_ONE_MINUS_SRC_ALPHA;
  if (IsTextureSource(source)) {
    GLenum base = GL_RGBA;
    if (!sources.Texture(source, reg, base)) {
      select = pixel_alpha_sel::kZero;
    } else if (base == GL_RGB || base == GL_LUMINANCE) {
      select = pixel_alpha_sel::kOne;
    }
  } else {
    switch (source) {
      case GL_CONSTANT: reg = Constant(sources.unit); break;
      case GL_PRIMARY_COLOR:
      case GL_FOG: reg = kG3TexEnvPrimary; break;
      case GL_PREVIOUS: reg = sources.build.previous; break;
      case GL_ZERO: select = pixel_alpha_sel::kZero; break;
      case GL_ONE: select = pixel_alpha_sel::kOne; break;
      // Any source not listed reads the primary colour's alpha, and a complement operand is
      // ignored for it.
      default:
        reg = kG3TexEnvPrimary;
        complement = false;
        break;
    }
  }
  slot.alphaAddr = AlphaWrite(pixel_addr::Src0::Encode(reg), argRegister);
  slot.alphaInst = ArgASel::Encode(select) | ArgAMod::Encode(complement ? Modifier::kNegate : Modifier::kNone) |
                   ArgBSel::Encode(pixel_alpha_sel::kOne) |
                   Addend(complement, isSigned, pixel_alpha_sel::kZero, pixel_alpha_sel::kOne, pixel_alpha_sel::kHalf);
  slot.live = true;
}

struct CombineWords {
  uint32_t rgb, alpha;
};

bool IsDot3(GLenum function) {
  return function == GL_DOT3_RGB || function == GL_DOT3_RGBA || function == GL_DOT3_RGB_EXT ||
         function == GL_DOT3_RGBA_EXT;
}

namespace rgb = pixel_rgb_sel;
namespace alpha = pixel_alpha_sel;

// The combine reads its arguments as operands 0, 1 and 2.
CombineWords CombineFunction(GLenum function) {
  // Gives both halves for a function; the caller keeps the half it needs, since colour and alpha
  // may use different functions. An unknown function gives no-ops.
  switch (function) {
    case GL_REPLACE: return {kRgbMove, kAlphaMove};
    case GL_MODULATE: return {kRgbModulate, kAlphaModulate};
    case GL_ADD: return {RgbMad(RgbOf(0), rgb::kOne, RgbOf(1)), AlphaMad(AlphaOf(0), alpha::kOne, AlphaOf(1))};
    case GL_ADD_SIGNED:  // (operand 0 + operand 1) × 1 - 0.5
      return {RgbMad(rgb::kPresubXyz, rgb::kOne, Negated(rgb::kHalf), Presub::kSum),
              AlphaMad(alpha::kPresubW, alpha::kOne, Negated(alpha::kHalf), Presub::kSum)};
    // With operands 0.8, 0.2 and 0.25 this is -(0.2 - 0.8) × 0.25 + 0.2 = 0.35, the same as 0.8 ×
    // 0.25 + 0.2 × 0.75. The pre-subtract makes it fit in one instruction.
    case GL_INTERPOLATE:  // -(operand 1 - operand 0) × operand 2 + operand 1
      return {RgbMad(Negated(rgb::kPresubXyz), RgbOf(2), RgbOf(1), Presub::kOneMinus0Of1),
              AlphaMad(Negated(alpha::kPresubW), AlphaOf(2), AlphaOf(1), Presub::kOneMinus0Of1)};
    case GL_SUBTRACT:
      return {RgbMad(RgbOf(0), rgb::kOne, Negated(RgbOf(1))), AlphaMad(AlphaOf(0), alpha::kOne, Negated(AlphaOf(1)))};
    // The signed form needs no word of its own, because the -0.5 is already in the preparation of
    // argument 1.
    case GL_MODULATE_ADD_ZRV:
    case GL_MODULATE_SIGNED_ADD_ZRV:
      return {RgbMad(RgbOf(0), RgbOf(2), RgbOf(1)), AlphaMad(AlphaOf(0), AlphaOf(2), AlphaOf(1))};
    case GL_MODULATE_SUBTRACT_ZRV:
      return {RgbMad(RgbOf(0), RgbOf(2), Negated(RgbOf(1))), AlphaMad(AlphaOf(0), AlphaOf(2), Negated(AlphaOf(1)))};
    default: break;
  }
  // The third selector repeats operand 0 to fill the field; RgbArgumentCount counts two arguments
  // for this operation.
  if (IsDot3(function)) return {RgbWord(PixelRgbOp::kDp3, RgbOf(0), RgbOf(1), RgbOf(0)), kAlphaDotProduct};
  return {kRgbNop, kAlphaNop};
}

// The older dot products ignore the environment's scale; every other function, the core dot products among them, takes
// it.
float ScaleOf(GLenum function, float scale) {
  return function == GL_DOT3_RGB_EXT || function == GL_DOT3_RGBA_EXT ? 1.0f : scale;
}

// The function may be a colour function, when an RGBA dot product also supplies alpha. ScaleOf
// then decides whether alphaScale still applies.
uint32_t G3EncodeCombineAlphaOp(GLenum function, float alphaScale, bool clamp) {
  return CombineFunction(function).alpha | OutputScale::Encode(ScaleFor(ScaleOf(function, alphaScale))) |
         Clamp::Encode(clamp);
}

// A mask of the source slots that an instruction reads: bits 0-2 through the RGB address word, bits 4-6 through the
// alpha address word.
constexpr uint32_t kAlphaWordShift = 4;
// A mask of 0x21 means operand 0 through the RGB address word and operand 1 through the alpha
// address word.
constexpr uint32_t ThroughRgb(uint32_t k) { return 1u << k; }
constexpr uint32_t ThroughAlpha(uint32_t k) { return 1u << (kAlphaWordShift + k); }
constexpr uint32_t kRgbWordReads = ThroughRgb(0) | ThroughRgb(1) | ThroughRgb(2);

// The pre-subtract reads operands 0 and 1.
uint32_t RgbSelectReads(uint32_t sel) {
  namespace s = pixel_rgb_sel;
  // The tests rely on the numeric order of the selectors and must stay in ascending order. Below
  // kWww there are four for each operand, so selector 5 belongs to operand 1.
  if (sel < s::kWww) return ThroughRgb(sel / 4);
  if (sel < s::kPresubXyz) return ThroughAlpha(sel - s::kWww);
  if (sel < s::kPresubWww) return ThroughRgb(0) | ThroughRgb(1);
  if (sel == s::kPresubWww) return ThroughAlpha(0) | ThroughAlpha(1);
  // The selectors in this range are constants and read no register.
  if (sel < s::kYzx) return 0;
  if (sel < s::kWzy) return ThroughRgb((sel - s::kYzx) % 3);
  // These swizzles mix the alpha channel with colour channels, so the same operand is needed
  // through both address words.
  return ThroughRgb(sel - s::kWzy) | ThroughAlpha(sel - s::kWzy);
}

uint32_t AlphaSelectReads(uint32_t sel) {
  namespace s = pixel_alpha_sel;
  // There are three colour selectors for each operand here, against four in the RGB half, so the
  // divisor differs.
  if (sel < s::kW) return ThroughRgb(sel / 3);
  if (sel < s::kPresubX) return ThroughAlpha(sel - s::kW);
  if (sel < s::kPresubW) return ThroughRgb(0) | ThroughRgb(1);
  return sel == s::kPresubW ? ThroughAlpha(0) | ThroughAlpha(1) : 0;
}

// Selectors beyond the count hold leftover values. Counting them as reads would keep preparations
// that nothing needs and could block the merge.
uint32_t RgbArgumentCount(uint32_t inst) {
  switch (static_cast<PixelRgbOp>(Operation::Get(inst))) {
    case PixelRgbOp::kDp3:
    case PixelRgbOp::kMin:
    case PixelRgbOp::kMax: return 2;
    case PixelRgbOp::kFrc: return 1;
    default: return 3;
  }
}

uint32_t AlphaArgumentCount(uint32_t inst) {
  switch (static_cast<PixelAlphaOp>(Operation::Get(inst))) {
    // This operation reads no operands of its own, so it keeps no alpha preparation alive.
    case PixelAlphaOp::kDp: return 0;
    case PixelAlphaOp::kMin:
    case PixelAlphaOp::kMax: return 2;
    case PixelAlphaOp::kMad:
    case PixelAlphaOp::kCnd:
    case PixelAlphaOp::kCmp: return 3;
    default: return 1;
  }
}

// Either half can read through both address words, so the mask covers both whichever half is asked
// about.
uint32_t Reads(uint32_t inst, bool alphaHalf) {
  const uint32_t selects[] = {ArgASel::Get(inst), ArgBSel::Get(inst), ArgCSel::Get(inst)};
  const uint32_t count = alphaHalf ? AlphaArgumentCount(inst) : RgbArgumentCount(inst);
  uint32_t reads = 0;
  for (uint32_t a = 0; a < count; ++a) reads |= alphaHalf ? AlphaSelectReads(selects[a]) : RgbSelectReads(selects[a]);
  return reads;
}

// The source fields lie side by side, Src0 lowest.
constexpr uint32_t kSourceFieldStride = pixel_addr::Src1::kShift - pixel_addr::Src0::kShift;
constexpr uint32_t kSourceFieldMask = pixel_addr::Src0::kMax;

uint32_t SourceField(uint32_t word, uint32_t k) { return (word >> (kSourceFieldStride * k)) & kSourceFieldMask; }
uint32_t WithSourceField(uint32_t word, uint32_t k, uint32_t reg) {
  const uint32_t shift = kSourceFieldStride * k;
  return (word & ~(kSourceFieldMask << shift)) | (reg & kSourceFieldMask) << shift;
}

// Fields of `from` that `reads` names go into `into`; false when one of them is already read there differently.
bool CopyFields(uint32_t& into, uint32_t intoReads, uint32_t from, uint32_t reads) {
  // Works on a copy, so a conflict found at a later field leaves the caller's word unchanged. Both
  // masks use bits 0-2, so masks for the alpha word must be shifted down first.
  uint32_t result = into;
  for (uint32_t k = 0; k < 3; ++k) {
    if (!(reads & ThroughRgb(k))) continue;
    if ((intoReads & ThroughRgb(k)) && SourceField(into, k) != SourceField(from, k)) return false;
    result = WithSourceField(result, k, SourceField(from, k));
  }
  into = result;
  return true;
}

// Shrinks the stage in four steps: drop preparations that no combine reads, let a combine read the
// source of a plain move directly, join the two combines, and append what is still live. A
// modulate whose preparations are all plain moves ends as one instruction. The record needs room
// for up to eight more, and the next free slot is returned.
uint32_t G3CompactCombineInstructions(PixelShaderRecord& record, uint32_t aluSlot, Scratch& scratch) {
  Slot& rgbCombine = scratch[kRgbCombine];
  Slot& alphaCombine = scratch[kAlphaCombine];
  const uint32_t rgbReads = Reads(rgbCombine.rgbInst, false) | Reads(rgbCombine.alphaInst, true);
  const uint32_t alphaReads = Reads(alphaCombine.alphaInst, true);
  for (uint32_t k = 0; k < 3; ++k) {
    Slot& rgbPrep = scratch[k];
    if (!(Reads(rgbCombine.rgbInst, false) & ThroughRgb(k))) rgbPrep.live = false;
    // The preparation must match the plain move exactly, so one that complements, scales, offsets
    // or reorders channels stays. The combine's field k then names the original register in place
    // of the temporary.
    if (rgbPrep.live && rgbPrep.rgbInst == kRgbMove && !(rgbReads & ThroughAlpha(k))) {
      rgbCombine.rgbAddr = WithSourceField(rgbCombine.rgbAddr, k, SourceField(rgbPrep.rgbAddr, 0));
      rgbPrep.live = false;
    }
    Slot& alphaPrep = scratch[3 + k];
    if (!(Reads(alphaCombine.alphaInst, true) & ThroughAlpha(k))) alphaPrep.live = false;
    if (alphaPrep.live && alphaPrep.alphaInst == kAlphaMove && !(alphaReads & ThroughRgb(k))) {
      alphaCombine.alphaAddr = WithSourceField(alphaCombine.alphaAddr, k, SourceField(alphaPrep.alphaAddr, 0));
      alphaPrep.live = false;
    }
  }

  // The RGB combine joins the alpha combine's slot.
  uint32_t rgbAddr = rgbCombine.rgbAddr;
  uint32_t alphaAddr = alphaCombine.alphaAddr;
  // Runs after the forwarding, because it compares the registers that the combines finally read.
  // The two halves share their source fields, so the merge is given up if a field would have to
  // name two registers. Both words must succeed before the slot is changed.
  const bool merged = CopyFields(rgbAddr, Reads(rgbCombine.rgbInst, false), alphaCombine.rgbAddr,
                                 Reads(alphaCombine.alphaInst, true) & kRgbWordReads) &&
                      CopyFields(alphaAddr, Reads(alphaCombine.alphaInst, true) >> kAlphaWordShift,
                                 rgbCombine.alphaAddr, Reads(rgbCombine.rgbInst, false) >> kAlphaWordShift);
  if (merged) {
    alphaCombine.rgbAddr = rgbAddr;
    alphaCombine.rgbInst = rgbCombine.rgbInst;
    alphaCombine.alphaAddr = alphaAddr;
    rgbCombine.live = false;
  }

  // The order of the scratch slots is the order of execution, so preparations still needed come
  // before the combines.
  for (const Slot& slot : scratch) {
    if (!slot.live) continue;
    record.rgbAddr[aluSlot] = slot.rgbAddr;
    record.alphaAddr[aluSlot] = slot.alphaAddr;
    record.rgbInst[aluSlot] = slot.rgbInst;
    record.alphaInst[aluSlot] = slot.alphaInst;
    ++aluSlot;
  }
  return aluSlot;
}

// Matches an RGB texture modulated by the previous result with plain operands. Such a texture's
// alpha counts as one, so alpha is just the previous alpha, scaled.
bool IsFastPath(const G3TexEnvContext& ctx, const TextureEnvRecord& env, GLenum format) {
  return ctx.combineFastPath && format == GL_RGB && env.combineRgb == GL_MODULATE && env.combineAlpha == GL_MODULATE &&
         env.sourceRgb[0] == GL_TEXTURE && env.sourceRgb[1] == GL_PREVIOUS && env.operandRgb[0] == GL_SRC_COLOR &&
         env.operandRgb[1] == GL_SRC_COLOR && env.sourceAlpha[0] == GL_TEXTURE && env.sourceAlpha[1] == GL_PREVIOUS &&
         env.operandAlpha[0] == GL_SRC_ALPHA && env.operandAlpha[1] == GL_SRC_ALPHA;
}

}  // namespace

// Appends the instructions of one unit's combine to the cache's current record and returns the
// next free slot. The lookup must have made that record current, and the unit's result register
// must already be set.
uint32_t G3BuildCombineStage(G3TexEnvContext& ctx, uint32_t unit, GLenum baseFormat, uint32_t aluSlot,
                             G3TexEnvBuild& build, bool clamp) {
  PixelShaderRecord& record = ctx.cache.pool[ctx.cache.current];
  const TextureEnvRecord& env = ctx.units[unit].env;
  const uint32_t result = build.resultRegister[unit];
  build.builtCombine = true;

  // The general path would keep a preparation that loads one into the alpha argument, so it would
  // take two instructions where this takes one.
  if (IsFastPath(ctx, env, baseFormat)) {
    record.rgbAddr[aluSlot] = RgbWrite(tex_env_words::Sources(result, build.previous, 0), kG3TexEnvRunning);
    // The first source is left at zero because the alpha half multiplies the previous alpha by a
    // constant one.
    record.alphaAddr[aluSlot] = AlphaWrite(tex_env_words::Sources(0, build.previous, 0), kG3TexEnvRunning);
    record.rgbInst[aluSlot] = kRgbModulate | OutputScale::Encode(ScaleFor(env.rgbScale)) | Clamp::Encode(clamp);
    record.alphaInst[aluSlot] =
        kAlphaOneTimesPrevious | OutputScale::Encode(ScaleFor(env.alphaScale)) | Clamp::Encode(clamp);
    return aluSlot + 1;
  }

  const ArgumentSources sources{ctx, build, unit, baseFormat};
  const bool dot3 = IsDot3(env.combineRgb);
  Scratch scratch;
  // All three arguments are prepared whatever the function uses; the compaction drops those that
  // are not read.
  for (uint32_t k = 0; k < 3; ++k) {
    const uint32_t arg = kG3TexEnvFirstArgument + k;
    // A dot product takes 0.5 from both factors and scales the first by four, giving 4 × the sum
    // of (a - 0.5) × (b - 0.5). For a and b both (1, 0.5, 0.5) that is 4 × 0.25 = 1.
    const bool rgbSigned = (k == 1 && env.combineRgb == GL_MODULATE_SIGNED_ADD_ZRV) || (dot3 && k < 2);
    G3EncodeCombineColorArg(sources, env.sourceRgb[k], env.operandRgb[k], scratch[k], arg, rgbSigned, dot3 && k == 0);
    const bool alphaSigned = k == 1 && env.combineAlpha == GL_MODULATE_SIGNED_ADD_ZRV;
    G3EncodeCombineAlphaArg(sources, env.sourceAlpha[k], env.operandAlpha[k], scratch[3 + k], arg, alphaSigned);
  }

  // The combines start out reading the three temporaries in order, so operand k is argument k; the
  // forwarding relies on that match.
  const uint32_t args =
      tex_env_words::Sources(kG3TexEnvFirstArgument, kG3TexEnvFirstArgument + 1, kG3TexEnvFirstArgument + 2);
  Slot& rgbCombine = scratch[kRgbCombine];
  rgbCombine.rgbAddr = RgbWrite(args, kG3TexEnvRunning);
  rgbCombine.alphaAddr = args;
  rgbCombine.rgbInst = CombineFunction(env.combineRgb).rgb |
                       OutputScale::Encode(ScaleFor(ScaleOf(env.combineRgb, env.rgbScale))) | Clamp::Encode(clamp);
  rgbCombine.live = true;

  // An RGBA dot product replaces the alpha function altogether, so combineAlpha has no effect on
  // the result.
  const bool dotInAlpha = env.combineRgb == GL_DOT3_RGBA || env.combineRgb == GL_DOT3_RGBA_EXT;
  Slot& alphaCombine = scratch[kAlphaCombine];
  // This colour half is a placeholder: a merge overwrites both its address and its instruction
  // with the RGB combine's.
  alphaCombine.rgbAddr = pixel_addr::Dest::Encode(kG3TexEnvPrimary);
  alphaCombine.rgbInst = kRgbMove;
  alphaCombine.alphaAddr = AlphaWrite(args, kG3TexEnvRunning);
  alphaCombine.alphaInst =
      G3EncodeCombineAlphaOp(dotInAlpha ? env.combineRgb : env.combineAlpha, env.alphaScale, clamp);
  alphaCombine.live = true;

  return G3CompactCombineInstructions(record, aluSlot, scratch);
}

}  // namespace zrv::gl
