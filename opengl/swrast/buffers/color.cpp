/*
 * Reads, writes and clears colour buffers in software. SwValidateColorBuffer derives the write
 * masks from the current state and puts procedures built for the buffer's pixel format into the
 * record, so format and most state are settled before a span is drawn. Writers find the pixel's
 * address, blend if asked, and pass the colour to a store: GeneralStore handles ownership, logic
 * operations, masks and dithering, while PlainStore overwrites whole pixels. Clears validate the
 * record themselves, then use the surface fill where it is available or else walk the owned
 * rectangles.
 */
#include "opengl/swrast/buffers/color.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/drawable/buffer_access.h"
#include "opengl/kernel/drawable/drawable_buffer.h"
#include "opengl/services/drawable_services.h"
#include "opengl/state/buffer_access_bits.h"
#include "opengl/state/buffer_record.h"
#include "opengl/state/buffer_set.h"
#include "opengl/state/channel_format.h"
#include "opengl/state/color_buffer_record.h"
#include "opengl/state/color_buffer_state.h"
#include "opengl/state/color_mode_format.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/state/surface_selection.h"
#include "opengl/swrast/buffers/addressing.h"
#include "opengl/swrast/buffers/pixel_codecs.h"

namespace zrv::gl {
namespace {

constexpr auto kPixelAddress = &LayerSurfaceSlots::GetPixelAddress;
constexpr std::array kChannels{kRed, kGreen, kBlue, kAlpha};
constexpr float kRoundToNearest = 0.5f;

constexpr std::array<uint8_t, 16> SW_BAYER_4X4{0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};

float RoundingOffset(bool dither, int32_t x, int32_t y) {
  if (!dither) return kRoundToNearest;
  // Gives one of sixteen offsets from 0.5 / 16 to 15.5 / 16, averaging a half like plain rounding.
  // At x = 1, y = 0 the entry is 8 and the offset 0.53125. Masking with 3 repeats the pattern
  // every four pixels both ways.
  return (SW_BAYER_4X4[(y & 3) * 4 + (x & 3)] + 0.5f) / SW_BAYER_4X4.size();
}

bool TestsOwnership(const SwColorBufferRecord& record) {
  // A private buffer is not shared with other windows, so it is never tested against the clip
  // rectangles.
  return record.context->pipeline->Has(RASTER_CLIP_TO_VISIBLE) && !record.buffer->isPrivate;
}

bool NotifiesLayer(const SwColorBufferRecord& record) {
  return record.context->layerSurfaces->PixelWrittenHook && record.buffer->bytesPerPixel == sizeof(uint32_t);
}

// Everything that comes after blending.
template <typename Codec>
class GeneralStore {
 public:
  // The state is read once here and holds for the store's lifetime. The codec is kept by reference
  // and must outlive the store.
  GeneralStore(const SwColorBufferRecord& record, const Codec& codec)
      : ctx_(*record.context),
        codec_(codec),
        logicOp_(ctx_.pipeline->Has(RASTER_LOGIC_OP) ? ctx_.colorBuffer->logicOp : GL_COPY),
        dither_(ctx_.pipeline->Has(RASTER_DITHER)),
        testsOwnership_(TestsOwnership(record)),
        notifies_(NotifiesLayer(record)) {}

  void operator()(std::byte* pixel, PixelPosition at, Float4 color) const {
    // Tested first, so that a pixel covered by another window is neither changed nor reported.
    if (testsOwnership_ && !SwPixelInClipRects(ctx_, at.x, at.y)) return;
    codec_.Merge(pixel, color, RoundingOffset(dither_, at.x, at.y), logicOp_);
    // Called after the merge, when the pixel already holds its new value.
    if (notifies_) ctx_.layerSurfaces->PixelWrittenHook(ctx_, at.x, at.y, pixel);
  }

 private:
  GlContext& ctx_;
  const Codec& codec_;
  GLenum logicOp_;
  bool dither_;
  bool testsOwnership_;
  bool notifies_;
};

// The same for states in which whole pixels are simply overwritten.
template <typename Codec, bool kDither>
class PlainStore {
 public:
  // Takes the record only to match GeneralStore's constructor, which lets WriteSpan build either
  // one the same way.
  PlainStore(const SwColorBufferRecord&, const Codec& codec) : codec_(codec) {}

  void operator()(std::byte* pixel, PixelPosition at, Float4 color) const {
    codec_.Store(pixel, color, RoundingOffset(kDither, at.x, at.y));
  }

 private:
  const Codec& codec_;
};

template <typename Codec>
void WritePixel(SwColorBufferRecord& record, const SwFragment& fragment) {
  // A null address means that the fragment lies outside the buffer's memory, and it is dropped.
  std::byte* pixel = FindPixel(record, kPixelAddress, fragment.x, fragment.y);
  if (!pixel) return;
  const GlContext& ctx = *record.context;
  const Codec codec(record);

  Color color = fragment.color;
  if (ctx.pipeline->Has(RASTER_BLEND)) {
    // The variable serves as destination and then as result. Reading the pixel is skipped when the
    // blend does not depend on it.
    color = ctx.pipeline->blend.readsDestination ? ToVec4(codec.Read(pixel)) : Color{};
    ctx.pipeline->blend.BlendColors(ctx, &fragment.color, {&color, 1});
  }
  // Always the general store, which checks the state on each call, so single pixels do not depend
  // on the choice made for spans.
  GeneralStore(record, codec)(pixel, {fragment.x, fragment.y}, ToFloat4(color));
}

// Leaves the span's colours as they are, since a second buffer may get them too.
template <typename Codec, typename Store>
[[gnu::flatten]] void WriteSpan(SwColorBufferRecord& record, const SwSpan& span) {
  const GlContext& ctx = *record.context;
  const SwBlendProcs* blend = ctx.pipeline->Has(RASTER_BLEND) ? &ctx.pipeline->blend : nullptr;
  const Codec codec(record);
  const Store store(record, codec);

  // Unlike WritePixel, nothing here checks addresses against the buffer, so the span must already
  // be cut to its area.
  WithSpanAddresses(record, kPixelAddress, span, [&](auto addressOf) {
    span.mask.ForEachRun([&](int32_t first, int32_t count) {
      const Color* colors = &span.colors[first];
      // Sized on the rule that one run never exceeds a mask word.
      std::array<Color, FragmentMask::kWordBits> blended;
      if (blend) {
        // All destinations of the run are read before the blend is called once for the lot, and
        // only then is anything stored.
        for (int32_t i = 0; i < count; ++i) {
          blended[i] = blend->readsDestination ? ToVec4(codec.Read(addressOf(first + i))) : Color{};
        }
        blend->BlendColors(ctx, colors, {blended.data(), static_cast<size_t>(count)});
        colors = blended.data();
      }
      for (int32_t i = 0; i < count; ++i) store(addressOf(first + i), span.PixelAt(first + i), ToFloat4(colors[i]));
    });
  });
}

template <typename Codec>
void ReadSpan(const SwColorBufferRecord& record, int32_t x, int32_t y, Color* colors, int32_t count) {
  // Pixels outside the buffer come back as zero. If its area began at column 10 and x were 8, the
  // first two colours would stay zero and column 10 would land at index 2.
  std::fill_n(colors, count, Color{});
  const Rect inside = SwBufferArea(record).Intersection({x, y, x + count, y + 1});
  if (inside.Empty()) return;
  const Codec codec(record);
  ForEachPixel(record, kPixelAddress, inside,
               [&](std::byte* pixel, int32_t column, int32_t) { colors[column - x] = ToVec4(codec.Read(pixel)); });
}

void ReadPixel(const SwColorBufferRecord& record, int32_t x, int32_t y, Color& color) {
  // Goes through the record's span reader, so it needs no instantiation per format.
  record.ReadSpan(record, x, y, &color, 1);
}

void SwReturnAccumulationRow(SwColorBufferRecord& record, int32_t x, int32_t y, const int16_t* source, float value,
                             int32_t count) {
  GlContext& ctx = *record.context;
  uint32_t& flags = ctx.pipeline->RasterFlags[0];
  const ScopeGuard restoreBlending([&flags, saved = flags] { flags = saved; });
  // WritePixel looks at this flag, and accumulated values are to replace the pixel without
  // blending. Dithering, logic operation and colour mask still apply. The guard above puts the
  // flags back on return.
  flags &= ~RASTER_BLEND;

  // Relies on PixAccumReturn having set returnScale before it hands over any row.
  const Float4 factors = ToFloat4(ctx.buffers->accum.returnScale) * value;
  for (int32_t i = 0; i < count; ++i, source += kChannels.size()) {
    const Int4 stored{source[kRed], source[kGreen], source[kBlue], source[kAlpha]};
    const Float4 color = ClampTo(__builtin_convertvector(stored, Float4) * factors, ToFloat4(record.channelMaxFloat));
    record.WritePixel(record, {.x = x + i, .y = y, .color = ToVec4(color)});
  }
}

uint32_t AccessBitOf(const SwColorBufferRecord& record) {
  const SwBufferSet& set = *record.context->buffers;
  if (&record == &set.frontLeft) return SW_ACCESS_FRONT_LEFT;
  if (&record == &set.frontRight) return SW_ACCESS_FRONT_RIGHT;
  if (&record == &set.backLeft) return SW_ACCESS_BACK_LEFT;
  if (&record == &set.backRight) return SW_ACCESS_BACK_RIGHT;
  // Anything that is not one of the four named records must be an element of this set's aux array,
  // or the difference means nothing.
  return SW_ACCESS_AUX0 << (&record - set.aux.data());
}

Float4 ClearColorOf(const SwColorBufferRecord& record) {
  const GlContext& ctx = *record.context;
  const ColorBufferState& state = *ctx.colorBuffer;
  // Index values live in the red lane alone; the other lanes are zero.
  if (ctx.IndexAsColor >= 1) return Float4{state.clearIndex * record.channelMaxFloat[kRed]};
  if (ctx.colorModeFormat->colorIndex) {
    // Keeps the low bits that the buffer can hold: an index of 300 with a maximum of 255 becomes
    // 44.
    return Float4{static_cast<float>(SaturatingCast<int32_t>(state.clearIndex) & record.channelMax[kRed])};
  }
  if (ctx.colorModeFormat->floatColor) return ToFloat4(state.unclampedClearColor);
  // Brings the clamped colour to channel units: 0.5 with a maximum of 255 gives 127.5.
  return ToFloat4(state.clearColor) * ToFloat4(record.channelMaxFloat);
}

// The fill takes one 32-bit value, so wider pixels cannot use it. Every buffer being drawn to must
// also be marked valid, not just this one.
bool EngineCanFill(const SwColorBufferRecord& record) {
  const GlContext& ctx = *record.context;
  return ctx.layerSurfaces->FillBufferRect && record.buffer->Fill &&
         std::cmp_less_equal(record.buffer->bytesPerPixel, sizeof(uint32_t)) &&
         (ctx.surfaces->DrawSurfaceMask & ~ctx.drawable->validBuffers) == 0;
}

void SwClearBySurfaceFill(SwColorBufferRecord& record) {
  GlContext& ctx = *record.context;
  // Without the lock nothing is cleared. Once it is held, the guard releases it on each way out.
  if (!KifApplyDrawableChanges(*ctx.drawable, ctx)) return;
  const ScopeGuard unlock(KifReleaseHardwareLock);
  // The fill counts from the window's corner, not from kWindowOrigin.
  const Rect rect = SwScissorRect(ctx).Moved(-kWindowOrigin, -kWindowOrigin);
  DrawableBuffer& buffer = *record.buffer;
  if (rect.Empty() || !buffer.Fill) return;

  const uint32_t value = PackedCodec<sizeof(uint32_t)>(record).Pack(ClearColorOf(record), kRoundToNearest);
  // Protects the bits to be kept: a keepMask of 0xFF000000 gives a fillMask of 0x00FFFFFF. It goes
  // back to all ones afterwards, so that later fills are not limited by it.
  buffer.fillMask = ~record.keepMask;
  buffer.Fill(buffer, *ctx.drawable, value, rect.left, rect.top, rect.Width(), rect.Height());
  buffer.fillMask = ~0u;
}

template <typename Codec>
[[gnu::flatten]] void ClearRect(const SwColorBufferRecord& record, const Rect& rect) {
  const Codec codec(record);
  const Float4 color = ClearColorOf(record);
  const bool dither = record.context->pipeline->Has(RASTER_DITHER);
  // Whole pixels may be overwritten only when no bits have to survive and one colour suits every
  // position.
  if (record.keepMask == 0 && !dither) {
    ForEachPixel(record, kPixelAddress, rect,
                 [&](std::byte* pixel, int32_t, int32_t) { codec.Store(pixel, color, kRoundToNearest); });
  } else {
    ForEachPixel(record, kPixelAddress, rect, [&](std::byte* pixel, int32_t x, int32_t y) {
      // GL_COPY because a clear ignores the logic operation.
      codec.Merge(pixel, color, RoundingOffset(dither, x, y), GL_COPY);
    });
  }
  // The layer hears of the pixels in a second pass, once the whole rectangle has been written.
  if (!NotifiesLayer(record)) return;
  ForEachPixel(record, kPixelAddress, rect, [&ctx = *record.context](std::byte* pixel, int32_t x, int32_t y) {
    ctx.layerSurfaces->PixelWrittenHook(ctx, x, y, pixel);
  });
}

bool HasByteOrder(const SwColorBufferRecord& record) {
  // True when each colour channel fills a byte of its own, with alpha on top or absent. WithCodec
  // then picks the specialised four-byte codec.
  const auto [red, green, blue, alpha] = record.channelMask;
  return red == 0xFF0000 && green == 0xFF00 && blue == 0xFF && (alpha == 0 || alpha == 0xFF000000);
}

// Calls `visit(std::type_identity<Codec>)`. A buffer that has no memory yet may have no size of pixel either.
template <typename Visitor>
void WithCodec(const SwColorBufferRecord& record, Visitor visit) {
  using std::type_identity;
  switch (record.buffer ? record.buffer->bytesPerPixel : 0) {
    case 2: return visit(type_identity<PackedCodec<2>>{});
    case 3: return visit(type_identity<PackedCodec<3>>{});
    case 4:
      if (HasByteOrder(record)) return visit(type_identity<PackedCodec<4, true>>{});
      return visit(type_identity<PackedCodec<4>>{});
    // Eight bytes may hold half floats or 16-bit integers, and only the colour mode tells them
    // apart.
    case 8:
      if (record.context->colorModeFormat->floatColor) return visit(type_identity<WideCodec<HalfChannel>>{});
      return visit(type_identity<WideCodec<Integer16Channel>>{});
    case 16: return visit(type_identity<WideCodec<FloatChannel>>{});
    default: return visit(type_identity<PackedCodec<1>>{});
  }
}

// While the hardware draws, validation leaves the record behind, so a clear cannot rely on it.
void SwClearColorBuffer(SwColorBufferRecord& record) {
  if (!record.buffer) return;
  GlContext& ctx = *record.context;
  SwValidateColorBuffer(ctx, record);
  if (&record == &ctx.buffers->frontLeft) IcdSyncFrontBuffer(*ctx.drawable);
  if (EngineCanFill(record)) return SwClearBySurfaceFill(record);

  ClearOwnedRects(record, AccessBitOf(record), [&](const Rect& rect) {
    // The codec is chosen inside the callback, when access is already open, so it goes by the
    // pixel size the buffer has by then.
    WithCodec(record, [&]<typename Codec>(std::type_identity<Codec>) { ClearRect<Codec>(record, rect); });
  });
}

void DescribeChannels(SwColorBufferRecord& record, const ColorModeFormat& mode, const ChannelFormat& channels) {
  record.channelMask = {channels.redMask, channels.greenMask, channels.blueMask, channels.alphaMask};
  // An index buffer has a single channel, kept in the red slot; the other masks become zero.
  if (mode.colorIndex) record.channelMask = {LowBits(mode.indexBits)};
  for (const Channel c : kChannels) {
    const uint32_t mask = record.channelMask[c];
    // A mask of 0xF800 gives a shift of 11 and a maximum of 31. An empty mask has to be caught,
    // since its count of trailing zeros is 32 and shifting by that much is undefined. Its maximum
    // is then 255.
    record.channelShift[c] = mask ? std::countr_zero(mask) : 0;
    record.channelMax[c] = mask ? mask >> record.channelShift[c] : UINT8_MAX;
    record.channelMaxFloat[c] = mode.floatColor ? 1.0f : static_cast<float>(record.channelMax[c]);
  }
}

void DeriveWriteMasks(const GlContext& ctx, SwColorBufferRecord& record) {
  uint32_t channels = 0;
  uint32_t enabled = 0;
  for (const Channel c : kChannels) {
    channels |= record.channelMask[c];
    if (ctx.colorBuffer->colorMask[c]) enabled |= record.channelMask[c];
  }
  record.writeMask = ctx.colorModeFormat->colorIndex ? ctx.colorBuffer->indexMask & channels : enabled;
  // With 5-6-5 channels and green switched off, writeMask is 0xF81F and keepMask 0x07E0. Bits that
  // belong to no channel appear in neither.
  record.keepMask = channels & ~record.writeMask;
}

template <typename Codec>
auto ChooseSpanWriter(const GlContext& ctx, const SwColorBufferRecord& record) {
  // PlainStore checks none of these, so each one rules it out: bits to keep, a logic operation,
  // clipping to visible parts, or a layer that wants to hear of written pixels.
  const bool plain = record.keepMask == 0 && !ctx.pipeline->Has(RASTER_LOGIC_OP | RASTER_CLIP_TO_VISIBLE) &&
                     !ctx.layerSurfaces->PixelWrittenHook;
  if (plain && !ctx.pipeline->Has(RASTER_DITHER)) return WriteSpan<Codec, PlainStore<Codec, false>>;
  // Only two-byte pixels have a plain writer with dithering. Other sizes use the general store
  // when dithering is on.
  if constexpr (std::is_same_v<Codec, PackedCodec<2>>) {
    if (plain) return WriteSpan<Codec, PlainStore<Codec, true>>;
  }
  return WriteSpan<Codec, GeneralStore<Codec>>;
}

void AttachColorBuffer(SwBufferRecord& record, DrawableBuffer& buffer, GlContext& ctx) {
  // Sets the buffer first, because validation reads its pixel size.
  SwAttachBufferRecord(record, buffer, ctx);
  SwValidateColorBuffer(ctx, static_cast<SwColorBufferRecord&>(record));
}

}  // namespace

void SwInitColorBuffer(SwColorBufferRecord& record, GlContext& ctx) {
  SwInitBufferRecord(record);
  DescribeChannels(record, *ctx.colorModeFormat, *ctx.channelFormat);
  record.attach = AttachColorBuffer;
  record.ValidateBuffer = SwValidateColorBuffer;
  record.ClearBuffer = SwClearColorBuffer;
  record.ReadPixel = ReadPixel;
  record.ReturnAccumulationRow = SwReturnAccumulationRow;
  // No buffer is attached yet, so this picks the one-byte codec as a placeholder; attaching
  // validates again. It comes after DescribeChannels, whose masks it uses.
  SwValidateColorBuffer(ctx, record);
}

// Has to run again when the colour mask, dithering, logic operation, clipping, hook or pixel size
// changes, because the choice of span writer has them built in. Blending is looked up for each
// span and needs no new choice.
void SwValidateColorBuffer(GlContext& ctx, SwColorBufferRecord& record) {
  DeriveWriteMasks(ctx, record);
  WithCodec(record, [&]<typename Codec>(std::type_identity<Codec>) {
    record.WritePixel = WritePixel<Codec>;
    record.WriteSpan = ChooseSpanWriter<Codec>(ctx, record);
    record.ReadSpan = ReadSpan<Codec>;
  });
}

bool SwWritesPlainBytes(const SwColorBufferRecord& record) {
  using Codec = PackedCodec<sizeof(uint32_t), true>;
  // Compares the chosen writer itself, so the answer is as current as the last validation. It says
  // nothing about blending, which this writer may still carry out.
  return record.WriteSpan == WriteSpan<Codec, PlainStore<Codec, false>>;
}

void SwSyncFrontIfDrawn(GlContext& ctx) {
  if (ctx.surfaces->DrawSurfaceMask & SW_ACCESS_FRONT_LEFT) IcdSyncFrontBuffer(*ctx.drawable);
}

}  // namespace zrv::gl
