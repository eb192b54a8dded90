#include "opengl/layers/g3/pixel/bitmaps.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "common/numeric.h"
#include "opengl/base/allocation.h"
#include "opengl/base/limits.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/core/query/feedback.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/common/packet_codes.h"
#include "opengl/layers/common/patch_list.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g3/draw/pass_through.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/g3_packets.h"
#include "opengl/layers/g3/pixel/rectangle_words.h"
#include "opengl/layers/g3/programs/fixed_programs.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/layers/g3/state/patches.h"
#include "opengl/layers/g3/validate/emulation.h"
#include "opengl/layers/g3/validate/validate_state.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/command_proc_slots.h"
#include "opengl/state/feedback_state.h"
#include "opengl/state/fragment_program_enables.h"
#include "opengl/state/path_state.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/state/pixel_state.h"
#include "opengl/state/raster_path_settings.h"
#include "opengl/state/raster_position.h"
#include "opengl/swrast/bitmap/bitmap.h"

namespace zrv::gl {
namespace {

using namespace g3;

constexpr int32_t kByteBits = 8;
constexpr int32_t kWordBits = 32;
// A first pixel that lies out of reach stays out of sight.
constexpr int32_t kReach = 1 << 30;

// The set-up of a batch, and what puts the context's registers back after the last.
constexpr size_t kSetupWords = 168 / sizeof(uint32_t);
constexpr size_t kRestoreWords = 96 / sizeof(uint32_t);
// x, y, z and the colour's four channels; w is 1.
constexpr uint32_t kVertexWords = 7;
// A point list of inline vertices, and the skipped packet that holds its place until the count is known.
constexpr uint32_t kPointListHeader = rectangle::kDrawPacket;
constexpr uint32_t kPointList = kPrimitiveCodes[GL_POINTS] | kInlineVertices;
constexpr uint32_t kPlaceholder = CommandHeader(Opcode::kNop, 1);
constexpr uint32_t kCountShift = CommandPacketHeader::CountLessOne::kShift;
// The header's count field holds 14 bits.
constexpr uint32_t kMostPointsInABatch = (CommandPacketHeader::CountLessOne::kMax - 1) / kVertexWords;

// Position x, y, z from input 0 and the colour from input 1, in one vertex of seven floats.
constexpr uint32_t kBitmapStreams =
    rectangle::Halves(rectangle::Stream(rectangle::kThreeFloats, 0), rectangle::Stream(streams::kFourFloats, 1, true));
constexpr uint32_t kBitmapSwizzles = rectangle::Halves(streams::kSwizzleXyz1, streams::kSwizzleXyzw);
constexpr uint32_t kBitmapFloats = 7;
// Position and primary colour, the two outputs of the rectangles' program.
constexpr uint32_t kBitmapOutputs =
    rectangle::vertex_outputs::Position::kMask | rectangle::vertex_outputs::Color::kMask;
constexpr uint32_t kClipBypass = clip_control::Bypass::kMask;
// The viewport's x and y scales are turned off, its offsets (0 here) kept; the points carry window depth, so z is taken
// as it is too.
constexpr uint32_t kRoutingCleared = vertex_format::ScaleX::kMask | vertex_format::ScaleY::kMask |
                                     vertex_format::ScaleZ::kMask | vertex_format::OffsetZ::kMask;
constexpr uint32_t kRoutingWindow = rectangle::kAddWindowOffset;

// Rows of bits, the first pixel of a row in the highest bit of its first byte.
struct BitRows {
  const GLubyte* first = nullptr;
  size_t stride = 0;
  int32_t width = 0;

  // Up to 32 pixels from a column that is a multiple of 32, the first in the highest bit.
  uint32_t Word(int32_t row, int32_t column) const {
    const GLubyte* at = first + static_cast<size_t>(row) * stride + static_cast<size_t>(column / kByteBits);
    const int32_t count = std::min(kWordBits, width - column);
    uint32_t word = 0;
    for (int32_t byte = 0; byte * kByteBits < count; ++byte) word |= uint32_t{at[byte]} << (24 - kByteBits * byte);
    return count < kWordBits ? word & ~(~0u >> count) : word;
  }
};

size_t RowBytes(int32_t pixels) { return static_cast<size_t>(DivideRoundingUp(pixels, kByteBits)); }

// Whole bytes in the bit order that the walk reads need no copy.
bool WalksAsItIs(const PixelStoreState& layout) {
  return !layout.lsbFirst && !layout.swapBytes && layout.skipPixels % kByteBits == 0;
}

BitRows RowsOf(const GLubyte* bitmap, int32_t width, const PixelStoreState& layout) {
  const size_t stride = AlignUp<size_t>(RowBytes(layout.rowLength > 0 ? layout.rowLength : width),
                                        static_cast<size_t>(std::max(layout.alignment, 1)));
  return {bitmap + static_cast<size_t>(layout.skipRows) * stride + static_cast<size_t>(layout.skipPixels / kByteBits),
          stride, width};
}

// The bits packed one byte aligned, first pixel highest, as the walk reads them.
bool Unpack(const GLubyte* bitmap, int32_t width, int32_t height, const PixelStoreState& layout,
            OwnedArray<GLubyte>& copy) {
  const size_t stride = AlignUp<size_t>(RowBytes(layout.rowLength > 0 ? layout.rowLength : width),
                                        static_cast<size_t>(std::max(layout.alignment, 1)));
  const size_t rowBytes = RowBytes(width);
  if (!copy.Allocate(rowBytes * static_cast<size_t>(height))) return false;
  std::fill_n(copy.data(), rowBytes * static_cast<size_t>(height), GLubyte{0});
  for (int32_t row = 0; row < height; ++row) {
    const GLubyte* from = bitmap + static_cast<size_t>(layout.skipRows + row) * stride;
    for (int32_t column = 0; column < width; ++column) {
      const size_t bit = static_cast<size_t>(layout.skipPixels + column);
      const int32_t shift =
          layout.lsbFirst ? static_cast<int32_t>(bit % kByteBits) : 7 - static_cast<int32_t>(bit % kByteBits);
      if ((from[bit / kByteBits] >> shift & 1) == 0) continue;
      copy[static_cast<size_t>(row) * rowBytes + static_cast<size_t>(column / kByteBits)] |=
          static_cast<GLubyte>(0x80 >> (column % kByteBits));
    }
  }
  return true;
}

// The card draws what the processor would only while no texture, fog or fragment program colours the fragments, and
// while the buffer drawn to does not move with the window.
bool CardDraws(const GlContext& ctx) {
  return ctx.drawable != nullptr && ctx.cursor->CommandWritePointer != nullptr && !ctx.path->SoftwareRasterPath &&
         ctx.pipeline->texturedUnits == 0 && !ctx.pipeline->Has(RASTER_FOG) &&
         !ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentShading) && !HwPatchingApplies(ctx);
}

int32_t Upwards(const GlContext& ctx) { return ctx.drawable->yInverted ? -1 : 1; }

void WriteSetup(GlContext& ctx, PacketWriter& out) {
  const G3ContextState& state = G3(ctx);
  const RegisterShadow& s = state.registerShadow;
  out.Write(clip_control::kRegister, s[clip_control::kRegister] | kClipBypass);
  out.Write(vertex_format::kRouting, (s[vertex_format::kRouting] & ~kRoutingCleared) | kRoutingWindow);
  out.Write(viewport::kXOffset, 0u);
  out.Write(viewport::kYOffset, 0u);
  out.Write(streams::kControl, kBitmapStreams);
  out.Write(streams::kSwizzle, kBitmapSwizzles);
  out.Write(vertex_format::kStreamLayout, kBitmapFloats);
  // The rectangles' program hands on the position and the colour; nothing else may take their places.
  out.Write(vertex_format::kOutputA, kBitmapOutputs);
  out.Write(vertex_format::kOutputB, 0u);
  const uint32_t half = state.subpixelGrid / 2;
  out.Write(point::kSize, point::High::Encode(half) | point::Low::Encode(half));
  out.Skip(G3EmitBlitVertexProgram(&ctx, out.Position()) - out.Position());
}

void WriteRestore(GlContext& ctx) {
  PacketWriter out = ReservePackets(ctx, kRestoreWords);
  const RegisterShadow& s = G3(ctx).registerShadow;
  for (const Register r : {clip_control::kRegister, vertex_format::kRouting, vertex_format::kStreamLayout,
                           vertex_format::kOutputA, vertex_format::kOutputB, point::kSize}) {
    out.Write(r, s[r]);
  }
  out.Skip(G3EmitViewportTransform(ctx, out.Position()) - out.Position());
}

// Gathers the points of set bits into point-list batches, each behind a placeholder that its header replaces.
class PointBatches {
 public:
  PointBatches(GlContext& ctx, float z, const std::array<float, 4>& color) : ctx_(ctx), z_(z), color_(color) {}

  void Add(int32_t x, int32_t y) {
    if (count_ == kMostPointsInABatch || ctx_.cursor->FreeDwords() < kVertexWords) Close();
    if (placeholder_ == nullptr) Open();
    PacketWriter out = StreamWriter(ctx_);
    // The point covers the pixel whose centre it sits on.
    out.Put(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, z_, color_);
    ++count_;
  }

  void Close() {
    if (placeholder_ == nullptr) return;
    if (count_ > 0) {
      placeholder_[0] = kPointListHeader | (kVertexWords * count_) << kCountShift;
      placeholder_[1] = count_ << kVertexCountShift | kPointList;
    }
    placeholder_ = nullptr;
    count_ = 0;
  }

 private:
  void Open() {
    // A batch starts in a buffer with room for its set-up and at least one point.
    PacketWriter out = ReservePackets(ctx_, kSetupWords + kVertexWords);
    WriteSetup(ctx_, out);
    placeholder_ = out.Position();
    out.Put(kPlaceholder, 0u);
  }

  GlContext& ctx_;
  float z_;
  std::array<float, 4> color_;
  uint32_t* placeholder_ = nullptr;
  uint32_t count_ = 0;
};

void DrawPoints(GlContext& ctx, const BitmapRecord& record, const BitRows& rows) {
  const SwVertex& raster = ctx.raster->RasterVertex;
  const auto pixel = [](float value) {
    return std::clamp(SaturatingCast<int32_t>(std::floor(value)), -kReach, kReach);
  };
  const int32_t up = Upwards(ctx);
  // The device pixel of the first bit, as the processor's bitmaps place it.
  const int32_t left = pixel(raster.win[kX] - record.xorig) - kWindowOrigin;
  const int32_t bottom = pixel(raster.win[kY] - static_cast<float>(up) * record.yorig) - kWindowOrigin;
  const Color& c = raster.Primary(raster.colorSet);

  G3SetPrimitiveModeState(ctx, GL_POINTS);
  G3ForgetDrawState(ctx);
  PointBatches batches(ctx, ClampToUnit(raster.win[kZ]), {c[0], c[1], c[2], c[3]});
  for (int32_t row = 0; row < record.height; ++row) {
    for (int32_t column = 0; column < record.width; column += kWordBits) {
      // A word of clear bits is passed over whole.
      for (uint32_t word = rows.Word(row, column); word != 0;) {
        const int32_t bit = std::countl_zero(word);
        batches.Add(left + column + bit, bottom + up * row);
        word &= ~(0x80000000u >> bit);
      }
    }
  }
  batches.Close();
  WriteRestore(ctx);
  // The next primitive applies its own emulation state again.
  G3(ctx).paths->emulationPrimitiveMode = -1;
}

template <typename Draw>
void AtRasterPosition(GlContext& ctx, const BitmapRecord& record, Draw draw) {
  if (!ctx.raster->RasterPositionValid) return;
  SwVertex& position = ctx.raster->RasterVertex;
  if (ctx.feedback->RenderMode == GL_FEEDBACK) CoreFeedbackBitmap(ctx, position);
  if (ctx.feedback->RenderMode == GL_RENDER && record.width > 0 && record.height > 0) draw();
  position.win[kX] += record.xmove;
  position.win[kY] += static_cast<float>(Upwards(ctx)) * record.ymove;
}

}  // namespace

void G3RasterizeBitmap(GlContext& ctx, GLsizei width, GLsizei height, float xorig, float yorig, float xmove,
                       float ymove, const GLubyte* bitmap) {
  if (!CardDraws(ctx)) return SwRasterizeBitmap(ctx, width, height, xorig, yorig, xmove, ymove, bitmap);
  const BitmapRecord record{width, height, xorig, yorig, xmove, ymove};
  const PixelStoreState& layout = ctx.pixel->unpack;
  OwnedArray<GLubyte> copy;
  AtRasterPosition(ctx, record, [&] {
    if (bitmap == nullptr) return;
    if (WalksAsItIs(layout)) return DrawPoints(ctx, record, RowsOf(bitmap, width, layout));
    if (!Unpack(bitmap, width, height, layout, copy)) return IcdSetGlError(GL_OUT_OF_MEMORY);
    DrawPoints(ctx, record, RowsOf(copy.data(), width, kTightPixelStore));
  });
}

void G3DrawBitmap(GlContext& ctx, const BitmapRecord& record, const GLubyte* bits) {
  if (!CardDraws(ctx)) return SwDrawBitmap(ctx, record, bits);
  AtRasterPosition(ctx, record, [&] {
    if (bits != nullptr) DrawPoints(ctx, record, RowsOf(bits, record.width, kTightPixelStore));
  });
}

}  // namespace zrv::gl
