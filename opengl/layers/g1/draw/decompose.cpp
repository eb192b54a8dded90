/*
 * Copies chosen components of staged vertices into packet words, in the order a primitive needs,
 * with one instance of the copy loop for each set of components.
 */
#include "opengl/layers/g1/draw/decompose.h"

#include "opengl/base/vector.h"
#include "opengl/layers/common/packets.h"

namespace zrv::gl {
namespace {

template <Axis... kComponents>
uint32_t* Gather(uint32_t* destination, const Vec4* elements, VertexOrder order) {
  PacketWriter out(destination);
  // Indices may repeat: G1DecomposeQuad turns four elements into six, so two words each give
  // twelve.
  for (const uint8_t index : order) out.Put(std::array{elements[index][kComponents]...});
  return destination;
}

}  // namespace

uint32_t* G1GatherElements(uint32_t* destination, const Vec4* elements, VertexOrder order, uint32_t words,
                           bool textureCoordinates) {
  switch (words) {
    case 1: return Gather<kX>(destination, elements, order);
    case 2: return Gather<kX, kY>(destination, elements, order);
    case 3: return (textureCoordinates ? Gather<kX, kY, kW> : Gather<kX, kY, kZ>)(destination, elements, order);
    default: return Gather<kX, kY, kZ, kW>(destination, elements, order);
  }
}

}  // namespace zrv::gl
