/*
 * Draws and copies pixel rectangles with the engine when the context's state allows it, and
 * returns false to leave the work to the caller. Byte colours are copied in bands to stream memory
 * and drawn as unit 0's texture, while byte colour indices go row by row through the 2D engine.
 * Stream memory is good only until the next flush, so each loop makes room for its packets, takes
 * memory, fills it and writes the packets that read it before it flushes. The textured paths
 * borrow registers and write them back from the shadow, which must be up to date before they
 * start.
 */
#include "opengl/layers/g2/pixel/pixels.h"

#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <span>

#include "common/numeric.h"
#include "opengl/base/implementation_limits.h"
#include "opengl/base/limits.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/kernel/device/stream_chunks.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/kernel/drawable/drawable_buffer.h"
#include "opengl/layers/common/blit.h"
#include "opengl/layers/common/engine_pixels.h"
#include "opengl/layers/common/engine_registers.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/common/patch_list.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/common/texture_words.h"
#include "opengl/layers/common/unusable_stream.h"
#include "opengl/layers/g2/state.h"
#include "opengl/layers/g2/state/emit.h"
#include "opengl/state/channel_format.h"
#include "opengl/state/color_buffer_state.h"
#include "opengl/state/color_mode_format.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/feedback_state.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/fragment_enables.h"
#include "opengl/state/fragment_program_enables.h"
#include "opengl/state/pixel_state.h"
#include "opengl/state/raster_path_settings.h"
#include "opengl/state/raster_position.h"
#include "opengl/state/unit_textures.h"
#include "opengl/texture/rect/clip.h"
#include "opengl/texture/rect/draw_pixels.h"
#include "opengl/texture/rect/zoom.h"
#include "opengl/texture/span/image_descriptor.h"
#include "opengl/texture/span/transfer_state.h"

namespace zrv::gl {
namespace {

using namespace g2;

constexpr uint32_t kImageRouting = unit_routing::kImage;
constexpr uint32_t kScaledImageRouting = unit_routing::kScaledImage;
// Of input_format::kRegister: each vertex brings x, y and z; of input_coordinates::kRegister: unit 0 takes s and t from
// it.
constexpr uint32_t kWindowVertexWithDepth = 1;
constexpr uint32_t kUnit0Coordinates = 2;
// Nearest texels, clamped on both axes: a pixel rectangle's zoom repeats or drops whole pixels.
constexpr uint32_t kNearestClamped = texture_unit::texture_filter::WrapS::Encode(texture_unit::WrapCode::kClampToEdge) |
                                     texture_unit::texture_filter::WrapT::Encode(texture_unit::WrapCode::kClampToEdge);
// A rectangle is drawn whichever way it faces.
constexpr uint32_t kNoCulling = raster_a::Culling::Encode(raster_a::kCullNone);
// The units' texel codes of four-byte pixels, by the order of their bytes.
constexpr uint32_t kRedFirst = 22;   // R, G, B, A
constexpr uint32_t kAlphaFirst = 7;  // A, B, G, R
constexpr uint32_t kBlueFirst = 6;   // B, G, R, A

constexpr int32_t kLargestImage = 2048;  // The rectangle's size fields have eleven bits.
constexpr uint32_t kRowAlignment = 32;
constexpr uint32_t kSmallestPitch = 64;

// Counts WriteImageState's writes: the viewport and the run from raster_a with four words each,
// five single registers, and the pairs for input format and size.
constexpr uint32_t kImageStateWords = PacketWords(4) * 2 + PacketWords(1) * 5 + PacketWords(2) * 2;
constexpr uint32_t kImageVertexWords = 5;
// Counts RestoreState's writes: six words are left for G2EmitViewport, then come four single
// registers, two pairs and the run of five from raster_a.
constexpr uint32_t kRestoreWords = PacketWords(6) + PacketWords(1) * 4 + PacketWords(2) * 2 + PacketWords(5);
// Sized for kDrawVertices, which has two words before the corners; kDrawRectangle has one.
constexpr uint32_t kImageDrawWords = PacketWords(2 + 4 * kImageVertexWords);

// A corner as it lies in the stream. PutCorners copies the struct whole, so the order of its
// fields must match the input format, the position before unit 0's coordinates, with no padding
// between them.
struct ImageVertex {
  float x, y, z, s, t;
};
static_assert(sizeof(ImageVertex) == kImageVertexWords * kWordBytes);

// One rectangle of texels in video memory, drawn at a place in the window.
struct ImageRect {
  uint32_t address;
  uint32_t pitchBytes;
  uint32_t texelCode;
  int32_t width;
  int32_t rows;
  float left, top;  // The corner of the first texel, in the window.
  // Window pixels for each texel. A single negative zoom reverses the rectangle's facing, which is
  // why culling is turned off for images.
  float zoomX, zoomY;
};

// Scales the raster position's window depth to the range from 0 to 1; the largest depth value
// gives 1.
float RasterDepth(const GlContext& ctx) { return ctx.raster->RasterVertex.win[kZ] * ctx.limits->inverseDepthMaximum; }

// What the engine cannot do to an image's fragments, or where it cannot write them, is left to the processor: unit 0
// holds the image, so the units cannot texture it, and the image's corners bring no fog factor.
bool EngineDrawsImages(const GlContext& ctx) {
  // Blending and the alpha, depth and stencil tests are no obstacle, because the image passes
  // through the 3D engine's fragment stages. CopiedFragmentsStayAsTheyAre, which guards the 2D
  // engine, has to refuse them.
  const FogEnables& fogEnables = *ctx.fogEnables;
  return ctx.drawable != nullptr && !ctx.rasterPathSettings->forceSoftware && ctx.feedback->RenderMode == GL_RENDER &&
         ctx.colorModeFormat->rgba && ctx.drawable->yInverted && !ctx.drawable->supersample.Active() &&
         HwCanReachDrawBuffers(ctx) && !fogEnables.Has(FogEnable::kFog) &&
         !ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentShading) &&
         std::ranges::none_of(std::span(ctx.unitTextures->unitTexture).first(kTextureUnits), std::identity{});
}

// Makes its own reservation, so it runs before the image's packets are reserved.
void WriteDummyTriangleIfDue(GlContext& ctx) {
  G2State& state = G2(ctx);
  if (!state.dummyTriangle) return;
  PacketWriter out = ReservePackets(ctx, kG2DummyTriangleWords);
  G2WriteDummyTriangle(out);
  state.dummyTriangle = false;
}

void WriteImageState(const GlContext& ctx, PacketWriter& out, const ImageRect& image, uint32_t routing) {
  const RegisterShadow& shadow = G2(ctx).shadow;
  const UnitRegisters& unit = kUnitRegisters[0];
  // The corners are window coordinates already; a scale or offset left from the context would move
  // them.
  out.Write(kViewport, 0.0f, 0.0f, 0.0f, 0.0f);
  // GL stipples no pixel rectangle.
  out.Write(raster_a::kRegister, shadow.rasterA | kNoCulling, shadow.rasterB & ~raster_b::PolygonStipple::kMask,
            kNearestClamped, image.texelCode | texture_format::Always::kMask | texture_format::AnySize::kMask);
  // Unit 0 becomes the only unit that is on, and of the context's word only the alpha test is
  // kept.
  out.Write(pixel_control::kRegister,
            pixel_control::UnitEnable(0) | (shadow.pixelControl & pixel_control::AlphaTest::kMask));
  out.Write(unit_routing::kRegister, routing);
  out.Write(tcl_control::kRegister, 0u);
  out.Write(unit.LevelOfDetail(), 0u);
  out.Write(input_format::kRegister, kWindowVertexWithDepth, kUnit0Coordinates);
  // Sizes are stored less one and the pitch less 32 bytes: an image of 100 by 50 texels with a
  // pitch of 416 stores 99, 49 and 384. A width of 2048 becomes 2047, the most that eleven bits
  // hold, and neither size may be 0.
  out.Write(unit.size, static_cast<uint32_t>(image.width - 1) | static_cast<uint32_t>(image.rows - 1) << 16,
            (image.pitchBytes - kRowAlignment) & texture_size::kPitch);
  // The address is rounded down to 32 bytes, so the first texel has to lie on such a boundary.
  out.Write(unit.Address(), image.address & ~(kRowAlignment - 1));
}

// The corners of a strip; s and t count the image's texels.
std::array<ImageVertex, 4> CornersOf(const ImageRect& image, float z) {
  // With left at 10, a width of 4 and a zoomX of 2, right is 18. A zoomX of -2 puts it at 2 while
  // s still runs from 0 to 4, which mirrors the image.
  const float right = image.left + static_cast<float>(image.width) * image.zoomX;
  const float bottom = image.top + static_cast<float>(image.rows) * image.zoomY;
  const auto width = static_cast<float>(image.width), rows = static_cast<float>(image.rows);
  return {{{image.left, image.top, z, 0, 0},
           {right, image.top, z, width, 0},
           {image.left, bottom, z, 0, rows},
           {right, bottom, z, width, rows}}};
}

void PutCorners(GlContext& ctx, PacketWriter& out, const std::array<ImageVertex, 4>& corners) {
  for (const ImageVertex& corner : corners) {
    // The patch is recorded before the corner is written, while the position is still that of its
    // x.
    if (HwPatchingApplies(ctx)) Hw(ctx).patches->Add(PatchKind::kWindowVertex, out.Position());
    out.Put(corner);
  }
}

// The registers that an image changed, as the shadow holds them.
void RestoreState(GlContext& ctx) {
  // WriteImageState leaves the shadow alone, so the context's values can be taken from it however
  // many bands were drawn.
  const RegisterShadow& shadow = G2(ctx).shadow;
  const UnitShadow& unit0 = shadow.units[0];
  const UnitRegisters& unit = kUnitRegisters[0];
  PacketWriter out = ReservePackets(ctx, kRestoreWords);
  G2EmitViewport(ctx, out);
  out.Write(unit_routing::kRegister, shadow.unitRouting);
  out.Write(tcl_control::kRegister, shadow.tcl.control);
  out.Write(input_format::kRegister, shadow.tcl.inputFormat);
  // One run of five registers covers both raster words and unit 0's filter, format and address.
  out.Write(raster_a::kRegister, shadow.rasterA, shadow.rasterB, unit0.filter, unit0.format, unit0.address);
  out.Write(pixel_control::kRegister, shadow.pixelControl);
  out.Write(unit.LevelOfDetail(), unit0.levelOfDetail);
  out.Write(unit.size, unit0.size);
}

// GL_RGB shares its code with GL_RGBA because CopyRows has widened it to four bytes; GL_BGR joins
// GL_BGRA in the default case for the same reason.
uint32_t TexelCodeOf(GLenum format) {
  switch (format) {
    case GL_RGB:
    case GL_RGBA: return kRedFirst;
    case GL_ABGR_EXT: return kAlphaFirst;
    default: return kBlueFirst;
  }
}

// Three-byte pixels are given an opaque alpha; the others are copied as they are.
void CopyRows(const ImageDescriptor& image, int32_t firstRow, int32_t rows, std::byte* to, uint32_t pitch) {
  const SourceLayout& source = image.source;
  const auto rowBytes = static_cast<size_t>(image.width) * 4;
  for (int32_t row = 0; row < rows; ++row) {
    // Source rows count from the image's first row and target rows from the band's, so each band's
    // memory starts with its own first row.
    const std::byte* in = source.start + (firstRow + row) * source.rowStride;
    std::byte* out = to + static_cast<size_t>(row) * pitch;
    if (source.groupSize == 4) {
      std::memcpy(out, in, rowBytes);
      continue;
    }
    for (int32_t x = 0; x < image.width; ++x, in += source.groupSize, out += 4) {
      std::memcpy(out, in, 3);
      out[3] = std::byte{0xFF};
    }
  }
}

// The rows that the engine has not drawn go to the processor.
void DrawRestInSoftware(GlContext& ctx, ImageDescriptor image, int32_t drawnRows) {
  // The descriptor is a copy, so the caller's stays unchanged. If 60 of 100 rows are drawn with a
  // zoomY of 2, 40 rows remain, rasterY moves by 120 and 60 more source rows are skipped; the
  // descriptor is then initialised again from these values.
  image.height -= drawnRows;
  image.rasterY += static_cast<float>(drawnRows) * image.zoomY;
  image.source.skipRows += drawnRows;
  PixInitImageDescriptor(image);
  PixDrawPixelsSpans(ctx, image);
}

// A format added here also needs its case in TexelCodeOf, which takes unknown ones as blue first.
bool IsByteColorFormat(GLenum format) {
  switch (format) {
    case GL_RGB:
    case GL_RGBA:
    case GL_ABGR_EXT:
    case GL_BGR:
    case GL_BGRA: return true;
    default: return false;
  }
}

// The 2D engine copies pixels as they are: only fragments that nothing on their way would change may go to it.
bool CopiedFragmentsStayAsTheyAre(const GlContext& ctx) {
  using enum FragmentEnable;
  // GL_COPY stores the source unchanged, so a logic operation that is on but set to it does no
  // harm.
  const bool logicOp = ctx.fragmentEnables->Has(kColorLogicOp) && ctx.colorBuffer->logicOp != GL_COPY;
  if (logicOp || ctx.fogEnables->Has(FogEnable::kFog) ||
      ctx.fragmentEnables->flags.Any({kBlend, kAlphaTest, kDepthTest, kStencilTest}))
    return false;
  if (ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentShading) ||
      std::ranges::any_of(ctx.unitTextures->unitTexture, std::identity{})) {
    return false;
  }
  // A masked alpha matters only if the buffer has alpha to protect.
  const ColorMask& mask = ctx.colorBuffer->colorMask;
  return mask[kRed] && mask[kGreen] && mask[kBlue] && (mask[kAlpha] || ctx.channelFormat->alphaBits == 0);
}

// Colour indices by the 2D engine, row by row from stream memory.

constexpr uint32_t kIndexRowAlignment = packed_surface::kPitchUnit;
constexpr uint32_t kIndexSetUpWords = SingleRegisterWords(1) + kBlitDestinationWords;
// The source register is written only when its unit changes, so this is the most that a row can
// take.
constexpr uint32_t kIndexRowWords = SingleRegisterWords(1) + PacketWords(3);

// The 2D engine stores each index as it is: nothing may lie between the image and the overlay's bytes.
bool BlitDrawsIndices(const GlContext& ctx) {
  const PixelTransferState& transfer = ctx.pixel->transfer;
  if (ctx.drawable == nullptr || ctx.rasterPathSettings->forceSoftware || ctx.feedback->RenderMode != GL_RENDER)
    return false;
  // The copy cannot scale. A zoom of -1 is still possible, because CopyIndexRow reverses the
  // columns and the loop walks the rows upwards or downwards.
  if (std::fabs(transfer.zoomX) != 1.0f || std::fabs(transfer.zoomY) != 1.0f || PixSummarizeTransfer(ctx).indexModified)
    return false;
  const DrawableBuffer& buffer = HwColorBuffer(ctx);
  const bool indexed =
      ctx.colorModeFormat->colorIndex && ctx.colorModeFormat->indexBits == 8 && buffer.format == kSurfaceIndex8;
  // The second pass of GL_FRONT_AND_BACK would be aimed at the main plane's front buffer.
  if (!indexed || !buffer.inVideoMemory || !HwCanReachDrawBuffers(ctx) || HwRepeatsPass(ctx)) return false;
  const bool indexLogicOp =
      ctx.fragmentEnables->Has(FragmentEnable::kIndexLogicOp) && ctx.colorBuffer->logicOp != GL_COPY;
  // Only the low eight bits of the index mask count: 0x1FF passes, while 0x7F would need bit 7 of
  // the old index kept.
  return !indexLogicOp && (ctx.colorBuffer->indexMask & UINT8_MAX) == UINT8_MAX && CopiedFragmentsStayAsTheyAre(ctx);
}

// The visible part of a row, left to right, whichever way the zoom runs.
void CopyIndexRow(const ImageDescriptor& image, const Rect& area, int32_t y, std::byte* to) {
  const SourceLayout& source = image.source;
  // Turns a window row into a source row: with currentRow 100 and a yStep of -1, y of 97 reads
  // source row 3.
  const std::byte* row = source.start + (y - image.currentRow) * image.yStep * source.rowStride;
  // The source column of the leftmost visible pixel. With firstColumn 20 and an xStep of -1, an
  // area that starts at 15 reads column 5 first, then 4, and so on down.
  const int32_t first = (area.left - image.firstColumn) * image.xStep;
  if (image.xStep > 0) {
    std::memcpy(to, row + first, static_cast<size_t>(area.Width()));
    return;
  }
  for (int32_t x = 0; x < area.Width(); ++x) to[x] = row[first - x];
}

uint32_t IndexRowsThatFit(const GlContext& ctx) {
  const size_t free = ctx.cursor->FreeDwords();
  // The comparison also keeps the unsigned subtraction from wrapping round when less than the
  // set-up's room is free.
  return free <= kIndexSetUpWords ? 0 : static_cast<uint32_t>((free - kIndexSetUpWords) / kIndexRowWords);
}

// Only what lies in the window, the scissor box and the overlay's memory is drawn: the engine would write past it.
bool G2DrawIndexPixels(GlContext& ctx, int width, int height, const void* pixels) {
  if (!BlitDrawsIndices(ctx)) return false;
  ImageDescriptor image;
  PixSetupDrawSpans(ctx, image, width, height, GL_COLOR_INDEX, GL_UNSIGNED_BYTE, pixels);
  PixLoadUnpackState(ctx, image, false);
  // An image that is clipped away entirely counts as drawn, so the caller does not try again.
  if (!PixClipPixelRect(ctx, image)) return true;
  PixInitImageDescriptor(image);
  const DrawableBuffer& buffer = HwColorBuffer(ctx);
  // The image's coordinates include kWindowOrigin, so the buffer's area is moved by it before the
  // two are compared; the destination points below take it off again.
  const Rect area = DrawnArea(image).Intersection(AreaOf(*ctx.drawable, buffer).Moved(kWindowOrigin, kWindowOrigin));
  if (area.Empty()) return true;

  HwFlushUnusableStream(ctx);
  const bool windowRelative = HwIsWindowRelative(*ctx.drawable, buffer);
  const uint32_t pitch = AlignUp(static_cast<uint32_t>(area.Width()), kIndexRowAlignment);
  // Rows go in the image's order, from the raster position's side.
  const int32_t firstY = image.yStep > 0 ? area.top : area.bottom - 1;
  int32_t done = 0;
  while (done < area.Height()) {
    // Room for the set-up and at least one row must exist before memory is granted, since a flush
    // after the grant would give the memory up.
    if (IndexRowsThatFit(ctx) == 0) KifFlushCommandBuffer(ctx);
    const auto left = static_cast<uint32_t>(area.Height() - done);
    const StreamGrant portion = KifAllocStreamElements(ctx, pitch, std::min(left, IndexRowsThatFit(ctx)));
    if (portion.count == 0) return false;

    PacketWriter out = StreamWriter(ctx);
    // The set-up is written for each portion, because a flush may have come since the last one.
    out.Write(blit_control::kRegister, blit_control::kStreamRows);
    HwWriteDrawDestination(ctx, out, buffer);
    std::optional<uint32_t> sourceUnit;
    for (uint32_t row = 0; row < portion.count; ++row, ++done) {
      const int32_t y = firstY + done * image.yStep;
      CopyIndexRow(image, area, y, portion.cpuAddress + row * pitch);
      const uint32_t offset = portion.gpuAddress + row * pitch;
      // The source address is split into a whole unit for the register and a remainder that serves
      // as the source's x. Rows that start in the same unit share one register write.
      const uint32_t unit = offset / packed_surface::kAddressUnit;
      if (sourceUnit != unit) out.Write(blit::kPackedSource, packed_surface::Address::Encode(unit));
      sourceUnit = unit;
      // Two words on from the packet's start, past the header and the source point, lies the
      // destination point, the only one that depends on the window's place.
      if (windowRelative) Hw(ctx).patches->Add(PatchKind::kCopyPoint, out.Position() + 2);
      out.Write(register_copy::kPoints,
                CopyPoint::Encode(static_cast<int32_t>(offset % packed_surface::kAddressUnit), 0),
                CopyPoint::Encode(area.left - kWindowOrigin, y - kWindowOrigin), CopyPoint::Encode(area.Width(), 1));
    }
    // A portion smaller than what was left means that the memory or the packet room ran short, so
    // the next turn starts after a flush.
    if (portion.nearlyFull || portion.count < left) KifFlushCommandBuffer(ctx);
  }
  ctx.commands->CommandBufferFresh = false;
  return true;
}

}  // namespace

bool G2CopyPixels(GlContext& ctx, ImageDescriptor& copy) {
  return CopiedFragmentsStayAsTheyAre(ctx) && HwCopyPixelsByBlit(ctx, copy);
}

bool G2DrawPixels(GlContext& ctx, int width, int height, GLenum format, GLenum type, const void* pixels, bool packed) {
  if (width <= 0 || height <= 0 || packed) return false;
  if (format == GL_COLOR_INDEX && type == GL_UNSIGNED_BYTE) return G2DrawIndexPixels(ctx, width, height, pixels);
  const PixelTransferState& transfer = ctx.pixel->transfer;
  // The bytes reach the texture unchanged, so a pixel transfer that alters colours rules this path
  // out.
  if (IsByteColorFormat(format) && type == GL_UNSIGNED_BYTE && transfer.indexOffset == 0 &&
      !PixSummarizeTransfer(ctx).rgbaModified) {
    return G2DrawPixelsTextured(ctx, width, height, format, pixels);
  }
  return false;
}

bool G2DrawPixelsThroughSurface(GlContext& ctx, int width, int height, GLenum format, GLenum type, const void* pixels,
                                bool packed) {
  return HwDrawPixelsThroughSurface(ctx, kSampledUnits, width, height, format, type, pixels, packed);
}

bool G2DrawPixelsTextured(GlContext& ctx, int width, int height, GLenum format, const void* pixels) {
  if (!EngineDrawsImages(ctx) || width > kLargestImage || height > kLargestImage) return false;
  const PixelTransferState& transfer = ctx.pixel->transfer;
  if (transfer.zoomX == 0.0f || transfer.zoomY == 0.0f) return false;

  ImageDescriptor image;
  PixSetupDrawSpans(ctx, image, width, height, format, GL_UNSIGNED_BYTE, pixels);
  PixLoadUnpackState(ctx, image, false);
  PixInitImageDescriptor(image);
  // A width of 100 takes 400 bytes, rounded up to 416; a width of 1 takes 4, rounded up to 32 and
  // then raised to 64.
  const uint32_t pitch =
      std::max((static_cast<uint32_t>(width) * 4 + kRowAlignment - 1) & ~(kRowAlignment - 1), kSmallestPitch);
  const float z = RasterDepth(ctx);

  // Brings the registers and the shadow up to date first: both the image's state and the
  // restoration are built from the shadow.
  G2EmitDirtyState(ctx);
  WriteDummyTriangleIfDue(ctx);
  int32_t drawn = 0;
  while (drawn < height) {
    // The room comes first: the memory is good until the next flush.
    PacketWriter out = ReservePackets(ctx, kImageStateWords + kImageDrawWords);
    // May grant fewer rows than asked for; the loop then draws the image in several bands.
    const StreamGrant band = KifAllocStreamElements(ctx, pitch, static_cast<uint32_t>(height - drawn));
    // This band has written nothing to its packets yet, so leaving here is harmless; what remains
    // is settled after the loop.
    if (band.count == 0) break;
    const auto rows = static_cast<int32_t>(band.count);
    CopyRows(image, drawn, rows, band.cpuAddress, pitch);
    // Each band is a texture of its own whose rows count from 0, so only its place in the window
    // moves: after 64 rows with a zoomY of 1.5, the next band starts 96 further on.
    const ImageRect rect{band.gpuAddress,
                         pitch,
                         TexelCodeOf(format),
                         width,
                         rows,
                         image.rasterX - kWindowOrigin,
                         image.rasterY - kWindowOrigin + static_cast<float>(drawn) * image.zoomY,
                         image.zoomX,
                         image.zoomY};
    WriteImageState(ctx, out, rect, kImageRouting);
    out.Put(CommandHeader(kDrawRectangle, 1 + 4 * kImageVertexWords), kStripOfFour);
    PutCorners(ctx, out, CornersOf(rect, z));
    drawn += rows;
    // Flushes only after the band's draw is in the stream, because the draw reads the memory just
    // filled.
    if (band.nearlyFull) KifFlushCommandBuffer(ctx);
  }
  // No image register has been changed in this case, so nothing needs restoring and the caller can
  // still draw everything.
  if (drawn == 0) return false;
  // The context's registers go back before the processor takes over the remaining rows.
  RestoreState(ctx);
  ctx.commands->CommandBufferUsed = true;
  if (drawn < height) DrawRestInSoftware(ctx, image, drawn);
  return true;
}

bool G2DrawTexturedRect(GlContext& ctx, ImageDescriptor& image, const SurfaceDescription& texture, int, int, int, int) {
  // The texels are read in place from the texture's memory, so only the one format that kBlueFirst
  // describes will do. Nothing here looks at fog, textures or fragment programs; the caller has to
  // have settled that.
  if (texture.format != kSurfaceArgb8888 || image.width > kLargestImage || image.height > kLargestImage) return false;
  G2EmitDirtyState(ctx);
  WriteDummyTriangleIfDue(ctx);
  PacketWriter out = ReservePackets(ctx, kImageStateWords + kImageDrawWords + 1);
  const ImageRect rect{texture.address,
                       static_cast<uint32_t>(texture.pitchBytes),
                       kBlueFirst,
                       image.width,
                       image.height,
                       image.rasterX - kWindowOrigin,
                       image.rasterY - kWindowOrigin,
                       image.zoomX,
                       image.zoomY};
  WriteImageState(ctx, out, rect, kScaledImageRouting);
  // The whole image goes in one draw, since nothing has to be copied through stream memory; the
  // four unnamed arguments play no part.
  out.Put(CommandHeader(kDrawVertices, 2 + 4 * kImageVertexWords), 0u, kStripOfFour);
  PutCorners(ctx, out, CornersOf(rect, RasterDepth(ctx)));
  RestoreState(ctx);
  ctx.commands->CommandBufferUsed = true;
  return true;
}

}  // namespace zrv::gl
