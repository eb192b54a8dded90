// Vertex shaders, and the vertex programs that the front end records as shaders, compiled into IL vertex streams:
// each context's compiled form, with its register tables and the staged values of its constants.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "common/flags.h"
#include "opengl/base/allocation.h"
#include "opengl/base/vector.h"
#include "opengl/shading/software/interpreter.h"
#include "opengl/state/compiled_vertex_form.h"
#include "opengl/state/shader_counts.h"

namespace zrv::gl {

struct LwpClient;

enum class DirtyBitA : uint32_t;

inline constexpr uint32_t kG4VertexInputRegisters = 24;
inline constexpr uint32_t kG4ShaderTexCoordUnits = 8;

// The input-binding codes beyond the front end's binding keys.
inline constexpr uint32_t kG4UnboundVariantInput = 26;
inline constexpr uint32_t kG4NoInput = 27;

// Where the compile put a symbol. Kept in the symbol's layerData.
struct G4SymbolRegisters {
  uint32_t number = 0;
  uint32_t component = 0;  // of a scalar
  std::array<uint32_t, 4> rows{};
};

struct G4CompiledVertexShader : CompiledVertexForm {
  static constexpr uint32_t kInitialWords = 512;
  static constexpr uint32_t kWordGrowth = 64;
  static constexpr uint32_t kInitialTemporaries = 32;
  static constexpr uint32_t kInitialConstants = 256;
  static constexpr uint32_t kRegisterGrowth = 64;

  struct InputRegister {
    Vec4 value{};
    bool used = false;
  };
  struct InputBinding {
    uint32_t code = kG4NoInput;
    uint32_t unit = 0;
    uint32_t variant = 0;  // the symbol of an unbound variant, whose array may feed the register
  };
  struct TemporaryRegister {
    bool used = false;
    uint32_t components = 0;            // in use, 0 to 4
    std::array<uint32_t, 4> symbols{};  // the index of the symbol in each component, x first
  };

  bool compiled = false;  // the stream is whole and may be bound
  uint32_t blockId = 0;   // 0 until the stream is registered
  // The library context that holds the stream: the compiling context's, which outlives the form.
  const LwpClient* blockClient = nullptr;
  uint32_t wordCount = 0;
  OwnedArray<uint32_t> words;  // its size is its capacity

  std::array<InputRegister, kG4VertexInputRegisters> inputs{};
  std::array<InputBinding, kG4VertexInputRegisters> inputBindings{};
  std::array<uint8_t, kG4ShaderTexCoordUnits> unitFlags{};  // The units whose coordinates the stream writes.

  OwnedArray<TemporaryRegister> temporaries;
  OwnedArray<uint8_t> constantsUsed;
  uint32_t constantRegisters = 0;  // in use: 1 for a scalar or a vector, 4 for a matrix
  // Of a shader that writes the fog coordinate: the register of the fog function's constants, after its own.
  std::optional<uint32_t> fogConstant;

  // Symbol indices, in symbol order.
  OwnedArray<uint32_t> unboundConstants;  // unbound invariants and local constants
  uint32_t unboundConstantCount = 0;
  OwnedArray<uint32_t> boundInvariants;
  uint32_t boundInvariantCount = 0;
  Flags<DirtyBitA> boundInvariantGroups;
  Flags<DirtyBitA> stateGroups;  // the GL state that any of its constants is taken from

  OwnedArray<Vec4> staging;  // a vector for each constant register in use
  uint32_t inputCount = 0;
  uint32_t temporariesUsed = 0;
  bool constantsDirty = false;
  bool writesBackColors = false;  // which the card has no outputs for: under two-sided colouring the processor runs it
  bool writesPointSize = false;   // the same once the program sizes points
  bool refusedByLink =
      false;  // the library linked no programs with it: the processor runs it until it is compiled again

  // The same shader for the software pipeline, which runs it whenever the processor transforms.
  VsCompiledShader interpreter;
};

// The limits of the optimised shaders; also takes the layer's bookkeeping record of the context.
inline constexpr VsCounts kG4OptimizedShaderLimits{256, 17, 256, 256, 32};
void G4InitVertexShaderLimits(GlContext& ctx);

// The compiled forms of a shader, one for each context that shares its table.
bool G4AllocCompiledVertexShaders(GlContext& ctx, VertexShaderRecord& record);
void G4FreeCompiledVertexShaders(GlContext& ctx, VertexShaderRecord& record, bool all);
void G4FreeLeavingVertexShader(GlContext& ctx, VertexShaderRecord& record);
void G4FreeCompiledVertexShader(G4CompiledVertexShader* compiled);
G4CompiledVertexShader* G4CompiledFormOf(const GlContext& ctx, const VertexShaderRecord& record);
// The VsInterpreterForm slot: the interpreter's form within this context's compiled form.
VsCompiledShader* G4InterpreterFormOf(const GlContext& ctx, const VertexShaderRecord& record);

// Builds the interpreter's form, then translates the shader into an IL stream and writes it, with its listing, to the
// debug file. A shader that cannot be translated records GL_INVALID_OPERATION and has zero counts; one that the card
// cannot run keeps the interpreter's counts. False only for want of memory.
bool G4CompileVertexShader(GlContext& ctx, VertexShaderRecord& record);

// Copies the values of the unbound invariants and local constants into the staging array.
void G4StageVertexShaderConstants(const VertexShaderRecord& record, G4CompiledVertexShader& compiled);
// The fog function's constants from the context's fog state: {scale, factor, GL_EXP2, GL_LINEAR}, the last two 1 or 0.
Vec4 G4ShaderFogConstants(const GlContext& ctx);

void G4MarkVertexShaderDirty(GlContext& ctx, VertexShaderRecord& record);

// The value procedures of a compiled shader: into the staging array, by the symbol's constant register.
void G4SetVertexShaderConstant1(GlContext& ctx, VertexShaderRecord& record, const VsSymbol& symbol);
void G4SetVertexShaderConstant4(GlContext& ctx, VertexShaderRecord& record, const VsSymbol& symbol);
void G4SetVertexShaderConstant16(GlContext& ctx, VertexShaderRecord& record, const VsSymbol& symbol);
// And of one that is not compiled: into the input register table, by the symbol's input register.
void G4SetVertexShaderInput1(GlContext& ctx, VertexShaderRecord& record, const VsSymbol& symbol);
void G4SetVertexShaderInput4(GlContext& ctx, VertexShaderRecord& record, const VsSymbol& symbol);
void G4SetVertexShaderInput16(GlContext& ctx, VertexShaderRecord& record, const VsSymbol& symbol);

}  // namespace zrv::gl
