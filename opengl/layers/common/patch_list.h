// The words of a packet stream that depend on where the window lies or on which colour buffer is drawn. They are
// written for the back buffer, or a window at the origin, and rewritten just before each submission.
#pragma once

#include <cstdint>
#include <span>

#include "opengl/base/allocation.h"
#include "opengl/base/rect.h"

namespace zrv::gl {

struct Drawable;
struct DrawableBuffer;
struct GlContext;
enum class PatchPass;

// The comments name the word that an entry marks.
enum class PatchKind : uint32_t {
  kColorAddress = 0,       // The register's value.
  kColorPitch = 1,         // The register's value.
  kBlitDestination = 2,    // The address, which the pitch follows.
  kCopyPoint = 3,          // A point of a copy packet: x in the high half.
  kFillRect = 4,           // The first corner.
  kViewport = 5,           // The x offset.
  kScissor = 6,            // The header of the first of its two packets.
  kStippleAlignment = 7,   // The header.
  kDepthWindowOffset = 8,  // The header.
  kImageRect = 9,          // The header.
  kHostDataPoint = 10,     // The destination of host data: x in the low half.
  kDepthAddress = 11,      // These two are recorded, but stay as they are.
  kDepthPitch = 12,
  kWindowVertex = 13,     // The x of a vertex that bypasses the viewport.
  kBitmapAlignment = 14,  // A StippleAlignment that follows such vertices.
};

// The packet with the tiling follows that with a blit's destination address and pitch.
inline constexpr int kBlitDestinationTilingOffset = 3;

// A scissor's first and last pixel, when it is to let none through.
inline constexpr Rect kEmptyScissor{1, 1, 0, 0};

struct PatchEntry {
  PatchKind kind;
  uint32_t* position;
};

class PatchList {
 public:
  // No packet has more than one entry for every two of its words, so the list of one stream cannot overflow.
  [[nodiscard]] bool Allocate(size_t streamBytes) { return entries_.Allocate(streamBytes / (2 * sizeof(uint32_t))); }
  void Add(PatchKind kind, uint32_t* position) { entries_[count_++] = {kind, position}; }
  void Reset() { count_ = 0; }
  std::span<const PatchEntry> Entries() const { return {entries_.data(), count_}; }

 private:
  OwnedArray<PatchEntry> entries_;
  size_t count_ = 0;
};

// Whether the window's position has to be added to coordinates in that buffer.
bool HwIsWindowRelative(const Drawable& drawable, const DrawableBuffer& buffer);
// The same for the colour buffer that the context draws to.
bool HwIsWindowRelative(const GlContext& ctx);
// Whether the stream is to run a second time, for the front buffer.
bool HwRepeatsPass(const GlContext& ctx);
// Whether viewports and scissors have to be recorded.
inline bool HwPatchingApplies(const GlContext& ctx) { return HwRepeatsPass(ctx) || HwIsWindowRelative(ctx); }

// The ResetPatchList and ApplyPatchList slots of the first two generations.
void G1ResetPatchList(GlContext& ctx);
void G1ApplyPatchList(GlContext& ctx, PatchPass pass);

}  // namespace zrv::gl
