// The video memory behind a buffer region, and the copies into and out of it.
#pragma once

#include <cstdint>

#include "common/qbx_memory.h"
#include "opengl/base/rect.h"

namespace zrv::gl {

struct DrawableBuffer;
struct GlContext;

enum class RegionKind : uint8_t { kFront = 0x1, kBack = 0x2, kDepth = 0x4, kStencil = 0x8 };

constexpr bool IsColorRegion(RegionKind kind) { return kind == RegionKind::kFront || kind == RegionKind::kBack; }

// It lies in the context's own heap, which outlasts any drawable.
struct RegionStore {
  bool Exists() const { return block.handle != 0; }

  BlockReply block;
  Timestamp lastCopy = 0;  // by the engine
};

[[nodiscard]] bool KifAllocRegionStore(GlContext& ctx, RegionKind kind, const DrawableBuffer& buffer, int32_t width,
                                       int32_t height, RegionStore& store);
void KifFreeRegionStore(GlContext& ctx, RegionStore& store);

enum class RegionDirection { kRead, kDraw };

// Both rectangles have their origin at the top left and are of one size.
struct RegionCopy {
  RegionKind kind;
  RegionDirection direction;
  Rect inWindow;
  Rect inStore;
};

// Under the hardware lock. Copies as much of the rectangle as the buffer has.
void KifCopyRegion(GlContext& ctx, DrawableBuffer& buffer, RegionStore& store, const RegionCopy& copy);

}  // namespace zrv::gl
