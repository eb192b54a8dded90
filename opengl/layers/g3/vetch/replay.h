// Replay of the third generation's recordings: matched ranges of a command array go to the engine as call packets (or,
// where they cut a merged draw, as the draw's header and a call), bounding-box groups outside the view are left out,
// the stream is left or broken back to the immediate entries, and calls that miss find their place again.
#pragma once

#include <GL/gl.h>

#include <cstdint>

#include "opengl/layers/common/layer_state.h"
#include "opengl/layers/common/vetch/recording.h"
#include "opengl/layers/g3/g3_context.h"

namespace zrv::gl {

struct GlContext;

// The kinds of a break beside the core's three.
inline constexpr int kG3VetchBreakTransparent = 2;

// The command position of a compare position: where its call's commands begin in the command array, or for a group
// marker, where the call that it stands for began.
uint32_t G3VetchCommandAt(const VetchContextState& vetch, uint32_t position);
uint32_t G3VetchCommandAtIn(const VetchContextState& vetch, const VetchRecording& recording, uint32_t position);
// The compare words that the recording holds: those written so far while it records.
uint32_t G3VetchWrittenWords(const VetchContextState& vetch, const VetchRecording& recording);

// Inline, as every compare entry asks first.
[[gnu::always_inline]] inline bool G3VetchReplaysThisFrame(const GlContext& ctx) {
  const VetchContextState& vetch = Vetch(ctx);
  return vetch.active && vetch.state != VetchState::kIdle && vetch.currentRecording != nullptr &&
         G3(ctx).vetchStreamEndedFrame != vetch.frameCount;
}
// The core sets a context that replays with a recording current active, and clears the state whenever it clears that,
// so this need not ask.
//
// The attribute compares ask nothing before the compare. Their table is current only while the context replays: the
// entries that make it current find the context replaying, and every change of state away from replay also makes the
// immediate table current. While the context replays, the core keeps a recording current, and once a frame's
// stream has run out, its cursor rests on the marker that ended it (every break of that kind is made there), which no
// call's word equals; without a recording the cursor points at such a word too. Such a call misses, and its
// out-of-line path asks G3VetchComparing.
[[gnu::always_inline]] inline bool G3VetchComparing(const G3ContextState& g3) {
  const VetchContextState& vetch = *g3.vetch;
  return vetch.state == VetchState::kReplay && vetch.currentRecording != nullptr &&
         g3.vetchStreamEndedFrame != vetch.frameCount;
}
[[gnu::always_inline]] inline bool G3VetchComparing(const GlContext& ctx) { return G3VetchComparing(G3(ctx)); }
inline bool G3VetchRecording(const GlContext& ctx) {
  return G3VetchReplaysThisFrame(ctx) && Vetch(ctx).state == VetchState::kRecord;
}

// The sends.
void G3EmitRecordedBlockCall(GlContext& ctx, uint32_t from, uint32_t words);
void G3ReplayRecordedBlockDirect(GlContext& ctx, uint32_t from, uint32_t words);
// Sends [from, to) when it holds a word.
void G3VetchSendRange(GlContext& ctx, uint32_t from, uint32_t to);
void G3VetchFlushPending(GlContext& ctx);
void G3VetchCloseBboxGroup(GlContext& ctx);
void G3VetchRestorePatchedAttributes(GlContext& ctx);
// Draws the recorded vertices of the primitive whose mode word is at `modeWord`, up to command offset `end`, as
// immediate packets; `close` also ends it.
void G3VetchReemitPrimitive(GlContext& ctx, uint32_t modeWord, uint32_t end, bool close);
void G3VetchBreakStream(GlContext& ctx, int kind);
void G3VetchLeave(GlContext& ctx);
// Recording or replay stops for the rest of the frame and the layer's own entries take over.
void G3VetchEndForFrame(GlContext& ctx);

// The primitive class and the engine's input layout, in line with what a begin, draw or list replays (the entry form)
// or with immediate packets (the immediate form), for a GL mode.
void G3VetchUpdateClassForStreams(GlContext& ctx, GLenum mode);
void G3VetchUpdateClassForPackets(GlContext& ctx, GLenum mode);

// The compare word of the current colour, normal and first unit's coordinates.
uint32_t G3VetchCurrentAttributesWord(GlContext& ctx);

// The fast glBegin slot of the calling thread: the full compare entry, or the quick one after a matched begin.
void G3VetchArmBegin(GlContext& ctx);
void G3VetchArmQuickBegin(GlContext& ctx);

// Miss handling. 0: the stream was found again and the call is done; 1: the caller runs the call immediately.
uint32_t G3VetchHandleMiss(GlContext& ctx, uint32_t word);
uint32_t G3VetchHandleArrayElementMiss(GlContext& ctx, uint32_t word);
uint32_t G3VetchHandleDrawMiss(GlContext& ctx, uint32_t word);
uint32_t G3VetchHandleBeginMiss(GlContext& ctx, GLenum mode);
void G3VetchHandleEndMiss(GlContext& ctx);
// The layer's RewindVetchStream: a glCallList whose word missed; runs the list itself when the stream is not found.
void G3VetchRewindStream(GlContext& ctx, GLuint list);

}  // namespace zrv::gl
