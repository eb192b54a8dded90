// What the last vertex of a list node leaves current once the layer has drawn the node whole.
#pragma once

namespace zrv::gl {

struct CurrentAttributes;
struct GeometryNode;

// Which of the current values the node's last vertex gave.
struct AdoptedValues {
  bool normal = false;
  bool color = false;
  bool texCoord = false;  // of unit 0, with 0 and 1 for what the node leaves out
};

// Copies the normal, colour and first texture coordinates that the node's layout holds from its last vertex into
// `current`. An empty node leaves every value as it was.
AdoptedValues AdoptLastVertexValues(const GeometryNode& node, CurrentAttributes& current);

}  // namespace zrv::gl
