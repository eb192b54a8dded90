// The vertex-format and output-routing words of a compiled shader, and the size of an immediate-mode vertex.
#pragma once

#include "opengl/layers/g2/vertex_engine/compiled.h"

namespace zrv::gl {

// W0 and W1 go to the input format (0x822, 0x823), W2 and W3 to the output format (0x824, 0x825), W4 to the output
// enables (0x894), W5 to 0x860; W6 and W7 are for the layer's own state.
enum G2RoutingWord : uint32_t { G2_W0, G2_W1, G2_W2, G2_W3, G2_W4, G2_W5, G2_W6, G2_W7 };

void G2ComputeVertexRouting(const VertexShaderRecord& shader, G2CompiledVertexShader& compiled);

// Command-buffer words of one vertex: the position, the inputs that the shader reads and its unbound variants.
void G2ComputeImmediateVertexSize(const VertexShaderRecord& shader, G2CompiledVertexShader& compiled);

}  // namespace zrv::gl
