#include "opengl/layers/g4/programs/pixel_programs.h"

#include <algorithm>
#include <array>

#include "opengl/context/context.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/layers/g4/programs/vertex_shader.h"
#include "opengl/layers/g4/state/state_words.h"
#include "opengl/layers/g4/texture/texture_hooks.h"
#include "opengl/lwp/library/state_layout.h"
#include "opengl/shading/fragment/record.h"
#include "opengl/shading/vshader/current_shader.h"
#include "opengl/shading/vshader/table.h"
#include "opengl/state/color_enables.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/fragment_program_enables.h"
#include "opengl/state/layer_program_slots.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/shader_state.h"
#include "opengl/state/texture_enables.h"
#include "opengl/state/texture_object.h"
#include "opengl/state/texture_units.h"
#include "opengl/state/unit_textures.h"
#include "opengl/state/vertex_program_enables.h"

namespace zrv::gl {
namespace {

using g4::kPixelUnits;

// Registers of a generated program. The samples lie in the first temporaries, each unit's result after them, and a
// bump target's perturbed coordinates after those; the environment colours are the first constants, the bump matrices
// the next ones.
constexpr uint32_t Sample(uint32_t unit) { return IlRegisterWord(kIlTemporary, unit); }
constexpr uint32_t Result(uint32_t unit) { return IlRegisterWord(kIlTemporary, kPixelUnits + unit); }
constexpr uint32_t Perturbed(uint32_t unit) { return IlRegisterWord(kIlTemporary, 2 * kPixelUnits + unit); }
constexpr uint32_t EnvColor(uint32_t unit) { return IlRegisterWord(kIlConstant, unit); }
constexpr uint32_t BumpMatrix(uint32_t unit) { return IlRegisterWord(kIlConstant, kPixelUnits + unit); }
constexpr uint32_t Coordinates(uint32_t unit) { return IlRegisterWord(kIlTexCoord, unit); }
constexpr uint32_t kPrimaryColor = IlRegisterWord(kIlColor0, 0);
constexpr uint32_t kSecondaryColor = IlRegisterWord(kIlColor1, 0);
constexpr uint32_t kColorOutput = IlRegisterWord(kIlPixelColor, 0);

// Source selectors: (x, y, z, 0), (0, 0, 0, w), (w, w, w, w), (1, 1, 1, w), (w, w, w, 0), all zero, all one.
constexpr uint32_t kRgbZeroAlpha = IlSwizzleWord(kIlSelectX, kIlSelectY, kIlSelectZ, kIlSelectZero);
constexpr uint32_t kZeroRgbAlpha = IlSwizzleWord(kIlSelectZero, kIlSelectZero, kIlSelectZero, kIlSelectW);
constexpr uint32_t kAllAlpha = IlReplicated(kIlSelectW);
constexpr uint32_t kOneRgbAlpha = IlSwizzleWord(kIlSelectOne, kIlSelectOne, kIlSelectOne, kIlSelectW);
constexpr uint32_t kAlphaZeroAlpha = IlSwizzleWord(kIlSelectW, kIlSelectW, kIlSelectW, kIlSelectZero);
constexpr uint32_t kAllZero = IlReplicated(kIlSelectZero);
constexpr uint32_t kAllOne = IlReplicated(kIlSelectOne);
constexpr uint32_t kAllX = IlReplicated(kIlSelectX);

constexpr uint32_t kWriteRgb = IlWriteModifier(0b0111);
constexpr uint32_t kWriteAlpha = IlWriteField(3);
// A stage's result is clamped to [0, 1] after its scale, so that the next stage reads it in range.
constexpr uint32_t kClamped = IlClamp::Encode(true);
constexpr uint32_t kClampedAll = kClamped | kIlWriteAll;
constexpr uint32_t kNegateRgb = kIlNegateBit | kIlNegateBit << kIlSelectorBits | kIlNegateBit << 2 * kIlSelectorBits;
constexpr uint32_t kNegateAlpha = kIlNegateBit << 3 * kIlSelectorBits;

// Where the IL stream of a program is built before it is kept in its entry.
struct Scratch {
  OwnedArray<uint32_t> words;
  uint32_t count = 0;
  IlTokenStream Stream() { return {words, count}; }
};

PixelOperand Plain(uint32_t registerWord) { return {registerWord, std::nullopt}; }
PixelOperand With(uint32_t registerWord, uint32_t modifier) { return {registerWord, modifier}; }

PixelOperand PreviousColor(bool first, uint32_t previous) { return Plain(first ? kPrimaryColor : Result(previous)); }

void Write(IlWriter& out, const PixelOperand& operand) { out.Operand(operand.registerWord, operand.modifier); }

void Instruction(IlWriter& out, IlOpcode opcode, const PixelOperand& to, std::initializer_list<PixelOperand> from) {
  out.Opcode(opcode);
  Write(out, to);
  for (const PixelOperand& operand : from) Write(out, operand);
}

uint32_t ModifierOf(const PixelOperand& operand) { return operand.modifier.value_or(kIlIdentitySwizzle); }
PixelOperand Modified(PixelOperand operand, uint32_t set, uint32_t toggle = 0) {
  operand.modifier = (ModifierOf(operand) | set) ^ toggle;
  return operand;
}

bool IsBumpEnvironment(const TextureEnvRecord& env) {
  return env.mode == GL_COMBINE && env.combineRgb == GL_BUMP_ENVMAP_ZRV;
}

uint32_t BumpTargetOf(const TextureEnvRecord& env) { return env.bumpTarget - GL_TEXTURE0; }

uint32_t UnitCount(const GlContext& ctx) { return std::min<uint32_t>(ctx.features->EnabledUnitLimit, kPixelUnits); }

const TextureObject* TextureOf(const GlContext& ctx, uint32_t unit) {
  if (ctx.textureEnables->TexImageUnitEnables[unit].Empty()) return nullptr;
  return ctx.unitTextures->unitTexture[unit];
}

// The sampler reads s, t and r as they come: a unit's coordinates are divided by q first, as a texture matrix or a
// program may leave q other than 1. A cube map's coordinates are a direction and are read undivided.
std::optional<uint32_t> ProjectedCoordinates(const GlContext& ctx, uint32_t unit) {
  const TextureObject* texture = TextureOf(ctx, unit);
  if (texture != nullptr && texture->IsCubeMap()) return std::nullopt;
  return kIlIdentitySwizzle | IlDivideField::Encode(kIlDivideW);
}

const TextureLevel* BaseImageOf(const TextureObject& texture) {
  TextureLevel** levels = texture.faceLevels[texture.FirstFace()];
  const int32_t base = std::clamp(texture.baseLevel, 0, std::max(texture.levelSlots - 1, 0));
  return levels != nullptr ? levels[base] : nullptr;
}

// The format that the environment functions see; a depth texture is read as its depth mode says.
GLenum BaseFormatOf(const TextureObject& texture) {
  const TextureLevel* image = BaseImageOf(texture);
  const GLenum format = image != nullptr ? image->baseFormat : GL_RGBA;
  return format == GL_DEPTH_COMPONENT ? texture.depthTextureMode : format;
}

bool ColorSumOn(const GlContext& ctx) {
  return ctx.colorEnables->Has(ColorEnable::kColorSum) ||
         (ctx.lightingEnables->Has(LightingEnable::kLighting) && ctx.lighting->SeparateSpecular);
}

// The units whose coordinates the program samples. Under a vertex program or shader, those whose coordinates the
// compiled shader writes; a unit without a texture has nothing to sample.
uint32_t SampledUnits(const GlContext& ctx) {
  uint32_t units = 0;
  const bool shaderMode = ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading);
  std::array<uint8_t, kG4ShaderTexCoordUnits> written{};
  if (shaderMode) {
    const HardwareLock lock(ctx.SharesObjects);
    // Only a shader that this layer compiled has its form: the interpreter keeps its own while the card does not
    // transform.
    const bool compiledHere = ctx.vertexShader->procs.CompileVertexShader == G4CompileVertexShader;
    if (ctx.vertexShader->vsTable != nullptr && compiledHere && lock) {
      if (const G4CompiledVertexShader* compiled = G4CompiledFormOf(ctx, CurrentVertexShader(ctx))) {
        written = compiled->unitFlags;
      }
    }
  }
  for (uint32_t unit = 0; unit < kPixelUnits; ++unit) {
    if (TextureOf(ctx, unit) == nullptr) continue;
    if (!shaderMode || written[unit] != 0) units |= 1u << unit;
  }
  return units;
}

// The key of a texture environment: a context word, then three words for each unit, zero for a unit without a
// texture. Every value that the program is built from is in it, as a small code.
namespace key {
using SampledMask = BitField<7, 0>;
using ColorSum = Bit<8>;

using Textured = Bit<0>;
using Mode = BitField<3, 1>;
using CombineRgb = BitField<7, 4>;
using CombineAlpha = BitField<11, 8>;
using RgbScale = BitField<13, 12>;
using AlphaScale = BitField<15, 14>;
using BaseFormat = BitField<18, 16>;
using BumpTarget = BitField<23, 20>;
using CubeMap = Bit<24>;
template <unsigned kIndex>
using Source = BitField<4 + 5 * kIndex, 5 * kIndex>;
template <unsigned kIndex>
using Operand = BitField<1 + 2 * kIndex, 2 * kIndex>;

constexpr uint32_t kWordsPerUnit = 3;
static_assert(1 + kWordsPerUnit * kPixelUnits <= g4::kPixelProgramKeyWords);
}  // namespace key

template <size_t kCount>
uint32_t CodeOf(const std::array<GLenum, kCount>& listed, GLenum value) {
  const auto found = std::ranges::find(listed, value);
  return found == listed.end() ? 0 : static_cast<uint32_t>(found - listed.begin()) + 1;
}

constexpr std::array<GLenum, 6> kModes{GL_REPLACE, GL_MODULATE, GL_DECAL, GL_BLEND, GL_ADD, GL_COMBINE};
constexpr std::array<GLenum, 14> kCombineFunctions{GL_REPLACE,
                                                   GL_MODULATE,
                                                   GL_ADD,
                                                   GL_ADD_SIGNED,
                                                   GL_SUBTRACT,
                                                   GL_INTERPOLATE,
                                                   GL_DOT3_RGB,
                                                   GL_DOT3_RGBA,
                                                   GL_DOT3_RGB_EXT,
                                                   GL_DOT3_RGBA_EXT,
                                                   GL_MODULATE_ADD_ZRV,
                                                   GL_MODULATE_SIGNED_ADD_ZRV,
                                                   GL_MODULATE_SUBTRACT_ZRV,
                                                   GL_BUMP_ENVMAP_ZRV};
constexpr std::array<GLenum, 6> kBaseFormats{GL_ALPHA, GL_RGB, GL_RGBA, GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_INTENSITY};
constexpr std::array<GLenum, 4> kOperands{GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};

uint32_t SourceCode(GLenum source) {
  if (source >= GL_TEXTURE0 && source < GL_TEXTURE0 + 16) return 8 + (source - GL_TEXTURE0);
  constexpr std::array<GLenum, 7> kSources{
      GL_TEXTURE, GL_CONSTANT, GL_PRIMARY_COLOR, GL_PREVIOUS, GL_SECONDARY_COLOR_ZRVX, GL_ZERO, GL_ONE};
  return CodeOf(kSources, source);
}

uint32_t ScaleCode(float scale) { return scale == 4.0f ? 2 : scale == 2.0f ? 1 : 0; }

using Key = std::array<uint32_t, g4::kPixelProgramKeyWords>;

Key BuildKey(const GlContext& ctx) {
  Key words{};
  const uint32_t sampled = SampledUnits(ctx);
  key::SampledMask::Set(words[0], sampled);
  key::ColorSum::Set(words[0], ColorSumOn(ctx));
  for (uint32_t unit = 0; unit < UnitCount(ctx); ++unit) {
    const TextureObject* texture = TextureOf(ctx, unit);
    if (texture == nullptr) continue;
    const TextureEnvRecord& env = ctx.textureUnits->units[unit].env;
    uint32_t* unitWords = &words[1 + key::kWordsPerUnit * unit];
    key::Textured::Set(unitWords[0], true);
    key::Mode::Set(unitWords[0], CodeOf(kModes, env.mode));
    key::CombineRgb::Set(unitWords[0], CodeOf(kCombineFunctions, env.combineRgb));
    key::CombineAlpha::Set(unitWords[0], CodeOf(kCombineFunctions, env.combineAlpha));
    key::RgbScale::Set(unitWords[0], ScaleCode(env.rgbScale));
    key::AlphaScale::Set(unitWords[0], ScaleCode(env.alphaScale));
    key::BaseFormat::Set(unitWords[0], CodeOf(kBaseFormats, BaseFormatOf(*texture)));
    key::BumpTarget::Set(unitWords[0], BumpTargetOf(env));
    key::CubeMap::Set(unitWords[0], texture->IsCubeMap());
    key::Source<0>::Set(unitWords[1], SourceCode(env.sourceRgb[0]));
    key::Source<1>::Set(unitWords[1], SourceCode(env.sourceRgb[1]));
    key::Source<2>::Set(unitWords[1], SourceCode(env.sourceRgb[2]));
    key::Source<3>::Set(unitWords[1], SourceCode(env.sourceAlpha[0]));
    key::Source<4>::Set(unitWords[1], SourceCode(env.sourceAlpha[1]));
    key::Source<5>::Set(unitWords[1], SourceCode(env.sourceAlpha[2]));
    for (uint32_t i = 0; i < 3; ++i) {
      unitWords[2] |= CodeOf(kOperands, env.operandRgb[i]) << (3 * i);
      unitWords[2] |= CodeOf(kOperands, env.operandAlpha[i]) << (9 + 3 * i);
    }
  }
  return words;
}

uint32_t BucketOf(const Key& words) {
  uint32_t sum = 0;
  for (uint32_t unit = 0; unit < 4; ++unit) sum += words[1 + key::kWordsPerUnit * unit];
  return sum % g4::kPixelProgramBuckets;
}

// A textured bump unit that perturbs another unit of the program, one with a texture: a target without one has no
// coordinates for the map to move, and the vertex program writes none for it.
bool MovesAUnit(const GlContext& ctx, uint32_t unit) {
  const TextureEnvRecord& env = ctx.textureUnits->units[unit].env;
  if (TextureOf(ctx, unit) == nullptr || !IsBumpEnvironment(env)) return false;
  const uint32_t target = BumpTargetOf(env);
  return target < kPixelUnits && target != unit && TextureOf(ctx, target) != nullptr;
}

// Whether no earlier bump unit moves `target` before `unit` does.
bool FirstToMove(const GlContext& ctx, uint32_t unit, uint32_t target) {
  for (uint32_t earlier = 0; earlier < unit; ++earlier) {
    const TextureEnvRecord& env = ctx.textureUnits->units[earlier].env;
    if (MovesAUnit(ctx, earlier) && BumpTargetOf(env) == target) return false;
  }
  return true;
}

uint32_t RgbScaleField(float scale) { return ScaleCode(scale) << 9; }

// The words of the texture environment's program, from the version words to END. A program without a stage or a
// colour sum is the default one.
bool BuildProgram(GlContext& ctx, Scratch& scratch) {
  IlWriter out(scratch.Stream());
  out.Word(kIlStreamMark);
  out.Word(kIlPixelVersion);
  const uint32_t count = UnitCount(ctx);
  bool hasBump = false;
  for (uint32_t unit = 0; unit < count; ++unit) {
    if (!MovesAUnit(ctx, unit)) continue;
    G4AppendBumpMapping(ctx, out, unit);
    hasBump = true;
  }
  G4AppendTextureSamples(ctx, out, hasBump);
  const uint32_t afterSamples = out.Count();

  bool first = true;
  uint32_t previous = 0;
  for (uint32_t unit = 0; unit < count; ++unit) {
    const TextureObject* texture = TextureOf(ctx, unit);
    if (texture == nullptr) continue;
    const TextureEnvRecord& env = ctx.textureUnits->units[unit].env;
    const GLenum format = BaseFormatOf(*texture);
    if (env.mode != GL_COMBINE) {
      G4AppendClassicStage(ctx, out, format, env.mode, unit, *texture, first, previous);
    } else {
      G4AppendCombineStage(ctx, out, format, unit, *texture, first, previous);
    }
    first = false;
    previous = unit;
  }
  if (ColorSumOn(ctx)) {
    const PixelOperand sum = PreviousColor(first, previous);
    Instruction(out, IL_ADD, sum, {sum, Plain(kSecondaryColor)});
  }
  // A word that found no room leaves the count short, which must not pass for a program without a stage.
  if (out.Failed()) return false;
  if (out.Count() == afterSamples) {
    scratch.count = 0;
    IlWriter plain(scratch.Stream());
    plain.Word(kIlStreamMark);
    plain.Word(kIlPixelVersion);
    G4AppendPixelOutput(ctx, plain, true, 0);
    plain.Word(kIlEnd);
    return !plain.Failed();
  }
  G4AppendPixelOutput(ctx, out, first, previous);
  out.Word(kIlEnd);
  return !out.Failed();
}

void KeepWords(PixelProgramEntry& entry, Scratch& scratch) {
  IcdFree(entry.words);
  entry.capacity = static_cast<uint32_t>(scratch.words.size());
  entry.wordCount = scratch.count;
  entry.words = scratch.words.Release();
}

// The library keeps one block for equal streams; an entry holds one reference to its block.
void Bind(GlContext& ctx, PixelProgramEntry& entry) {
  G4ContextState& state = G4(ctx);
  state.currentPixelProgram = &entry;
  if (entry.block == 0 && entry.words != nullptr && state.lwpClient.handle != nullptr) {
    entry.block = KifLwpInternBlock(state.lwpClient, entry.words, 4 * entry.wordCount);
  }
  if (entry.block != 0 && state.stateSet != nullptr) {
    G4SetStateWord(*state.stateSet, lwp_word::kPixelProgram, entry.block);
  }
}

// The constants that the program reads: the environment colours and the bump matrices. Another program of the set
// may have loaded its own into the same registers since this one was last current.
void LoadConstants(GlContext& ctx) {
  G4ContextState& state = G4(ctx);
  if (state.stateSet == nullptr || state.lwpClient.handle == nullptr) return;
  G4UpdateTextureEnvState(ctx);
  for (uint32_t unit = 0; unit < UnitCount(ctx); ++unit) {
    if (!MovesAUnit(ctx, unit)) continue;
    const Vec4& matrix = ctx.textureUnits->units[unit].bumpRotMatrix;
    KifLwpSetConstants(state.lwpClient, state.stateSet, kPixelUnits + unit, kLwpPixelBank, &matrix, 1);
  }
}

// An entry with the default program as the cache's only one.
bool RestartCache(GlContext& ctx) {
  G4ContextState& state = G4(ctx);
  G4ResetPixelProgramCache(ctx);
  if (!state.pixelPrograms.Allocate(1)) return false;
  state.pixelProgramCount = 1;
  state.pixelPrograms[0].next = g4::kNoPixelProgram;
  return G4BuildDefaultPixelProgram(ctx) != 0;
}

PixelProgramEntry* FindEntry(G4ContextState& state, const Key& words) {
  for (uint16_t i = state.pixelProgramHeads[BucketOf(words)]; i != g4::kNoPixelProgram && i < state.pixelProgramCount;
       i = state.pixelPrograms[i].next) {
    if (state.pixelPrograms[i].key == words) return &state.pixelPrograms[i];
  }
  return nullptr;
}

// A new entry at the end of its bucket's chain, with the program of the current state. Null for want of memory, with
// the cache as it was.
PixelProgramEntry* AddEntry(GlContext& ctx, const Key& words) {
  G4ContextState& state = G4(ctx);
  Scratch scratch;
  if (!BuildProgram(ctx, scratch)) return nullptr;
  if (state.pixelProgramCount > g4::kLargestPixelProgramCache && !RestartCache(ctx)) return nullptr;

  const ptrdiff_t current =
      state.currentPixelProgram != nullptr ? state.currentPixelProgram - state.pixelPrograms.data() : -1;
  const uint16_t index = state.pixelProgramCount;
  if (!state.pixelPrograms.Resize(index + 1u)) return nullptr;
  state.currentPixelProgram = current >= 0 ? &state.pixelPrograms[current] : nullptr;
  state.pixelProgramCount = index + 1;

  PixelProgramEntry& entry = state.pixelPrograms[index];
  entry = {};
  entry.key = words;
  KeepWords(entry, scratch);
  uint16_t* link = &state.pixelProgramHeads[BucketOf(words)];
  while (*link != g4::kNoPixelProgram) link = &state.pixelPrograms[*link].next;
  *link = index;
  return &entry;
}

void CompileFragmentShading(GlContext& ctx) {
  if (ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentProgram)) {
    if (ctx.layerPrograms->CompileFragmentProgram != nullptr) {
      ctx.layerPrograms->CompileFragmentProgram(ctx, ProgFragmentProgramThatRuns(ctx), false);
    }
  } else if (ctx.layerPrograms->CompileFragmentShader != nullptr) {
    ctx.layerPrograms->CompileFragmentShader(ctx);
  }
}

// The operand of one combine source, before its operand modifies it.
PixelOperand CombineRegister(uint32_t unit, GLenum source, bool first, uint32_t previous) {
  if (source >= GL_TEXTURE0 && source < GL_TEXTURE0 + kPixelUnits) return Plain(Sample(source - GL_TEXTURE0));
  switch (source) {
    case GL_TEXTURE: return Plain(Sample(unit));
    case GL_CONSTANT: return Plain(EnvColor(unit));
    case GL_PRIMARY_COLOR: return Plain(kPrimaryColor);
    case GL_SECONDARY_COLOR_ZRVX: return Plain(kSecondaryColor);
    default: return PreviousColor(first, previous);
  }
}

bool Inverts(GLenum operand) { return operand == GL_ONE_MINUS_SRC_COLOR || operand == GL_ONE_MINUS_SRC_ALPHA; }

// Zero and one are selectors of any register; an inverting operand swaps them.
std::optional<PixelOperand> ConstantSource(GLenum source, GLenum operand) {
  if (source != GL_ZERO && source != GL_ONE) return std::nullopt;
  const bool one = (source == GL_ONE) != Inverts(operand);
  return With(kPrimaryColor, one ? kAllOne : kAllZero);
}

// The combine functions, the same for colour and alpha: `mask` is the destination's write mask and `negate` the
// negation of the subtracted source's components.
void AppendCombine(IlWriter& out, GLenum function, uint32_t destinationModifier, uint32_t negate, uint32_t unit,
                   std::span<PixelOperand, 3> s, const PixelOperand& previousColor) {
  const PixelOperand to = With(Result(unit), destinationModifier);
  constexpr uint32_t kBias = IlBias::Encode(true);
  switch (function) {
    case GL_REPLACE: return Instruction(out, IL_MOV, to, {s[0]});
    case GL_MODULATE: return Instruction(out, IL_MUL, to, {s[0], s[1]});
    case GL_ADD: return Instruction(out, IL_ADD, to, {s[0], s[1]});
    case GL_ADD_SIGNED: return Instruction(out, IL_ADD, to, {s[0], Modified(s[1], kBias)});
    case GL_SUBTRACT: return Instruction(out, IL_SUB, to, {s[0], s[1]});
    case GL_INTERPOLATE: return Instruction(out, IL_LRP, to, {s[2], s[0], s[1]});
    case GL_MODULATE_ADD_ZRV: return Instruction(out, IL_MAD, to, {s[0], s[2], s[1]});
    case GL_MODULATE_SIGNED_ADD_ZRV: return Instruction(out, IL_MAD, to, {s[0], s[2], Modified(s[1], kBias)});
    case GL_MODULATE_SUBTRACT_ZRV: return Instruction(out, IL_MAD, to, {s[0], s[2], Modified(s[1], 0, negate)});
    // A function without a form here leaves the colour as the stage found it.
    default: return Instruction(out, IL_MOV, to, {previousColor});
  }
}

bool IsDot3(GLenum function) {
  return function == GL_DOT3_RGB || function == GL_DOT3_RGBA || function == GL_DOT3_RGB_EXT ||
         function == GL_DOT3_RGBA_EXT;
}

}  // namespace

void G4ResetPixelProgramCache(GlContext& ctx) {
  G4ContextState& state = G4(ctx);
  for (PixelProgramEntry& entry : state.pixelPrograms.Span().first(state.pixelProgramCount)) {
    IcdFree(std::exchange(entry.words, nullptr));
    if (entry.block != 0 && state.lwpClient.handle != nullptr) KifLwpReleaseBlock(state.lwpClient, entry.block);
    entry.block = 0;
  }
  state.pixelPrograms.Reset();
  state.pixelProgramHeads.fill(g4::kNoPixelProgram);
  state.pixelProgramCount = 0;
  state.currentPixelProgram = nullptr;
  state.pixelProgramHeads[0] = 0;
}

uint32_t G4WriteDefaultPixelProgram(GlContext& ctx, PixelProgramEntry& entry) {
  Scratch scratch;
  IlWriter out(scratch.Stream());
  out.Word(kIlStreamMark);
  out.Word(kIlPixelVersion);
  G4AppendPixelOutput(ctx, out, true, 0);
  out.Word(kIlEnd);
  if (out.Failed()) return 0;
  KeepWords(entry, scratch);
  return entry.wordCount;
}

uint32_t G4BuildDefaultPixelProgram(GlContext& ctx) {
  G4ContextState& state = G4(ctx);
  if (state.pixelPrograms.empty()) return 0;
  PixelProgramEntry& entry = state.pixelPrograms[0];
  const uint32_t words = G4WriteDefaultPixelProgram(ctx, entry);
  state.currentPixelProgram = &entry;
  return words;
}

void G4AppendPixelOutput(GlContext&, IlWriter& out, bool first, uint32_t previous) {
  Instruction(out, IL_MOV, With(kColorOutput, kClampedAll), {PreviousColor(first, previous)});
}

void G4AppendTextureSamples(GlContext& ctx, IlWriter& out, bool hasBump) {
  uint32_t bumpUnits = 0;
  uint32_t bumpTargets = 0;
  for (uint32_t unit = 0; unit < UnitCount(ctx); ++unit) {
    const TextureEnvRecord& env = ctx.textureUnits->units[unit].env;
    if (!MovesAUnit(ctx, unit)) continue;
    bumpUnits |= 1u << unit;
    if (hasBump) bumpTargets |= 1u << BumpTargetOf(env);
  }
  const uint32_t sampled = SampledUnits(ctx);
  for (uint32_t unit = 0; unit < kPixelUnits; ++unit) {
    if (!HasBit(sampled, unit) || HasBit(bumpUnits, unit)) continue;
    out.Opcode(IL_TEX, unit);
    out.Operand(Sample(unit), std::nullopt);
    if (HasBit(bumpTargets, unit)) {
      out.Operand(Perturbed(unit), std::nullopt);
    } else {
      out.Operand(Coordinates(unit), ProjectedCoordinates(ctx, unit));
    }
  }
}

void G4AppendBumpMapping(GlContext& ctx, IlWriter& out, uint32_t unit) {
  const uint32_t target = BumpTargetOf(ctx.textureUnits->units[unit].env);
  G4ContextState& state = G4(ctx);
  if (state.stateSet != nullptr && state.lwpClient.handle != nullptr) {
    const Vec4& matrix = ctx.textureUnits->units[unit].bumpRotMatrix;
    KifLwpSetConstants(state.lwpClient, state.stateSet, kPixelUnits + unit, kLwpPixelBank, &matrix, 1);
  }
  out.Opcode(IL_TEX, unit);
  out.Operand(Sample(unit), std::nullopt);
  out.Operand(Coordinates(unit), std::nullopt);
  // The offsets move where the target is read: its coordinates divided by q, which its sample then reads as they
  // stand. The offsets of every map that moves the same target add up.
  if (FirstToMove(ctx, unit, target)) {
    out.Opcode(IL_MOV);
    out.Operand(Perturbed(target), std::nullopt);
    out.Operand(Coordinates(target), ProjectedCoordinates(ctx, target));
  }
  // s' = du m00 + dv m01 + s, then t' = du m10 + dv m11 + t; the added value is read from y.
  Instruction(out, IL_DP2ADD, With(Perturbed(target), IlWriteField(0)),
              {Plain(Sample(unit)), Plain(BumpMatrix(unit)), With(Perturbed(target), IlReplicated(kIlSelectX))});
  Instruction(
      out, IL_DP2ADD, With(Perturbed(target), IlWriteField(1)),
      {Plain(Sample(unit)), With(BumpMatrix(unit), IlSwizzleWord(kIlSelectZ, kIlSelectW, kIlSelectX, kIlSelectX)),
       With(Perturbed(target), IlSwizzleWord(kIlSelectX, kIlSelectY, kIlSelectX, kIlSelectX))});
}

PixelOperand G4TranslateCombineSourceRgb(uint32_t unit, GLenum source, GLenum operand, bool first, uint32_t previous) {
  if (std::optional<PixelOperand> constant = ConstantSource(source, operand)) return *constant;
  const PixelOperand plain = CombineRegister(unit, source, first, previous);
  constexpr uint32_t kInvert = IlInvert::Encode(true);
  switch (operand) {
    case GL_ONE_MINUS_SRC_COLOR: return With(plain.registerWord, kIlIdentitySwizzle | kInvert);
    case GL_SRC_ALPHA: return With(plain.registerWord, kAllAlpha);
    case GL_ONE_MINUS_SRC_ALPHA: return With(plain.registerWord, kAllAlpha | kInvert);
    default: return plain;
  }
}

PixelOperand G4TranslateCombineSourceAlpha(uint32_t unit, GLenum source, GLenum operand, bool first,
                                           uint32_t previous) {
  if (std::optional<PixelOperand> constant = ConstantSource(source, operand)) return *constant;
  const PixelOperand plain = CombineRegister(unit, source, first, previous);
  if (operand == GL_ONE_MINUS_SRC_ALPHA) return With(plain.registerWord, kIlIdentitySwizzle | IlInvert::Encode(true));
  return plain;
}

namespace {

// 4 (a - 1/2).(b - 1/2) into the components of `write`; the extension's forms take no further scale.
void AppendDotProduct(IlWriter& out, GLenum function, float scale, uint32_t unit, std::span<PixelOperand, 3> sources,
                      uint32_t write) {
  const bool scaled = function == GL_DOT3_RGB || function == GL_DOT3_RGBA;
  const uint32_t code = !scaled || scale < 2.0f ? kIlTimes4 : kIlTimes8;
  constexpr uint32_t kBias = IlBias::Encode(true);
  const uint32_t firstExtra = scaled && scale >= 4.0f ? IlTimes2::Encode(true) : 0;
  Instruction(out, IL_DP3,
              With(Result(unit), write | kClamped | IlResultScaleField::Encode(static_cast<IlResultScale>(code))),
              {Modified(sources[0], kBias | firstExtra), Modified(sources[1], kBias)});
}

}  // namespace

void G4AppendCombineRgb(IlWriter& out, GLenum function, float scale, uint32_t unit, std::span<PixelOperand, 3> sources,
                        const PixelOperand& previousColor) {
  if (!IsDot3(function)) {
    return AppendCombine(out, function, kWriteRgb | kClamped | RgbScaleField(scale), kNegateRgb, unit, sources,
                         previousColor);
  }
  AppendDotProduct(out, function, scale, unit, sources, kWriteRgb);
}

void G4AppendCombineAlpha(IlWriter& out, GLenum function, float scale, uint32_t unit,
                          std::span<PixelOperand, 3> sources, const PixelOperand& previousColor) {
  AppendCombine(out, function, kWriteAlpha | kClamped | RgbScaleField(scale), kNegateAlpha, unit, sources,
                previousColor);
}

void G4AppendCombineStage(GlContext& ctx, IlWriter& out, GLenum, uint32_t unit, const TextureObject&, bool first,
                          uint32_t previous) {
  const TextureEnvRecord& env = ctx.textureUnits->units[unit].env;
  const PixelOperand previousColor = PreviousColor(first, previous);
  // A bump unit perturbs another unit's coordinates and passes the colour on.
  if (IsBumpEnvironment(env)) return Instruction(out, IL_MOV, Plain(Result(unit)), {previousColor});
  std::array<PixelOperand, 3> rgb;
  for (uint32_t i = 0; i < 3; ++i) {
    rgb[i] = G4TranslateCombineSourceRgb(unit, env.sourceRgb[i], env.operandRgb[i], first, previous);
  }
  G4AppendCombineRgb(out, env.combineRgb, env.rgbScale, unit, rgb, previousColor);
  if (env.combineRgb == GL_DOT3_RGBA || env.combineRgb == GL_DOT3_RGBA_EXT) {
    // The dot product in alpha too, where the alpha's own scale takes it: DP3 wrote only x, y and z. Under the same
    // scale alpha copies x; under another it is a product of its own, as x is clamped after the colour's scale.
    if (env.combineRgb == GL_DOT3_RGBA_EXT || env.alphaScale == env.rgbScale) {
      return Instruction(out, IL_MOV, With(Result(unit), kWriteAlpha), {With(Result(unit), kAllX)});
    }
    return AppendDotProduct(out, env.combineRgb, env.alphaScale, unit, rgb, kWriteAlpha);
  }
  std::array<PixelOperand, 3> alpha;
  for (uint32_t i = 0; i < 3; ++i) {
    alpha[i] = G4TranslateCombineSourceAlpha(unit, env.sourceAlpha[i], env.operandAlpha[i], first, previous);
  }
  G4AppendCombineAlpha(out, env.combineAlpha, env.alphaScale, unit, alpha, previousColor);
}

void G4AppendClassicStage(GlContext&, IlWriter& out, GLenum baseFormat, GLenum mode, uint32_t unit,
                          const TextureObject&, bool first, uint32_t previous) {
  const PixelOperand d = Plain(Result(unit));
  const PixelOperand tex = Plain(Sample(unit));
  const PixelOperand prev = PreviousColor(first, previous);
  const PixelOperand constant = Plain(EnvColor(unit));
  const auto texSelect = [&](uint32_t selectors) { return With(tex.registerWord, selectors); };
  const auto prevSelect = [&](uint32_t selectors) { return With(prev.registerWord, selectors); };
  const bool rgba = baseFormat == GL_RGBA || baseFormat == GL_LUMINANCE_ALPHA || baseFormat == GL_INTENSITY;
  const bool rgb = baseFormat == GL_RGB || baseFormat == GL_LUMINANCE;
  switch (mode) {
    case GL_REPLACE:
      if (baseFormat == GL_ALPHA)
        return Instruction(out, IL_ADD, d, {prevSelect(kRgbZeroAlpha), texSelect(kZeroRgbAlpha)});
      if (rgb) return Instruction(out, IL_ADD, d, {prevSelect(kZeroRgbAlpha), texSelect(kRgbZeroAlpha)});
      if (rgba) return Instruction(out, IL_MOV, d, {tex});
      break;
    case GL_MODULATE:
      // An alpha texture samples no colour, and leaves the colour alone.
      if (baseFormat == GL_ALPHA) return Instruction(out, IL_MUL, d, {texSelect(kOneRgbAlpha), prev});
      return Instruction(out, IL_MUL, d, {tex, prev});
    case GL_DECAL:
      if (baseFormat == GL_RGB)
        return Instruction(out, IL_ADD, d, {texSelect(kRgbZeroAlpha), prevSelect(kZeroRgbAlpha)});
      // Cp (1 - At) + Ct At in colour, and Ap: the interpolant is At in colour and 0 in alpha.
      if (baseFormat == GL_RGBA) return Instruction(out, IL_LRP, d, {texSelect(kAlphaZeroAlpha), tex, prev});
      break;
    case GL_BLEND:
      if (baseFormat == GL_INTENSITY) return Instruction(out, IL_LRP, d, {tex, constant, prev});
      if (rgb || rgba || baseFormat == GL_ALPHA) {
        Instruction(out, IL_LRP, With(d.registerWord, kWriteRgb), {tex, constant, prev});
        return Instruction(out, IL_MUL, With(d.registerWord, kWriteAlpha), {tex, prev});
      }
      break;
    case GL_ADD: {
      // An intensity is added to alpha too; the other formats multiply it. The sum is clamped, as every other mode's
      // result is in range, so that the next stage reads at most 1.
      const PixelOperand clamped = With(d.registerWord, kClampedAll);
      if (baseFormat == GL_INTENSITY) return Instruction(out, IL_ADD, clamped, {prev, tex});
      return Instruction(out, IL_MAD, clamped, {prev, texSelect(kOneRgbAlpha), texSelect(kRgbZeroAlpha)});
    }
    default: break;
  }
  // A mode or format without a function here leaves the colour as the stage found it.
  Instruction(out, IL_MOV, d, {prev});
}

void G4SelectPixelProgram(GlContext& ctx) {
  if (ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentShading)) return CompileFragmentShading(ctx);
  G4ContextState& state = G4(ctx);
  // Without its library context the layer has nowhere to register a program.
  if (state.lwpClient.handle == nullptr || state.stateSet == nullptr) return;
  if (state.pixelPrograms.empty() && !RestartCache(ctx)) return;
  const Key words = BuildKey(ctx);
  PixelProgramEntry* entry = FindEntry(state, words);
  if (entry == nullptr) entry = AddEntry(ctx, words);
  if (entry == nullptr) return;
  Bind(ctx, *entry);
  LoadConstants(ctx);
}

}  // namespace zrv::gl
