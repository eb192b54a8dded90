/*
 * Builds at compile time a table of vertex copies, one entry for each combination of attributes.
 * An index picks the entry, whose template has the branches it does not need removed, so that the
 * copy of a vertex tests no flags. Entries are shared where two indices send the same words.
 */
#include "opengl/layers/common/interleaved_copy.h"

#include "opengl/layers/common/layer_state.h"
#include "opengl/layers/common/packets.h"
#include "opengl/layers/common/staging.h"
#include "opengl/state/current_state.h"
#include "opengl/state/face_materials.h"

namespace zrv::gl {
namespace {

using namespace interleaved_copy;

template <uint32_t kIndex>
uint32_t* CopyInterleaved(const GlContext& ctx, const CurrentAttributes& current, uint32_t* cursor) {
  constexpr auto has = [](uint32_t bits) { return (kIndex & bits) != 0; };
  PacketWriter out(cursor);

  // The normal also goes out when there is no colour, together with the material in the branch
  // below.
  if constexpr (has(kNormal) || !has(kColor)) out.Put(current.normals[0]);
  if constexpr (has(kColor)) {
    out.Put(current.color);
  } else {
    const MaterialRecord& front = ctx.faceMaterials->materials[kFrontFace];
    out.Put(front.emission, front.ambient, front.diffuse, front.specular, front.shininess);
  }
  if constexpr (has(kSecondaryColor)) out.Put(current.secondaryColor);
  if constexpr (has(kCoordinates)) {
    for (const uint32_t unit : Hw(ctx).staging->CoordinateUnits()) out.Put(current.texCoords[unit]);
  }
  // Either bit sends the weights, since kSecondStream implies kWeights.
  if constexpr (has(kWeights | kSecondStream)) out.Put(current.weights);
  if constexpr (has(kSecondStream)) out.Put(current.streamPositions[1], current.normals[1]);
  return cursor;
}

template <uint32_t kIndex>
constexpr InterleavedCopyProc EntryAt() {
  constexpr uint32_t kTail = kWeights + kSecondStream, kTailEntries = 4;  // It repeats the entries before it.
  if constexpr (kIndex >= kTail) {
    // Indices 96 to 99 take the entries of 92 to 95, so 98 is null as 94 is.
    return EntryAt<kIndex - kTailEntries>();
  } else if constexpr (kIndex == 0 || (kIndex & (kColor | kSecondaryColor)) == kSecondaryColor) {
    return nullptr;
  } else {
    // The fog bit changes nothing that is written here, so 5 and 21 share one copy.
    return CopyInterleaved<kIndex & ~kFogCoordinate>;
  }
}

template <uint32_t... kIndex>
constexpr auto MakeTable(std::integer_sequence<uint32_t, kIndex...>) {
  return std::array{EntryAt<kIndex>()...};
}

}  // namespace

// The table's declared size drives the sequence, so the two cannot drift apart.
constinit const std::array<InterleavedCopyProc, 100> HwInterleavedCopyTable =
    MakeTable(std::make_integer_sequence<uint32_t, std::tuple_size_v<decltype(HwInterleavedCopyTable)>>());

}  // namespace zrv::gl
