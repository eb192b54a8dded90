// The client's vertex arrays as the pointer and enable commands leave them: where each one is and how its elements are
// fetched. The context's record of them, with what a draw derives, is in array_state.h.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/flags.h"
#include "opengl/base/limits.h"
#include "opengl/state/array_source.h"

namespace zrv::gl {

struct ArrayRecord;
struct GlContext;
struct SwVertex;

// Index into ArrayRecords. A slot below the generic ones is also a bit of the array masks.
enum ArraySlot : uint32_t {
  kVertexArray = 0,    // + stream
  kNormalArray = 2,    // + stream
  kTexCoordArray = 4,  // + unit
  kWeightArray = 12,   // the three bits after it stand for the further vertex units, and have no record
  kColorArray = 16,
  kSecondaryColorArray = 17,
  kFogCoordArray = 18,
  kEdgeFlagArray = 19,
  kElementArray = 20,
  kGenericArray = 21,  // + bit of EnabledGenericArrays
};
inline constexpr uint32_t kGenericArraySlots = 32;
inline constexpr uint32_t kArraySlots = kGenericArray + kGenericArraySlots;

constexpr uint32_t ArrayBit(uint32_t slot) { return 1u << slot; }

inline constexpr uint32_t ARRAY_FLAG_LOCKED_STALE = 0x2;  // the locked range has to be fetched again
inline constexpr uint32_t ARRAY_FLAG_LOCKED = 0x4;
inline constexpr uint32_t ARRAY_FLAG_PER_ELEMENT = 0x20;  // draws go through the immediate entries
inline constexpr uint32_t ARRAY_FLAG_NO_VERTEX = 0x40;

using ArrayRangeProc = void (*)(GlContext&, const ArrayRecord&, SwVertex* vertices, int32_t first, int32_t count);
using RangeEmitterProc = void (*)(GlContext&, int32_t firstVertex, int32_t firstElement, int32_t count);

// Only a layer's SetupArrayFormats reads and writes these.
struct ArrayLayerWords {
  uint32_t format = 0;
  uint32_t packedDwords = 0;
  uint32_t strideDwords = 0;
  uint32_t hardwareFormat = 0;
  ArrayRecord* next = nullptr;
};

struct ArrayRecord : ArraySource {
  ArrayFetchProc currentProc = nullptr;
  ArrayFetchProc selectedProc = nullptr;  // fetchProc while the array is enabled, else currentProc
  ArrayRangeProc rangeProc = nullptr;

  uint32_t vertexOffset = 0;  // of the attribute in SwVertex
  GLenum selector = 0;        // the stream or texture unit that the element's command names
  uint32_t variantId = 0;     // generic attributes only
  ArrayLayerWords layer;

  const float* currentPointer = nullptr;
  int32_t currentCount = 0;
  GlContext* context = nullptr;
};

// The colour-index array can be set and queried, but is never drawn from.
struct IndexArrayRecord : ArrayLocation {
  GLenum type = GL_FLOAT;
  int32_t stride = 0;
  bool enabled = false;
  int32_t count = 0;
};

// Room to tessellate one N-patch at the highest level.
struct CurvettaScratchSpace {
  void* block = nullptr;
  SwVertex* vertices = nullptr;
  uint32_t* indices = nullptr;
  uint16_t vertexCapacity = 0;
  uint16_t indexCapacity = 0;
};

// The GL_CLIENT_VERTEX_ARRAY_BIT attribute group.
struct ClientArrayState {
  uint32_t ClientActiveTexture = 0;
  std::array<ArrayRecord, kArraySlots> ArrayRecords{};
  IndexArrayRecord IndexArray;

  uint32_t EnabledArrays = 0;
  uint32_t EnabledGenericArrays = 0;
  uint32_t FastFormatArrays = 0;     // laid out as the fast range emitters want them
  uint32_t ObjectSourcedArrays = 0;  // read straight from an object buffer
  uint32_t ArrayFlags = 0;
  int32_t LockFirst = 0;
  int32_t LockCount = 0;
};

// What the layer's BindArrayMemory was last told.
struct ArrayMemorySlots {
  const void* vertex = nullptr;
  const void* normal = nullptr;
  const void* color = nullptr;
  std::array<const void*, kTextureCoordSlots> texCoord{};
};

}  // namespace zrv::gl
