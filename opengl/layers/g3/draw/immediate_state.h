// What the third generation's immediate mode keeps between calls: the open primitive in the stream, the packets that
// the current values are read back from, and the words that a full stream carries into the next.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>

#include "common/qbx.h"
#include "opengl/base/allocation.h"
#include "opengl/base/vector.h"
#include "opengl/state/context_proc.h"

namespace zrv::gl {

struct CurrentAttributes;

struct G3ImmediateState {
  // The data word of the open primitive's type packet, while one is open.
  uint32_t* openPrimitive = nullptr;
  GLenum mode = GL_POINTS;
  bool loopFirstVertexSaved = false;
  bool firstVertexResent = false;  // The saved first vertex opens this stream's part of the primitive.
  bool continued = false;          // Part of the primitive went in an earlier stream.
  // The values in force when the primitive opened, for the vertices that a full stream carries on. Made when the
  // layer attaches, apart from this record, so that only the code that takes or reads them names their type.
  Owned<CurrentAttributes> opening;

  // The last packets whose values are not yet in the current attributes are the layer's own (readBack), as is the
  // layout of the vertices that the software pipeline finished (softwareLayout): every vertex reads or writes them.

  OwnedArray<uint32_t> carry;        // Words moved out of a full stream and written into the next.
  OwnedArray<uint32_t> firstVertex;  // A split loop's, fan's or polygon's first vertex, with the values it had.

  // The last primitive of the extension's element draw, which the next one of triangles may continue.
  uint32_t* mergePrimitive = nullptr;
  const uint32_t* mergeEnd = nullptr;

  Timestamp mergeSubmission = 0;  // The primitive lies in the buffer that followed this submission.

  // The window positions of the wire-frame draw's vertices, and the setup control word that it changes for them.
  OwnedArray<Vec2> wireScratch;
  uint32_t setupControl = 0;

  // The last draw read its vertices from streams: material changes then go through the validation's block.
  bool streamDrawMode = false;
  // A material changed inside the open primitive, whose program lights from each vertex's material since.
  bool vertexMaterials = false;

  // The layout whose pass-through program the vertex engine holds (0 for none that is known), and whether a copy,
  // fill or pixel rectangle has left the engine with its own state since the draws last set it.
  uint64_t passThroughProgram = 0;
  bool passThroughWanted = false;  // the primitive paths have bound it
  bool drawStateLost = false;

  // The staging path: the row that draws a batch, chosen with the render procedures, and whether a loop that was
  // drawn in batches waits for its first vertex (kept in the spare slot once this is 2).
  const std::array<ContextProc, GL_POLYGON + 1>* renderRow = nullptr;
  // While capturing, the row that draws the batch that the render row measured; else null.
  const std::array<ContextProc, GL_POLYGON + 1>* captureDrawRow = nullptr;
  uint32_t loopClosePending = 0;
  // The mode that glBegin gave a primitive open on the staging path (a batch may draw it as another).
  bool stagedPrimitiveOpen = false;
  GLenum stagedMode = GL_POINTS;
};

}  // namespace zrv::gl
