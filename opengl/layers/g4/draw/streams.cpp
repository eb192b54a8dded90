/*
 * Binds vertex data to the main state set and draws from it. G4CommitWithStreams reserves room,
 * has its callback write the vertices and the stream words, for which G4SetStream and
 * G4FinishStreams are there, and then commits the set. Only after it returns true may
 * G4WriteStreamDraw put its packet into the words that were reserved.
 */
#include "opengl/layers/g4/draw/streams.h"

#include <array>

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

}  // namespace

bool G4CommitWithStreams(GlContext& ctx, uint32_t streamWords, uint32_t dataWords,
                         const std::function<void(uint32_t address)>& write) {
  G4ContextState& state = G4(ctx);
  DataStreamState& data = *state.data;
  if (state.stateSet == nullptr) return false;
  for (int attempt = 0; attempt < 2; ++attempt) {
    // The reservation covers the commit and what the caller writes after it: for a draw packet of
    // 2 words it asks for 1024 + 2.
    const uint32_t address = ctx.layer->ReserveCommandSpace(ctx, kStateSetCommitRoom + streamWords, dataWords);
    if (address == 0) return false;
    // Read after the reservation, so that only a change during the write or the commit counts.
    // Such a change leaves address pointing into the old buffer.
    const uint32_t generation = data.generation;
    write(address);
    state.currentStateSet = state.stateSet;
    // Drawn with programs that did not link, the vertices would go through whatever the card ran last.
    if (!Commit(state)) {
      G4LeaveStateToProcessor(ctx);
      return false;
    }
    // The caller's words come after the commit, so they must still fit once it has taken its
    // share. Otherwise the second pass reserves and writes afresh, and a second miss draws
    // nothing.
    if (data.generation == generation && ctx.cursor->FreeDwords() >= streamWords) return true;
  }
  return false;
}

bool G4CommitFailedToLink(const GlContext& ctx) { return G4(ctx).draw.linkFailed; }

void G4SetStream(GlContext& ctx, uint32_t stream, const G4StreamWords& words) {
  // The nine values go out as one run from the stream's first word, so their order below must be
  // the order of the words.
  static_assert(lwp_stream_word::kEnable == 0 && lwp_stream_word::kSize == 8, "the stream's words lie in this order");
  const std::array<uint32_t, 9> values{1,
                                       words.address,
                                       words.offsetBytes,
                                       words.strideBytes,
                                       words.dataType,
                                       words.components,
                                       words.isSigned,
                                       words.fetch,
                                       words.sizeBytes};
  G4KeepStateWords(*G4(ctx).stateSet, lwp_word::Stream(stream), values);
}

void G4FinishStreams(GlContext& ctx, uint32_t first) {
  LwpStateSet& set = *G4(ctx).stateSet;
  // Only the enable word of each remaining stream is cleared; its other eight keep their values.
  // With all streams in use there is nothing to turn off.
  if (first < lwp_word::kStreamCount) {
    G4KeepStateWordEvery(set, lwp_word::Stream(first) + lwp_stream_word::kEnable, lwp_word::kStreamWords,
                         lwp_word::kStreamCount - first, 0);
  }
  constexpr std::array<uint32_t, kPipelineWords> kOn{1, 1, 1, 1, 1, 1};
  G4KeepStateWords(set, lwp_word::kPipelineOn, kOn);
  G4KeepStateWordEvery(set, lwp_word::kViewportTransform, 1, 1, 1);
}

// mode indexes the code table unchecked, so it must be a GL primitive from 0 to 9:
// GL_TRIANGLE_STRIP, 5, becomes 6 and GL_TRIANGLE_FAN, 6, becomes 5. count must not pass
// kLargestDrawCount.
void G4WriteStreamDraw(GlContext& ctx, uint32_t mode, uint32_t count) {
  uint32_t*& out = ctx.cursor->CommandWritePointer;
  *out++ = kDrawPacket;
  *out++ = DrawWord(count, kPrimitiveCodes[mode]);
}

}  // namespace zrv::gl
