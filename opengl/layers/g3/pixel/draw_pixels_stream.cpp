#include "opengl/layers/g3/pixel/draw_pixels_stream.h"

#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "opengl/base/implementation_limits.h"
#include "opengl/base/limits.h"
#include "opengl/context/context.h"
#include "opengl/core/query/fog.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/kernel/device/stream_chunks.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/kernel/drawable/surfaces.h"
#include "opengl/layers/common/layer_state.h"
#include "opengl/layers/common/patch_list.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g3/draw/pass_through.h"
#include "opengl/layers/g3/pixel/draw_pixels.h"
#include "opengl/layers/g3/pixel/pixel_transfer.h"
#include "opengl/layers/g3/pixel/rectangle_words.h"
#include "opengl/layers/g3/programs/fixed_programs.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/layers/g3/surface/blit.h"
#include "opengl/services/drawable_services.h"
#include "opengl/state/color_buffer_record.h"
#include "opengl/state/color_mode_format.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/depth_state.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/pixel_state.h"
#include "opengl/state/raster_path_settings.h"
#include "opengl/state/raster_position.h"
#include "opengl/state/surface_selection.h"
#include "opengl/texture/rect/draw_pixels.h"
#include "opengl/texture/span/image_descriptor.h"

namespace zrv::gl {
namespace {

using namespace g3;
using namespace g3::rectangle;

// A section is one texture: this many columns at most.
constexpr int32_t kSectionColumns = 2048;
constexpr uint32_t kRowAlignment = 32;
constexpr uint32_t kSmallestRow = 64;
// The state of a batch and its strip of four vertices of x, y, z, s, t.
constexpr uint32_t kStripWords = 1 + 1 + 4 * 5;
constexpr uint32_t kBatchWords = G3GetPixelTransferShaderSize() + 96 + kRectangleProgramWords + kStripWords + 4;
// x, y, z, then s, t
constexpr uint32_t kStreamFormatWord =
    Halves(Stream(kThreeFloats, kPositionInput), Stream(kTwoFloats, kFirstSetInput, true));
constexpr uint32_t kStreamSwizzleWord = Halves(streams::kSwizzleXyz1, streams::kSwizzleXy01);
constexpr uint32_t kStreamLayoutWord = 5;
constexpr PatchKind kDepthAddressPatch = static_cast<PatchKind>(2);
constexpr PatchKind kColorAddressPatch = static_cast<PatchKind>(1);

void Reg(PacketWriter& out, Register r, uint32_t value) { out.Write(r, value); }

// How the image's pixels lie in the stream: the type that the engine samples, and the bytes of a component there.
struct StreamPixels {
  GLenum type = GL_UNSIGNED_BYTE;
  uint32_t components = 0;        // Of the source; 0 for a packed type, whose pixel is copied whole.
  uint32_t streamComponents = 0;  // Three are stored as four.
  uint32_t sourceBytes = 0;       // A component's.
  uint32_t streamBytes = 0;
  uint32_t pixelBytes = 0;  // In the stream.
  bool direct = false;      // Rows copied as they are.
};

uint32_t ComponentsOf(GLenum format) {
  switch (format) {
    case GL_DEPTH_COMPONENT:
    case GL_STENCIL_INDEX:
    case GL_RED:
    case GL_GREEN:
    case GL_BLUE:
    case GL_ALPHA:
    case GL_LUMINANCE: return 1;
    case GL_LUMINANCE_ALPHA: return 2;
    case GL_RGB:
    case GL_BGR: return 3;
    case GL_RGBA:
    case GL_ABGR_EXT:
    case GL_BGRA: return 4;
    default: return 0;
  }
}

// Bytes of a packed type's pixel; 0 for a type of components.
uint32_t PackedBytes(GLenum type) {
  switch (type) {
    case GL_UNSIGNED_BYTE_3_3_2: return 1;
    case GL_UNSIGNED_SHORT_4_4_4_4:
    case GL_UNSIGNED_SHORT_5_6_5:
    case GL_UNSIGNED_SHORT_5_6_5_REV:
    case GL_UNSIGNED_SHORT_4_4_4_4_REV:
    case GL_UNSIGNED_SHORT_1_5_5_5_REV: return 2;
    case GL_UNSIGNED_INT_8_8_8_8:
    case GL_UNSIGNED_INT_8_8_8_8_REV:
    case GL_UNSIGNED_INT_2_10_10_10_REV: return 4;
    default: return 0;
  }
}

std::optional<StreamPixels> StreamPixelsOf(GLenum format, GLenum type) {
  const uint32_t components = ComponentsOf(format);
  if (components == 0) return std::nullopt;
  StreamPixels s;
  if (const uint32_t packed = PackedBytes(type)) {
    s.type = type;
    s.pixelBytes = packed;
    s.direct = true;
    return s;
  }
  switch (type) {
    case GL_INT: s = {.type = GL_SHORT, .sourceBytes = 4, .streamBytes = 2}; break;
    case GL_UNSIGNED_INT: s = {.type = GL_UNSIGNED_SHORT, .sourceBytes = 4, .streamBytes = 2}; break;
    case GL_FLOAT: s = {.type = GL_FLOAT, .sourceBytes = 4, .streamBytes = 4}; break;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT: s = {.type = type, .sourceBytes = 2, .streamBytes = 2}; break;
    case GL_BYTE:
    case GL_UNSIGNED_BYTE: s = {.type = type, .sourceBytes = 1, .streamBytes = 1}; break;
    default: return std::nullopt;
  }
  s.components = components;
  s.streamComponents = components == 3 ? 4 : components;
  s.pixelBytes = s.streamComponents * s.streamBytes;
  s.direct = s.streamComponents == components && s.sourceBytes == s.streamBytes;
  return s;
}

// One row of a section into the stream: four-byte components keep their upper half, three become four (the fourth
// is left as it is: the format word gives it as one).
void ConvertRow(const std::byte* in, std::byte* out, int32_t pixels, uint32_t sourcePixelBytes, const StreamPixels& s) {
  if (s.direct) {
    std::memcpy(out, in, static_cast<size_t>(pixels) * sourcePixelBytes);
    return;
  }
  const uint32_t upperHalf = s.sourceBytes - s.streamBytes;
  for (int32_t x = 0; x < pixels; ++x) {
    const std::byte* from = in + static_cast<size_t>(x) * sourcePixelBytes;
    std::byte* to = out + static_cast<size_t>(x) * s.pixelBytes;
    for (uint32_t c = 0; c < s.components; ++c) {
      std::memcpy(to + c * s.streamBytes, from + c * s.sourceBytes + upperHalf, s.streamBytes);
    }
  }
}

// A section's row in the stream: whole 32-byte units and at least 64 bytes, but a full section as it is.
uint32_t ElementBytes(int32_t columns, uint32_t pixelBytes) {
  const uint32_t bytes = static_cast<uint32_t>(columns) * pixelBytes;
  if (columns == kSectionColumns) return bytes;
  return std::max((bytes + kRowAlignment - 1) & ~(kRowAlignment - 1), kSmallestRow);
}

bool HardwareRenders(const GlContext& ctx) {
  return ctx.drawable != nullptr && !ctx.rasterPathSettings->forceSoftware &&
         ctx.cursor->CommandWritePointer != nullptr;
}

// What every batch of one image shares.
struct StreamDraw {
  GLenum format = GL_RGBA;
  StreamPixels pixels;
  SurfaceDescription destination;
  bool depth = false;
  bool stencil = false;
  bool fogged = false;
  float fogFactor = 1.0f;
  float z = 0.0f;
};

// One batch: the rows of a section in stream memory, and where the strip lies.
struct Batch {
  int32_t columns = 0;
  int32_t rows = 0;
  uint32_t texturePitch = 0;  // In pixels.
  uint32_t address = 0;
  ImageEdge left, right, top, bottom;
};

void WriteBatch(GlContext& ctx, const StreamDraw& draw, const Batch& batch) {
  uint32_t*& position = ctx.cursor->CommandWritePointer;
  PacketWriter out(position);
  G3ForgetDrawState(ctx);
  position = G3EmitPixelDrawState(ctx, position, draw.depth);
  // The strip's vertices carry a depth and two coordinates.
  Reg(out, texture_slot::kUnitControl, 0);
  Reg(out, color_cache::kRegister, color_cache::kFlush);
  out.Write(vertex_format::kOutputA, vertex_outputs::Position::kMask, vertex_outputs::Coordinates(0, 4));
  Reg(out, vertex_format::kStreamLayout, kStreamLayoutWord);
  Reg(out, streams::kControl, kStreamFormatWord);
  Reg(out, streams::kSwizzle, kStreamSwizzleWord);
  position = G3EmitRectangleProgram(position);
  position =
      G3EmitPixelTransferShader(ctx, position, draw.format, draw.pixels.type, draw.depth ? kTransferWritesDepth : 0);
  if (draw.fogged) {
    Reg(out, fog::kControl, kFogFromFactor);
    Reg(out, kFogFactor,
        FogFactorValue::Encode(static_cast<uint32_t>(static_cast<int32_t>((1.0f - draw.fogFactor) * 1023.0f))));
  }
  const SurfaceDescription& surface = draw.destination;
  if (draw.depth) {
    Reg(out, depth_cache::kAddress, surface.address);
    Hw(ctx).patches->Add(kDepthAddressPatch, position - 1);
    Reg(out, surface::kDepthWord, G3DepthPitchWord(surface.pitchPixels, surface.tiling));
  } else if (draw.stencil) {
    // Stencil indices are written into the depth buffer as colour.
    out.Write(surface::kColorAddress, surface.address, 0u, 0u, 0u);
    Hw(ctx).patches->Add(kColorAddressPatch, position - 4);
    const uint32_t pitch = pitch_word::Format::With(G3DepthPitchWord(surface.pitchPixels, surface.tiling),
                                                    G3ColorBufferFormat(surface.format));
    out.Write(surface::kColorWord, pitch, 0u, 0u, 0u);
    Reg(out, depth_stencil::kControl, kStencilWrites);
  }
  position = G3EmitBlitSourceTexture(position, batch.columns, batch.rows, static_cast<int32_t>(batch.texturePitch),
                                     draw.depth ? blit_flags::kDepthDestination : 0, draw.format, draw.pixels.type, 0);
  Reg(out, texture_slot::kWord5, batch.address & ~(kRowAlignment - 1));
  out.Put(DrawPacketHeader(1 + 4 * 5), kStripOfFour);
  out.Put(batch.left.position, batch.top.position, draw.z, batch.left.coordinate, batch.top.coordinate);
  out.Put(batch.left.position, batch.bottom.position, draw.z, batch.left.coordinate, batch.bottom.coordinate);
  out.Put(batch.right.position, batch.top.position, draw.z, batch.right.coordinate, batch.top.coordinate);
  out.Put(batch.right.position, batch.bottom.position, draw.z, batch.right.coordinate, batch.bottom.coordinate);
  Reg(out, color_cache::kRegister, color_cache::kFlush);
}

// The part of the image that the stream could not take, drawn by the software path.
void DrawRegionInSoftware(GlContext& ctx, ImageDescriptor image, int32_t firstColumn, int32_t columns, int32_t firstRow,
                          int32_t rows) {
  if (columns <= 0 || rows <= 0) return;
  image.width = columns;
  image.height = rows;
  image.rasterX += static_cast<float>(firstColumn) * image.zoomX;
  image.rasterY += static_cast<float>(firstRow) * image.zoomY;
  image.source.skipPixels += firstColumn;
  image.source.skipRows += firstRow;
  PixInitImageDescriptor(image);
  PixDrawPixelsSpans(ctx, image);
}

// The buffer that the image goes to, where the stream can write it.
std::optional<SurfaceDescription> StreamDestination(const GlContext& ctx, bool depth, bool stencil) {
  const Drawable& drawable = *ctx.drawable;
  // Nothing expands compressed depth before a pixel rectangle writes it.
  if ((depth || stencil) && drawable.tileStatus.valid) return std::nullopt;
  const DrawableBuffer* target = nullptr;
  if (depth || stencil) {
    target = drawable.depth->Exists() ? drawable.depth : nullptr;
  } else if (const SwColorBufferRecord* record = ctx.surfaces->DrawSurfaces[0]) {
    target = record->buffer;
  }
  if (target == nullptr || !target->inVideoMemory) return std::nullopt;
  const SurfaceDescription surface = IcdDescribeBuffer(drawable, *target);
  // Samples that the context's own state does not name are written by the rectangle path.
  if (drawable.supersample.Interleaved() && surface.multisampled) return std::nullopt;
  return surface;
}

// The depth, and the fog, that every pixel of the image takes from the raster position.
void TakeRasterPosition(GlContext& ctx, StreamDraw& draw) {
  draw.z = std::clamp(ctx.raster->RasterVertex.win[kZ] / static_cast<float>(ctx.limits->depthMaximum), 0.0f, 1.0f);
  if (ctx.fogEnables->flags.Any({FogEnable::kFog})) {
    draw.fogged = true;
    draw.fogFactor = CoreComputeFogFactor(ctx, ctx.raster->RasterVertex);
  }
}

// A section of the image: its columns, and the bytes that a row of them takes in the stream.
struct Section {
  int32_t column = 0;
  int32_t columns = 0;
  uint32_t element = 0;
};

void ConvertRows(const ImageDescriptor& image, const StreamPixels& pixels, const Section& section, int32_t row,
                 int32_t rows, std::byte* destination) {
  const auto sourcePixelBytes = static_cast<uint32_t>(image.source.groupSize);
  for (int32_t k = 0; k < rows; ++k) {
    const std::byte* in = image.source.start + (row + k) * image.source.rowStride +
                          static_cast<ptrdiff_t>(section.column) * sourcePixelBytes;
    ConvertRow(in, destination + static_cast<size_t>(k) * section.element, section.columns, sourcePixelBytes, pixels);
  }
}

// Where a batch of `rows` rows from `row` lies in the window, cut where it leaves the buffer, not squeezed into it.
Batch PlaceBatch(const ImageDescriptor& image, const StreamDraw& draw, const Section& section, int32_t row,
                 int32_t rows, uint32_t address) {
  const float x = image.rasterX - kWindowOrigin;
  const float y = image.rasterY - kWindowOrigin;
  Batch batch{.columns = section.columns,
              .rows = rows,
              .texturePitch = section.element / draw.pixels.pixelBytes,
              .address = address};
  batch.left = {x + static_cast<float>(section.column) * image.zoomX, 0.0f};
  batch.right = {x + static_cast<float>(section.column + section.columns) * image.zoomX, 1.0f};
  batch.top = {y + static_cast<float>(row) * image.zoomY, 0.0f};
  batch.bottom = {y + static_cast<float>(row + rows) * image.zoomY, 1.0f};
  G3ClampImageAxis(batch.left, batch.right, static_cast<float>(draw.destination.width));
  G3ClampImageAxis(batch.top, batch.bottom, static_cast<float>(draw.destination.height));
  return batch;
}

// The rest of the image of `width` by `height` from a row of a section on: that section's rows from it, then the
// sections to its right.
void DrawRestInSoftware(GlContext& ctx, const ImageDescriptor& image, int32_t width, int32_t height,
                        const Section& section, int32_t row) {
  G3VertexEngineOverwritten(ctx);
  const int32_t column = section.column;
  const int32_t columns = section.columns;
  DrawRegionInSoftware(ctx, image, column, columns, row, height - row);
  DrawRegionInSoftware(ctx, image, column + columns, width - column - columns, 0, height);
}

}  // namespace

bool G3DrawPixelsStream(GlContext& ctx, int width, int height, GLenum format, GLenum type, const void* pixels) {
  if (!HardwareRenders(ctx) || width <= 0 || height <= 0) return false;
  const std::optional<StreamPixels> streamPixels = StreamPixelsOf(format, type);
  // The engine writes stencil indices drawn as colour into the depth buffer as 0xFF, whatever the image holds: the
  // software path draws them.
  if (!streamPixels || format == GL_STENCIL_INDEX) return false;
  const bool depth = format == GL_DEPTH_COMPONENT;
  if (!depth && G3PixelFragmentsTextured(ctx)) return false;
  if (depth && G3DepthFragmentsColorBuffer(ctx)) return false;
  const bool stencil = format == GL_STENCIL_INDEX;
  const std::optional<SurfaceDescription> surface = StreamDestination(ctx, depth, stencil);
  if (!surface) return false;

  ImageDescriptor image;
  PixSetupDrawSpans(ctx, image, width, height, format, type, pixels);
  PixLoadUnpackState(ctx, image, false);
  PixInitImageDescriptor(image);
  if (image.source.groupSize == 0) return false;

  StreamDraw draw{
      .format = format, .pixels = *streamPixels, .destination = *surface, .depth = depth, .stencil = stencil};
  TakeRasterPosition(ctx, draw);

  KifFlushCommandBuffer(ctx);
  bool flushed = true;
  for (int32_t column = 0; column < width; column += kSectionColumns) {
    const int32_t columns = std::min(kSectionColumns, width - column);
    const Section section{column, columns, ElementBytes(columns, streamPixels->pixelBytes)};
    for (int32_t row = 0; row < height;) {
      // The room comes first: stream memory is good until the next flush.
      ReservePackets(ctx, kBatchWords);
      const StreamGrant grant = KifAllocStreamElements(ctx, section.element, static_cast<uint32_t>(height - row));
      if (grant.count == 0) {
        // What is drawn stays; the rest of this section and the sections after it go by the processor.
        if (column == 0 && row == 0) return false;
        if (!flushed) KifFlushCommandBuffer(ctx);
        DrawRestInSoftware(ctx, image, width, height, section, row);
        return true;
      }
      const auto rows = static_cast<int32_t>(std::min<uint32_t>(grant.count, static_cast<uint32_t>(height - row)));
      ConvertRows(image, *streamPixels, section, row, rows, grant.cpuAddress);
      WriteBatch(ctx, draw, PlaceBatch(image, draw, section, row, rows, grant.gpuAddress));
      row += rows;
      flushed = grant.nearlyFull;
      if (flushed) KifFlushCommandBuffer(ctx);
    }
  }
  G3VertexEngineOverwritten(ctx);
  if (!flushed) KifFlushCommandBuffer(ctx);
  return true;
}

bool G3DrawPixelsDirect(GlContext& ctx, int width, int height, GLenum format, GLenum type, const void* pixels,
                        bool packed) {
  if (width <= 0 || height <= 0 || packed) return false;
  const PixelTransferState& transfer = ctx.pixel->transfer;
  if (format != GL_COLOR_INDEX)
    return !transfer.mapColor && G3DrawPixelsStream(ctx, width, height, format, type, pixels);
  const bool plainZoom = std::abs(transfer.zoomX) == 1.0f && std::abs(transfer.zoomY) == 1.0f;
  if (type != GL_UNSIGNED_BYTE || !plainZoom || transfer.mapColor || transfer.indexOffset != 0 ||
      transfer.indexShift != 0) {
    return false;
  }
  if (ctx.colorModeFormat->colorIndex) return G3DrawPixelsStream(ctx, width, height, GL_RED, GL_UNSIGNED_BYTE, pixels);
  // The 2D engine draws indices only into buffers of 8-bit indices, which no visual of this driver has.
  return false;
}

}  // namespace zrv::gl
