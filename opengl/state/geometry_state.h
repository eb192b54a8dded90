// The procedures and flags of the software pipeline's first half, from glBegin to the clipped primitive.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/base/limits.h"
#include "opengl/state/batch_procs.h"
#include "opengl/state/clip_interpolate_proc.h"
#include "opengl/state/context_proc.h"

namespace zrv::gl {

// The conventional attributes that a vertex program or shader reads.
struct VertexProgramInputs {
  uint32_t texCoordUnits = 0;
  bool normal = false;
  bool fogCoord = false;
  bool color = false;
  bool secondaryColor = false;
  bool weights = false;
};

// Set by the shading front end. Without ShadeAndClipVertices a program draws nothing.
struct SwVertexProgramProcs {
  VertexProgramInputs (*ReadInputs)(GlContext&) = nullptr;
  bool (*WritesPointSize)(GlContext&) = nullptr;  // called under the hardware lock
  ContextProc VsSetupVariantArrays = nullptr;
  SwCopyProc VsGatherVertexInputs = nullptr;
  SwBatchProc ShadeAndClipVertices = nullptr;  // gives the new vertices clip coordinates and codes
};

struct SwGeometryState {
  ContextProc SetupVertexPath = nullptr;  // for fixed function without vertex blending
  SwVertexProgramProcs program;
  uint32_t fragmentFogUnit = 0;  // whose coordinates carry the fog distance to a fragment program; set along with it

  void (*ClipLine)(GlContext&, SwVertex&, SwVertex&) = nullptr;
  void (*ClipTriangle)(GlContext&, SwVertex&, SwVertex&, SwVertex&, uint32_t codes) = nullptr;
  void (*ClipPolygon)(GlContext&, SwVertex* vertices, int32_t count) = nullptr;
  ClipInterpolateProc LineClipInterpolator = nullptr;
  ClipInterpolateProc PolygonClipInterpolator = nullptr;

  // Set by a layer that has gone to software for state that only some kinds of primitive feel.
  bool PolygonFallback = false;
  bool BeginRevalidated = false;

  // The open primitive is points that arrive as quads; these were the position entries before it.
  bool pointQuads = false;
  std::array<void (*)(const GLfloat*), 3> SavedVertexEntries{};
};

// Which texture units need coordinates, and what making them takes. Their code words are in the fixed-function key.
struct TexCoordSources {
  bool anyUnit = false;
  bool unitAboveZero = false;
  bool normalMapGeneration = false;  // or reflection map
  bool sphereMapGeneration = false;
  bool eyePositionNeeded = false;
  int32_t activeUnitCount = 0;
  std::array<uint8_t, kTextureCoordSlots> activeUnits{};
  uint8_t fragmentProgramUnits = 0;
  std::array<bool, kTextureCoordSlots> transformed{};
};

}  // namespace zrv::gl
