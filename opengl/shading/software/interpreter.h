// The software back end's form of a vertex shader: for each instruction, a procedure made for the shapes of its
// operands and the places where those lie.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/base/vector.h"
#include "opengl/shading/vshader/instruction.h"
#include "opengl/shading/vshader/symbols.h"
#include "opengl/state/compiled_vertex_form.h"

namespace zrv::gl {

struct GlContext;
struct VertexShaderRecord;

// The inputs that a software vertex has no field for. The values of unbound variants follow them in the vertex's block.
struct VsInputBlock {
  PerFace<std::array<Color, 4>> materialColors;  // ambient, diffuse, specular, emission
  PerFace<float> shininess;
  Vec4 fogCoord;
};
inline constexpr uint32_t kFixedInputWords = sizeof(VsInputBlock) / sizeof(float);

enum VsLocationBase : uint32_t {
  VS_LOC_ABSOLUTE,
  VS_LOC_VERTEX,
  VS_LOC_INPUT_BLOCK,
  VS_LOC_INPUT_VERTEX,  // a copy of the vertex, whose outputs take the fields of its inputs
  kLocationBases,
};

struct VsLocation {
  VsLocationBase base = VS_LOC_ABSOLUTE;
  uintptr_t offset = 0;  // in bytes
};

// The addresses of the bases, for one vertex.
struct VsFrame {
  float* At(const VsLocation& location) const {
    return reinterpret_cast<float*>(bases[location.base] + location.offset);
  }

  std::array<uintptr_t, kLocationBases> bases{};
};

struct VsOpEntry;
using VsOpProc = void (*)(const VsOpEntry&, const VsFrame&);

struct VsOpEntry {
  VsOpProc proc = nullptr;
  VsLocation result;
  std::array<VsLocation, 3> sources;

  // For the operations that take more than operands.
  VsSelectors selectors = kIdentitySelectors;
  uint32_t writeMask = kAllComponents;
  uint32_t element = 0;  // a component's number, or the index of the array element that is named
  const VsSymbolList* symbols = nullptr;
};

struct VsCompiledShader : CompiledVertexForm {
  bool built = false;
  OwnedArray<VsOpEntry> operations;
  OwnedArray<float> inputTemplate;  // as large as a vertex's block; keeps the latest values of the unbound variants
};

VsCompiledShader* InterpreterFormOf(const GlContext& ctx, const VertexShaderRecord& record);

// The default CompileVertexShader. Without memory it leaves the context's form unbuilt.
[[nodiscard]] bool ProgBuildVertexShaderInterpreter(GlContext& ctx, VertexShaderRecord& record);
// The same into a form that a layer keeps.
[[nodiscard]] bool ProgBuildInterpreterForm(VertexShaderRecord& record, VsCompiledShader& compiled);

// For a symbol that the compile has seen.
VsLocation ProgGetSymbolLocation(const VsSymbol& symbol);

VsOpProc ProgSelectOperation(const VertexShaderRecord& record, const VsRecordedInstruction& instruction);

}  // namespace zrv::gl
