// The compile functions of the commands that take an image or control points, which the list has to copy at once.
// Each Record function answers whether the command is to be executed as well.
#include "opengl/dlist/store/client_data.h"

#include "opengl/base/current_context.h"
#include "opengl/base/implementation_limits.h"
#include "opengl/base/limits.h"
#include "opengl/core/query/eval_maps.h"
#include "opengl/dlist/compile/entries.h"
#include "opengl/dlist/compile/writer.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/texture/image/checks.h"
#include "opengl/texture/image/upload.h"
#include "opengl/texture/span/pixel_types.h"
#include "opengl/texture/texel/s3tc.h"

namespace zrv::gl {
namespace {

// The stipple command has no size arguments, because GL fixes the pattern at 32 by 32 bits;
// DlPolygonStipple uses this number for both width and height.
constexpr GLsizei kStippleSize = 32;

// Saves the error through DlSaveError and answers false, so that a check can refuse in a single
// return statement. The false travels up to the entry, which then leaves out the immediate
// command.
bool SaveRefusal(GLenum error) {
  DlSaveError(error);
  return false;
}

// An image for a proxy is a question, and is never recorded.
bool IsProxyTarget(GLenum target) {
  return target == GL_PROXY_TEXTURE_1D || target == GL_PROXY_TEXTURE_2D || target == GL_PROXY_TEXTURE_3D ||
         target == GL_PROXY_TEXTURE_CUBE_MAP || target == GL_PROXY_TEXTURE_RECTANGLE;
}

// GL knows texture borders of width 0 and 1; anything else, negative widths included, is refused
// by the callers.
bool IsBorder(GLint border) { return border == 0 || border == 1; }
// Zero is not negative, so an empty image passes this test and goes on to the size computation.
bool HasNegativeSize(const ClientImage& image) { return image.width < 0 || image.height < 0 || image.depth < 0; }

// Whether the layout of the pixels is known, given that the command knows the format or not.
bool AcceptsPixels(const ClientImage& image, bool knownFormat) {
  // The order decides which error a command with several mistakes reports: a negative size comes
  // first, then an unknown format, then a type that does not go with the format.
  if (HasNegativeSize(image)) return SaveRefusal(GL_INVALID_VALUE);
  if (!knownFormat) return SaveRefusal(GL_INVALID_ENUM);
  // Formats that IsIndexFormat recognises are presented to the type check as GL_COLOR_INDEX, so
  // that one set of type rules covers them. The image itself keeps its own format.
  const GLenum error = TexCheckClientType(IsIndexFormat(image.format) ? GL_COLOR_INDEX : image.format, image.type);
  // GL_INVALID_ENUM goes the way of the other refusals, through DlSaveError, whereas what remains
  // is handed to RefusedWith. Merging the two returns would change when the application sees the
  // error.
  if (error == GL_INVALID_ENUM) return SaveRefusal(error);
  return !RefusedWith(error);  // A packed type that does not suit the format is reported at once.
}

bool AcceptsTexels(const ClientImage& image) {
  // Texture commands also take the S3TC block formats here, as formats whose layout is known.
  // DlDrawPixels makes its own call to AcceptsPixels because it takes stencil indices instead of
  // blocks.
  return AcceptsPixels(image, TexIsPlainClientFormat(image.format) || TexBlockFormatOf(image.format));
}

std::optional<size_t> BlockDataBytes(TexelFormatCode code, const ClientImage& image) {
  // Partial blocks count as whole ones. With S3TC's blocks of 4 by 4 texels, an image of 5 by 3
  // takes 2 by 1 blocks, which is 16 bytes at the 8 bytes of a DXT1 block. Depth multiplies the
  // result unrounded.
  return DlDataBytes(DivideRoundingUp(image.width, kBlockEdge), DivideRoundingUp(image.height, kBlockEdge), image.depth,
                     BlockBytes(code));
}

// S3TC blocks are taken as they lie, whatever the unpack state says.
std::optional<size_t> ImageBytes(const ClientImage& image) {
  // The optional serves as the test as well: it holds a code just when the format is a block
  // format. An empty result of either computation reaches RecordImage, which turns it into
  // GL_INVALID_VALUE.
  const std::optional<TexelFormatCode> blocks = TexBlockFormatOf(image.format);
  return blocks ? BlockDataBytes(*blocks, image) : DlComputeImageSize(image);
}

// A negative level stands for the levels up to its magnitude, which follow each other as if they were S3TC blocks.
std::optional<size_t> ChainBytes(const GlContext& ctx, ClientImage image, GLint level, GLint border) {
  // Level 0 and above is a single image. A negative level whose magnitude reaches maxTextureLevels
  // is measured as a single image too, which bounds the loop below to at most maxTextureLevels
  // rounds.
  if (level >= 0 || level <= -ctx.limits->maxTextureLevels) return ImageBytes(image);
  // Plain formats have no block size of their own, so their levels are spaced as DXT1 blocks would
  // be.
  const TexelFormatCode stride = TexBlockFormatOf(image.format).value_or(TEXEL_DXT1);
  size_t total = 0;
  // Counts up to and including 0, so level -2 measures three images. For DXT1 data of 8 by 8
  // without a border these are 8 by 8, 4 by 4 and 2 by 2, with 32, 8 and 8 bytes, 48 together.
  for (; level <= 0; ++level) {
    const std::optional<size_t> own = ImageBytes(image);
    const std::optional<size_t> asBlocks = BlockDataBytes(stride, image);
    // One level without a valid size makes the whole chain invalid; a partial sum must not be
    // returned, since the record would then be too small for its data.
    if (!own || !asBlocks) return std::nullopt;
    // Takes the larger of the two sizes, so that the total covers a level both by its own pixels
    // and by its spacing as blocks. For block formats the two are equal.
    total += std::max(*own, *asBlocks);
    // The depth is given as 1 because the two-dimensional command alone asks for chains. `image`
    // is a copy, so shrinking it here leaves the caller's description at the size of the first
    // level.
    const LevelShape next = LevelShape{image.width, image.height, 1, border}.Halved();
    image.width = next.width;
    image.height = next.height;
  }
  // The sum passes through DlDataBytes once more, since levels that are acceptable one by one may
  // still add up to more than a record can take.
  return DlDataBytes(total);
}

// Fills the data area of a record, whose `bytes` come from ImageBytes, ChainBytes or
// DlComputeImageSize. Without pixels, or with S3TC blocks, the unpack state plays no part and the
// bytes are copied or cleared directly.
void CopyImage(const GlContext& ctx, const ClientImage& image, std::byte* area, size_t bytes) {
  if (!image.pixels || TexBlockFormatOf(image.format)) return DlCopyOrClear(area, image.pixels, bytes);
  // Dereferencing needs no test: `bytes` was derived from the same computation for this image, and
  // RecordImage has already refused an empty result.
  const size_t unpacked = *DlComputeImageSize(image);
  DlUnpackImage(ctx, image, area);
  // In a chain of levels `bytes` exceeds the first image, and what lies beyond it is zeroed rather
  // than left undefined. For a single image the length is 0. It cannot wrap, as a chain's total
  // includes at least the first image's own size.
  std::memset(area + unpacked, 0, bytes - unpacked);
}

// The common end of the image commands: refuses an image without a valid size, appends fields and
// data as one record, and answers whether the entry should execute the command too. The order of
// `fields` is the layout of the record, so it must agree with the code that runs the opcode.
template <typename... Fields>
bool RecordImage(GlContext& ctx, ListOpcode opcode, const ClientImage& image, std::optional<size_t> bytes,
                 Fields... fields) {
  if (!bytes) return SaveRefusal(GL_INVALID_VALUE);
  // The lambda refers to the parameters of this function, so it may be used during the append but
  // not kept for later.
  const auto fill = [&](std::byte* area) { CopyImage(ctx, image, area, *bytes); };
  DlAppendFilled(ctx, opcode, *bytes, fill, fields...);
  return DlAlsoExecutes(ctx);
}

// The sizes are the one, two or three that the command takes.
template <typename... Sizes>
bool RecordTexImage(GlContext& ctx, ListOpcode opcode, const ClientImage& image, GLenum target, GLint level,
                    GLint internalFormat, GLint border, Sizes... sizes) {
  // True without a record sends the proxy query straight to the immediate command, even in a list
  // that is compiled without being executed, so that the application can read the answer back.
  if (IsProxyTarget(target)) return true;
  if (!IsBorder(border)) return SaveRefusal(GL_INVALID_VALUE);
  if (!AcceptsTexels(image)) return false;

  // The number of sizes identifies the command: with two it is glTexImage2D, where a negative
  // level stands for a chain. The one- and three-size commands measure a single image at whatever
  // level.
  std::optional<size_t> bytes = sizeof...(Sizes) == 2 ? ChainBytes(ctx, image, level, border) : ImageBytes(image);
  // Null pixels are legal and mean storage without contents. The flag goes into the record so that
  // execution can tell this case from an image with data.
  const uint32_t hasNoPixels = image.pixels == nullptr;
  // The size is dropped to 0 only after it has been computed, so an image with impossible
  // dimensions is still refused when it brings no pixels.
  if (bytes && hasNoPixels) bytes = 0;
  return RecordImage(ctx, opcode, image, bytes, target, level, internalFormat, sizes..., border, image.format,
                     image.type, hasNoPixels);
}

template <typename... Fields>
bool RecordTexSubImage(GlContext& ctx, ListOpcode opcode, const ClientImage& image, Fields... fields) {
  // The short circuit keeps a refused image from being measured or appended. Null pixels get no
  // flag here, unlike in RecordTexImage; CopyImage passes them to DlCopyOrClear with the full
  // size.
  return AcceptsTexels(image) &&
         RecordImage(ctx, opcode, image, ImageBytes(image), fields..., image.format, image.type);
}

void DlBitmap(GLsizei width, GLsizei height, GLfloat xorig, GLfloat yorig, GLfloat xmove, GLfloat ymove,
              const GLubyte* bitmap) {
  GlContext& ctx = CurrentContext();
  const ClientImage image{.width = width, .height = height, .pixels = bitmap};
  // Format and type stay at the defaults of ClientImage, as the command names neither.
  // AcceptsPixels is not asked, so a refusal can come only from the computed size.
  if (RecordImage(ctx, DL_OP_BITMAP, image, DlComputeImageSize(image), width, height, xorig, yorig, xmove, ymove)) {
    ctx.immediate->glBitmap(width, height, xorig, yorig, xmove, ymove, bitmap);
  }
}

void DlPolygonStipple(const GLubyte* mask) {
  GlContext& ctx = CurrentContext();
  const ClientImage image{.width = kStippleSize, .height = kStippleSize, .pixels = mask};
  // The record has no fields besides the pattern, since size and format are the same for every
  // stipple.
  if (RecordImage(ctx, DL_OP_POLYGON_STIPPLE, image, DlComputeImageSize(image))) ctx.immediate->glPolygonStipple(mask);
}

void DlDrawPixels(GLsizei width, GLsizei height, GLenum format, GLenum type, const void* pixels) {
  GlContext& ctx = CurrentContext();
  const ClientImage image{width, height, 1, format, type, pixels};
  // Stencil indices are accepted in addition to the plain formats, while S3TC blocks are not, as
  // there is no texture to hold them. The record is appended only once the format has passed.
  if (AcceptsPixels(image, TexIsPlainClientFormat(format) || format == GL_STENCIL_INDEX) &&
      RecordImage(ctx, DL_OP_DRAW_PIXELS, image, DlComputeImageSize(image), width, height, format, type)) {
    ctx.immediate->glDrawPixels(width, height, format, type, pixels);
  }
}

void DlTexImage1D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLint border, GLenum format,
                  GLenum type, const void* pixels) {
  GlContext& ctx = CurrentContext();
  // Height and depth of 1 let the one-dimensional image go through the same checks and size
  // computation as the others.
  const ClientImage image{width, 1, 1, format, type, pixels};
  if (RecordTexImage(ctx, DL_OP_TEX_IMAGE1D, image, target, level, internalFormat, border, width)) {
    ctx.immediate->glTexImage1D(target, level, internalFormat, width, border, format, type, pixels);
  }
}

void DlTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                  GLenum format, GLenum type, const void* pixels) {
  GlContext& ctx = CurrentContext();
  const ClientImage image{width, height, 1, format, type, pixels};
  // Passing two sizes is what makes RecordTexImage consider a chain of levels, so the number of
  // trailing arguments matters beyond the fields they record.
  if (RecordTexImage(ctx, DL_OP_TEX_IMAGE2D, image, target, level, internalFormat, border, width, height)) {
    ctx.immediate->glTexImage2D(target, level, internalFormat, width, height, border, format, type, pixels);
  }
}

void DlTexImage3DEXT(GLenum target, GLint level, GLenum internalFormat, GLsizei width, GLsizei height, GLsizei depth,
                     GLint border, GLenum format, GLenum type, const void* pixels) {
  GlContext& ctx = CurrentContext();
  // The flag is set whatever the depth, because a volume of depth 1 could not be told from a
  // two-dimensional image by its sizes.
  const ClientImage image{width, height, depth, format, type, pixels, /*isVolume=*/true};
  if (RecordTexImage(ctx, DL_OP_TEX_IMAGE3D, image, target, level, internalFormat, border, width, height, depth)) {
    ctx.immediate->glTexImage3DEXT(target, level, internalFormat, width, height, depth, border, format, type, pixels);
  }
}

void DlTexSubImage1D(GLenum target, GLint level, GLint x, GLsizei width, GLenum format, GLenum type,
                     const void* pixels) {
  GlContext& ctx = CurrentContext();
  const ClientImage image{width, 1, 1, format, type, pixels};
  if (RecordTexSubImage(ctx, DL_OP_TEX_SUB_IMAGE1D, image, target, level, x, width)) {
    ctx.immediate->glTexSubImage1D(target, level, x, width, format, type, pixels);
  }
}

void DlTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,
                     GLenum type, const void* pixels) {
  GlContext& ctx = CurrentContext();
  const ClientImage image{width, height, 1, format, type, pixels};
  if (RecordTexSubImage(ctx, DL_OP_TEX_SUB_IMAGE2D, image, target, level, x, y, width, height)) {
    ctx.immediate->glTexSubImage2D(target, level, x, y, width, height, format, type, pixels);
  }
}

void DlTexSubImage3DEXT(GLenum target, GLint level, GLint x, GLint y, GLint z, GLsizei width, GLsizei height,
                        GLsizei depth, GLenum format, GLenum type, const void* pixels) {
  GlContext& ctx = CurrentContext();
  const ClientImage image{width, height, depth, format, type, pixels, /*isVolume=*/true};
  // Offsets and sizes are recorded unchanged ahead of format and type; of these, AcceptsTexels
  // looks at the sizes alone, so a negative offset does not stop the recording.
  if (RecordTexSubImage(ctx, DL_OP_TEX_SUB_IMAGE3D, image, target, level, x, y, z, width, height, depth)) {
    ctx.immediate->glTexSubImage3DEXT(target, level, x, y, z, width, height, depth, format, type, pixels);
  }
}

// Compressed images, whose data are copied as they are. `Sizes` are the one, two or three that the command takes.

template <ListOpcode kOpcode, auto kCommand, typename... Sizes>
struct DlCompressedTexImage {
  // `Sizes` stands in the middle of the parameters, where a function template could not deduce it.
  // As a parameter of the struct it is already fixed, and Entry has the exact signature of the
  // table slot.
  static void Entry(GLenum target, GLint level, GLenum internalFormat, Sizes... sizes, GLint border, GLsizei imageSize,
                    const void* data) {
    GlContext& ctx = CurrentContext();
    // A proxy skips both the checks and the record and goes on to the immediate call below, as in
    // RecordTexImage.
    if (!IsProxyTarget(target)) {
      // The fold tests the one, two or three sizes alike. The amount of data is the application's
      // imageSize and is not computed from the sizes, so DlDataBytes has to accept that number.
      if (((sizes < 0) || ...) || !IsBorder(border) || !DlDataBytes(imageSize)) return DlSaveError(GL_INVALID_VALUE);
      DlAppendWithData(ctx, kOpcode, data, imageSize, target, level, internalFormat, sizes..., border, imageSize);
      if (!DlAlsoExecutes(ctx)) return;
    }
    (ctx.immediate->*kCommand)(target, level, internalFormat, sizes..., border, imageSize, data);
  }
};

template <ListOpcode kOpcode, auto kCommand, typename... Sizes>
struct DlCompressedTexSubImage {
  // The pack is expanded twice, giving as many offsets as sizes. The offsets are thereby declared
  // GLsizei, which is the same type as GLint, so Entry still fits the slot.
  static void Entry(GLenum target, GLint level, Sizes... offsets, Sizes... sizes, GLenum format, GLsizei imageSize,
                    const void* data) {
    GlContext& ctx = CurrentContext();
    if (((sizes < 0) || ...) || !DlDataBytes(imageSize)) return DlSaveError(GL_INVALID_VALUE);
    DlAppendWithData(ctx, kOpcode, data, imageSize, target, level, offsets..., sizes..., format, imageSize);
    if (DlAlsoExecutes(ctx)) (ctx.immediate->*kCommand)(target, level, offsets..., sizes..., format, imageSize, data);
  }
};

// Evaluator maps, whose points are stored as packed floats.

template <typename T>
MapAxis AxisOf(T start, T end, GLint stride, GLint order) {
  // Records hold the ends of the domain as floats, so those of the double commands are narrowed
  // here. Stride and order stay as given, with the stride counted in values of T.
  return {static_cast<float>(start), static_cast<float>(end), stride, order};
}

// An axis that the command would refuse must not steer the copy.
bool CanGather(const MapAxis& axis, int32_t components) {
  // Rejecting an order below 1 keeps the size in RecordMap from going negative, the upper limit
  // keeps it small, and the stride must at least span one point. DlMap1 passes kNoMapAxis through
  // this test as well, so that constant has to satisfy it.
  return axis.order >= 1 && axis.order <= kMaxEvalOrder && axis.stride >= components;
}

template <typename T>
bool RecordMap(GlContext& ctx, ListOpcode opcode, GLenum target, const MapAxis& u, const MapAxis& v, const T* points) {
  // The opcode chooses the set of targets to search. The map that is found supplies the number of
  // components per point, without which neither the strides nor the size can be judged.
  const EvalMapRecord* map = opcode == DL_OP_MAP1 ? CoreFindMap1(ctx, target) : CoreFindMap2(ctx, target);
  if (!map) return SaveRefusal(GL_INVALID_ENUM);
  if (!CanGather(u, map->components) || !CanGather(v, map->components)) return SaveRefusal(GL_INVALID_VALUE);

  // Starting with sizeof makes the whole product size_t. A GL_MAP2_VERTEX_3 patch of order 4 by 4
  // takes 4 * 4 * 4 * 3 = 192 bytes, whatever the strides and the type of the application's
  // points.
  const size_t bytes = sizeof(float) * u.order * v.order * map->components;
  const auto fill = [&](std::byte* area) {
    // Without points the area is cleared, as CoreCopyMapPoints would have nothing to read.
    if (!points) return DlCopyOrClear(area, nullptr, bytes);
    CoreCopyMapPoints(map->components, u, v, points, reinterpret_cast<float*>(area));
  };
  // The one-dimensional record carries a single axis; `v` was needed there just for the common
  // check and size.
  if (opcode == DL_OP_MAP1) {
    DlAppendFilled(ctx, opcode, bytes, fill, target, u);
  } else {
    DlAppendFilled(ctx, opcode, bytes, fill, target, u, v);
  }
  return DlAlsoExecutes(ctx);
}

template <auto kCommand, typename T>
void DlMap1(GLenum target, T u1, T u2, GLint stride, GLint order, const T* points) {
  GlContext& ctx = CurrentContext();
  // The immediate command gets the arguments as they came, doubles included; only the record is
  // reduced to floats.
  if (RecordMap(ctx, DL_OP_MAP1, target, AxisOf(u1, u2, stride, order), kNoMapAxis, points)) {
    (ctx.immediate->*kCommand)(target, u1, u2, stride, order, points);
  }
}

template <auto kCommand, typename T>
void DlMap2(GLenum target, T u1, T u2, GLint uStride, GLint uOrder, T v1, T v2, GLint vStride, GLint vOrder,
            const T* points) {
  GlContext& ctx = CurrentContext();
  if (RecordMap(ctx, DL_OP_MAP2, target, AxisOf(u1, u2, uStride, uOrder), AxisOf(v1, v2, vStride, vOrder), points)) {
    (ctx.immediate->*kCommand)(target, u1, u2, uStride, uOrder, v1, v2, vStride, vOrder, points);
  }
}

using Slot = DispatchTable;

template <ListOpcode kImage, auto kImageCommand, ListOpcode kSubImage, auto kSubImageCommand, typename... Sizes>
void InstallCompressedImages(DispatchTable& table) {
  // The same member pointer names the slot to fill and, within Entry, the immediate command to
  // call, so the two cannot drift apart.
  table.*kImageCommand = DlCompressedTexImage<kImage, kImageCommand, Sizes...>::Entry;
  table.*kSubImageCommand = DlCompressedTexSubImage<kSubImage, kSubImageCommand, Sizes...>::Entry;
}

}  // namespace

void InstallClientDataCompileEntries(DispatchTable& table) {
  table.glBitmap = DlBitmap;
  table.glPolygonStipple = DlPolygonStipple;
  table.glDrawPixels = DlDrawPixels;
  table.glTexImage1D = DlTexImage1D;
  table.glTexImage2D = DlTexImage2D;
  table.glTexImage3DEXT = DlTexImage3DEXT;
  table.glTexSubImage1D = DlTexSubImage1D;
  table.glTexSubImage2D = DlTexSubImage2D;
  table.glTexSubImage3DEXT = DlTexSubImage3DEXT;
  // The number of GLsizei arguments is the dimension of the command. A wrong number does not
  // compile, since Entry would no longer match the type of the slot.
  InstallCompressedImages<DL_OP_COMPRESSED_TEX_IMAGE1D, &Slot::glCompressedTexImage1DARB,
                          DL_OP_COMPRESSED_TEX_SUB_IMAGE1D, &Slot::glCompressedTexSubImage1DARB, GLsizei>(table);
  InstallCompressedImages<DL_OP_COMPRESSED_TEX_IMAGE2D, &Slot::glCompressedTexImage2DARB,
                          DL_OP_COMPRESSED_TEX_SUB_IMAGE2D, &Slot::glCompressedTexSubImage2DARB, GLsizei, GLsizei>(
      table);
  InstallCompressedImages<DL_OP_COMPRESSED_TEX_IMAGE3D, &Slot::glCompressedTexImage3DARB,
                          DL_OP_COMPRESSED_TEX_SUB_IMAGE3D, &Slot::glCompressedTexSubImage3DARB, GLsizei, GLsizei,
                          GLsizei>(table);
  // T is deduced from the type of the slot, which is why the float and double forms need nothing
  // but their member pointer.
  table.glMap1f = DlMap1<&Slot::glMap1f>;
  table.glMap1d = DlMap1<&Slot::glMap1d>;
  table.glMap2f = DlMap2<&Slot::glMap2f>;
  table.glMap2d = DlMap2<&Slot::glMap2d>;
}

}  // namespace zrv::gl
