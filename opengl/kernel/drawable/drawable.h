// A window or a pbuffer that contexts draw into. The front end creates, tracks and releases the record; the hardware
// lock guards it.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>

#include "common/gl_escape.h"
#include "common/qbx.h"
#include "opengl/base/allocation.h"
#include "opengl/base/limits.h"
#include "opengl/base/rect.h"
#include "opengl/kernel/drawable/drawable_buffer.h"
#include "opengl/state/supersample_scale.h"

namespace zrv::gl {

struct ContextHandleRecord;
struct DesktopShape;
struct DrawableFormat;
struct DrawableLayer;
struct GlContext;
struct KifAdapterInfo;
struct KifDevice;
struct PbufferRecord;
struct ScratchDword;

enum class MonitorConfiguration : int32_t;

inline constexpr int kCubeFaces = 6;

// A drawable has one set, a cube-map pbuffer one for each face.
struct DrawableBufferSet {
  DrawableBuffer frontLeft;
  DrawableBuffer backLeft;
  DrawableBuffer frontRight;
  DrawableBuffer backRight;
  DrawableBuffer accum;
  DrawableBuffer depth;
  DrawableBuffer stencil;
  std::array<DrawableBuffer, kAuxBufferSlots> aux;
};

// The timestamp, which may be null, receives that of the swap's last submission.
using SwapProc = bool (*)(Drawable&, Timestamp* submitted);
using PresentProc = bool (*)(Drawable&);

// The first three are the ones to call; they are chosen from the rest by where the buffers lie.
struct DrawableProcs {
  SwapProc Swap = nullptr;
  PresentProc PresentFront = nullptr;
  PresentProc CopyWindowToFront = nullptr;
  SwapProc SwapVideo = nullptr;
  SwapProc SwapSystem = nullptr;
  PresentProc PresentFrontVideo = nullptr;
  PresentProc PresentFrontSystem = nullptr;
  PresentProc CopyWindowToFrontVideo = nullptr;
  PresentProc CopyWindowToFrontSystem = nullptr;
};

// Bits of Drawable::frontSync: how the offscreen front buffer stands to the window and to the back buffer.
inline constexpr uint32_t kFrontDrawn = 0x1;  // Since it was last presented.
inline constexpr uint32_t kFrontNeedsBack = 0x2;
inline constexpr uint32_t kFrontSyncSuspended = 0x4;
inline constexpr uint32_t kFrontNeedsWindow = 0x8;

// Columns added to the left and right of a buffer.
struct PadColumns {
  int32_t left = 0;
  int32_t right = 0;
};

struct SupersampleState {
  bool Active() const { return enabled && mode != 0; }
  // Modes 1 and 2 scale the buffers both ways; in modes 3 and 4 the samples of a pixel lie side by side.
  bool Scaled() const { return enabled && (mode == 1 || mode == 2); }
  bool Interleaved() const { return enabled && (mode == 3 || mode == 4); }

  uint32_t mode = 0;
  bool enabled = false;
  // In mode 3, an alpha test that passes greater alphas, without blending, covers samples in place of discarding
  // fragments. No setting turns it on.
  bool alphaToCoverage = false;
  int32_t samples = 0;
  SupersampleScale scale;
  PadColumns colorPad;
  PadColumns depthPad;
  PadColumns plainDepthPad;  // While not supersampling.
};

struct PageFlipState {
  bool fullScreen = false;  // The client area is the whole monitor, unobscured; kept by the front end.
  bool pageFlipMode = false;
  bool driverEntered = false;
  bool flippable = false;  // A swap flips instead of copying.
  bool flipped = false;    // The render target's and the back buffer's descriptors are exchanged.
  bool exempt = false;     // Window-relative addresses are patched although the drawable flips.
  bool swapIntervalSet = false;
  uint32_t viewControllers = 0;

  // For the layer's flip writer.
  uint32_t displayStart = 0;
  bool retraceWordsChanged = false;
  std::array<uint32_t, 2> offsetControl{};
};

// One 32-bit word for each 8 x 8 tile of the drawable.
struct TileStatusRecord {
  bool wanted = false;  // Set by the layer.
  bool valid = false;
  int32_t width = 0;
  int32_t height = 0;
  std::byte* address = nullptr;
  uint32_t gpuAddress = 0;
  uint32_t handle = 0;
  uint32_t bytes = 0;
};

// The overlay plane's palette, and the copy of it that the engine reads.
struct OverlayPalette {
  LayerPalette palette;
  uint32_t* surface = nullptr;
  uint32_t gpuAddress = 0;
  uint32_t handle = 0;
  uint32_t size = 0;  // 0 without a surface.
};

// Read from the registry when the drawable is created.
struct DrawableSettings {
  bool allowPageFlip = true;
  bool waitForRetrace = true;
  bool earlySwap = false;
  bool backToFront = false;
  bool fastImmediatePath = true;
  bool compression = true;     // Ask for fast-clear, compressed-depth and hierarchical-depth areas.
  uint32_t retryInterval = 1;  // Milliseconds between attempts to get a command buffer.
};

enum class DrawableMemoryState : uint32_t { kNormal = 0, kSaved = 4 };

struct Drawable {
  // Makes the blocks that the drawable holds; where one could not be had, its pointer is null.
  Drawable();
  ~Drawable();

  // False when memory ran out for one of the blocks: such a record is only fit to be freed.
  bool BlocksMade() const {
    return desktop != nullptr && format != nullptr && device != nullptr && adapter != nullptr && layer != nullptr &&
           layerScratch != nullptr;
  }
  Drawable(const Drawable&) = delete;
  Drawable& operator=(const Drawable&) = delete;

  bool IsPbuffer() const { return isPbuffer; }
  // Whether the front buffer is off screen and has to be copied to a window.
  bool EmulatesWindowFront() const { return frontEmulation && !IsPbuffer(); }
  int FaceCount() const { return cubeMap ? kCubeFaces : 1; }
  // Whether the descriptors of all cube faces point into the blocks of the first.
  bool FacesShareBlocks() const;
  Rect Bounds() const { return {0, 0, width, height}; }
  int AuxBufferCount() const;  // The pixel format's.

  // Points the buffer pointers at one set.
  void SelectFace(int face) {
    DrawableBufferSet& set = faces[face];
    frontLeft = &set.frontLeft;
    backLeft = &set.backLeft;
    frontRight = &set.frontRight;
    backRight = &set.backRight;
    accum = &set.accum;
    depth = &set.depth;
    stencil = &set.stencil;
    aux = set.aux.data();
  }

  // The front end's.
  Drawable* next = nullptr;
  int32_t refCount = 0;
  ContextHandleRecord* contexts = nullptr;  // Those bound to it, linked by nextOnDrawable.
  HDC dc = nullptr;
  HWND window = nullptr;
  bool windowDestroyed = false;
  Owned<DesktopShape> desktop;  // That the buffers were set up for; a block of its own, which only the front end reads.
  Owned<DrawableFormat> format;  // A block of its own: the context keeps its own copy, which is what most code reads.
  DrawableSettings settings;
  // Around every submission that the driver answers with KIF_STATUS_PRIMARY_BUSY. Either may be null.
  void (*BeginExclusive)(Drawable&) = nullptr;
  void (*EndExclusive)(Drawable&) = nullptr;
  BufferProc preFree = nullptr;  // Before a buffer's video memory goes; may be null.

  // Geometry.
  int32_t originX = 0;  // In screen coordinates.
  int32_t originY = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool moved = false;
  bool resized = false;
  bool yInverted = true;    // Rows run from the top down.
  int32_t screenWidth = 0;  // Of the desktop that the buffers were set up for.
  int32_t screenHeight = 0;
  MonitorConfiguration monitors{};  // kUnknown.
  std::array<Rect, 2> displays;     // In screen coordinates.
  OwnedArray<Rect> visibleRegion;   // For the engine, in window coordinates. No rectangle means all of it.
  OwnedArray<Rect> clipRects;       // For the processor, in window coordinates.
  bool copyStarved = false;         // A processor copy found no memory for the clip list, and copied nothing.
  bool regionUnread = false;        // The last look at the visible region found no memory: nothing of it is shown.
  void (*UpdateClipRegion)(Drawable&) = nullptr;

  // The adapter. The device and what the display driver tells of the adapter are blocks of their own, so that only
  // the code that opens or drives the device, or asks what the board is, reads their records.
  Owned<KifDevice> device;
  Owned<KifAdapterInfo> adapter;
  int generation = 0;
  bool hardwareReady = false;
  bool retryPause = false;  // Pause between attempts to get a command buffer whatever the driver says.
  uint32_t oneShotGpuAddress = 0;
  Owned<DrawableLayer> layer;  // A block of its own, which the layer fills and the drawable's copies and swaps read.
  // A word of video memory that the layer keeps for the drawable, if it needs one; a block of its own, which only the
  // layer that takes the word reads.
  Owned<ScratchDword> layerScratch;
  DrawableProcs procs;

  // Buffers. The pointers are never null, except for a pbuffer's render target; see DrawableBuffer::Exists.
  uint32_t validBuffers = 0;               // SW_ACCESS_* bits of those that the engine can draw into.
  DrawableBuffer* renderTarget = nullptr;  // The one that is on the screen.
  DrawableBuffer* frontLeft = nullptr;
  DrawableBuffer* backLeft = nullptr;
  DrawableBuffer* frontRight = nullptr;
  DrawableBuffer* backRight = nullptr;
  DrawableBuffer* accum = nullptr;
  DrawableBuffer* depth = nullptr;
  DrawableBuffer* stencil = nullptr;
  DrawableBuffer* aux = nullptr;  // format.auxBuffers of them.
  DrawableBuffer windowBuffer;    // With front emulation only.
  DrawableBuffer secondWindowBuffer;
  DrawableBuffer resolve;  // Drawable-sized, while supersampling.
  DrawableBuffer overlayFront;
  DrawableBuffer overlayBack;
  TileStatusRecord tileStatus;
  std::array<DrawableBufferSet, kCubeFaces> faces;

  bool frontEmulation = false;  // Nothing is drawn into the window itself.
  bool privateBack = true;      // Otherwise screen-sized.
  bool privateDepth = true;
  bool offscreenFrontAllocated = false;
  bool resizeInProgress = false;
  // While kSaved, savedBack describes a copy of the back buffer that is still to be put back or dropped.
  DrawableMemoryState memoryState = DrawableMemoryState::kNormal;
  BlockReply savedBack;
  uint32_t frontSync = 0;
  int32_t cursorHideCount = 0;
  SupersampleState supersample;

  // What applications have been seen to do, which the layers' depth optimisations take into account.
  bool depthTestUsed = false;
  bool stencilTestUsed = false;
  bool DepthRangeOneSeen = false;

  // Swaps.
  int32_t swapInterval = 0;
  std::array<Timestamp, 2> swapsInFlight{};  // The last submissions of the latest swaps.
  PageFlipState flip;
  bool fastSwapCapable = false;
  HANDLE fastSwapMutex = nullptr;
  bool hasOverlay = false;
  bool swappingOverlay = false;
  OverlayPalette overlayPalette;

  // Pbuffers.
  bool isPbuffer = false;
  PbufferRecord* pbuffer = nullptr;  // Null once the application has destroyed it.
  bool pbufferReady = false;
  bool renderTexture = false;
  bool mipmapped = false;
  bool cubeMap = false;
  int currentFace = 0;
};

// Visits the buffers of the current set that the pixel format has.
template <typename Visitor>
void ForEachBuffer(Drawable& drawable, Visitor visit) {
  for (DrawableBuffer* buffer :
       {&drawable.windowBuffer, &drawable.secondWindowBuffer, drawable.frontLeft, drawable.backLeft,
        drawable.frontRight, drawable.backRight, drawable.accum, drawable.depth, drawable.stencil, &drawable.resolve,
        &drawable.overlayFront, &drawable.overlayBack}) {
    if (buffer->Exists()) visit(*buffer);
  }
  for (DrawableBuffer& buffer : std::span(drawable.aux, drawable.AuxBufferCount())) {
    if (buffer.Exists()) visit(buffer);
  }
}

}  // namespace zrv::gl
