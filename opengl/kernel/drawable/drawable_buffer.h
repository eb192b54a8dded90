// One buffer of a drawable: where its pixels are, and the procedures of its kind (window, video memory, system memory).
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "common/qbx_memory.h"

namespace zrv::gl {

struct Drawable;
struct DrawableBuffer;
struct Rect;
struct SwBufferRecord;
enum SurfaceFormat : uint32_t;  // Named in surface_format.h.

enum class BufferAllocation : uint8_t {
  kFailed = 0,
  kAllocated = 1,
  kUnchanged = 16,  // Or placed in system memory; either way the buffer's validity bit is cleared.
};

using BufferProc = void (*)(DrawableBuffer&, Drawable&);
// `bit` is the buffer's SW_ACCESS_* bit, or 0.
using AllocateBufferProc = BufferAllocation (*)(DrawableBuffer&, Drawable&, int32_t width, int32_t height,
                                                uint32_t bit);

// A page flip exchanges two of these whole, so nothing that belongs to the front or back role lives here.
struct DrawableBuffer {
  // Whether the pixel format has this buffer, with or without memory yet. If so, only Fill may be null.
  bool Exists() const { return Allocate != nullptr; }
  bool HasMemory() const { return base != nullptr; }

  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 0;
  int32_t bytesPerPixel = 0;
  int32_t bytesPerPixelLog2 = 0;
  int32_t pitchPixels = 0;
  int32_t pitchBytes = 0;
  SurfaceFormat format{};  // kSurfaceUnknown until the buffer is set up.

  std::byte* base = nullptr;     // Of the buffer's own first pixel.
  uint32_t gpuAddress = 0;       // The same for the engine.
  std::byte* address = nullptr;  // Of the drawable's first pixel, which may lie outside a screen-sized buffer.

  // The block that it lies in.
  uint32_t handle = 0;          // In video memory; the screen has none.
  void* systemBlock = nullptr;  // In system memory.
  size_t blockBytes = 0;
  int32_t blockPitchBytes = 0;
  uint32_t blockOffset = 0;  // How far `base` is into it: pad columns, or a pbuffer's mipmap level.

  AllocateBufferProc Allocate = nullptr;
  BufferProc Revalidate = nullptr;  // Before the processor touches the buffer.
  BufferProc EndCpuAccess = nullptr;
  bool (*CheckLost)(DrawableBuffer&, Drawable&) = nullptr;
  void (*Fill)(DrawableBuffer&, Drawable&, uint32_t value, int32_t x, int32_t y, int32_t width,
               int32_t height) = nullptr;
  BufferProc Free = nullptr;
  // Sets the descriptor up again as the video-memory kind that it was made as.
  void (*Reinit)(DrawableBuffer&, const Drawable&) = nullptr;

  DrawableBuffer* sharedPartner = nullptr;  // Links a depth buffer and the stencil buffer that lies in its block.
  bool isPrivate = false;                   // Sized to the drawable; otherwise a window onto a screen-sized block.
  bool madePrivate = false;  // What it was before it fell back to system memory, which is always private.
  bool isDepth = false;      // Or stencil.
  bool isWindow = false;     // The screen itself.
  bool onSecondDisplay = false;
  bool inVideoMemory = false;
  bool inUse = false;  // The accumulation buffer gets memory only once this is set.
  bool supersampled = false;
  // While supersampled with the samples side by side: what they hold (1 resolved, 2 drawn since, 3 a clear value that
  // the resolve copies), and that value.
  uint32_t sampleState = 1;
  uint32_t sampleClearValue = 0;
  bool seenLinear = false;  // The processor sees it as linear whatever its tiling.
  uint32_t tiling = 0;
  uint32_t savedTiling = 0;  // What the block was allocated with.

  bool hasCompressedArea = false;  // Fast clear for colour, compression for depth.
  bool hasHierarchicalArea = false;
  TileStatusArea compressedArea;
  TileStatusArea hierarchicalArea;
  uint32_t fastClearState = 0;

  uint32_t fillMask = ~0u;  // The bits that Fill writes.
};

// Takes over what the memory service says of the buffer's block. False for a screen whose pixels it cannot describe.
bool KifFillBufferDescriptor(const Drawable& drawable, DrawableBuffer& buffer, const BlockReply& block);
// Points `address` at the drawable's first pixel, after a move of the window or a change of level.
void KifPlaceBuffer(const Drawable& drawable, DrawableBuffer& buffer);

// Where the drawable's first pixel lies in the buffer.
POINT WindowOffsetIn(const Drawable& drawable, const DrawableBuffer& buffer);
// What the buffer covers, in window coordinates.
Rect AreaOf(const Drawable& drawable, const DrawableBuffer& buffer);
// The pixels that a processor's buffer record has memory for, in device coordinates.
Rect SwBufferArea(const SwBufferRecord& record);

// Frees a buffer that has memory of another size.
void KifResizeBufferIfChanged(DrawableBuffer& buffer, Drawable& drawable, int32_t width, int32_t height);
// Whether the driver described the screen.
bool KifRefreshWindowBuffer(DrawableBuffer& buffer, Drawable& drawable);

// The procedure of a slot that declines everything.
template <typename... Arguments>
bool KifReturnFalse(Arguments...) {
  return false;
}

}  // namespace zrv::gl
