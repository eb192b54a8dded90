// What a memory object is: its attributes, format and size, and how its members map to a block of handles.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "common/flags.h"

namespace zrv::gl {

// The extension's enumerants. One value serves as attribute key, property and bind target wherever it makes sense.
namespace mem_enum {
inline constexpr GLenum kColorBuffer = 0x10000;
inline constexpr GLenum kDisplayBuffer = 0x20000;
inline constexpr GLenum kDepthBuffer = 0x30000;
inline constexpr GLenum kStencilBuffer = 0x40000;
inline constexpr GLenum kDepthStencilBuffer = 0x50000;
inline constexpr GLenum kImage = 0x60000;
inline constexpr GLenum kVertexData = 0x70000;  // as a key it is GL_VERTEX_ARRAY
inline constexpr GLenum kIndexData = 0x80000;   // and this GL_ELEMENT_ARRAY_ZRV
inline constexpr GLenum kPixelData = 0x90000;
inline constexpr GLenum kMipmap = 0xA0000;
inline constexpr GLenum kCubeMap = 0xB0000;
inline constexpr GLenum kBuffers = 0xC0000;
inline constexpr GLenum kBorder = 0xD0000;
inline constexpr GLenum kFluxSource = 0xE0000;
inline constexpr GLenum kFluxTarget = 0xF0000;
inline constexpr GLenum kSizePolicy = 0x110000;
inline constexpr GLenum kColorPolicy = 0x120000;
inline constexpr GLenum kAlphaPolicy = 0x130000;
inline constexpr GLenum kTestOnly = 0x140000;
inline constexpr GLenum kDimensions = 0x150000;
inline constexpr GLenum kWidth = 0x160000;
inline constexpr GLenum kHeight = 0x170000;
inline constexpr GLenum kDepth = 0x180000;
inline constexpr GLenum kLevels = 0x190000;
inline constexpr GLenum kFormat = 0x1A0000;
inline constexpr GLenum kIsChild = 0x1B0000;
inline constexpr GLenum kIsDrawableBuffer = 0x1C0000;
inline constexpr GLenum kSlice = 0x200000;

// Policies, beside GL_NEAREST, which allows any substitute.
inline constexpr GLenum kExact = 0x1D0000;
inline constexpr GLenum kAtLeast = 0x1E0000;
inline constexpr GLenum kAtMost = 0x1F0000;  // for the size only

// Formats.
inline constexpr GLenum kIndex32 = 0x210000;
inline constexpr GLenum kDepth24Stencil8 = 0x220000;
inline constexpr GLenum kIndex16 = 0x230000;
inline constexpr GLenum kVector4 = 0x240000;

// The bind targets of pixel data are every multiple of kStep from the first to the last.
inline constexpr GLenum kStep = 0x10000;
inline constexpr GLenum kFirstPixelTarget = 0x260000;
inline constexpr GLenum kLastPixelTarget = 0x300000;
}  // namespace mem_enum

enum class MemFlag : uint32_t {
  kColorBuffer = 0x1,
  kDisplayBuffer = 0x2,
  kDepthBuffer = 0x4,
  kStencilBuffer = 0x8,
  kDepthStencilBuffer = 0x10,
  kImage = 0x20,
  kVertexData = 0x40,
  kIndexData = 0x80,
  kPixelData = 0x100,
  kMipmap = 0x200,
  kCubeMap = 0x400,
  kStereo = 0x800,
  kBorder = 0x1000,
  kFluxSource = 0x2000,
  kFluxTarget = 0x4000,
  kTestOnly = 0x8000,
  kDrawableBuffer = 0x10000,  // no attribute sets it
};

struct MemFormat {
  GLenum storedFormat = 0;
  uint32_t hwFormat = 0;
  uint32_t bitsPerElement = 0;
};

struct MemObjectDescription {
  bool Has(MemFlag flag) const { return memFlags.Has(flag); }

  Flags<MemFlag> memFlags;
  uint32_t bufferCount = 1;
  GLenum sizePolicy = mem_enum::kExact;
  GLenum colorPolicy = mem_enum::kExact;
  GLenum alphaPolicy = mem_enum::kExact;
  MemFormat format;
  int32_t width = 0;
  int32_t height = 0;
  int32_t depth = 0;
  uint32_t levels = 0;  // only of cube maps, volumes and mipmapped images

  uint32_t firstHandle = 0;
  uint32_t handleCount = 0;
};

struct MemRequest {
  GLenum internalFormat;
  GLsizei width;
  GLsizei height;
  GLsizei depth;
  std::span<const GLenum> keys;
  const GLint* values;
};

// Answers the error, if any. Even then the description tells whether the request was only a test.
GLenum CoreDescribeMemObject(const MemRequest& request, int32_t maxTextureSize, MemObjectDescription& description);

// The ways in which an object's leaves can differ, from the one that varies fastest in handle order.
enum MemAxis : size_t { kLevelOrEyeAxis, kBufferAxis, kFaceOrSliceAxis, kMemAxes };

// The part of an object that a handle stands for: the first handle has no index, a group one, a leaf one for every axis
// that the object has.
using MemMember = std::array<std::optional<uint32_t>, kMemAxes>;

// The first handle is followed by the leaves, and, with several axes, by the groups of each axis in turn.
class MemLayout {
 public:
  explicit MemLayout(const MemObjectDescription& description);

  // 0 for an axis that the object does not have.
  uint32_t Extent(MemAxis axis) const { return extents_[axis]; }
  uint64_t LeafCount() const { return leafCount_; }
  uint64_t HandleCount() const;

  // Offsets count from the first handle. Objects with three axes cannot be walked.
  MemMember MemberAt(uint32_t offset) const;
  std::optional<uint32_t> OffsetOf(const MemMember& member) const;

 private:
  std::array<uint32_t, kMemAxes> extents_{};
  uint32_t axisCount_ = 0;
  uint64_t leafCount_ = 1;
  uint64_t extentSum_ = 0;
};

}  // namespace zrv::gl
