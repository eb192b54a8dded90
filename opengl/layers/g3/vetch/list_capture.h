// Display lists inside a recorded frame: their packets captured into the command array, and the matched call in replay.
#pragma once

#include <cstdint>

namespace zrv::gl {

struct DisplayList;
struct GlContext;

enum class G3ListCapture {
  kCaptured,  // The list's packets and its word are in the recording.
  kAborted,   // The list cannot be captured (a record the capture does not take, no room for it): run it plainly.
  kNoRoom,    // The recording stopped for the frame: run it plainly.
};

// The compare word of a call of the list: its name and its stipple flags.
uint32_t G3VetchListWord(const DisplayList& list);
// While a frame records and no primitive is open.
G3ListCapture G3VetchCaptureList(GlContext& ctx, const DisplayList& list);
// A glCallList whose word matched, its packets beginning at `listStart` in the command array: true when the list is
// the one that was captured, the current values then being those the list left.
bool G3VetchMatchedList(GlContext& ctx, uint32_t listStart);

}  // namespace zrv::gl
