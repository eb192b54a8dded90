// The 80 ways in which a geometry node interleaves its vertices: position, then normal, colour and texture coordinate.
#pragma once

#include <array>
#include <cstdint>

namespace zrv::gl {

// Sixteen combinations of w, normal and colour, times the texture coordinate sizes 0 to 4.
inline constexpr uint32_t kVertexLayoutCount = 80;

enum class NodeColor : uint32_t { kNone, kBytes, kRgb, kRgba };

// Everything follows from `number`: bit 0 is w, bit 1 the normal, bits 2 and 3 the colour, and the
// rest the texture size. Three coordinates, a normal, byte colours and two texture coordinates
// give 2 + 4 + 32 = 38, with offsets 12, 24 and 28 and a stride of 36.
struct VertexLayout {
  static constexpr VertexLayout Of(bool hasW, bool hasNormal, NodeColor color, uint32_t texCoordSize) {
    return {(hasW ? kW : 0) | (hasNormal ? kNormal : 0) | static_cast<uint32_t>(color) << kColorShift |
            texCoordSize << kTexCoordShift};
  }

  constexpr bool HasW() const { return (number & kW) != 0; }
  constexpr bool HasNormal() const { return (number & kNormal) != 0; }
  constexpr NodeColor ColorKind() const { return static_cast<NodeColor>(number >> kColorShift & kColorMask); }
  // The topmost field, so it needs no mask.
  constexpr uint32_t TexCoordSize() const { return number >> kTexCoordShift; }
  constexpr VertexLayout WithoutNormal() const { return {number & ~kNormal}; }

  // In bytes. An absent attribute has the offset at which it would lie.
  constexpr uint32_t NormalOffset() const { return (HasW() ? 4 : 3) * sizeof(float); }
  constexpr uint32_t ColorOffset() const { return NormalOffset() + (HasNormal() ? 3 * sizeof(float) : 0); }
  constexpr uint32_t TexCoordOffset() const { return ColorOffset() + kColorBytes[static_cast<uint32_t>(ColorKind())]; }
  constexpr uint32_t Stride() const { return TexCoordOffset() + TexCoordSize() * sizeof(float); }

  bool operator==(const VertexLayout&) const = default;

  uint32_t number = 0;

 private:
  static constexpr uint32_t kW = 0x1;
  static constexpr uint32_t kNormal = 0x2;
  static constexpr uint32_t kColorShift = 2;
  static constexpr uint32_t kColorMask = 0x3;
  static constexpr uint32_t kTexCoordShift = 4;
  // Indexed by NodeColor, so the order must match that of its enumerators.
  static constexpr std::array<uint32_t, 4> kColorBytes{0, 4, 3 * sizeof(float), 4 * sizeof(float)};
};

// Number 79 has everything at its largest: 16 + 12 + 16 + 16 = 60 bytes.
inline constexpr uint32_t kLargestVertexStride = VertexLayout{kVertexLayoutCount - 1}.Stride();

}  // namespace zrv::gl
