// The second generation's part of the immediate-mode recorder: what its entries write into a recording and compare in
// replay, the issue of matched ranges, the handling of a call that does not match, and the break back to the layer's
// own entries.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <span>

#include "opengl/layers/common/vetch/core.h"

namespace zrv::gl {

struct DispatchTable;

// Up to five words: the packet that one attribute or vertex command writes.
struct VetchPacket {
  std::array<uint32_t, 5> words{};
  uint32_t count = 0;

  std::span<const uint32_t> Words() const { return {words.data(), count}; }
};

// The copy offset where the call at a compare position began (for a group marker, where the call it replaced began).
uint32_t VetchCopyAt(const VetchContextState& vetch, uint32_t position);

// The layer's InstallVetchDispatch.
void VetchFillDispatchTable(GlContext& ctx);
// Validation: the gates in the immediate table while the recorder runs for the frame, the layer's entries otherwise.
void G2SelectVetchGates(GlContext& ctx);
// The gates' table switch. False when the recorder does not run this frame, or a list is compiled or executed.
bool VetchTakesOver(GlContext& ctx);

// Replay.
void VetchIssueRange(GlContext& ctx, uint32_t from, uint32_t words);
void VetchIssuePending(GlContext& ctx);
void VetchCullGroup(GlContext& ctx);
// 0: the stream was found again and the call matched; otherwise the caller runs the call through the immediate table.
uint32_t VetchHandleMiss(GlContext& ctx, uint32_t word);
uint32_t VetchArrayElementMiss(GlContext& ctx, uint32_t word);
uint32_t VetchDrawMiss(GlContext& ctx, uint32_t word);
// 0: found again, the caller compares once more; otherwise give up.
uint32_t VetchBeginMiss(GlContext& ctx, uint32_t word);
// The nearest begin word at or before the position, within the recording; false when there is none.
bool VetchFindBegin(const GlContext& ctx, uint32_t position, uint32_t& found);
void G2VetchBreakStream(GlContext& ctx, int mode);
// Makes the values of the colour, normal and coordinate calls that replay matched the current ones; every break, miss
// and entry that reads or sets them outside the compare entries calls it first.
void VetchSettleAttributes(GlContext& ctx);

// Recording.
// True when that many words are free at the copy's write position, perhaps in a new recording. False ends recording
// for the frame, and the caller runs its call through the immediate table.
bool VetchReserveStream(GlContext& ctx, uint32_t words);
// True when the recording has that many words free at its write position, and room in its compare stream.
bool VetchHasRoom(const VetchContextState& vetch, uint32_t words);
// True when the running group is long enough to close, and the recording has a group record left for the next.
bool VetchGroupEnds(const VetchContextState& vetch);
// One call's words, compare word and pointer entry.
void VetchAppendCall(GlContext& ctx, std::span<const uint32_t> words, uint32_t compareWord);
void VetchStopForDraw(GlContext& ctx);
void VetchFlushRecording(GlContext& ctx);
// Recording or replay stops for the rest of the frame, and the layer's own entries take over.
void VetchEndForFrame(GlContext& ctx);

// Entries.
void VetchInstallAttributeEntries(DispatchTable& compare, DispatchTable& emit);
void VetchInstallMaterialEntries(DispatchTable& compare, DispatchTable& emit);
void VetchInstallBeginEnd(DispatchTable& compare, DispatchTable& emit);
void VetchInstallDrawEntries(DispatchTable& compare, DispatchTable& emit);
void VetchBeginGate(GLenum mode);
void VetchDrawArraysGate(GLenum mode, GLint first, GLsizei count);
void VetchDrawElementsGate(GLenum mode, GLsizei count, GLenum type, const void* indices);

// The current attributes, as packets: after a skipped group, the engine has what the group would have left.
void VetchResendAttributes(GlContext& ctx);

}  // namespace zrv::gl
