// The attributes that the next vertex takes.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/base/limits.h"
#include "opengl/base/repeated.h"
#include "opengl/base/vector.h"

namespace zrv::gl {

// The current edge flag is kept in the form in which it is ORed into a vertex's flags: the bit is that vertex flag,
// SW_VTX_EDGE, and the code that ORs it in checks that the two agree. Kept here as a number so that the users of the
// current attributes do not depend on the vertex's flags.
inline constexpr uint32_t EDGE_FLAG_BIT = 0x1000;

struct CurrentAttributes {
  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  std::array<Vec3, kVertexStreamSlots> normals = Repeated<kVertexStreamSlots>(Vec3{0.0f, 0.0f, 1.0f});
  std::array<Vec4, kTextureCoordSlots> texCoords = Repeated<kTextureCoordSlots>(Vec4{0.0f, 0.0f, 0.0f, 1.0f});
  uint32_t edgeFlag = EDGE_FLAG_BIT;
  Color secondaryColor{};
  float colorIndex = 1.0f;

  // The two colours as vertex processing takes them; ColorProc and SecondaryColorProc derive them.
  Color vertexColor{1.0f, 1.0f, 1.0f, 1.0f};
  Color vertexSecondaryColor{};

  // Stream 0 is the ordinary vertex; its entry is not used.
  std::array<Vec4, kVertexStreamSlots> streamPositions = Repeated<kVertexStreamSlots>(Vec4{0.0f, 0.0f, 0.0f, 1.0f});
  float fogCoord = 0.0f;
  std::array<float, kVertexUnitSlots> weights{1.0f};

  bool operator==(const CurrentAttributes&) const = default;
};

}  // namespace zrv::gl
