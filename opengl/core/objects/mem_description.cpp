/*
 * Turns a request for a memory object into a checked description, and numbers the handles of the
 * object's parts. CoreDescribeMemObject applies the attributes, picks a stored format and then
 * fits the size, and stops at the first GL error. The order matters, since the format depends on
 * the policies and the last checks on flags and format. MemLayout takes a finished description and
 * translates between a handle's offset and the member it names: the whole object, a group or a
 * single leaf.
 */
#include "opengl/core/objects/mem_description.h"

#include <algorithm>
#include <bit>

namespace zrv::gl {
namespace {

using namespace mem_enum;

constexpr uint32_t kCubeFaceCount = 6;
constexpr uint32_t kEyes = 2;
// One element on each side.
constexpr int32_t kBorderElements = 2;

// Formats that are stored as they are asked for; the list ends at the first 0.
struct NativeFormats {
  uint32_t hwFormat;
  uint32_t bitsPerElement;
  std::array<GLenum, 8> formats;
};

constexpr NativeFormats kNativeFormats[] = {
    {8, 8, {1, GL_BYTE, GL_ALPHA, GL_LUMINANCE, GL_INTENSITY, GL_ALPHA8, GL_LUMINANCE8, GL_INTENSITY8}},
    {7, 8, {GL_R3_G3_B2, GL_UNSIGNED_BYTE_3_3_2, GL_UNSIGNED_BYTE_2_3_3_REV}},
    {19, 16, {2, GL_LUMINANCE_ALPHA, GL_LUMINANCE8_ALPHA8, GL_DUDV_ZRV, GL_DU8DV8_ZRV}},
    {18, 32, {GL_LUMINANCE16_ALPHA16}},
    {16, 16, {GL_ALPHA16, GL_LUMINANCE16, GL_INTENSITY16, GL_DEPTH_COMPONENT16, kIndex16}},
    {15, 16, {GL_UNSIGNED_SHORT_4_4_4_4, GL_UNSIGNED_SHORT_4_4_4_4_REV, GL_RGBA4}},
    {3, 16, {GL_UNSIGNED_SHORT_5_5_5_1, GL_UNSIGNED_SHORT_1_5_5_5_REV, GL_RGB5_A1}},
    {4, 16, {GL_UNSIGNED_SHORT_5_6_5}},
    {6, 32, {4, GL_RGBA, GL_RGBA8, GL_BGRA, GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT32, kIndex32, kDepth24Stencil8}},
    {26, 32, {GL_RGB10_A2}},
    {17, 64, {GL_RGBA16}},
    {25, 32, {GL_ALPHA_FLOAT32_ZRV, GL_INTENSITY_FLOAT32_ZRV, GL_LUMINANCE_FLOAT32_ZRV}},
    {24, 64, {GL_LUMINANCE_ALPHA_FLOAT32_ZRV}},
    {21, 64, {GL_RGBA_FLOAT16_ZRV}},
    {20, 16, {GL_ALPHA_FLOAT16_ZRV, GL_INTENSITY_FLOAT16_ZRV, GL_LUMINANCE_FLOAT16_ZRV}},
    {23, 32, {GL_LUMINANCE_ALPHA_FLOAT16_ZRV}},
    {22, 128, {GL_RGBA_FLOAT32_ZRV, kVector4}},
};

// The policies that must not be exact for a substitute to be taken.
enum Needs : uint32_t { kLooseColor = 0x1, kLooseAlpha = 0x2, kLooseBoth = kLooseColor | kLooseAlpha };

struct Substitute {
  GLenum requested;
  GLenum stored;
  Needs needs;
  GLenum alphaPolicy = 0;  // when set, the row is for this policy only
};

// The first row that fits is taken, so a row for one alpha policy must stand above the general row
// for the same format. GL_LUMINANCE12_ALPHA4 becomes GL_LUMINANCE16_ALPHA16 under kAtLeast and
// GL_LUMINANCE8_ALPHA8 under the other policies that are let through. Each stored format must also
// appear in kNativeFormats, or ChooseFormat would end in GL_INVALID_ENUM.
constexpr Substitute kSubstitutes[] = {
    {GL_ALPHA4, GL_ALPHA8, kLooseAlpha},
    {GL_LUMINANCE4, GL_LUMINANCE8, kLooseAlpha},
    {GL_INTENSITY4, GL_INTENSITY8, kLooseAlpha},
    {GL_LUMINANCE4_ALPHA4, GL_LUMINANCE8_ALPHA8, kLooseAlpha},
    {GL_LUMINANCE6_ALPHA2, GL_LUMINANCE8_ALPHA8, kLooseAlpha},
    {GL_LUMINANCE12_ALPHA4, GL_LUMINANCE16_ALPHA16, kLooseAlpha, kAtLeast},
    {GL_LUMINANCE12_ALPHA4, GL_LUMINANCE8_ALPHA8, kLooseAlpha},
    {GL_LUMINANCE12_ALPHA12, GL_LUMINANCE16_ALPHA16, kLooseAlpha, kAtLeast},
    {GL_LUMINANCE12_ALPHA12, GL_LUMINANCE8_ALPHA8, kLooseAlpha},
    {GL_ALPHA12, GL_ALPHA16, kLooseAlpha},
    {GL_LUMINANCE12, GL_LUMINANCE16, kLooseAlpha},
    {GL_INTENSITY12, GL_INTENSITY16, kLooseAlpha},
    {GL_RGB4, GL_RGBA4, kLooseColor},
    {GL_RGBA2, GL_RGBA4, kLooseAlpha},
    {GL_RGB5, GL_RGB5_A1, kLooseColor, kExact},
    {GL_RGB5, GL_UNSIGNED_SHORT_5_6_5, kLooseColor},
    {3, GL_RGBA, kLooseColor},
    {GL_RGB, GL_RGBA, kLooseColor},
    {GL_RGB8, GL_RGBA, kLooseColor},
    {GL_BGR, GL_BGRA, kLooseColor},
    {GL_DEPTH_COMPONENT24, kDepth24Stencil8, kLooseBoth},
    {GL_RGB10, GL_RGB10_A2, kLooseColor},
    {GL_RGB16, GL_RGBA16, kLooseColor},
    {GL_RGB12, GL_RGBA16, kLooseBoth},
    {GL_RGBA12, GL_RGBA16, kLooseBoth},
    {GL_RGB_FLOAT16_ZRV, GL_RGBA_FLOAT16_ZRV, kLooseColor},
    {GL_RGB_FLOAT32_ZRV, GL_RGBA_FLOAT32_ZRV, kLooseColor},
};

struct FlagKey {
  GLenum key;
  MemFlag flag;
};

constexpr FlagKey kFlagKeys[] = {
    {kColorBuffer, MemFlag::kColorBuffer},
    {kDisplayBuffer, MemFlag::kDisplayBuffer},
    {kDepthBuffer, MemFlag::kDepthBuffer},
    {kStencilBuffer, MemFlag::kStencilBuffer},
    {kDepthStencilBuffer, MemFlag::kDepthStencilBuffer},
    {kImage, MemFlag::kImage},
    {GL_VERTEX_ARRAY, MemFlag::kVertexData},
    {GL_ELEMENT_ARRAY_ZRV, MemFlag::kIndexData},
    {kPixelData, MemFlag::kPixelData},
    {kMipmap, MemFlag::kMipmap},
    {kCubeMap, MemFlag::kCubeMap},
    {GL_STEREO, MemFlag::kStereo},
    {kBorder, MemFlag::kBorder},
    {kFluxSource, MemFlag::kFluxSource},
    {kFluxTarget, MemFlag::kFluxTarget},
    {kTestOnly, MemFlag::kTestOnly},
};

GLenum ApplyAttribute(MemObjectDescription& description, GLenum key, GLuint value) {
  const auto store = [=](uint32_t& field, bool valid) -> GLenum {
    // The field is written even when the value is bad, so a description is of use only if no error
    // came back.
    field = value;
    return valid ? GL_NO_ERROR : GL_INVALID_VALUE;
  };
  const bool isPolicy = value == GL_NEAREST || value == kExact || value == kAtLeast;
  switch (key) {
    case kBuffers: return store(description.bufferCount, value != 0);
    // kAtMost makes sense for a size alone; as a colour or alpha policy it is GL_INVALID_VALUE.
    case kSizePolicy: return store(description.sizePolicy, isPolicy || value == kAtMost);
    case kColorPolicy: return store(description.colorPolicy, isPolicy);
    case kAlphaPolicy: return store(description.alphaPolicy, isPolicy);
  }
  const auto row = std::ranges::find(kFlagKeys, key, &FlagKey::key);
  if (row == std::end(kFlagKeys)) return GL_INVALID_ENUM;
  // A zero value leaves the flag as it is and does not clear it: kMipmap with 1 and then with 0
  // still asks for mipmaps.
  if (value != 0) description.memFlags |= row->flag;
  return GL_NO_ERROR;
}

GLenum ApplyAttributes(MemObjectDescription& description, const MemRequest& request) {
  // A test records no error, not even that of a key before its own.
  for (size_t i = 0; i < request.keys.size(); ++i) {
    if (request.keys[i] == kTestOnly) ApplyAttribute(description, kTestOnly, request.values[i]);
  }
  // Goes over kTestOnly a second time, which is harmless because flags are only ever added.
  for (size_t i = 0; i < request.keys.size(); ++i) {
    if (const GLenum error = ApplyAttribute(description, request.keys[i], request.values[i])) return error;
  }
  return GL_NO_ERROR;
}

GLenum ChooseFormat(MemObjectDescription& description, GLenum format) {
  const auto substitute = std::ranges::find_if(kSubstitutes, [&](const Substitute& row) {
    // Reads the alpha policy, so the attributes must have been applied already.
    return row.requested == format && (row.alphaPolicy == 0 || row.alphaPolicy == description.alphaPolicy);
  });
  if (substitute != std::end(kSubstitutes)) {
    // Policies are looked at only for substitutes; a format that is stored as requested passes
    // even under kExact. GL_RGB8 would be stored as GL_RGBA, so an exact colour policy refuses it.
    if ((substitute->needs & kLooseColor) && description.colorPolicy == kExact) return GL_INVALID_VALUE;
    if ((substitute->needs & kLooseAlpha) && description.alphaPolicy == kExact) return GL_INVALID_VALUE;
    format = substitute->stored;
  }
  for (const NativeFormats& row : kNativeFormats) {
    // The short lists are padded with zeros, so a requested format of 0 would match the first of
    // them without this test.
    if (format == 0 || std::ranges::count(row.formats, format) == 0) continue;
    description.format = {format, row.hwFormat, row.bitsPerElement};
    return GL_NO_ERROR;
  }
  return GL_INVALID_ENUM;
}

bool FitImage(MemObjectDescription& image, int32_t maxSize) {
  const std::array sizes{&image.width, &image.height, &image.depth};
  // Each side is cut by itself: with a limit of 2048, 3000 by 500 becomes 2048 by 500 under either
  // of these policies, and fails under the others.
  const bool mayShrink = image.sizePolicy == GL_NEAREST || image.sizePolicy == kAtMost;
  for (int32_t* size : sizes) {
    if (*size > maxSize && !mayShrink) return false;
    *size = std::min(*size, maxSize);
  }
  const bool isVolume = image.depth > 1;
  // Images are never stereo, and a cube map has no depth. MemLayout depends on both, as levels
  // share an axis with eyes, and faces share one with slices.
  if (image.Has(MemFlag::kStereo) || (isVolume && image.Has(MemFlag::kCubeMap))) return false;
  // A flat image without mipmaps or faces may have any size up to the limit; the rest must be
  // powers of two.
  if (!isVolume && !image.memFlags.Any({MemFlag::kMipmap, MemFlag::kCubeMap})) return true;

  for (int32_t* size : sizes) {
    // The border is taken off for good, and off height and depth only where they exceed 1. A width
    // of 66 becomes 64, which gives 7 levels; a height of 2 becomes 0 and is refused below.
    if (image.Has(MemFlag::kBorder) && (size == &image.width || *size > 1)) *size -= kBorderElements;
    if (*size < 1 || !std::has_single_bit<uint32_t>(*size)) return false;
    // The longest side decides: 64 by 16 has 7 levels, not 5.
    image.levels = std::max<uint32_t>(image.levels, std::bit_width<uint32_t>(*size));
  }
  return true;
}

bool FitSize(MemObjectDescription& description, int32_t maxTextureSize) {
  if (description.width < 1 || description.height < 1 || description.depth < 1) return false;
  if (description.Has(MemFlag::kImage)) return FitImage(description, maxTextureSize);
  // Whatever is no image must be flat and without borders, mipmaps or faces, so these flags reach
  // MemLayout only on images. The texture size limit is not applied here.
  return description.depth == 1 && !description.memFlags.Any({MemFlag::kBorder, MemFlag::kMipmap, MemFlag::kCubeMap});
}

bool SuitsFlux(const MemObjectDescription& description) {
  constexpr GLenum kSourceFormats[] = {4, GL_RGBA, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT24};
  if (description.Has(MemFlag::kFluxSource) &&
      std::ranges::count(kSourceFormats, description.format.storedFormat) == 0) {
    return false;
  }
  // An object with several buffers can be neither a source nor a target.
  return description.bufferCount == 1 || !description.memFlags.Any({MemFlag::kFluxSource, MemFlag::kFluxTarget});
}

}  // namespace

GLenum CoreDescribeMemObject(const MemRequest& request, int32_t maxTextureSize, MemObjectDescription& description) {
  description = {.width = request.width, .height = request.height, .depth = request.depth};
  if (const GLenum error = ApplyAttributes(description, request)) return error;
  if (const GLenum error = ChooseFormat(description, request.internalFormat)) return error;
  return FitSize(description, maxTextureSize) && SuitsFlux(description) ? GL_NO_ERROR : GL_INVALID_VALUE;
}

// An extent of 0 marks an axis that the object lacks. A mipmapped object keeps its level axis even
// with one level, while buffers and slices need more than one to count.
MemLayout::MemLayout(const MemObjectDescription& description) {
  if (description.Has(MemFlag::kMipmap)) extents_[kLevelOrEyeAxis] = description.levels;
  if (description.Has(MemFlag::kStereo)) extents_[kLevelOrEyeAxis] = kEyes;
  if (description.bufferCount > 1) extents_[kBufferAxis] = description.bufferCount;
  if (description.Has(MemFlag::kCubeMap)) extents_[kFaceOrSliceAxis] = kCubeFaceCount;
  if (description.depth > 1) extents_[kFaceOrSliceAxis] = description.depth;

  for (const uint32_t extent : extents_) {
    if (extent == 0) continue;
    ++axisCount_;
    leafCount_ *= extent;
    extentSum_ += extent;
  }
}

uint64_t MemLayout::HandleCount() const {
  // The whole object takes offset 0, then come the leaves, then the groups that fix one index.
  // Axes of 4 and 2 make 1 + 8 + 6 = 15 handles. With a single axis a group would be a leaf, so
  // there are none.
  const uint64_t groups = axisCount_ == kMemAxes ? kMemAxes * extentSum_ : axisCount_ > 1 ? extentSum_ : 0;
  return 1 + leafCount_ + groups;
}

MemMember MemLayout::MemberAt(uint32_t offset) const {
  MemMember member;
  if (offset == 0) return member;
  const bool isLeaf = offset <= leafCount_;
  // The offset must be below HandleCount(). Groups then exist only with two axes or more, so
  // extentSum_ is not 0 here.
  auto rest = static_cast<uint32_t>(isLeaf ? offset - 1 : (offset - 1 - leafCount_) % extentSum_);
  for (size_t axis = 0; axis < kMemAxes; ++axis) {
    const uint32_t extent = extents_[axis];
    if (extent == 0) continue;
    // A leaf is read like a number whose first axis runs fastest; a group has one index, on the
    // axis where `rest` falls. With extents 4 and 2, offset 7 leaves 6, which is index 2 and index
    // 1. Offset 13 leaves 4, which passes the first axis and is index 0 on the second.
    if (isLeaf || rest < extent) member[axis] = rest % extent;
    if (!isLeaf && rest < extent) break;
    rest = isLeaf ? rest / extent : rest - extent;
  }
  return member;
}

std::optional<uint32_t> MemLayout::OffsetOf(const MemMember& member) const {
  // With all axes in use, MemberAt wraps the group offsets round, so they have no single inverse.
  if (axisCount_ == kMemAxes) return std::nullopt;
  uint32_t leaf = 0;
  uint32_t leafStep = 1;
  uint32_t group = 0;
  uint32_t earlierGroups = 0;
  uint32_t indices = 0;
  for (size_t axis = 0; axis < kMemAxes; ++axis) {
    if (member[axis]) {
      leaf += *member[axis] * leafStep;
      group = earlierGroups + *member[axis];
      ++indices;
    }
    // An absent axis has extent 0 and must leave the step alone rather than turn it into 0.
    leafStep *= std::max(extents_[axis], 1u);
    earlierGroups += extents_[axis];
  }
  if (indices == 0) return 0;
  // The inverse of MemberAt: with extents 4 and 2, indices 2 and 1 give 1 + 2 + 4 = 7, and index 0
  // on the second axis alone gives 1 + 8 + 4 = 13. Indices are not checked here, so they must lie
  // within their extents and on axes that exist.
  return static_cast<uint32_t>(1 + (indices == axisCount_ ? leaf : leafCount_ + group));
}

}  // namespace zrv::gl
