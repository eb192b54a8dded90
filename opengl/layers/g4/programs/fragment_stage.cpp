#include "opengl/layers/g4/programs/fragment_stage.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>

#include "opengl/base/texture_unit_counts.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/state_change.h"
#include "opengl/il/pixel_program.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/layers/g4/g4_context.h"
#include "opengl/layers/g4/programs/fragment_program.h"
#include "opengl/layers/g4/programs/fragment_shader.h"
#include "opengl/layers/g4/state/state_words.h"
#include "opengl/lwp/library/state_layout.h"
#include "opengl/shading/fragment/parameters.h"
#include "opengl/shading/fragment/record.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/fragment_program_enables.h"
#include "opengl/state/fragment_program_state.h"
#include "opengl/state/fragment_shader_state.h"
#include "opengl/state/program_state.h"
#include "opengl/state/texture_enables.h"
#include "opengl/state/unit_textures.h"

namespace zrv::gl {
namespace {

// The units that a fragment shader's sample reads a texture of: those with an enabled target and a texture on it.
uint32_t TexturedUnits(const GlContext& ctx) {
  uint32_t units = 0;
  for (uint32_t unit = 0; unit < kFragmentShaderRegisters; ++unit) {
    if (ctx.textureEnables->TexImageUnitEnables[unit].Empty() || ctx.unitTextures->unitTexture[unit] == nullptr)
      continue;
    units |= 1u << unit;
  }
  return units;
}

void Forget(GlContext& ctx, uint32_t& block) {
  if (block != 0) KifLwpReleaseBlock(G4(ctx).lwpClient, block);
  block = 0;
}

// The stream given to the library in place of the one before; the old block goes back.
void Register(GlContext& ctx, uint32_t& block, const OwnedArray<uint32_t>& words, uint32_t count) {
  Forget(ctx, block);
  block = KifLwpInternBlock(G4(ctx).lwpClient, words.data(), 4 * count);
}

void SetConstant(GlContext& ctx, uint32_t slot, const Vec4& value) {
  G4ContextState& state = G4(ctx);
  KifLwpSetConstants(state.lwpClient, state.stateSet, slot, kLwpPixelBank, &value, 1);
}

void UsePixelProgram(GlContext& ctx, uint32_t block) {
  if (block != 0) G4SetStateWord(*G4(ctx).stateSet, lwp_word::kPixelProgram, block);
}

bool Ready(const GlContext& ctx) { return G4(ctx).lwpClient.handle != nullptr && G4(ctx).stateSet != nullptr; }

constexpr std::string_view kIlHeader = "!!ILfs1.0\n";

std::span<const std::byte> IlTokensOf(const ParsedFragmentProgram& parsed) {
  return std::as_bytes(std::span(parsed.text).subspan(std::min(parsed.text.size(), kIlHeader.size())));
}

// A program given as IL tokens is already in the library's form: its words, checked when it was loaded, go to the
// library as they are.
bool CopyIlTokens(const ParsedFragmentProgram& parsed, IlTokenStream words) {
  const std::span<const std::byte> tokens = IlTokensOf(parsed);
  const size_t count = tokens.size() / sizeof(uint32_t);
  if (!words.array.Allocate(count)) return false;
  std::memcpy(words.array.data(), tokens.data(), count * sizeof(uint32_t));
  words.count = static_cast<uint32_t>(count);
  return true;
}

// The tokens' literals go to the pixel bank as the other programs' do, whenever the program is made current; a
// constant that the tokens give no literal for reads the program's local parameter of its number.
void UploadIlConstants(GlContext& ctx, const FragmentProgramRecord& program) {
  IlPixelProgramInfo info;
  if (!IlDescribePixelProgram(IlTokensOf(*program.parsed), info)) return;
  for (uint32_t k = 0; k < kIlPixelConstants; ++k) {
    if (HasBit(info.literalMask, k)) {
      const std::array<float, 4>& literal = info.literals[k];
      SetConstant(ctx, k, Vec4{literal[0], literal[1], literal[2], literal[3]});
    } else if (k < program.localParameters.size()) {
      SetConstant(ctx, k, program.localParameters[k]);
    }
  }
}

}  // namespace

void G4UploadFragmentProgramParameters(GlContext& ctx, const FragmentProgramRecord& program) {
  if (!program.parsed) return;
  const ParsedFragmentProgram& parsed = *program.parsed;
  for (uint32_t slot = 0; slot < parsed.parameters.size(); ++slot) {
    const FragmentProgramBinding& binding = parsed.parameters[slot];
    if (binding.item == FP_ITEM_CONSTANT) continue;
    Vec4 value{};
    ProgFetchStateParameter(ctx, binding, value);
    SetConstant(ctx, slot, value);
  }
  if (parsed.fogMode != 0) {
    const std::array<Vec4, 2> fog = G4FragmentFogConstants(ctx, parsed);
    for (uint32_t i = 0; i < fog.size(); ++i) SetConstant(ctx, G4FragmentFogRegister(parsed) + i, fog[i]);
  }
  if (parsed.usage.readsPosition && G4FragmentViewportFits(parsed)) {
    const std::array<Vec4, 2> viewport = G4FragmentViewportConstants(ctx);
    for (uint32_t i = 0; i < viewport.size(); ++i)
      SetConstant(ctx, G4FragmentViewportRegister(parsed) + i, viewport[i]);
  }
}

bool G4CompileFragmentProgram(GlContext& ctx, FragmentProgramRecord& program, bool force) {
  if (!Ready(ctx)) return true;
  const HardwareLock lock(ctx.SharesObjects);
  if (!lock) return true;
  const uint32_t slot = ctx.programs->contextSlot;
  if (!ProgGrowFragmentCompiledSlots(program, slot + 1)) {
    IcdSetGlError(GL_OUT_OF_MEMORY);
    return true;
  }
  bool fresh = false;
  G4CompiledFragmentProgram* compiled = MakeCompiledFormIn<G4CompiledFragmentProgram>(program.compiled, slot, fresh);
  if (compiled == nullptr) {
    IcdSetGlError(GL_OUT_OF_MEMORY);
    return true;
  }
  // The sets are chosen once the program is bound, after the check that compiled it as it was loaded.
  const DerivedFragmentProgramState& derived = ctx.fragmentProgram->derived;
  const bool setsMoved =
      compiled->fogSet != derived.fogInterpolator || compiled->positionSet != derived.positionInterpolator;
  if (fresh || force || compiled->block == 0 || setsMoved) {
    OwnedArray<uint32_t> words;
    uint32_t count = 0;
    const bool built = program.parsed->isIlText
                           ? CopyIlTokens(*program.parsed, {words, count})
                           : G4BuildFragmentProgramStream(ctx, *program.parsed,
                                                          ctx.textureUnitCounts->MaxTextureImageUnits, {words, count});
    if (built) {
      Register(ctx, compiled->block, words, count);
      compiled->fogSet = derived.fogInterpolator;
      compiled->positionSet = derived.positionInterpolator;
    } else {
      // The program as it is now has no stream: the error says so, the stream of what it was stands in for it no
      // longer, and the next draw builds it again.
      IcdSetGlError(GL_OUT_OF_MEMORY);
      Forget(ctx, compiled->block);
      CoreMarkDirty(ctx, DirtyBitA::kFragmentProgram);
    }
  }
  ctx.dirty->DirtyFragmentProgramParts = {};
  // The literals lie in the same bank as the environment colours and every other program's constants, so they are
  // loaded whenever the program is made current, with the parameters.
  G4ForEachFragmentProgramLiteral(*program.parsed,
                                  [&](uint32_t at, const Vec4& value) { SetConstant(ctx, at, value); });
  G4UploadFragmentProgramParameters(ctx, program);
  if (program.parsed->isIlText) UploadIlConstants(ctx, program);
  if (ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentProgram)) UsePixelProgram(ctx, compiled->block);
  return true;
}

void G4UploadFragmentShaderConstants(GlContext& ctx, const G4CompiledFragmentShader& compiled) {
  const FragmentShaderTable* table = ctx.fragmentShaders->table;
  for (uint32_t i = 0; i < kFragmentShaderConstants; ++i) {
    if (HasBit(compiled.constantMask, i)) {
      SetConstant(ctx, i, compiled.constants[i]);
    } else if (table != nullptr && table->globalConstants[i].isSet) {
      SetConstant(ctx, i, table->globalConstants[i].value);
    }
  }
}

bool G4CompileFragmentShader(GlContext& ctx) {
  FragmentShaderState& state = *ctx.fragmentShaders;
  if (!Ready(ctx) || state.table == nullptr) return true;
  const HardwareLock lock(ctx.SharesObjects);
  if (!lock) return true;
  // While a shader is being defined the empty stand-in is in force: a half-recorded shader is never compiled.
  FragmentShaderRecord& shader = state.InForce();
  if (!shader.compiledForms.Reserve(size_t{state.contextSlot} + 1)) {
    IcdSetGlError(GL_OUT_OF_MEMORY);
    return true;
  }
  bool fresh = false;
  G4CompiledFragmentShader* compiled =
      MakeCompiledFormIn<G4CompiledFragmentShader>(shader.compiledForms, state.contextSlot, fresh);
  if (compiled == nullptr) {
    IcdSetGlError(GL_OUT_OF_MEMORY);
    return true;
  }
  const uint32_t textured = TexturedUnits(ctx);
  if (fresh || compiled->needsRecompile || state.shaderChanged || compiled->texturedUnits != textured) {
    OwnedArray<uint32_t> words;
    uint32_t count = 0;
    if (G4BuildFragmentShaderStream(shader, textured, {words, count})) {
      compiled->texturedUnits = textured;
      compiled->constantMask = 0;
      for (uint32_t i = 0; i < kFragmentShaderConstants; ++i) {
        if (!shader.localConstants[i].isSet) continue;
        compiled->constantMask |= 1u << i;
        compiled->constants[i] = shader.localConstants[i].value;
      }
      Register(ctx, compiled->block, words, count);
      compiled->needsRecompile = false;
      state.shaderChanged = false;
    }
  }
  G4UploadFragmentShaderConstants(ctx, *compiled);
  if (ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentShader) &&
      !ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentProgram)) {
    UsePixelProgram(ctx, compiled->block);
  }
  return true;
}

}  // namespace zrv::gl
