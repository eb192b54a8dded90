/*
 * Copies images out of client memory into the tight form that a record holds, and turns image and
 * evaluator records back into calls. DlComputeImageSize gives the room that DlUnpackImage then
 * fills, slice by slice, applying the context's unpack state. Replay of an image puts tight unpack
 * state in place for the length of the call, so that skips, padding and swaps are not applied a
 * second time. Payload fields are read in the order in which the target takes them.
 */
#include "opengl/dlist/store/client_data.h"

#include <algorithm>

#include "opengl/core/query/eval_maps.h"
#include "opengl/dlist/compile/writer.h"
#include "opengl/dlist/store/payload.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/pixel_state.h"
#include "opengl/state/proc_slots.h"
#include "opengl/texture/image/specify.h"
#include "opengl/texture/image/subimage.h"
#include "opengl/texture/rect/rectangles.h"
#include "opengl/texture/span/pixel_types.h"

namespace zrv::gl {
namespace {

constexpr size_t kByteBits = CHAR_BIT;

// Counted in bits because a bitmap element is smaller than a byte. GL_RGB with GL_UNSIGNED_BYTE
// gives 8 * 3 = 24.
size_t PixelBits(const ClientImage& image) {
  const size_t elementBits = image.type == GL_BITMAP ? 1 : kByteBits * PixTypeSize(image.type);
  return elementBits * PixComponentCount(image.format, image.type);
}

// Rows end on a whole byte: a bitmap row of 10 one-bit pixels takes 2 bytes.
size_t RowBytes(const ClientImage& image, size_t pixels) {
  return DivideRoundingUp(pixels * PixelBits(image), kByteBits);
}

// Reads no byte that holds none of the bits, and leaves the bits behind the last one clear.
void CopyBits(std::byte* destination, const std::byte* source, size_t firstBit, size_t count, bool lsbFirst) {
  // The loop below only sets bits, so the destination has to start out clear.
  std::memset(destination, 0, DivideRoundingUp(count, kByteBits));
  for (size_t i = 0; i < count; ++i) {
    const size_t bit = firstBit + i;
    // Source bit 3 is found by a shift of 3 when the low bit comes first, and by a shift of 4
    // otherwise. The destination has the high bit first in both cases.
    const size_t shift = lsbFirst ? bit % kByteBits : kByteBits - 1 - bit % kByteBits;
    destination[i / kByteBits] |= (source[bit / kByteBits] >> shift & std::byte{1}) << (kByteBits - 1 - i % kByteBits);
  }
}

// `bytes` must be a multiple of `elementBytes`, or the last reversal would run past the end.
// Elements of one byte stay as they are.
void SwapElements(std::byte* data, size_t bytes, size_t elementBytes) {
  for (size_t offset = 0; offset < bytes; offset += elementBytes) {
    std::reverse(data + offset, data + offset + elementBytes);
  }
}

void UnpackSlice(const GlContext& ctx, const ClientImage& image, const std::byte* source, size_t stride,
                 std::byte* destination) {
  const PixelStoreState& unpack = ctx.pixel->unpack;
  const size_t rowBytes = RowBytes(image, image.width);
  const size_t skippedBits = unpack.skipPixels * PixelBits(image);
  const size_t height = image.height;

  // Skipped pixels of a bitmap can end inside a byte, so its rows go bit by bit. Byte swapping
  // does not concern them, hence the early return.
  if (image.type == GL_BITMAP) {
    for (size_t row = 0; row < height; ++row) {
      CopyBits(destination + row * rowBytes, source + row * stride, skippedBits, image.width * PixelBits(image),
               unpack.lsbFirst);
    }
    return;
  }
  source += skippedBits / kByteBits;
  // Rows without gaps between them go in one copy. Otherwise each row is copied alone, which
  // leaves the client's padding out.
  const size_t rowsAtOnce = stride == rowBytes ? height : 1;
  for (size_t row = 0; row < height; row += rowsAtOnce) {
    ctx.procs->CopyMemoryBlock(destination + row * rowBytes, source + row * stride, rowsAtOnce * rowBytes);
  }
  // Swapped after the copy, in the destination, since client memory is not ours to change.
  if (unpack.swapBytes) SwapElements(destination, height * rowBytes, PixTypeSize(image.type));
}

// What a list holds has been unpacked already.
class [[nodiscard]] TightUnpacking {
 public:
  // Swaps the tight state in and keeps the old one for the destructor, which puts it back on
  // whichever path the scope is left.
  explicit TightUnpacking(GlContext& ctx)
      : state_(ctx.pixel->unpack), saved_(std::exchange(state_, kTightPixelStore)) {}
  TightUnpacking(const TightUnpacking&) = delete;
  TightUnpacking& operator=(const TightUnpacking&) = delete;
  ~TightUnpacking() { state_ = saved_; }

 private:
  // Must stay declared before `saved_`, whose initialiser goes through this reference.
  PixelStoreState& state_;
  const PixelStoreState saved_;
};

// In a record that defines a texture image, a word before the pixels says that the client gave none.
class TexImageReader : PayloadReader {
 public:
  using PayloadReader::PayloadReader;

  template <typename T>
  T Read() {
    if constexpr (std::is_pointer_v<T>) {
      // The word is consumed before the pointer alone; other parameters are read as usual. A
      // non-zero word makes the pointer null, and no pixels are read.
      if (PayloadReader::Read<uint32_t>() != 0) return nullptr;
    }
    return PayloadReader::Read<T>();
  }
};

template <typename Reader, typename... Parameters>
void RunImageRecord(GlContext& ctx, const ListRecord& record, void (*target)(GlContext&, Parameters...)) {
  const TightUnpacking tight(ctx);
  Reader reader(record.Payload());
  // The braces matter: they fix the evaluation from left to right, so the fields leave the payload
  // in the order of the target's parameters. As plain call arguments they could be read in any
  // order.
  std::apply(target, std::tuple<GlContext&, Parameters...>{ctx, reader.template Read<Parameters>()...});
}

// RunImageRecord deduces what to read from this signature, so the packed flag is set here and
// takes no field in the record.
void DrawPackedImage(GlContext& ctx, GLsizei width, GLsizei height, GLenum format, GLenum type, const void* pixels) {
  PixDrawImage(ctx, width, height, format, type, pixels, /*packed=*/true);
}

}  // namespace

std::optional<size_t> DlComputeImageSize(const ClientImage& image) {
  // Has to come before RowBytes, where a negative width would turn into a huge unsigned one.
  if (image.width < 0) return std::nullopt;
  return DlDataBytes(RowBytes(image, image.width), image.height, image.depth);
}

// The destination needs the bytes that DlComputeImageSize gives for the same image.
void DlUnpackImage(const GlContext& ctx, const ClientImage& image, std::byte* destination) {
  const PixelStoreState& unpack = ctx.pixel->unpack;
  // Width 5 of GL_RGB bytes is 15 bytes a row, and an alignment of 4 makes the stride 16. A row
  // length of 0 means the image's own width.
  const size_t stride =
      AlignUp<size_t>(RowBytes(image, unpack.rowLength > 0 ? unpack.rowLength : image.width), unpack.alignment);
  // With a depth of 1 this is multiplied by slice 0 alone, so a set image height does not move a
  // flat image.
  const size_t sliceStride = stride * (unpack.imageHeight > 0 ? unpack.imageHeight : image.height);
  const size_t sliceBytes = RowBytes(image, image.width) * image.height;

  const auto* source = static_cast<const std::byte*>(image.pixels) + unpack.skipRows * stride;
  if (image.isVolume) source += unpack.skipImages * sliceStride;
  for (GLsizei slice = 0; slice < image.depth; ++slice) {
    UnpackSlice(ctx, image, source + slice * sliceStride, stride, destination + slice * sliceBytes);
  }
}

void DlExecBitmap(GlContext& ctx, const ListRecord& record) {
  // glBitmap is called as for the application and reads the unpack state, while the record's bits
  // are tight.
  const TightUnpacking tight(ctx);
  CallWithPayload(ctx.immediate->glBitmap, record.Payload());
}

void DlExecPolygonStipple(GlContext& ctx, const ListRecord& record) {
  const TightUnpacking tight(ctx);
  CallWithPayload(ctx.immediate->glPolygonStipple, record.Payload());
}

void DlExecDrawPixels(GlContext& ctx, const ListRecord& record) {
  RunImageRecord<PayloadReader>(ctx, record, DrawPackedImage);
}

void DlExecTexImage1D(GlContext& ctx, const ListRecord& record) {
  RunImageRecord<TexImageReader>(ctx, record, TexImage1DFromList);
}

void DlExecTexImage2D(GlContext& ctx, const ListRecord& record) {
  RunImageRecord<TexImageReader>(ctx, record, TexImage2DFromList);
}

void DlExecTexImage3D(GlContext& ctx, const ListRecord& record) {
  RunImageRecord<TexImageReader>(ctx, record, TexImage3DFromList);
}

// Sub-image records have no word before the pixels, so they take the plain reader. TexImageReader
// would consume the first pixels as that word.
void DlExecTexSubImage1D(GlContext& ctx, const ListRecord& record) {
  RunImageRecord<PayloadReader>(ctx, record, TexSubImage1DFromList);
}

void DlExecTexSubImage2D(GlContext& ctx, const ListRecord& record) {
  RunImageRecord<PayloadReader>(ctx, record, TexSubImage2DFromList);
}

void DlExecTexSubImage3D(GlContext& ctx, const ListRecord& record) {
  RunImageRecord<PayloadReader>(ctx, record, TexSubImage3DFromList);
}

void DlExecMap1(GlContext& ctx, const ListRecord& record) {
  PayloadReader payload(record.Payload());
  const auto target = payload.Read<GLenum>();
  // Read into a variable of its own, so that the axis leaves the payload before the points do. Two
  // reads among the arguments of one call would have no fixed order.
  const auto u = payload.Read<MapAxis>();
  CoreStoreMap1(ctx, target, u, payload.Read<const float*>());
}

void DlExecMap2(GlContext& ctx, const ListRecord& record) {
  PayloadReader payload(record.Payload());
  const auto target = payload.Read<GLenum>();
  const auto u = payload.Read<MapAxis>();
  const auto v = payload.Read<MapAxis>();
  CoreStoreMap2(ctx, target, u, v, payload.Read<const float*>());
}

}  // namespace zrv::gl
