// Putting a drawable's pixels on the screen, and keeping its offscreen front buffer in step. Most callers go through
// the drawable's DrawableProcs.
#pragma once

#include <windows.h>

#include "common/qbx.h"

namespace zrv::gl {

struct Drawable;
struct DrawableBuffer;
struct KifDevice;

// A swap or a presentation that finds the window resized shows nothing and answers false.
bool KifSwapEngineCopy(Drawable& drawable, Timestamp* submitted);
bool KifSwapCpuCopy(Drawable& drawable, Timestamp* submitted);
bool KifPresentFrontEngine(Drawable& drawable);
bool KifPresentFrontCpu(Drawable& drawable);

bool KifCopyWindowToFrontEngine(Drawable& drawable);
bool KifCopyWindowToFrontCpu(Drawable& drawable);
bool KifSyncFrontFromBack(Drawable& drawable);
bool KifCopyBackToFrontEngine(Drawable& drawable);

// Copies what is visible of the drawable with the processor, following the window if it changes meanwhile.
bool KifCpuCopyClipped(Drawable& drawable, DrawableBuffer& source, DrawableBuffer& destination);

// These rebuild Drawable::clipRects.
void KifUpdateClipRegion(Drawable& drawable);
void KifPbufferClipRegion(Drawable& drawable);
void KifSetClipList(Drawable& drawable, const RGNDATA* region);

// Lets the processor see a tiled buffer as linear for a scope.
class [[nodiscard]] LinearView {
 public:
  LinearView(Drawable& drawable, const DrawableBuffer& buffer);
  LinearView(const LinearView&) = delete;
  LinearView& operator=(const LinearView&) = delete;
  ~LinearView();

  // False only for a tiled buffer of which the driver gave no view.
  bool IsLinear() const { return linear_; }

 private:
  KifDevice& device_;
  uint32_t handle_;
  bool granted_ = false;
  bool linear_ = true;
};

}  // namespace zrv::gl
