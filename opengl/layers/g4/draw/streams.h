// The vertex streams of the main set, and the draw packet that follows them.
#pragma once

#include <cstdint>
#include <functional>

#include "opengl/layers/g4/registers.h"
#include "opengl/lwp/state_words.h"

namespace zrv::gl {

struct GlContext;

namespace g4 {
inline constexpr uint32_t kUnboundedFetchBytes = 0x3FFFFFC;
inline constexpr uint32_t kConstantFetchBytes = 16;
inline constexpr uint32_t kLargestDrawCount = draw_control::Count::kMax;
}  // namespace g4

// Reserves `streamWords` of the command buffer beyond the room of the set's packets and `dataWords` of the data buffer,
// lets `write` fill the data and the stream words (it gets the data's device address), and commits the main set. When
// the commit had to flush, the data and the stream words went with the old buffer: it all happens once more in the
// fresh one. False when there is no room even then, or when the library cannot link the set's programs (which
// G4CommitFailedToLink then tells); nothing may be drawn.
[[nodiscard]] bool G4CommitWithStreams(GlContext& ctx, uint32_t streamWords, uint32_t dataWords,
                                       const std::function<void(uint32_t address)>& write);

// After a commit that failed: true when it was the link, and the state is left to the processor.
bool G4CommitFailedToLink(const GlContext& ctx);

// Writes one stream's nine words into the main set.
struct G4StreamWords {
  uint32_t address = 0;
  uint32_t offsetBytes = 0;
  uint32_t strideBytes = 0;
  uint32_t dataType = lwp_stream_word::kFloatType;
  uint32_t components = 4;
  uint32_t isSigned = 1;
  uint32_t fetch = 0;
  uint32_t sizeBytes = g4::kUnboundedFetchBytes;
};
void G4SetStream(GlContext& ctx, uint32_t stream, const G4StreamWords& words);
// Turns off the streams from `first` on, and has the set transform what the streams give.
void G4FinishStreams(GlContext& ctx, uint32_t first);

// The draw packet of `count` vertices taken in order from the streams. The caller reserved its two words.
void G4WriteStreamDraw(GlContext& ctx, uint32_t mode, uint32_t count);

}  // namespace zrv::gl
