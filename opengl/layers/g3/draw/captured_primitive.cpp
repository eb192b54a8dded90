/*
 * Draws a batch of staged vertices from a vertex stream, in two passes that share the context's
 * path records. The measuring pass stores the vertex count and the elements of each capture stage;
 * the drawing pass relies on those figures, so it has to come second for the same batch. Both
 * translate a stage's slot through one lookup, which keeps the measured words and the drawn
 * components in agreement. A separate helper logs ranges of command words while capture is active.
 */
#include "opengl/layers/g3/draw/captured_primitive.h"

#include <algorithm>
#include <array>

#include "opengl/context/context.h"
#include "opengl/layers/g3/draw/immediate_state.h"
#include "opengl/layers/g3/draw/stream_renderers.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/validate/validate_state.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/source_slots.h"
#include "opengl/state/staging_state.h"
#include "opengl/state/vertex_blend_state.h"

namespace zrv::gl {
namespace {

using namespace g3;

constexpr uint32_t kVec3Words = 3;
constexpr uint32_t kVec4Words = 4;

// The staged array of a capture stage, the engine input that takes it, and the words of one element. Every staging
// array holds four floats a vertex; normals and the secondary colour use three of them.
struct StageSource {
  InputKind kind;
  uint8_t unit = 0;
  uint32_t stream;
  uint32_t words;
};

StageSource SourceOf(const GlContext& ctx, uint32_t slot) {
  switch (slot) {
    case kPositionSource: return {InputKind::kPosition, 0, STREAM_POSITION, kVec4Words};
    // The element size follows the blend state: two weights a vertex take two words, and a count
    // of 0 still takes one.
    case kWeightSource:
      return {InputKind::kWeights, 0, STREAM_WEIGHTS,
              std::clamp<uint32_t>(ctx.vertexBlend->WeightsPerVertex, 1, kVec4Words)};
    case kNormalSource: return {InputKind::kNormal, 0, STREAM_NORMAL, kVec3Words};
    case kColorSource: return {InputKind::kColor, 0, STREAM_COLOR, kVec4Words};
    case kSecondaryColorSource: return {InputKind::kSecondaryColor, 0, STREAM_SECONDARY_COLOR, kVec3Words};
    case kStreamPositionSource: return {InputKind::kStreamPosition, 0, STREAM_POSITION1, kVec4Words};
    case kStreamNormalSource: return {InputKind::kStreamNormal, 0, STREAM_NORMAL1, kVec3Words};
    // Any slot not named above counts as a texture unit, numbered from kTexCoordSource: the slot
    // two past it gives unit 2 and the stream two past STREAM_TEXCOORD0.
    default: {
      const auto unit = static_cast<uint8_t>(slot - kTexCoordSource);
      return {InputKind::kTexCoord, unit, STREAM_TEXCOORD0 + unit, kVec4Words};
    }
  }
}

}  // namespace

// The word total is a sum over the stages: 100 vertices with position and normal stages give 100 *
// 4 + 100 * 3 = 700 words.
void G3MeasureCapturedPrimitive(GlContext& ctx) {
  PathRecords& paths = *G3(ctx).paths;
  const uint32_t n = ctx.staging->vertexCount;
  paths.capturedVertexCount = n;
  paths.capturedWords = 0;
  for (uint32_t i = 0; i < paths.captureStageCount; ++i) {
    const uint32_t slot = paths.captureStages[i];
    // The staging copies every attribute of the stages to each vertex, whether or not the primitive changed it.
    paths.capturedElements[i] = n;
    paths.capturedWords += n * SourceOf(ctx, slot).words;
  }
  // Marks the array streams' layout as changed, so that it is sent again.
  G3(ctx).streamLayoutChanged[0] = true;
}

void G3EmitCapturedPrimitive(GlContext& ctx) {
  const PathRecords& paths = *G3(ctx).paths;
  const G2VertexBuffer& buffer = *ctx.staging;
  const uint32_t n = paths.capturedVertexCount;
  if (n == 0 || paths.captureStageCount == 0) return;
  std::array<StagedStream, kCaptureStageSlots> streams{};
  for (uint32_t i = 0; i < paths.captureStageCount; ++i) {
    const StageSource source = SourceOf(ctx, paths.captureStages[i]);
    streams[i] = {.kind = source.kind,
                  .unit = source.unit,
                  .components = source.words,
                  .elements = buffer.streams.vectors[source.stream],
                  .order = paths.capturedElements[i] == n ? buffer.streams.indexList : nullptr};
  }
  const std::span<const StagedStream> stages(streams.data(), paths.captureStageCount);
  if (G3StreamDrawStaged(ctx, buffer.primitiveMode, n, stages)) return;
  // Reached only when the stream draw declined the batch; without a saved row nothing is drawn.
  if (paths.savedRenderRow != nullptr) (*paths.savedRenderRow)[buffer.primitiveMode](ctx);
}

// The position is kept as a word offset from the start of the current command buffer, so a range
// must be recorded before that buffer is flushed, as G3End does. Once the list is full, further
// ranges are dropped silently.
void G3RecordCapturedRange(GlContext& ctx, const uint32_t* position, uint32_t words, CommandRecordKind kind) {
  PathRecords& paths = *G3(ctx).paths;
  CommandRecordList& list = paths.commandRecords;
  if (!paths.captureActive || list.count >= kCommandRecordEntries) return;
  const auto offset = static_cast<uint32_t>(position - ctx.cursor->CommandBufferStart);
  list.entries[list.count++] = {.kind = kind, .position = offset, .words = words};
}

// One procedure serves every mode, since it reads the primitive mode from the staging buffer.
constexpr ModeProcs kG3CaptureDrawRow = [] {
  ModeProcs row;
  row.fill(G3EmitCapturedPrimitive);
  return row;
}();

}  // namespace zrv::gl
