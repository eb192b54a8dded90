// The compiled forms of vertex shaders, their limits, and the procedures that give their symbols new values.
#include "opengl/layers/g4/programs/vertex_shader.h"

#include <utility>

#include "opengl/context/context.h"
#include "opengl/layers/g4/state/lwp_bridge.h"
#include "opengl/shading/vshader/table.h"
#include "opengl/state/fog_state.h"
#include "opengl/state/shader_state.h"

namespace zrv::gl {
namespace {

using Compiled = G4CompiledVertexShader;

Owned<Compiled> CreateCompiled() {
  Owned<Compiled> compiled = MakeOwned<Compiled>();
  // Either all the tables are allocated or the caller gets null, and the owner frees whatever had
  // been allocated.
  if (!compiled || !compiled->words.Allocate(Compiled::kInitialWords) ||
      !compiled->temporaries.Allocate(Compiled::kInitialTemporaries) ||
      !compiled->constantsUsed.Allocate(Compiled::kInitialConstants)) {
    return nullptr;
  }
  compiled->inputs[0].used = true;
  return compiled;
}

// The flag is tested before layerData is read, so a symbol that the compiled form does not use
// gives null.
const G4SymbolRegisters* RegistersOf(const VsSymbol& symbol) {
  return symbol.usedByCompiled ? static_cast<const G4SymbolRegisters*>(symbol.layerData) : nullptr;
}

// The staged vectors of the symbol's constant registers, or none when the compiled form does not read it.
std::span<Vec4> StagingOf(GlContext& ctx, const VertexShaderRecord& record, const VsSymbol& symbol, uint32_t rows) {
  Compiled* compiled = G4CompiledFormOf(ctx, record);
  const G4SymbolRegisters* registers = RegistersOf(symbol);
  // The whole run must fit, or the span is empty and the setters write nothing. With 8 staged
  // vectors, a matrix at register 4 fits exactly, while one at register 6 would need 10 and is
  // refused.
  if (!compiled || !compiled->compiled || !registers || registers->number + rows > compiled->staging.size()) return {};
  return compiled->staging.Span().subspan(registers->number, rows);
}

// The same for its input registers.
std::span<Compiled::InputRegister> InputsOf(GlContext& ctx, const VertexShaderRecord& record, const VsSymbol& symbol,
                                            uint32_t rows) {
  Compiled* compiled = G4CompiledFormOf(ctx, record);
  const G4SymbolRegisters* registers = RegistersOf(symbol);
  // The input table has its fixed size from creation, so unlike the staging array it needs no
  // finished compile. A matrix may start at register 20 of the 24 at the latest.
  if (!compiled || !registers || registers->number + rows > compiled->inputs.size()) return {};
  return std::span(compiled->inputs).subspan(registers->number, rows);
}

// A matrix arrives column by column and lives a row to a register.
void StoreRows(std::span<const float> matrix, auto row) {
  // Row 0 takes elements 0, 4, 8 and 12, so a translation in elements 12 to 14 ends up in the w of
  // the first three rows. The callback chooses where each row goes, which lets staging and inputs
  // share this.
  for (uint32_t i = 0; i < 4; ++i) row(i) = Vec4{matrix[i], matrix[i + 4], matrix[i + 8], matrix[i + 12]};
}

}  // namespace

void G4InitVertexShaderLimits(GlContext& ctx) { ctx.vertexShader->vsMaxOptimizedLimits = kG4OptimizedShaderLimits; }

G4CompiledVertexShader* G4CompiledFormOf(const GlContext& ctx, const VertexShaderRecord& record) {
  return CompiledFormOf<Compiled>(ctx, record);
}

VsCompiledShader* G4InterpreterFormOf(const GlContext& ctx, const VertexShaderRecord& record) {
  Compiled* compiled = G4CompiledFormOf(ctx, record);
  // The pointer leads into the compiled form and must not be kept after that form is freed.
  return compiled != nullptr ? &compiled->interpreter : nullptr;
}

bool G4AllocCompiledVertexShaders(GlContext&, VertexShaderRecord& record) {
  for (CompiledVertexForm*& slot : record.compiledSlots.Span()) {
    // Filled slots are passed over, so a call after a failure carries on with those still empty;
    // the forms made before the failure stay in place.
    if (slot) continue;
    Owned<Compiled> compiled = CreateCompiled();
    if (!compiled) return false;
    slot = compiled.release();
  }
  return true;
}

// The form's reference to its stream goes with it, so that rebuilds and new recordings leave the library no fuller.
void G4FreeCompiledVertexShader(G4CompiledVertexShader* compiled) {
  // A reference can be given back only through a client that still has its handle. The id becomes
  // 0 in the same step, so it cannot be released twice.
  if (compiled != nullptr && compiled->blockId != 0 && compiled->blockClient != nullptr &&
      compiled->blockClient->handle != nullptr) {
    KifLwpReleaseBlock(*compiled->blockClient, std::exchange(compiled->blockId, 0));
  }
  IcdDelete(compiled);
}

void G4FreeCompiledVertexShaders(GlContext& ctx, VertexShaderRecord& record, bool all) {
  const uint32_t own = ctx.vertexShader->vsContextSlot;
  for (uint32_t slot = 0; slot < record.compiledSlots.size(); ++slot) {
    // Without all, the forms of the other contexts that share the shader are left alone.
    if (!all && slot != own) continue;
    G4FreeCompiledVertexShader(TakeCompiledFormFrom<Compiled>(record.compiledSlots, slot));
  }
}

// A context that leaves the table gives up all that it compiled, with its streams in the library.
void G4FreeLeavingVertexShader(GlContext& ctx, VertexShaderRecord& record) {
  G4FreeCompiledVertexShaders(ctx, record, /*all=*/false);
}

void G4StageVertexShaderConstants(const VertexShaderRecord& record, G4CompiledVertexShader& compiled) {
  for (uint32_t index : compiled.unboundConstants.Span().first(compiled.unboundConstantCount)) {
    const VsSymbol& symbol = record.symbols[index];
    const G4SymbolRegisters* registers = RegistersOf(symbol);
    if (!registers) continue;
    // The staging array must already reach the last register of each listed symbol: the span runs
    // from the symbol's first register to the end, and a matrix writes four vectors of it.
    const std::span<Vec4> staged = compiled.staging.Span().subspan(registers->number);
    switch (symbol.dataType) {
      // A scalar sets x alone and leaves the rest of its vector unchanged.
      case GL_SCALAR_EXT: staged[0][kX] = symbol.value[0]; break;
      case GL_VECTOR_EXT: std::copy_n(symbol.value, 4, staged[0].begin()); break;
      default: StoreRows(symbol.Value(), [&](uint32_t row) -> Vec4& { return staged[row]; });
    }
  }
}

Vec4 G4ShaderFogConstants(const GlContext& ctx) {
  const FogState& fog = *ctx.fog;
  switch (fog.mode) {
    case GL_LINEAR: {
      // Fog that starts where it ends has no ramp.
      const float range = fog.end - fog.start;
      // The linear factor (end - c) / (end - start) is split into a constant and a multiplier of
      // c. Start 10 and end 50 give 1.25 and -0.025, so c = 30 yields 1.25 - 0.75 = 0.5. An empty
      // range gives zeros instead of a division by zero.
      const float inverse = range == 0.0f ? 0.0f : 1.0f / range;
      return {fog.end * inverse, -inverse, 0.0f, 1.0f};
    }
    // The density is squared here because this exponent is -(density * c) squared: density 0.5
    // gives -0.25, and c = 2 then gives -0.25 * 4 = -1.
    case GL_EXP2: return {0.0f, -fog.density * fog.density, 1.0f, 0.0f};
    default: return {0.0f, -fog.density, 0.0f, 0.0f};
  }
}

void G4MarkVertexShaderDirty(GlContext& ctx, VertexShaderRecord& record) {
  // Only this context's form is marked. Its interpreter form is emptied in place, so a pointer
  // from G4InterpreterFormOf stays valid but leads to an empty form.
  if (Compiled* compiled = G4CompiledFormOf(ctx, record)) {
    compiled->constantsDirty = true;
    compiled->interpreter = {};
  }
}

void G4SetVertexShaderConstant1(GlContext& ctx, VertexShaderRecord& record, const VsSymbol& symbol) {
  // The span holds one vector or none, so the loop also serves as the test for a symbol without
  // staging.
  for (Vec4& staged : StagingOf(ctx, record, symbol, 1)) staged[kX] = symbol.value[0];
}

void G4SetVertexShaderConstant4(GlContext& ctx, VertexShaderRecord& record, const VsSymbol& symbol) {
  for (Vec4& staged : StagingOf(ctx, record, symbol, 1)) std::copy_n(symbol.value, 4, staged.begin());
}

void G4SetVertexShaderConstant16(GlContext& ctx, VertexShaderRecord& record, const VsSymbol& symbol) {
  const std::span<Vec4> staged = StagingOf(ctx, record, symbol, 4);
  // StoreRows asks for rows 0 to 3 whatever the span's size, so an empty one must stop here.
  if (staged.empty()) return;
  StoreRows(std::span<const float>(symbol.value, 16), [&](uint32_t row) -> Vec4& { return staged[row]; });
}

void G4SetVertexShaderInput1(GlContext& ctx, VertexShaderRecord& record, const VsSymbol& symbol) {
  const G4SymbolRegisters* registers = RegistersOf(symbol);
  for (Compiled::InputRegister& input : InputsOf(ctx, record, symbol, 1)) {
    // The registers cannot be null inside the loop, since InputsOf gives an empty span in that
    // case. A scalar writes only its own component: component 2 changes z and leaves x, y and w to
    // their present values.
    input.value[registers->component] = symbol.value[0];
  }
}

void G4SetVertexShaderInput4(GlContext& ctx, VertexShaderRecord& record, const VsSymbol& symbol) {
  for (Compiled::InputRegister& input : InputsOf(ctx, record, symbol, 1)) {
    std::copy_n(symbol.value, 4, input.value.begin());
  }
}

void G4SetVertexShaderInput16(GlContext& ctx, VertexShaderRecord& record, const VsSymbol& symbol) {
  const std::span<Compiled::InputRegister> inputs = InputsOf(ctx, record, symbol, 4);
  if (inputs.empty()) return;
  // Only the values change; the used marks of the four registers stay as they were.
  StoreRows(std::span<const float>(symbol.value, 16), [&](uint32_t row) -> Vec4& { return inputs[row].value; });
}

}  // namespace zrv::gl
