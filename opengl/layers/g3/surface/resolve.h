// The resolve of a multisample buffer into its single-sample colour buffer, written as one rectangle-sized point that
// the engine draws with resolve-on-write on, and the samples block that goes before every copy into a surface.
#pragma once

#include <cstdint>

#include "opengl/base/rect.h"
#include "opengl/base/surface_format.h"

namespace zrv::gl::g3 {

struct BlitTarget;

// What a multisample buffer holds.
inline constexpr uint32_t kSamplesResolved = 1;  // The single-sample buffer is current.
inline constexpr uint32_t kSamplesRendered = 2;  // Drawn since; resolve before reading.
inline constexpr uint32_t kSamplesCleared = 3;   // Holds a clear value, which a resolve copies to the other buffers.

// A colour buffer that has samples: its single-sample surface and the sample buffer beside it.
struct SampleBufferRecord {
  uint32_t address = 0;
  int32_t pitchPixels = 0;
  int32_t pitchBytes = 0;
  Rect rect;
  uint32_t sampleAddress = 0;
  uint32_t sampleWord = 0;
  uint32_t state = kSamplesResolved;
  uint32_t clearValue = 0;  // ARGB8888, while the state is kSamplesCleared.
};

struct ResolveDestination {
  uint32_t address = 0;
  int32_t pitchPixels = 0;
  int32_t pitchBytes = 0;
  uint32_t tiling = 0;  // kMacroTiled, kMicroTiled.
  Rect rect;
};

struct ResolveRequest {
  SampleBufferRecord source;
  ResolveDestination destination;
};

// Resolve kinds under which a cleared buffer resolves on write.
bool G3ResolvesClearOnWrite(uint32_t resolveKind);

// Writes the whole pass; answers the position after it.
uint32_t* G3WriteResolvePass(const BlitTarget& target, uint32_t* position, const ResolveRequest& request);
inline constexpr uint32_t kResolvePassWords = 160;

// The samples block of a destination surface, null when it has no samples. `colourControl` comes back with the
// resolve-on-write bits that go with it.
uint32_t* G3BuildMultisampleState(const BlitTarget& target, uint32_t* position, const SampleBufferRecord* surface,
                                  uint32_t& colourControl);
inline constexpr uint32_t kMultisampleBlockWords = 14;

}  // namespace zrv::gl::g3

namespace zrv::gl {

struct DrawableBuffer;
struct GlContext;

// The swap hook: after a swap that asked for it, a back buffer drawn since its last resolve is cleared in its samples,
// resolving on write.
void G3UpdateSwapState(GlContext& ctx);
// Fills the buffer's samples with the clear colour through the engine's sample clear.
void G3ClearAntialiasBuffer(GlContext& ctx, DrawableBuffer& buffer);
// Brings the single-sample buffer up to date with the samples; nothing for a buffer already resolved.
void G3ResolveAntialiasBuffer(GlContext& ctx, DrawableBuffer& buffer);

}  // namespace zrv::gl
