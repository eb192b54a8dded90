/*
 * Writes the packets that copy one surface to another in three ways: a textured rectangle drawn by
 * the 3D engine, a rectangle copy by the 2D engine, and a filtered resolve of a supersampled
 * source. The G2Write functions need no context: they write at a given position and return the
 * end. The one-shot functions run them as command buffers of their own, while the stream functions
 * place them among a context's other commands. There a textured copy overwrites registers that the
 * context relies on, and these are written again from its shadow when the request asks for it.
 */
#include "opengl/layers/g2/surface/surface_copies.h"

#include <array>
#include <bit>

#include "opengl/kernel/device/submit.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/common/engine_registers.h"
#include "opengl/layers/common/packet_codes.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/common/texture_words.h"
#include "opengl/layers/g2/draw/primitive_codes.h"
#include "opengl/layers/g2/state.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/drawable_layer.h"

namespace zrv::gl {
namespace {

using namespace g2;

// The 3D state of a textured copy.
constexpr uint32_t kTexturedPixelControl = pixel_control::UnitEnable(0);
constexpr uint32_t kCopyRasterA = raster_a::Bit27::kMask | raster_a::Culling::Encode(raster_a::kCullNone);
constexpr uint32_t kTexturedOutput = 2;  // One pair of coordinates, for unit 0.
constexpr uint32_t kBilinear = texture_unit::texture_filter::Magnify::kMask |
                               texture_unit::texture_filter::Minify::Encode(texture_unit::MinifyCode::kLinear);
// The source's edges are not repeated: a copy that samples beyond them takes the edge's texels.
constexpr uint32_t kClampedToEdges = texture_unit::texture_filter::WrapS::Encode(texture_unit::WrapCode::kClampToEdge) |
                                     texture_unit::texture_filter::WrapT::Encode(texture_unit::WrapCode::kClampToEdge);

// The 2D engine's copy of the overlay's indices into a colour buffer.
constexpr uint32_t kIndexSource = kSurfaceIndex8;

// Rounds up to the next power: 640 gives 10 (1024), 512 gives 9 exactly, and 1 gives 0. Sizes
// below 1 count as 1, which keeps the subtraction from wrapping.
uint32_t Log2Ceiling(int32_t size) { return std::bit_width(static_cast<uint32_t>(std::max(size, 1)) - 1); }

texture_unit::TextureCode TextureCodeOf(SurfaceFormat format, bool sourceHasAlpha) {
  using enum texture_unit::TextureCode;
  switch (format) {
    case kSurfaceArgb1555: return kArgb1555;
    case kSurfaceRgb565: return kRgb565;
    case kSurfaceArgb8888: return sourceHasAlpha ? kAbgr8888 : kArgb8888;
    case kSurfaceRgb332: return kRgb332;
    case kSurfaceArgb4444: return kArgb4444;
    // Whatever is not listed, kSurfaceIndex8 included, is read as one byte per texel, without a
    // palette.
    default: return kIntensity8;
  }
}

uint32_t TextureCodeWord(SurfaceFormat format, bool sourceHasAlpha) {
  return static_cast<uint32_t>(TextureCodeOf(format, sourceHasAlpha));
}

uint32_t TextureFormatWord(const SurfaceCopyRequest& request) {
  using namespace texture_format;
  const SurfaceDescription& source = request.source;
  const uint32_t widthLog2 = Log2Ceiling(source.width);
  const uint32_t heightLog2 = Log2Ceiling(source.height);
  // The logarithms are rounded up, so they match the size only if it is a power of two. 256 by 128
  // leaves AnySize clear; 640 by 480 sets it, with 10 and 9 still encoded.
  const bool powersOfTwo = (1 << widthLog2) == source.width && (1 << heightLog2) == source.height;
  uint32_t word = TextureCodeWord(source.format, request.flags & kCopySourceHasAlpha) | Always::kMask;
  AnySize::Set(word, !powersOfTwo);
  Unit::Set(word, 0);
  return word | WidthLog2::Encode(widthLog2) | HeightLog2::Encode(heightLog2);
}

uint32_t CornerWord(int32_t x, int32_t y) {
  return scissor_point::X::Encode(static_cast<uint32_t>(x)) | scissor_point::Y::Encode(static_cast<uint32_t>(y));
}

// The field has eleven bits: an edge at 2048 would wrap round to 0 and leave nothing inside.
uint32_t BottomRightWord(const Rect& rect) {
  constexpr auto kLargest = static_cast<int32_t>(scissor_point::X::kMax);
  return CornerWord(std::min(rect.right, kLargest), std::min(rect.bottom, kLargest));
}

// The pitch is in pixels here, while the texture and blit words of the same surface take it in
// bytes.
uint32_t ColorLayoutOf(const SurfaceDescription& surface) {
  return (static_cast<uint32_t>(surface.pitchPixels) & color_layout::kPitch) |
         color_layout::Tiling::Encode(surface.tiling & (kMacroTiled | kMicroTiled));
}

// This only turns the plane mask on or off. The mask itself goes to kColorMask, which the copies
// write under the same condition.
uint32_t DestinationControl(const SurfaceDescription& destination) {
  return render_control::ColorFormat::Encode(static_cast<uint32_t>(destination.format)) |
         render_control::PlaneMask::Encode(destination.hasWriteMask);
}

// The filter word of the source. Rows that run the other way are read at negative t, which the mirrored clamp
// folds back onto the source.
uint32_t CombineWord(uint32_t flags) {
  uint32_t word = flags & kCopyExpand ? kClampedToEdges : kClampedToEdges | kBilinear;
  // Replaces the vertical wrap code alone; the horizontal one stays clamped to the edge.
  if (flags & kCopyFlipRows) texture_unit::texture_filter::WrapT::Set(word, texture_unit::WrapCode::kMirrorClampToEdge);
  return word;
}

// The source as the texture of unit 0.
uint32_t TextureAddressWord(const SurfaceDescription& source) {
  return (source.address & texture_address::Address::kMask) |
         texture_address::Tiling::Encode(source.tiling & (kMacroTiled | kMicroTiled));
}
std::array<uint32_t, 2> TextureSizeWords(const SurfaceDescription& source) {
  using namespace texture_size;
  // Sizes are given as the last index, so 640 by 480 is stored as 639 and 479. The pitch is
  // likewise stored less one unit.
  return {LastColumn::Encode(static_cast<uint32_t>(source.width - 1)) |
              LastRow::Encode(static_cast<uint32_t>(source.height - 1)),
          static_cast<uint32_t>(source.pitchBytes - static_cast<int32_t>(kPitchUnit)) & kPitch};
}

uint32_t BlitPoint(int32_t x, int32_t y) { return CopyPoint::Encode(x, y); }

uint32_t BlitControl(const SurfaceCopyRequest& request) {
  // The control word is needed for index sources alone; a copy between other formats runs with 0.
  if (request.source.format != kIndexSource) return 0;
  const SurfaceDescription& destination = request.destination;
  BlitDataType type = BlitDataType::kNone;
  switch (destination.format) {
    case kSurfaceArgb1555: type = BlitDataType::kArgb1555; break;
    case kSurfaceRgb565:
    // Both have sixteen bits to a pixel, and share one data type.
    case kSurfaceArgb4444: type = BlitDataType::kRgb565; break;
    case kSurfaceArgb8888: type = BlitDataType::k32Bit; break;
    default: break;
  }
  return blit_control::kOverlayCopy | blit_control::DataType::Encode(type) |
         blit_control::Unmasked::Encode(!destination.hasWriteMask);
}

// The flush and the wait come first so that drawing still under way reaches memory before the 2D
// engine reads the source. The packets add up to the count that G2BlitSurfaceInStream reserves, so
// a packet added here must be added there too.
void WriteBlitWords(PacketWriter& out, const SurfaceCopyRequest& request) {
  const SurfaceDescription& source = request.source;
  const SurfaceDescription& destination = request.destination;
  out.Write(kBlitCacheControl, kBlitCacheFlush);
  out.Write(kEngineWait, kEngineWaitIdle);
  if (destination.hasWriteMask) out.Write(blit::kWriteMask, destination.writeMask);
  out.Write(blit_control::kRegister, BlitControl(request));
  out.Write(blit::kSource, source.address, blit::Pitch::Encode(source.pitchBytes));
  out.Write(blit::kSourceTiling, blit::Tiling::Encode(source.tiling));
  out.Write(blit::kDestination, destination.address, blit::Pitch::Encode(destination.pitchBytes));
  out.Write(blit::kDestinationTiling, blit::Tiling::Encode(destination.tiling));
  // The size comes from the source rectangle and the destination gives just its top left corner:
  // this copy cannot scale.
  out.Command(Opcode::kCopyRect, BlitPoint(source.rect.left, source.rect.top),
              BlitPoint(destination.rect.left, destination.rect.top),
              BlitPoint(source.rect.Width(), source.rect.Height()));
}

// Draws the destination rectangle as a strip of four vertices already in pixel coordinates, with
// unit 0 sampling the source. Source and destination rectangles may differ in size, and the
// texture filter then does the scaling. The writer advances position itself, which is why position
// can be returned as the end.
uint32_t* WriteTexturedCopyWords(uint32_t* position, const SurfaceCopyRequest& request) {
  const SurfaceDescription& source = request.source;
  const SurfaceDescription& destination = request.destination;
  const Rect& to = destination.rect;
  PacketWriter out(position);
  out.Write(kCopyCacheControl, kCopyCacheFlush);
  out.Write(kEngineWait, kEngineWaitIdle);
  // One packet fills seven registers in a row, so the order of the values matters;
  // RestoreCopiedState names them in the same order.
  out.Write(pixel_control::kRegister, kTexturedPixelControl, DestinationControl(destination),
            destination.address & render_surface::Address::kMask, BottomRightWord(to), ColorLayoutOf(destination),
            kCopyRasterA, 0u);
  out.Write(unit_routing::kRegister, unit_routing::kSurfaceCopy);
  out.Write(tcl_control::kRegister, 0u);
  out.Write(kScissorFirst, CornerWord(to.left, to.top));
  if (destination.hasWriteMask) out.Write(kColorMask, destination.writeMask);
  const UnitRegisters& unit = kUnitRegisters[0];
  out.Write(unit.first, CombineWord(request.flags), TextureFormatWord(request), TextureAddressWord(source));
  out.Write(unit.second, 0u);
  out.Write(unit.size, TextureSizeWords(source));
  out.Write(input_format::kRegister, 0u, kTexturedOutput);

  const float width = static_cast<float>(source.width), height = static_cast<float>(source.height);
  const float s0 = source.rect.left / width, s1 = source.rect.right / width;
  // The source rectangle's rows are counted from the end of the texture, not from its first row.
  // In a source 480 high, rows 0 to 120 give tA = 360 / 480 = 0.75 and tB = 1, and the top edge of
  // the destination takes tA. Flipping exchanges the two, so the top edge then takes 1.
  float tA = (height - source.rect.bottom) / height, tB = (height - source.rect.top) / height;
  if (request.flags & kCopyFlipRows) std::swap(tA, tB);
  const auto x = [](int32_t value) { return static_cast<float>(value); };
  // Four vertices of x, y, s and t.
  out.Command(kDrawVertices, 0u, kStripOfFour,
              std::array{x(to.left), x(to.top), s0, tA, x(to.left), x(to.bottom), s0, tB, x(to.right), x(to.top), s1,
                         tA, x(to.right), x(to.bottom), s1, tB});
  return position;
}

// Follows the order of WriteTexturedCopyWords and takes the values from the shadow, which the copy
// leaves untouched. writeMask must be the copy's own hasWriteMask, since kColorMask was
// overwritten only in that case.
void RestoreCopiedState(PacketWriter& out, const RegisterShadow& shadow, bool writeMask) {
  out.Write(pixel_control::kRegister, shadow.pixelControl, shadow.renderControl, shadow.colorAddress,
            shadow.scissorLast, shadow.colorLayout, shadow.rasterA, shadow.rasterB);
  out.Write(unit_routing::kRegister, shadow.unitRouting);
  out.Write(tcl_control::kRegister, shadow.tcl.control);
  out.Write(kScissorFirst, shadow.scissorFirst);
  if (writeMask) out.Write(kColorMask, shadow.colorMask);
  const UnitShadow& unit = shadow.units[0];
  out.Write(kUnitRegisters[0].first, unit.filter, unit.format, unit.address);
  out.Write(kUnitRegisters[0].second, unit.levelOfDetail);
  out.Write(input_format::kRegister, shadow.tcl.inputFormat);
}

// The filters that resolve a supersampled source: each tap is a unit that samples it at an offset, in source pixels,
// and adds its share.
struct ResolveTap {
  float s, t;
  float weight;
  // Whether the unit blends neighbouring texels or reads a single one.
  bool filtered;
};
struct ResolveFilter {
  uint32_t taps = 0;
  std::array<ResolveTap, 3> tap{};
};

// By the number of samples, for the plain supersampling and for the fast one.
constexpr std::array<ResolveFilter, kMaxSampleMode + 1> kPlainFilters{{
    {},
    {},
    {2, {{{0, 0, 0.6f, true}, {0, 0.5f, 0.4f, true}}}},
    {2, {{{0, 0.35f, 0.8f, true}, {-0.25f, 0.75f, 0.2f, true}}}},
    {1, {{{0.5f, 0, 1.0f, true}}}},
    {3, {{{1, 1, 0.6f, true}, {0.5f, 2.5f, 0.2f, false}, {1.5f, 2.5f, 0.2f, false}}}},
    {3, {{{1, 1, 0.6f, true}, {0.25f, 2.5f, 0.2f, true}, {1.75f, 2.5f, 0.2f, true}}}},
}};
// The row is the sample count and the weights in a row come to about 1. The last row adds up to
// 1.01, and the combiner's saturation keeps bright pixels from going past full.
constexpr std::array<ResolveFilter, kMaxSampleMode + 1> kFastFilters{{
    {},
    {1, {{{1, 1, 1.0f, true}}}},
    {1, {{{1, 1, 1.0f, true}}}},
    {3, {{{0.5f, 0.5f, 0.33f, false}, {0.5f, 2.5f, 0.34f, false}, {0.5f, 1.5f, 0.33f, false}}}},
    {1, {{{1, 1, 1.0f, true}}}},
    {2, {{{1, 0.5f, 0.8f, true}, {0.5f, 2.5f, 0.2f, false}}}},
    {2, {{{1, 0.5f, 0.67f, true}, {1, 2, 0.34f, true}}}},
}};

constexpr uint32_t kPlainSupersampling = 1;

// Any mode other than the plain one takes the fast filters. A sample count outside the tables gets
// a filter without taps rather than a read past their end; it is static, so the returned reference
// stays valid.
const ResolveFilter& ResolveFilterOf(const Drawable& drawable) {
  static constexpr ResolveFilter kNone{};
  const SupersampleState& supersample = drawable.supersample;
  if (supersample.samples < 0 || supersample.samples > kMaxSampleMode) return kNone;
  const auto& filters = supersample.mode == kPlainSupersampling ? kPlainFilters : kFastFilters;
  return filters[static_cast<size_t>(supersample.samples)];
}

constexpr uint32_t kResolvePixelControl = pixel_control::UnitEnable(0) | pixel_control::FirstStage::kMask;
constexpr uint32_t kResolveRasterA =
    raster_a::kInitialVertexEngineMode | raster_a::Culling::Encode(raster_a::kCullNone);
constexpr uint32_t kResolveRasterB = 1u << raster_b::UnitTargetShift(0);
constexpr uint32_t kResolveRouting = unit_routing::kSurfaceCopy | unit_routing::AnySize::kMask;
constexpr uint32_t kResolveTclControl = tcl_control::kResolve;
constexpr uint32_t kResolveFilterWord = kClampedToEdges | texture_unit::texture_filter::PureBorder::kMask;
constexpr uint32_t kUnitFormatBits = texture_format::Always::kMask | texture_format::AnySize::kMask;
constexpr uint32_t kTapCoordinates = 2;  // One pair of coordinates.

// Tap i takes unit i's texel, scaled by its weight, and adds the result of the tap before.
std::array<uint32_t, 4> TapCombiner(uint32_t tap) {
  using namespace combiner_a;
  using namespace combiner_b;
  // Each tap's sum goes to the shader's register 0, which the next reads as its third argument.
  constexpr uint32_t kSumRegister = kFirstTexture;
  // Unit i's texel arrives in register i, and each register takes two source codes, hence 2 * tap.
  // Tap 0 has no third argument because register 0 still holds its own raw texel; it overwrites
  // that with the first sum, which taps 1 and 2 then add to.
  const uint32_t colorA = SourceA::Encode(kFirstTexture + 2 * tap) | SourceB::Encode(kFirstConstant) |
                          (tap >= 1 ? SourceC::Encode(kSumRegister) : 0);
  // Picks the constant of the tap's own unit, where the resolve has stored the weight.
  const uint32_t colorB = combiner_b::FirstConstant::Encode(tap) | Saturate::kMask | Destination::Encode(1);
  return {colorA, colorB, colorA, colorB};
}

// The weight goes into all four channels so that alpha is scaled like colour. Fractions are cut
// off: 0.34 gives 86.7, stored as 86, or 0x56565656.
uint32_t GreyOf(float weight) {
  const auto level = static_cast<uint32_t>(weight * UINT8_MAX);
  return argb::Pack(level, level, level, level);
}

// The largest copy with its state put back.
constexpr uint32_t kEmittedCopyWords = 83;

}  // namespace

uint32_t* G2WriteTexturedCopy(uint32_t* position, const SurfaceCopyRequest& request) {
  return WriteTexturedCopyWords(position, request);
}

uint32_t* G2WriteBlit(uint32_t* position, const SurfaceCopyRequest& request) {
  PacketWriter out(position);
  WriteBlitWords(out, request);
  return position;
}

// It needs nothing of a context, and writes nothing back: the next stream of every context begins with its whole
// state.
uint32_t* G2WriteResolveCopy(Drawable& drawable, uint32_t* position, const SurfaceCopyRequest& request) {
  const SurfaceDescription& source = request.source;
  const SurfaceDescription& destination = request.destination;
  const Rect& to = destination.rect;
  const ResolveFilter& filter = ResolveFilterOf(drawable);
  PacketWriter out(position);
  out.Write(kCopyCacheControl, kCopyCacheFlush);
  out.Write(kEngineWait, kEngineWaitIdle);
  out.Write(kTclSelect, 0u);
  out.Write(Register{kTclLimits.index + 4}, 0u);

  uint32_t pixelControl = kResolvePixelControl, rasterB = kResolveRasterB, coordinates = kTapCoordinates;
  // Tap 0 is already in the starting values. Each further tap needs its unit and combiner stage
  // enabled, its target bit, and two more coordinates in the vertex; leaving one out would put the
  // vertex layout and the units out of step.
  for (uint32_t tap = 1; tap < filter.taps; ++tap) {
    pixelControl |= pixel_control::UnitEnable(tap) | pixel_control::StageMask(tap);
    rasterB |= 1u << raster_b::UnitTargetShift(tap);
    coordinates |= kTapCoordinates << input_coordinates::Shift(tap);
  }
  out.Write(pixel_control::kRegister, pixelControl, DestinationControl(destination),
            destination.address & render_surface::Address::kMask, BottomRightWord(to), ColorLayoutOf(destination),
            kResolveRasterA, rasterB);
  out.Write(unit_routing::kRegister, kResolveRouting);
  out.Write(tcl_control::kRegister, kResolveTclControl);
  out.Write(kScissorFirst, CornerWord(to.left, to.top));
  if (destination.hasWriteMask) out.Write(kColorMask, destination.writeMask);
  out.Write(input_format::kRegister, 0u, coordinates);

  using namespace texture_format;
  const uint32_t format = TextureCodeWord(source.format, request.flags & kCopySourceHasAlpha) | kUnitFormatBits |
                          WidthLog2::Encode(Log2Ceiling(source.width)) | HeightLog2::Encode(Log2Ceiling(source.height));
  // Every unit reads the same source. What differs from tap to tap is the filter, the unit number
  // in the format word, the weight and the combiner's inputs.
  for (uint32_t tap = 0; tap < filter.taps; ++tap) {
    const UnitRegisters& unit = kUnitRegisters[tap];
    out.Write(unit.first, kResolveFilterWord | (filter.tap[tap].filtered ? kBilinear : 0), format | Unit::Encode(tap),
              TextureAddressWord(source));
    out.Write(unit.size, TextureSizeWords(source));
    out.Write(unit.second, 0u);
    out.Write(unit.environmentColor, GreyOf(filter.tap[tap].weight));
    out.Write(CombinerBlock(tap), TapCombiner(tap));
  }

  // Coordinates here count source texels, not fractions of its size, and run from 0 to the right
  // and bottom edges; the rectangle's left and top play no part. A source 1280 wide resolved onto
  // 640 pixels thus advances two texels for each pixel.
  const auto x = [](int32_t value) { return static_cast<float>(value); };
  const float right = x(source.rect.right), bottom = x(source.rect.bottom);
  // The header must state exactly the words that follow: two leading ones, then four vertices of a
  // position and one pair per tap. Three taps give 2 + 4 * (2 + 6) = 34.
  out.Put(CommandHeader(kDrawVertices, 2 + 4 * (2 + 2 * filter.taps)), 0u, kStripOfFour);
  for (const auto& [cornerX, cornerY, s, t] :
       {std::array{x(to.left), x(to.top), 0.0f, 0.0f}, std::array{x(to.left), x(to.bottom), 0.0f, bottom},
        std::array{x(to.right), x(to.top), right, 0.0f}, std::array{x(to.right), x(to.bottom), right, bottom}}) {
    out.Put(cornerX, cornerY);
    // The tap's offset is added at all four corners, which shifts its whole sampling grid without
    // changing the scale.
    for (uint32_t tap = 0; tap < filter.taps; ++tap) out.Put(s + filter.tap[tap].s, t + filter.tap[tap].t);
  }
  return position;
}

// The resolve writer takes the drawable because its filter depends on the sample count there; the
// plain copy ignores it, and the lambda merely fits it to the same signature. kCopyRestoreState
// has no effect on this path.
bool G2CopySurfaceOneShot(Drawable& drawable, const SurfaceCopyRequest& request) {
  if (request.flags & kCopyResolve)
    return OneShotAnswer(KifRunOneShotCommandBuffer(drawable, G2WriteResolveCopy, request), request);
  const OneShotWriter writer = [](Drawable&, uint32_t* position, const SurfaceCopyRequest& each) {
    return G2WriteTexturedCopy(position, each);
  };
  return OneShotAnswer(KifRunOneShotCommandBuffer(drawable, writer, request), request);
}

bool G2BlitSurfaceOneShot(Drawable& drawable, const SurfaceCopyRequest& request) {
  const OneShotWriter writer = [](Drawable&, uint32_t* position, const SurfaceCopyRequest& each) {
    return G2WriteBlit(position, each);
  };
  return OneShotAnswer(KifRunOneShotCommandBuffer(drawable, writer, request), request);
}

// Twenty words, and two more for a write mask.
void G2BlitSurfaceInStream(GlContext& ctx, const SurfaceCopyRequest& request) {
  constexpr uint32_t kBlitWords = 22;
  PacketWriter out = ReservePackets(ctx, kBlitWords);
  WriteBlitWords(out, request);
}

// Draws a textured copy whatever the request says of kCopyResolve; resolves go through
// G2CopySurfaceOneShot. The reservation covers the copy, the flush and the restored state
// together, so it must grow with any of them.
bool G2EmitSurfaceCopy(GlContext& ctx, Drawable&, const SurfaceCopyRequest& request) {
  PacketWriter out = ReservePackets(ctx, kEmittedCopyWords);
  // The clip rectangles describe the window on screen and would cut a copy into an off-screen
  // surface at the wrong places.
  if (!request.destination.screenAddressed) out.Write(kWindowClipControl, 0u);
  // The copy is written through a bare pointer, so the stream's cursor has to be moved past it by
  // hand; otherwise the packets below would land on top of it.
  ctx.cursor->CommandWritePointer = G2WriteTexturedCopy(out.Position(), request);
  // Flushes and waits once more, so that later commands which read the destination find the
  // finished copy.
  out.Write(kCopyCacheControl, kCopyCacheFlush);
  out.Write(kEngineWait, kEngineWaitIdle);
  // Without the flag the copy's registers stay in force, and the caller has to send the context's
  // state again before drawing.
  if (request.flags & kCopyRestoreState) RestoreCopiedState(out, G2(ctx).shadow, request.destination.hasWriteMask);
  return true;
}

}  // namespace zrv::gl
