/*
 * Rewrites marked words of a recorded command stream to fit the window's position and the target
 * surface. `G1ApplyPatchList` walks the entries, and a `Patcher` set up for the pass changes each
 * word by its kind. The first pass works on the recording buffer and moves window coordinates into
 * the target. The repeating pass works on the executed copy, points colour output at the front
 * left buffer and adds only the difference between the two origins. Applying the list does not
 * clear it, so both passes can use the same entries.
 */
#include "opengl/layers/common/patch_list.h"

#include <windows.h>

#include <algorithm>
#include <bit>

#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/common/engine_registers.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/common/layer_state.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/layer_procs.h"
#include "opengl/state/surface_selection.h"

namespace zrv::gl {
namespace {

// Where the other words of a patched packet lie, counted from the marked one.
constexpr int kValueAfterHeader = 1;
// For the viewport the marked word is already the x value, so y lies 2 further on; the scissor and
// image rectangle offsets count from the packet's header.
constexpr int kViewportYOffset = 2;
constexpr int kScissorLastValue = 3;
constexpr int kImageRectYOffset = 3;
constexpr int kImageRectAlignment = 5;

// The client area as it is now, which may be newer than what the drawable has last seen.
Rect QueryClientArea(const Drawable& drawable) {
  RECT client;
  POINT origin{0, 0};
  // Without a window, or if either call fails, the bounds and origin kept in the drawable are
  // used.
  if (drawable.window && GetClientRect(drawable.window, &client) && ClientToScreen(drawable.window, &origin)) {
    return Rect{0, 0, client.right, client.bottom}.Moved(origin.x, origin.y);
  }
  return drawable.Bounds().Moved(drawable.originX, drawable.originY);
}

// The word holds the bits of a float, so 10.0f moved by 5 is stored as the bits of 15.0f.
void AddToFloat(uint32_t& word, int32_t amount) {
  word = std::bit_cast<uint32_t>(std::bit_cast<float>(word) + static_cast<float>(amount));
}

class Patcher {
 public:
  Patcher(const GlContext& ctx, PatchPass pass)
      : repeating_(pass == PatchPass::kRepeatSubmission),
        target_(repeating_ ? *ctx.drawable->frontLeft : HwColorBuffer(ctx)),
        client_(QueryClientArea(*ctx.drawable)) {
    const auto originIn = [&](const DrawableBuffer& buffer) {
      return HwIsWindowRelative(*ctx.drawable, buffer) ? POINT{client_.left, client_.top} : POINT{0, 0};
    };
    origin_ = originIn(target_);
    // On the first pass the words hold window coordinates, so nothing has been applied. On the
    // repeat they already contain the first target's origin: from a private back buffer to a
    // window-relative front at (100, 50) the shift is (100, 50), and between two window-relative
    // buffers it is (0, 0).
    const POINT applied = repeating_ ? originIn(HwColorBuffer(ctx)) : POINT{0, 0};
    shift_ = {origin_.x - applied.x, origin_.y - applied.y};
    // The repeat handles rectangles even with a zero shift, because they are also clipped to the
    // new target's size.
    movesRectangles_ = repeating_ || HwIsWindowRelative(ctx);
  }

  void Apply(PatchKind kind, uint32_t* words) const {
    switch (kind) {
      case PatchKind::kColorAddress:
      case PatchKind::kColorPitch:
      case PatchKind::kBlitDestination:
        if (repeating_) Retarget(kind, words);
        break;
      case PatchKind::kCopyPoint:
        // It is recorded for the surface that it lies in, which need not be the target.
        if (!repeating_) CopyPoint::Move(words[0], client_.left, client_.top);
        break;
      case PatchKind::kHostDataPoint: LowXPoint::Move(words[0], shift_.x, shift_.y); break;
      case PatchKind::kFillRect:
        if (movesRectangles_) MoveFill(words[0], words[1]);
        break;
      case PatchKind::kScissor:
        if (movesRectangles_) MoveScissor(words[kValueAfterHeader], words[kScissorLastValue]);
        break;
      case PatchKind::kViewport: MoveFloats(words[0], words[kViewportYOffset]); break;
      case PatchKind::kWindowVertex: MoveFloats(words[0], words[1]); break;
      case PatchKind::kBitmapAlignment: StippleAlignment::Move(words[0], -shift_.x, -shift_.y); break;
      case PatchKind::kImageRect:
        MoveFloats(words[kValueAfterHeader], words[kImageRectYOffset]);
        StippleAlignment::Move(words[kImageRectAlignment], -shift_.x, -shift_.y);
        break;
      // Set from the origin rather than moved by the shift: an origin of (100, 50) and a height of
      // 200 give (-100, -250).
      case PatchKind::kStippleAlignment:
        // The pattern starts in the window's lower left corner.
        StippleAlignment::Set(words[kValueAfterHeader], -origin_.x, -(origin_.y + client_.Height()));
        break;
      case PatchKind::kDepthWindowOffset: WindowOffset::Set(words[kValueAfterHeader], -origin_.x, -origin_.y); break;
      case PatchKind::kDepthAddress:
      case PatchKind::kDepthPitch: break;
    }
  }

 private:
  void Retarget(PatchKind kind, uint32_t* words) const {
    if (kind == PatchKind::kColorAddress) return render_surface::SetAddress(words[0], target_.gpuAddress);
    if (kind == PatchKind::kColorPitch) return render_surface::SetLayout(words[0], target_.pitchPixels, target_.tiling);
    words[0] = target_.gpuAddress;
    blit::Pitch::Set(words[1], target_.pitchBytes);
    blit::Tiling::Set(words[kBlitDestinationTilingOffset], target_.tiling);
  }

  void MoveFloats(uint32_t& x, uint32_t& y) const {
    AddToFloat(x, shift_.x);
    AddToFloat(y, shift_.y);
  }

  template <typename Point>
  Rect Shifted(uint32_t first, uint32_t last) const {
    return Rect{Point::X::Get(first), Point::Y::Get(first), Point::X::Get(last), Point::Y::Get(last)}.Moved(shift_.x,
                                                                                                            shift_.y);
  }

  void MoveFill(uint32_t& first, uint32_t& end) const {
    Rect rect = Shifted<FillPoint>(first, end).Intersection({0, 0, target_.width, target_.height});
    // A rectangle wholly outside the target becomes all zeros, so that no crossed corners are
    // encoded.
    if (rect.Empty()) rect = {};
    FillPoint::Set(first, rect.left, rect.top);
    FillPoint::Set(end, rect.right, rect.bottom);
  }

  // Both corners of a scissor lie inside it.
  void MoveScissor(uint32_t& first, uint32_t& last) const {
    // The last column counts as inside, so a width of 640 gives 639.
    const int32_t lastX = std::min(target_.width, kMaxViewportSize) - 1;
    const int32_t lastY = std::min(target_.height, kMaxViewportSize) - 1;
    Rect box = Shifted<ScissorPoint>(first, last).Intersection({0, 0, lastX, lastY});
    if (shift_.x > lastX) box.left = lastX;
    if (shift_.y > lastY) box.top = lastY;
    // With inclusive corners, equal edges still cover one pixel, so only crossed ones mean empty.
    if (box.right < box.left || box.bottom < box.top) box = kEmptyScissor;
    ScissorPoint::Set(first, box.left, box.top);
    ScissorPoint::Set(last, box.right, box.bottom);
  }

  // Must stay declared before `target_`, whose initialiser reads it.
  bool repeating_;
  const DrawableBuffer& target_;
  Rect client_;
  POINT origin_{};  // Of the window in the target.
  POINT shift_{};   // What the words still lack of that.
  bool movesRectangles_ = false;
};

}  // namespace

// Window coordinates need moving only in a shared buffer that does not flip; for the others the
// origin is (0, 0).
bool HwIsWindowRelative(const Drawable& drawable, const DrawableBuffer& buffer) {
  return !buffer.isPrivate && (!drawable.flip.flippable || drawable.flip.exempt);
}

bool HwIsWindowRelative(const GlContext& ctx) {
  return ctx.drawable != nullptr && HwIsWindowRelative(*ctx.drawable, HwColorBuffer(ctx));
}

bool HwRepeatsPass(const GlContext& ctx) { return ctx.surfaces->DrawFrontAndBack; }

void G1ResetPatchList(GlContext& ctx) { Hw(ctx).patches->Reset(); }

void G1ApplyPatchList(GlContext& ctx, PatchPass pass) {
  const std::span<const PatchEntry> entries = Hw(ctx).patches->Entries();
  if (entries.empty() || ctx.drawable == nullptr) return;

  // By the time of the second pass the packets have been copied to where the engine reads them.
  const CommandCursor& cursor = *ctx.cursor;
  uint32_t* stream =
      pass == PatchPass::kRepeatSubmission ? ctx.commands->ExecutedBuffer(cursor) : cursor.CommandBufferStart;
  const Patcher patcher(ctx, pass);
  // Positions point into the recording buffer; the offset from its start finds the same word in
  // either buffer.
  for (const auto& [kind, position] : entries) patcher.Apply(kind, stream + (position - cursor.CommandBufferStart));
}

}  // namespace zrv::gl
