// The sub-functions of the OPENGL_CMD escape, which only zrvogl sends. The escape's result is positive on success.
#pragma once

#include <array>
#include <cstdint>

namespace zrv {

inline constexpr uint32_t ZRV_ESC_GL_SET_LAYER_PALETTE = 0x10012;
inline constexpr uint32_t ZRV_ESC_GL_SHARED_SURFACE = 0x10014;
inline constexpr uint32_t ZRV_ESC_GL_READ_PIXELS = 0x10015;
inline constexpr uint32_t ZRV_ESC_GL_LOCK_OBJECT = 0x10016;
inline constexpr uint32_t ZRV_ESC_GL_QUERY_PIXEL_LAYOUT = 0x10017;

struct GlEscapeHeader {
  uint32_t function = 0;
  uint32_t flags = 0;
  uint32_t reserved = 0;
  // The upper half of the one user address that a record may carry; 0 on a 32-bit system.
  uint32_t addressHigh = 0;

  // Keeps the upper half of the address and answers the lower, for the record's own field.
  uint32_t SplitAddress(const void* address) {
    const uint64_t value = reinterpret_cast<uintptr_t>(address);
    addressHigh = static_cast<uint32_t>(value >> 32);
    return static_cast<uint32_t>(value);
  }
  void* JoinAddress(uint32_t low) const {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(uint64_t{addressHigh} << 32 | low));
  }
};
static_assert(sizeof(GlEscapeHeader) == 16);

// The hardware lock of one process. It lives in zrvogl; zrvdisp frees it when its holder dies.
inline constexpr uint32_t HW_LOCK_HELD = 0x80000000;
inline constexpr uint32_t HW_LOCK_WAITERS = 0x40000000;
inline constexpr uint32_t HW_LOCK_OWNER_MASK = 0x3FFFFFFF;

struct HardwareLockRecord {
  uint32_t lockWord;
  std::array<uint32_t, 15> reserved;
  int32_t recursionCount;
};
static_assert(sizeof(HardwareLockRecord) == 68);

enum class LockOperation : uint32_t {
  kRegisterRecord = 0,  // In: recordAddress. Out: handle.
  kReleaseRecord = 1,   // In: handle.
  kRegisterThread = 2,  // In: event. Out: handle, which is the thread's owner id (never 0).
  kReleaseThread = 3,   // In: handle.
};

struct GlLockObjectRecord {
  GlEscapeHeader header{ZRV_ESC_GL_LOCK_OBJECT};
  LockOperation operation{};
  uint32_t event = 0;
  uint32_t handle = 0;
  uint32_t recordAddress = 0;  // With header.addressHigh.
};
static_assert(sizeof(GlLockObjectRecord) == 32);

enum class SharedSurfaceOperation : uint32_t {
  kCreate = 0,     // In: window.
  kDestroy = 1,    // In: window.
  kSetRegion = 3,  // In: client, block.
  kQuery = 4,
};

// The answer of every shared-surface operation.
enum FastSwapState : int32_t {
  kFastSwapOff = 0,
  kFastSwapOn = 1,  // From kDestroy: the mode has just been left.
  kFastSwapJustEntered = 2,
};

struct GlSharedSurfaceRecord {
  GlEscapeHeader header{ZRV_ESC_GL_SHARED_SURFACE};
  SharedSurfaceOperation operation{};
  uint32_t client = 0;
  uint32_t window = 0;
  uint32_t block = 0;
  FastSwapState answer = kFastSwapOff;
};
static_assert(sizeof(GlSharedSurfaceRecord) == 36);

enum class DesktopLayout : uint32_t {
  kOther = 0,
  kIndexed8 = 1,
  kRgb555 = 2,
  kRgb565 = 3,
  kRgb888 = 4,
  kXrgb8888 = 5,
};

struct GlPixelLayoutRecord {
  GlEscapeHeader header{ZRV_ESC_GL_QUERY_PIXEL_LAYOUT};
  DesktopLayout layout = DesktopLayout::kOther;
};
static_assert(sizeof(GlPixelLayoutRecord) == 20);

struct GlReadPixelsRecord {
  static constexpr uint32_t kBottomUp = 0x1;
  static constexpr uint32_t kAsRgba = 0x100;
  static constexpr uint32_t kAsRgb = 0x200;
  static constexpr uint32_t kAsBgra = 0x400;
  static constexpr uint32_t kAsBgr = 0x800;
  static constexpr uint32_t kAsIndex = 0x1000;
  // The client carries these two bits through to the display driver, but nothing sets or reads either of them.
  static constexpr uint32_t kCarriedBit1 = 0x2;
  static constexpr uint32_t kCarriedBit13 = 0x2000;
  // What the client passes on of a request's flags; it clears the others.
  static constexpr uint32_t kKnownFlags =
      kBottomUp | kCarriedBit1 | kAsRgba | kAsRgb | kAsBgra | kAsBgr | kAsIndex | kCarriedBit13;

  GlEscapeHeader header{ZRV_ESC_GL_READ_PIXELS};
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  uint32_t flags = 0;
  uint32_t destination = 0;  // With header.addressHigh.
  uint32_t stride = 0;
  uint32_t formatWord = 0;   // The 2D engine's control word for the source.
  uint32_t surfaceWord = 0;  // Tiling in bits 31-30, pitch / 64 in bits 29-22, address / 1024 in bits 21-0.
};
static_assert(sizeof(GlReadPixelsRecord) == 52);

struct LayerPalette {
  static constexpr uint32_t kMaxEntries = 256;

  int32_t plane = 0;
  uint32_t first = 0;
  uint32_t count = 0;
  uint32_t flags = 0;
  std::array<uint32_t, kMaxEntries> entries{};
};

struct GlLayerPaletteRecord {
  GlEscapeHeader header{ZRV_ESC_GL_SET_LAYER_PALETTE};
  LayerPalette palette;
};
static_assert(sizeof(GlLayerPaletteRecord) == 1056);

}  // namespace zrv
