// The values that the interpreter of a compiled shader reads and writes on the processor: the inputs of a vertex, the
// constants, the values of unbound variants that each vertex carries, and the outputs that go back into the vertex.
#pragma once

#include <array>
#include <span>

#include "opengl/layers/g2/programs/vertex_engine/interpreter.h"

namespace zrv::gl {

// Room for the inputs and temporaries of one run; the engine's sizes need no allocation.
class G2VsRunScratch {
 public:
  // False without memory.
  [[nodiscard]] bool Prepare(const G2CompiledVertexShader& compiled);

  std::span<VsVector> inputs;
  std::span<VsVector> temporaries;

 private:
  std::array<VsVector, kG2InputSlots> inputSpace_{};
  std::array<VsVector, kG2TemporarySlots> temporarySpace_{};
  OwnedArray<VsVector> grown_;
};

// The unbound variants' values that the vertex carries, then the attributes and material values that the program's
// bound variants read. A block of another size than the input map is read only as far as both go.
void G2VsLoadInputs(const GlContext& ctx, const VertexShaderRecord& shader, const SwVertex& vertex,
                    std::span<VsVector> inputs);
// The outputs that the program writes; the vertex keeps the rest.
void G2VsStoreOutputs(const G2CompiledVertexShader& compiled, const G2VsRegisterFiles& files, SwVertex& vertex);

// When the vertices come to be transformed on the processor: the current values of the unbound variants into the
// input map, those of the invariants and local constants into the constants.
void G2UploadVertexShaderConstants(GlContext& ctx);
// The VsSetupVariantArrays slot, before each primitive: the constants afresh, when the shader runs here.
void G2VsSetupVariantArrays(GlContext& ctx);
// The VsGatherVertexInputs slot: the current values of the unbound variants go with the vertex.
void G2VsGatherVertexInputs(GlContext& ctx, SwVertex& vertex);

}  // namespace zrv::gl
