#include "opengl/layers/common/list_capture.h"

#include "opengl/dlist/optimise/layout.h"
#include "opengl/layers/common/packets.h"

namespace zrv::gl {
namespace {

// By the layout's texture-coordinate count, colour kind, normal and w: the bytes of the stand-ins' packets.
constexpr uint32_t kTexCoordBytes[] = {0, 12, 12, 16, 20};
constexpr uint32_t kColorBytes[] = {0, 8, 16, 20};
constexpr uint32_t kNormalBytes = PacketWords(3) * kWordBytes;
constexpr uint32_t kPositionBytes[] = {PacketWords(3) * kWordBytes, PacketWords(4) * kWordBytes};

}  // namespace

// Nodes are long records: the header word, then the payload's size, then the payload.
bool IsSmallGeometryNode(const GeometryNode& node) {
  const auto opcode = static_cast<ListOpcode>(reinterpret_cast<const uint32_t*>(&node)[-2] & 0xFFFF);
  return opcode >= DL_OP_GEOMETRY_SMALL_FORM0 && opcode <= DL_OP_GEOMETRY_SMALL_FORM5;
}

uint32_t CapturedVertexBytes(uint32_t layoutNumber) {
  const VertexLayout layout{layoutNumber};
  return kTexCoordBytes[layout.TexCoordSize()] + kColorBytes[static_cast<uint32_t>(layout.ColorKind())] +
         (layout.HasNormal() ? kNormalBytes : 0) + kPositionBytes[layout.HasW()];
}

}  // namespace zrv::gl
