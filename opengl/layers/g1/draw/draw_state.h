// What the first generation's draws keep while its engine transforms.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "opengl/core/vertex/index_lists.h"
#include "opengl/core/vertex/strided_converters.h"
#include "opengl/layers/common/engine_arrays.h"
#include "opengl/layers/common/staging.h"
#include "opengl/layers/g1/registers.h"

namespace zrv::gl {

struct ArrayRecord;

// The attributes of a vertex, in the order of the vertex format.
template <typename Source>
class SourceChain {
 public:
  void Clear() { count_ = 0; }
  Source& Add(const Source& source) { return sources_[count_++] = source; }

  uint32_t size() const { return count_; }
  auto begin() { return sources_.begin(); }
  auto end() { return begin() + count_; }
  auto begin() const { return sources_.begin(); }
  auto end() const { return begin() + count_; }

 private:
  std::array<Source, kMaxEngineArrays> sources_{};
  uint32_t count_ = 0;
};

// Writes a unit's coordinates for every staged vertex.
using G1TexGenProc = void (*)(GlContext&, uint32_t unit);

// The vertex-buffer path, whose batches go from the staging arrays to the data buffer.
struct G1StagedBatch {
  SourceChain<AttributeSource> sources;
  std::array<G1TexGenProc, g1::kTextureUnits> texGenProcs{};
  uint32_t vertexFormat = 0;
  bool endsPrimitive = false;
  bool qEmitted = false;  // The output format was last written for a batch with q coordinates.
};

// The fast path, whose vertices are written once, as their packet has them.
struct G1ImmediateBatch {
  static constexpr uint32_t kMaxVertexWords = 14;
  using Vertex = std::array<uint32_t, kMaxVertexWords>;

  // All null outside a primitive, so that one comparison finds a vertex that needs more than storing.
  uint32_t* write = nullptr;
  uint32_t* limit = nullptr;
  uint32_t* base = nullptr;  // In the packet stream, or `area`.

  uint32_t layout = 0;
  Vertex loopStart{};  // Of a line loop that has outgrown its first batch.
  std::array<uint32_t, kStagingSlots * kMaxVertexWords> area;
};

struct G1ArraySource {
  enum class Origin { kClientArray, kObjectBuffer, kCurrentValue };

  uint32_t slot = 0;  // A SourceSlot.
  const ArrayRecord* array = nullptr;
  Origin origin = Origin::kCurrentValue;
  uint32_t words = 0;  // Of one element, as the engine reads it.
  StridedConverter convert = nullptr;
  uint32_t address = 0;  // Of the last copy in the data buffer.
};

// The vertex-array path.
struct G1ArrayFormat {
  SourceChain<G1ArraySource> sources;
  uint32_t vertexFormat = 0;
  uint32_t wordsFromArrays = 0;  // For each vertex; object buffers are not copied.
  uint32_t wordsFromCurrent = 0;
  bool allowed = false;
  bool stale = true;

  // What the data buffer of that generation holds of locked arrays.
  IndexRange uploaded;
  uint32_t uploadGeneration = 0;
  uint32_t positionAddress = 0;
};

struct G1DrawState {
  G1ImmediateBatch immediate;
  G1StagedBatch staged;
  G1ArrayFormat arrays;
  bool fastPath = false;
  bool continuesPrimitive = false;  // The open primitive has sent a batch.
  bool polygonStippleHeldOff = false;
};

}  // namespace zrv::gl
