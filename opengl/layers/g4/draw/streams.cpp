#include "opengl/layers/g4/draw/streams.h"

#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/layers/common/data_buffer.h"
#include "opengl/layers/g4/g4_context.h"
#include "opengl/layers/g4/state/state_words.h"
#include "opengl/layers/g4/surface/blits.h"
#include "opengl/layers/g4/validate/validate.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/layer_procs.h"

namespace zrv::gl {
namespace {

using namespace g4;

constexpr uint32_t kPipelineWords = 6;

// The library's caches are the device's, which other contexts commit into too.
// A draw dropped because its state found no memory is told to the program.
bool Commit(G4ContextState& state) {
  const HardwareLock lock;
  if (!lock) return false;
  const LwpStatus status = state.lwpClient.library->LwpEmitStateSet(state.lwpClient.handle, state.stateSet);
  if (status == LWP_ERROR_OUT_OF_MEMORY) IcdSetGlError(GL_OUT_OF_MEMORY);
  return status == LWP_OK;
}

// The streams are written before every draw, and mostly as they were: a word that keeps its value leaves its group
// clean, so that the commit finds the set unchanged.
void Keep(LwpStateSet& set, uint32_t word, uint32_t value) {
  if (G4GetStateWord(set, word) != value) G4SetStateWord(set, word, value);
}

}  // namespace

bool G4CommitWithStreams(GlContext& ctx, uint32_t streamWords, uint32_t dataWords,
                         const std::function<void(uint32_t address)>& write) {
  G4ContextState& state = G4(ctx);
  DataStreamState& data = *state.data;
  if (state.stateSet == nullptr) return false;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const uint32_t address = ctx.layer->ReserveCommandSpace(ctx, kStateSetCommitRoom + streamWords, dataWords);
    if (address == 0) return false;
    const uint32_t generation = data.generation;
    write(address);
    state.currentStateSet = state.stateSet;
    // Drawn with programs that did not link, the vertices would go through whatever the card ran last.
    if (!Commit(state)) {
      G4LeaveStateToProcessor(ctx);
      return false;
    }
    if (data.generation == generation && ctx.cursor->FreeDwords() >= streamWords) return true;
  }
  return false;
}

bool G4CommitFailedToLink(const GlContext& ctx) { return G4(ctx).draw.linkFailed; }

void G4SetStream(GlContext& ctx, uint32_t stream, const G4StreamWords& words) {
  LwpStateSet& set = *G4(ctx).stateSet;
  const uint32_t first = lwp_word::Stream(stream);
  Keep(set, first + lwp_stream_word::kEnable, 1);
  Keep(set, first + lwp_stream_word::kAddress, words.address);
  Keep(set, first + lwp_stream_word::kOffset, words.offsetBytes);
  Keep(set, first + lwp_stream_word::kStride, words.strideBytes);
  Keep(set, first + lwp_stream_word::kType, words.dataType);
  Keep(set, first + lwp_stream_word::kComponents, words.components);
  Keep(set, first + lwp_stream_word::kSigned, words.isSigned);
  Keep(set, first + lwp_stream_word::kFetch, words.fetch);
  Keep(set, first + lwp_stream_word::kSize, words.sizeBytes);
}

void G4FinishStreams(GlContext& ctx, uint32_t first) {
  LwpStateSet& set = *G4(ctx).stateSet;
  for (uint32_t stream = first; stream < lwp_word::kStreamCount; ++stream) {
    Keep(set, lwp_word::Stream(stream) + lwp_stream_word::kEnable, 0);
  }
  for (uint32_t i = 0; i < kPipelineWords; ++i) Keep(set, lwp_word::kPipelineOn + i, 1);
  Keep(set, lwp_word::kViewportTransform, 1);
}

void G4WriteStreamDraw(GlContext& ctx, uint32_t mode, uint32_t count) {
  uint32_t*& out = ctx.cursor->CommandWritePointer;
  *out++ = kDrawPacket;
  *out++ = DrawWord(count, kPrimitiveCodes[mode]);
}

}  // namespace zrv::gl
