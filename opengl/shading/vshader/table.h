// The vertex shaders and global symbols of a share group. Whoever reads or changes them holds the hardware lock if the
// context shares objects; nothing declared here takes it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "common/flags.h"
#include "opengl/base/allocation.h"
#include "opengl/shading/vshader/instruction.h"
#include "opengl/shading/vshader/symbols.h"
#include "opengl/state/compiled_vertex_form.h"
#include "opengl/state/shader_counts.h"

namespace zrv::gl {

struct GlContext;

// The built-in inputs that a compiled shader reads.
enum class VsInput : uint32_t {
  kColor = 0x1,
  kSecondaryColor = 0x2,
  kTexCoords = 0x4,
  kNormal = 0x8,
  kFogCoord = 0x40,
  kWeights = 0x80,
};

struct VertexShaderRecord {
  std::span<VsRecordedInstruction> Instructions() const { return {instructions.data(), instructionCount}; }

  GLuint name = 0;
  bool ownedByProgram = false;  // the translation of a vertex program

  uint32_t instructionCount = 0;
  OwnedArray<VsRecordedInstruction> instructions;
  VsSymbolList symbols;    // its locals and local constants, and copies of the global symbols that it names
  uint32_t mvpSymbol = 0;  // the index of the combined matrix, once the simplifier has brought that in

  // The back end's.
  CompiledVertexForms compiledSlots;  // one for each context that has used the table
  VsCounts counts;
  Flags<VsInput> inputMask;
  uint32_t texCoordInputUsed = 0;  // a bit for each unit
  uint32_t texCoordOutputFlag = 0;
  uint32_t layerWord = 0;
  bool hardwareCapable = false;
  bool writesPointSize = false;
};

// Lets the back end release its compiled forms first.
struct VertexShaderDeleter {
  void operator()(VertexShaderRecord* record) const;

  GlContext* ctx = nullptr;
};
using OwnedVertexShader = std::unique_ptr<VertexShaderRecord, VertexShaderDeleter>;

// A built-in parameter that has a symbol.
struct VsParameterBinding {
  uint32_t key = 0;
  uint32_t index = 0;
  GLuint symbolId = 0;
  Owned<VsParameterBinding> next;
};

struct VertexShaderTable {
  static constexpr size_t kBindingBuckets = 32;

  std::span<VertexShaderRecord*> Shaders() const { return {shaders.data(), shaderCount}; }

  uint32_t refCount = 1;
  uint32_t contextSlotCount = 1;

  uint32_t shaderCount = 0;
  OwnedArray<VertexShaderRecord*> shaders;  // owned; the first is the default shader, of name 0
  GLuint nextShaderName = 1;

  VsSymbolList globalSymbols;  // the variants and invariants; its placeholder is bound to GL_MVP_MATRIX_EXT
  GLuint nextSymbolId = 1;     // for local symbols too
  std::array<Owned<VsParameterBinding>, kBindingBuckets> bindingBuckets;
};

// This context's entry in every shader's compiledSlots.
uint32_t CompiledSlotOf(const GlContext& ctx);
// This context's form of the shader, or null.
template <VertexFormType Form>
Form* CompiledFormOf(const GlContext& ctx, const VertexShaderRecord& record) {
  return CompiledFormIn<Form>(record.compiledSlots, CompiledSlotOf(ctx));
}
VsSymbolList& GlobalSymbols(const GlContext& ctx);

// Finds a vertex program's shader. The application's names never lead to one of those, nor theirs to one of its.
VertexShaderRecord* ProgFindVertexShader(const GlContext& ctx, GLuint name);

// Null when memory ran out as the context joined the table; ProgAllocCompiledSlots tries again.
[[nodiscard]] bool ProgAllocCompiledSlots(GlContext& ctx, VertexShaderRecord& record);

// An empty record that is in no table yet. Null without memory.
[[nodiscard]] OwnedVertexShader ProgInitVertexShaderRecord(GlContext& ctx);

// The same, at the end of the table.
[[nodiscard]] VertexShaderRecord* ProgAddVertexShader(GlContext& ctx, GLuint name);

// Puts the record in the place of the table's shader of the same name and owner. False when there is none.
bool ProgReplaceVertexShader(GlContext& ctx, OwnedVertexShader record);

// Tells every context of the table that the shader has new instructions.
void ProgAnnounceVertexShader(GlContext& ctx, VertexShaderRecord& record);

// The back end's compile, and its later optimisation. False without memory.
[[nodiscard]] bool ProgCompileVertexShader(GlContext& ctx, VertexShaderRecord& record);

// For a layer whose compiled form no longer fits the state. False without memory.
bool ProgRecompileVertexShader(GlContext& ctx, VertexShaderRecord& record);

// The shaders of vertex programs. None of these three disturbs the application's binding.
// Answers the name of a new, empty shader, or 0 without memory.
[[nodiscard]] GLuint ProgCreateProgramShader(GlContext& ctx);
// Makes it the shader that runs while GL_VERTEX_PROGRAM_ARB is enabled, and marks the state if that is now.
void ProgBindProgramShader(GlContext& ctx, GLuint name);
// Whichever context had it bound falls back on the default shader. Name 0 is ignored.
void ProgDeleteProgramShader(GlContext& ctx, GLuint name);

}  // namespace zrv::gl
