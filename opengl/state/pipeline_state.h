// What the software pipeline derives from the GL state, and its rasterisers read in place of that state.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <optional>

#include "opengl/base/limits.h"
#include "opengl/state/blend.h"
#include "opengl/state/raster_flags.h"
#include "opengl/state/span.h"
#include "opengl/state/sw_lane_program.h"

namespace zrv::gl {

struct SwColorBufferRecord;
struct SwFragment;
struct SwVertex;
struct SwVertexBuffer;

// Tests and writes one fragment into the given colour buffer.
using SwFragmentProc = void (*)(SwColorBufferRecord&, const SwFragment&);
using SwPointProc = void (*)(GlContext&, SwVertex&);
using SwLineProc = void (*)(GlContext&, SwVertex&, SwVertex&);
using SwTriangleProc = void (*)(GlContext&, SwVertex&, SwVertex&, SwVertex&);

// A fragment program's colour for each draw buffer, in frame-buffer units.
using SwProgramOutputs = std::array<Color, kDrawBufferSlots>;

// Where the stipple pattern stands, from one segment of a line to the next. FeedbackState::LineStippleContinues says
// when it starts again.
struct SwLineState {
  int32_t stippleIndex = 0;
  int32_t stippleRepeat = 0;

  // The anti-aliased segment being drawn.
  Vec2 origin{};
  Vec2 direction{};
  float lineLength = 0.0f;
};

struct SwPipelineState {
  bool Has(uint32_t flags) const { return (RasterFlags[0] & flags) != 0; }

  // A word for each texture image unit; the first also has the bits of the whole context.
  std::array<uint32_t, kTextureUnitSlots> RasterFlags{};
  uint32_t texturedUnits = 0;     // a bit for each unit that has RASTER_TEXTURE and a set of coordinates
  uint32_t programCoordSets = 0;  // the other coordinate sets that an enabled fragment program reads

  // For each class of primitive: what the primitive procedures call, what they put back there at the end of a batch,
  // and what the picker chose.
  SwPointProc RenderPoint = nullptr;
  SwPointProc RenderPointEntry = nullptr;
  SwPointProc PointProc = nullptr;
  SwLineProc RenderLine = nullptr;
  SwLineProc RenderLineEntry = nullptr;
  SwLineProc LineProc = nullptr;
  SwTriangleProc RenderTriangle = nullptr;
  SwTriangleProc RenderTriangleEntry = nullptr;
  SwTriangleProc TriangleProc = nullptr;

  SwTriangleProc FillTriangle = nullptr;
  SwTriangleProc PolygonModeLineProc = nullptr;
  SwTriangleProc PolygonModePointProc = nullptr;
  void (*PointQuadProc)(GlContext&, SwVertexBuffer&) = nullptr;
  SwVertex* provokingVertex = nullptr;  // whose colour a flat-shaded triangle takes

  // Kept by SwSetupPolygonFaces.
  std::optional<Face> CulledFace;
  std::array<Face, 2> FaceBySign{kBackFace, kFrontFace};  // of a negative and of a positive area

  // Single fragments, given with the active colour buffer. The first runs the tests and then the second.
  SwFragmentProc FragmentProc = nullptr;
  SwFragmentProc FragmentProcUnclipped = nullptr;

  SwBlendProcs blend;
  SwStage DepthTestProc = nullptr;
  SwStageList fragmentStages;
  SwFusedSpanProc fusedSpanProc = nullptr;  // does the work of fragmentStages where the buffers let it
  SwStageList LineStages;
  SwLineState line;
  SwSpan span;

  // The colour of each output of the fragment program for the single fragment being written, where the program
  // writes more than one.
  SwProgramOutputs programOutputs{};

  // The ARB fragment program in force, decoded for the spans.
  SwLaneProgram laneProgram;

  // While an occlusion query or test is on, each fragment that passes every test counts. The count only runs on.
  bool countsSamples = false;
  uint32_t samplesPassed = 0;
};

}  // namespace zrv::gl
