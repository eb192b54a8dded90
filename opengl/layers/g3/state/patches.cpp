/*
 * Writes the stream packets whose words depend on the window's place or on a surface address, and
 * moves the window-relative ones to screen coordinates when a buffer is first submitted. While
 * rendering is window-relative, the viewport and scissor emitters add the place of their words to
 * the context's patch list. G3ApplyPatchList later walks that list and edits the words in place,
 * so the packets' layout and the word offsets used there have to agree. The register shadow keeps
 * the unmoved values, and a later emit starts from them again.
 */
#include "opengl/layers/g3/state/patches.h"

#include <windows.h>

#include <algorithm>
#include <bit>

#include "opengl/base/limits.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/common/layer_state.h"
#include "opengl/layers/common/packets.h"
#include "opengl/layers/common/patch_list.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/state/layer_procs.h"

namespace zrv::gl {
namespace {

using namespace g3;

// Counted from the x offset: the y scale lies between the two offsets.
constexpr int kYOffsetAfterX = 2;
// The scissor goes out as two packets of header and value, so from the recorded header the corners
// are words 1 and 3.
constexpr int kFirstCornerAfterHeader = 1;
constexpr int kLastCornerAfterHeader = 3;
constexpr uint32_t kFineGrid = 16;

// The stream word holds the bits of a float, so the pixel shift has to be added to the float and
// not to the bits.
void AddToFloat(uint32_t& word, int32_t amount) {
  word = std::bit_cast<uint32_t>(std::bit_cast<float>(word) + static_cast<float>(amount));
}

struct WindowPosition {
  int32_t x = 0, y = 0;
};

// The window's screen position as it is now, which may be newer than what the drawable has last seen.
WindowPosition QueryWindowPosition(const Drawable& drawable) {
  // Without a window, or when either call fails, the origin recorded in the drawable stands in.
  RECT client;
  POINT origin{0, 0};
  if (drawable.window && GetClientRect(drawable.window, &client) && ClientToScreen(drawable.window, &origin)) {
    return {origin.x, origin.y};
  }
  return {drawable.originX, drawable.originY};
}

// The first corner: a field that lands at or before the bias is set to 0; both are kept inside the buffer.
void MoveFirstCorner(uint32_t& word, WindowPosition by, int32_t bias, int32_t width, int32_t height) {
  const auto move = [&](int32_t field, int32_t amount, int32_t size) {
    int32_t moved = field + amount;
    if (moved - bias <= 0) moved = 0;
    return static_cast<uint32_t>(std::min(moved, bias + size - 1));
  };
  const uint32_t x = move(static_cast<int32_t>(scissor::X::Get(word)), by.x, width);
  const uint32_t y = move(static_cast<int32_t>(scissor::Y::Get(word)), by.y, height);
  scissor::X::Set(word, std::min(x, scissor::X::kMax));
  scissor::Y::Set(word, std::min(y, scissor::Y::kMax));
}

// Unlike the first corner, this one is not drawn to 0 at the bias: a negative result becomes 0,
// and one past the buffer becomes its last pixel. With a width of 100, a field of bias + 90 moved
// by 30 gives bias + 99.
void MoveLastCorner(uint32_t& word, WindowPosition by, int32_t bias, int32_t width, int32_t height) {
  const auto move = [&](int32_t field, int32_t amount, int32_t size) {
    const int32_t moved = field + amount;
    return static_cast<uint32_t>(std::clamp(moved - bias < size ? moved : bias + size - 1, 0, bias + size - 1));
  };
  const uint32_t x = move(static_cast<int32_t>(scissor::X::Get(word)), by.x, width);
  const uint32_t y = move(static_cast<int32_t>(scissor::Y::Get(word)), by.y, height);
  scissor::X::Set(word, std::min(x, scissor::X::kMax));
  scissor::Y::Set(word, std::min(y, scissor::Y::kMax));
}

}  // namespace

uint32_t G3GuardBias(const GlContext& ctx) {
  return G3(ctx).subpixelGrid == kFineGrid ? scissor::kFineGridBias : scissor::kCoarseGridBias;
}

uint32_t* G3EmitViewportTransform(GlContext& ctx, uint32_t* position) {
  const G3ContextState& state = G3(ctx);
  constexpr int kXOffsetWord = 2;  // Behind the header and the x scale.
  // The patch is recorded on the x offset itself, since G3ApplyPatchList adds x to word 0 and y to
  // word 2 from there.
  if (HwIsWindowRelative(ctx)) Hw(ctx).patches->Add(PatchKind::kViewport, position + kXOffsetWord);
  PacketWriter out(position);
  const Viewport& v = state.viewport;
  out.Write(viewport::kTransform, v.xScale, v.xOffset, v.yScale, v.yOffset, v.zScale, v.zOffset);
  out.Write(viewport::kGuardBand, state.guardBand);
  return out.Position();
}

uint32_t* G3EmitScissor(GlContext& ctx, uint32_t* position) {
  const RegisterShadow& shadow = G3(ctx).registerShadow;
  if (HwIsWindowRelative(ctx)) Hw(ctx).patches->Add(PatchKind::kScissor, position);
  PacketWriter out(position);
  out.Write(scissor::kFirst, shadow[scissor::kFirst]);
  out.Write(scissor::kLast, shadow[scissor::kLast]);
  return out.Position();
}

uint32_t* G3EmitColorOffset(GlContext&, uint32_t* position, uint32_t address, uint32_t count) {
  PacketWriter out(position);
  out.Put(RegistersHeader(surface::kColorAddress, count), address);
  return out.Position();
}

uint32_t* G3EmitDepthOffset(GlContext&, uint32_t* position, uint32_t address) {
  PacketWriter out(position);
  out.Write(depth_cache::kAddress, address);
  return out.Position();
}

// This system's buffers carry no patch list of surface addresses, so the value goes as it is.
uint32_t* G3EmitColorControl(GlContext&, uint32_t* position, surface::ColorControlWord value) {
  PacketWriter out(position);
  out.Write(surface::kColorControl, value);
  return out.Position();
}

void G3ResetPatchList(GlContext& ctx) { Hw(ctx).patches->Reset(); }

void G3ApplyPatchList(GlContext& ctx, PatchPass pass) {
  const std::span<const PatchEntry> entries = Hw(ctx).patches->Entries();
  // The shifts add to what the words hold, so a second pass over the same entries would move them
  // twice.
  if (pass != PatchPass::kFirstSubmission || entries.empty() || ctx.drawable == nullptr) return;
  // A vertex that bypasses the viewport is marked when the buffer that it is drawn into shares the screen, which
  // need not be the context's draw buffer (a fill of the front while both buffers are drawn); the other words follow
  // the draw buffer.
  const bool windowRelative = HwIsWindowRelative(ctx);
  const WindowPosition at = QueryWindowPosition(*ctx.drawable);
  const DrawableBuffer& target = HwColorBuffer(ctx);
  const int32_t width = std::min(kMaxViewportSize, target.width);
  const int32_t height = std::min(kMaxViewportSize, target.height);
  const auto bias = static_cast<int32_t>(G3GuardBias(ctx));
  const uint32_t grid = G3(ctx).subpixelGrid;
  for (const PatchEntry& entry : entries) {
    uint32_t* words = entry.position;
    if (entry.kind == PatchKind::kWindowVertex) {
      AddToFloat(words[0], at.x);
      AddToFloat(words[1], at.y);
      continue;
    }
    if (!windowRelative) continue;
    switch (entry.kind) {
      case PatchKind::kViewport:
        AddToFloat(words[0], at.x);
        AddToFloat(words[kYOffsetAfterX], at.y);
        break;
      case PatchKind::kScissor:
        MoveFirstCorner(words[kFirstCornerAfterHeader], at, bias, width, height);
        MoveLastCorner(words[kLastCornerAfterHeader], at, bias, width, height);
        break;
      case PatchKind::kDepthWindowOffset: {
        constexpr int32_t kAlignment = 3;
        // The offset falls by two for each four pixels of screen position: 3 gives 0, 4 to 7 give
        // -2, and 8 gives -4.
        const auto offset = [](int32_t screen) { return static_cast<uint32_t>((kAlignment - screen) >> 1) & ~1u; };
        uint32_t& word = words[kFirstCornerAfterHeader];
        g3::surface::DepthWindowX::Set(word, offset(at.x));
        g3::surface::DepthWindowY::Set(word, offset(at.y));
        break;
      }
      case PatchKind::kHostDataPoint:
        // Replaced rather than added to, with x in the low half and y in the high: at (100, 50) on
        // a grid of 16 it is 1600 + (800 << 16), or 0x03200640.
        words[0] = grid * static_cast<uint32_t>(at.x) + ((grid * static_cast<uint32_t>(at.y)) << 16);
        break;
      default: break;
    }
  }
}

}  // namespace zrv::gl
