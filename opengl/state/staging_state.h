// What the shared attribute entries see of a layer's vertex staging. The layer sets it up, and its glBegin clears the
// descriptors, vertexCount and G1TexRqBits; the other staging arrays are the layer's own.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>

#include "opengl/base/limits.h"
#include "opengl/base/vector.h"
#include "opengl/state/context_proc.h"
#include "opengl/state/mode_procs.h"
#include "opengl/state/source_slots.h"
#include "opengl/state/staging_layout.h"

namespace zrv::gl {

// Bits of a changeWord.
inline constexpr uint32_t kShortFormSeen = 0x1;  // three components; of texture coordinates, one or two
inline constexpr uint32_t kLongFormSeen = 0x2;   // four components; of texture coordinates, three or four

// Which forms of an attribute the open primitive has supplied, so that the layer can choose the vertex format.
struct AttributeSourceDescriptor {
  uint32_t changeWord = 0;     // the size code; of the weights, their number
  uint32_t componentWord = 0;  // the word count; 3 once a normal has been given
};

// They point at the staging arrays, except while Curvetta has a patch drawn in their place.
struct VertexStreams {
  std::array<const Vec4*, kVectorStreams> vectors{};
  const float* fogCoords = nullptr;
  const int32_t* indexList = nullptr;  // the vertex to draw at each position; normally 0, 1, 2, ...
};

// The vertex buffer of the staging path: the first three generations share it, and the shared entries fill it.
struct G2VertexBuffer {
  uint32_t vertexCount = 0;
  uint32_t vertexCapacity = kStagingCapacity;
  GLenum primitiveMode = GL_POINTS;
  uint32_t wrapVariant = 0;
  CopyVertexProc copyVertexProc = nullptr;

  // A full buffer runs one of each, in this order. The last keeps the vertices that the primitive needs to go on.
  const ModeProcs* renderRowProcs = nullptr;
  const ModeProcs* followUpProcs = nullptr;
  const WrapProcTable* wrapProcs = nullptr;

  VertexStreams streams;
  const ModeProcs* downstreamRowProcs = nullptr;  // what draws, while renderRowProcs is one of CurvettaRenderRows

  std::array<AttributeSourceDescriptor, kSourceSlots> descriptors{};
  std::array<Vec4, kStagingSlots> positions{};

  // The first generation cannot take every value, and then goes on with the primitive in software.
  ContextProc switchToSoftware = nullptr;
  std::array<bool, kTextureCoordSlots> G1TexGenActive{};
  uint32_t G1TexRqBits = 0;  // non-zero once the primitive has had an r coordinate other than 0
  bool G1TexFormatChanged = false;
  bool G1UnfilledEdgeFlags = false;
};

}  // namespace zrv::gl
