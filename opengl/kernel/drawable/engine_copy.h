// Copies between two buffers of a drawable with the layer's one-shot procedures.
#pragma once

#include <cstdint>

#include "common/qbx.h"
#include "opengl/base/surface_description.h"
#include "opengl/state/drawable_layer.h"

namespace zrv::gl {

struct Drawable;
struct DrawableBuffer;

// Rectangles are in window coordinates and are cut to both buffers. Each operation answers whether all of the copy was
// queued.
class EngineCopy {
 public:
  EngineCopy(Drawable& drawable, const DrawableBuffer& source, const DrawableBuffer& destination,
             Timestamp* submitted = nullptr);

  // Replaces the plain or converting copy that the formats call for.
  void Use(OneShotCopyProc procedure) { procedure_ = procedure; }
  // For the first piece only: the rest follows close behind.
  void WaitForRetrace() { nextFlags_ = kCopyAtRetrace; }
  // A piece that the kernel drops or refuses then fails the operation, where it would otherwise count as made.
  void RequireRun() { flags_ |= kCopyMustRun; }

  bool CopyRect(const Rect& rect);
  bool CopyVisible();
  // The whole drawable, in pieces that the engine can take.
  bool CopyAll();

 private:
  // The engine sees a private source as this wide, with the buffer's first column at x.
  struct View {
    int32_t width;
    int32_t x;
  };

  bool CopyPiece(const Rect& rect, const View* view);

  Drawable& drawable_;
  const DrawableBuffer& source_;
  const DrawableBuffer& destination_;
  Timestamp* submitted_;
  OneShotCopyProc procedure_;
  uint32_t flags_ = 0;
  uint32_t nextFlags_ = 0;
};

bool IsLargeWindow(const Drawable& drawable);

}  // namespace zrv::gl
