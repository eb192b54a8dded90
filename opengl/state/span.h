// A run of fragments on its way through the fragment stages: one row of a polygon, or a stretch of a line.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "opengl/base/limits.h"
#include "opengl/base/vector.h"

namespace zrv::gl {

struct GlContext;

inline constexpr int32_t SW_MAX_SPAN = 2048;

// A span's depths keep this many bits below those of a fragment's z, so that stepping them loses nothing.
inline constexpr int32_t kDepthFractionBits = 16;

struct PixelPosition {
  int32_t x = 0;
  int32_t y = 0;
};

// A bit for each fragment that is still alive. The most significant bit of a word is its first fragment.
class FragmentMask {
 public:
  static constexpr int32_t kWordBits = 32;
  static constexpr uint32_t kFirstBit = 0x80000000;

  // Brings `length` fragments to life. The bits after them stay clear.
  void Reset(int32_t length) {
    wordCount_ = (length + kWordBits - 1) / kWordBits;
    for (uint32_t& word : Words()) word = ~0u;
    if (length % kWordBits != 0) words_[wordCount_ - 1] = ~(~0u >> length % kWordBits);
  }

  std::span<uint32_t> Words() { return {words_.data(), static_cast<size_t>(wordCount_)}; }
  std::span<const uint32_t> Words() const { return {words_.data(), static_cast<size_t>(wordCount_)}; }
  bool IsAlive(int32_t index) const { return (words_[index / kWordBits] & kFirstBit >> index % kWordBits) != 0; }
  bool Empty() const {
    return std::ranges::none_of(Words(), [](uint32_t word) { return word != 0; });
  }

  // Calls `visit(first, count)` for each stretch of live fragments. No stretch is longer than a word.
  template <typename Visitor>
  void ForEachRun(Visitor visit) const {
    for (int32_t index = 0; index < wordCount_; ++index) {
      int32_t first = index * kWordBits;
      for (uint64_t rest = uint64_t{words_[index]} << kWordBits; rest != 0;) {
        const int dead = std::countl_zero(rest);
        const int alive = std::countl_one(rest << dead);
        visit(first + dead, alive);
        first += dead + alive;
        rest <<= dead + alive;
      }
    }
  }

  template <typename Visitor>
  void ForEach(Visitor visit) const {
    ForEachRun([&](int32_t first, int32_t count) {
      for (int32_t index = first; index < first + count; ++index) visit(index);
    });
  }

  // Kills the live fragments for which `passes(index)` is false, and answers whether none is left.
  template <typename Predicate>
  bool KeepIf(Predicate passes) {
    ForEach([&](int32_t index) {
      if (!passes(index)) words_[index / kWordBits] &= ~(kFirstBit >> index % kWordBits);
    });
    return Empty();
  }

 private:
  int32_t wordCount_ = 0;
  std::array<uint32_t, SW_MAX_SPAN / kWordBits> words_{};
};

// Colours are in frame-buffer units, positions in device coordinates. Every live fragment lies inside the buffers.
struct SwSpan {
  PixelPosition PixelAt(int32_t index) const { return isRow ? PixelPosition{x + index, y} : pixels[index]; }

  int32_t length = 0;
  bool isRow = true;  // from (x, y) to the right; otherwise `pixels` has the positions
  int32_t x = 0;
  int32_t y = 0;

  // The values of the first fragment, and their change from one to the next.
  int64_t z = 0;
  int64_t dzDx = 0;
  Color color{};
  Color dColorDx{};
  Color secondaryColor{};
  Color dSecondaryColorDx{};
  float fog = 0.0f;  // the factor; under GL_NICEST the distance, divided by w
  float dFogDx = 0.0f;
  float invW = 1.0f;  // kept for that distance only
  float dInvWDx = 0.0f;
  std::array<Vec4, kTextureCoordSlots> texCoord{};  // (s, t, r, q), divided by w
  std::array<Vec4, kTextureCoordSlots> dTexCoordDx{};

  // For the level of detail: the change from one row to the next, or how far a line moves with each fragment.
  std::array<Vec4, kTextureCoordSlots> dTexCoordDy{};
  Vec2 lineStep{};

  FragmentMask mask;
  alignas(16) std::array<Color, SW_MAX_SPAN> colors{};
  std::array<uint32_t, SW_MAX_SPAN> depths{};  // those that a fragment program gives, in the depth buffer's units
  std::array<PixelPosition, SW_MAX_SPAN> pixels{};
};

// Where a triangle's pixels lie in a buffer whose rows are linear: the pixel (x, y) is `rowBytes` times its rows and
// `pixelBytes` times its columns from `origin`, whose address is `first`.
struct SwBufferRows {
  std::byte* At(int32_t x, int32_t y) const {
    return first + ptrdiff_t{y - origin.y} * rowBytes + ptrdiff_t{x - origin.x} * pixelBytes;
  }

  std::byte* first = nullptr;
  PixelPosition origin;
  ptrdiff_t rowBytes = 0;
  ptrdiff_t pixelBytes = 0;
};

// The buffers of the commonest list of stages, worked out once a triangle.
struct SwRowAddresses {
  SwBufferRows depth;
  SwBufferRows color;
};

// Takes the context's span through that list in one pass: the depth test, the colour, and the write. It reads the
// span's position, length, z and colour, and their steps, and needs no mask.
using SwFusedSpanProc = void (*)(GlContext&, const SwRowAddresses&);

// Works on the live fragments of the context's span, and answers true when it has left none.
using SwStage = bool (*)(GlContext&);

class SwStageList {
 public:
  void Clear() { count_ = 0; }
  void Add(SwStage stage) { stages_[count_++] = stage; }

  void Run(GlContext& ctx) const {
    for (int32_t index = 0; index < count_ && !stages_[index](ctx); ++index) {
    }
  }

 private:
  int32_t count_ = 0;
  std::array<SwStage, 15> stages_{};
};

}  // namespace zrv::gl
