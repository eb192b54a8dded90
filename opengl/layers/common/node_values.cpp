/*
 * Makes the normal, colour and texture coordinates of a node's last vertex current, and reports
 * which of them its layout held.
 */
#include "opengl/layers/common/node_values.h"

#include <algorithm>
#include <cstdint>

#include "opengl/dlist/optimise/node.h"
#include "opengl/state/current_state.h"

namespace zrv::gl {

AdoptedValues AdoptLastVertexValues(const GeometryNode& node, CurrentAttributes& current) {
  // An empty node has no last vertex to index, so all three flags come back false.
  if (node.vertexCount == 0) return {};
  const VertexLayout layout = node.layout;
  const auto* last = reinterpret_cast<const float*>(node.Vertex(node.vertexCount - 1));
  AdoptedValues adopted;
  if (layout.HasNormal()) {
    // Layout offsets are in bytes: 12 becomes float index 3.
    const float* n = last + layout.NormalOffset() / sizeof(float);
    current.normals[0] = {n[0], n[1], n[2]};
    adopted.normal = true;
  }
  const float* c = last + layout.ColorOffset() / sizeof(float);
  switch (layout.ColorKind()) {
    case NodeColor::kBytes: {
      const auto* bytes = reinterpret_cast<const uint8_t*>(c);
      current.color = {bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f};
      break;
    }
    // Without a stored alpha, it becomes 1.
    case NodeColor::kRgb: current.color = {c[0], c[1], c[2], 1.0f}; break;
    case NodeColor::kRgba: current.color = {c[0], c[1], c[2], c[3]}; break;
    case NodeColor::kNone: break;
  }
  adopted.color = layout.ColorKind() != NodeColor::kNone;
  if (const uint32_t size = layout.TexCoordSize(); size != 0) {
    const float* t = last + layout.TexCoordOffset() / sizeof(float);
    // Defaults for what is missing: a size of 2 gives (s, t, 0, 1).
    Vec4 coords{0.0f, 0.0f, 0.0f, 1.0f};
    std::copy_n(t, size, coords.begin());
    current.texCoords[0] = coords;
    adopted.texCoord = true;
  }
  return adopted;
}

}  // namespace zrv::gl
