/*
 * Carries out the accumulation buffer's load, accumulate, return, multiply, add and clear on the
 * CPU, with four signed 16-bit entries per pixel. Each operation first takes CPU access to the
 * buffers it touches, then computes the clipped rectangle, and then walks the entries row by row.
 * Load and accumulate read the colours through the context's read worker into a scratch block of
 * bytes. Return goes the other way, either through the draw worker or row by row into the colour
 * records. Multiply, add and clear change the entries in place. G2InstallAccumProcs puts the
 * functions into the context's accumulation record.
 */
#include "opengl/layers/g2/pixel/accumulation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>

#include "common/numeric.h"
#include "opengl/base/cpu_features.h"
#include "opengl/base/driver.h"
#include "opengl/context/command_prologue.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/core/state/draw_buffers.h"
#include "opengl/core/state/enable.h"
#include "opengl/core/transform/viewport.h"
#include "opengl/kernel/drawable/buffers.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/kernel/drawable/drawable_buffer.h"
#include "opengl/layers/common/patch_list.h"
#include "opengl/layers/g2/state.h"
#include "opengl/state/accum_buffer_record.h"
#include "opengl/state/accum_state.h"
#include "opengl/state/ancillary_format.h"
#include "opengl/state/buffer_access_bits.h"
#include "opengl/state/buffer_set.h"
#include "opengl/state/color_buffer_record.h"
#include "opengl/state/color_mode_format.h"
#include "opengl/state/color_scaling.h"
#include "opengl/state/command_proc_slots.h"
#include "opengl/state/fragment_enables.h"
#include "opengl/state/fragment_program_enables.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/state/pixel_state.h"
#include "opengl/state/raster_flags.h"
#include "opengl/state/raster_position.h"
#include "opengl/state/surface_selection.h"
#include "opengl/swrast/buffers/access.h"
#include "opengl/texture/rect/framebuffer.h"

namespace zrv::gl {
namespace {

using Entries = std::array<int16_t, 4>;  // Red, green, blue, alpha.
constexpr size_t kEntryBytes = sizeof(Entries);
constexpr size_t kColorBytes = 4;

// The entry that stands for colour 1.0; the colours come and go as bytes, whatever the buffer's depth.
constexpr float kAccumOne = 32767.0f;
// Close to 1/255 but slightly above it as a float. With value 1, byte 255 becomes about 32767.002,
// which truncates to 32767; a constant slightly below 1/255 could end at 32766.
constexpr float kByteUnit = 0.003921569f;
constexpr float kByteMax = 255.0f;

// The accumulation rectangle: the scissor box within the buffer, in device coordinates, and its lower-left corner in
// the window's.
struct AccumArea {
  // Half-open: the rows run from top up to but not including bottom, and the columns likewise from
  // left.
  Rect rect;
  int32_t windowX = 0;
  int32_t windowY = 0;

  int32_t Width() const { return rect.Width(); }
  int32_t Height() const { return rect.Height(); }
};

// Supersampling enlarges the rendered image, so the flip in AreaOf must use the scaled height
// there and not the drawable's own.
int32_t RenderHeight(const Drawable& drawable) {
  if (!drawable.supersample.Scaled()) return drawable.height;
  return KifScaleToSupersample(drawable, drawable.width, drawable.height).cy;
}

// Clipping comes after the buffers are taken: the window may have changed until then.
AccumArea AreaOf(const SwAccumBufferRecord& record) {
  const GlContext& ctx = *record.context;
  AccumArea area{.rect = SwScissorRect(ctx).Intersection(SwBufferArea(record))};
  // An empty intersection gives an all-zero area, which callers test through rect.Empty() before
  // they touch any entry.
  if (area.rect.Empty()) return {};
  area.windowX = area.rect.left - kWindowOrigin;
  // In an inverted drawable, device rows count downward while window rows count upward. With a
  // height of 100 and a bottom edge 30 rows from the origin, the rectangle starts at window row
  // 70. Otherwise the top edge already is the lowest window row.
  const bool inverted = ctx.drawable->yInverted;
  area.windowY =
      inverted ? RenderHeight(*ctx.drawable) - (area.rect.bottom - kWindowOrigin) : area.rect.top - kWindowOrigin;
  return area;
}

// The device row of row k of an image whose row 0 is the rectangle's bottom.
int32_t DeviceRow(const GlContext& ctx, const AccumArea& area, int32_t k) {
  // The inverted case subtracts one because bottom is exclusive: with bottom 30, image row 0 is
  // device row 29 and row 1 is 28.
  return ctx.drawable->yInverted ? area.rect.bottom - 1 - k : area.rect.top + k;
}

// The span lies directly over the surface memory of one device row, starting at the area's left
// edge. Use it only while the caller's CpuAccess lives, and go through Load and Store for the
// entries.
std::span<Entries> EntryRow(const SwAccumBufferRecord& record, const AccumArea& area, int32_t y) {
  GlContext& ctx = *record.context;
  auto* entries =
      reinterpret_cast<Entries*>(ctx.layerSurfaces->GetReadPixelAddress(ctx, *record.buffer, area.rect.left, y));
  return {entries, static_cast<size_t>(area.Width())};
}

// Entries need not lie on any boundary: the scissor box can start at any x.
Entries Load(const Entries& at) {
  Entries entries;
  std::memcpy(&entries, &at, kEntryBytes);
  return entries;
}
// Copies bytes for the same reason as Load.
void Store(Entries& at, const Entries& entries) { std::memcpy(&at, &entries, kEntryBytes); }

// Visit gets a copy of the old entries and returns the new ones. Each pixel depends on itself
// alone, so the order of rows doesn't matter.
template <typename Visit>
void ForEachEntry(const SwAccumBufferRecord& record, const AccumArea& area, Visit visit) {
  for (int32_t y = area.rect.top; y < area.rect.bottom; ++y) {
    for (Entries& entries : EntryRow(record, area, y)) Store(entries, visit(Load(entries)));
  }
}

// Conversion toward zero, keeping the low 16 bits.
int16_t Wrapped(float value) { return static_cast<int16_t>(static_cast<uint16_t>(SaturatingCast<int64_t>(value))); }
// Callers add two 16-bit values in 32 bits first, so the sum itself can't overflow; only this
// narrowing wraps. For example 32767 + 1 becomes -32768.
int16_t Wrapped(int32_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value)); }

// The packed instructions: round to nearest even, an answer outside 32 bits is the integer indefinite, then signed
// saturation to 16 bits.
int16_t RoundedSaturated(float value) {
  // The range is tested before the cast because converting a float that doesn't fit is undefined
  // in C++. A value that is not a number fails both comparisons. So 40000 saturates to 32767, but
  // 3e9 takes the minimum and ends at -32768, as does a value that is not a number.
  constexpr float kTwoTo31 = 2147483648.0f;
  const int32_t rounded = value >= -kTwoTo31 && value < kTwoTo31 ? static_cast<int32_t>(std::nearbyint(value))
                                                                 : std::numeric_limits<int32_t>::min();
  return static_cast<int16_t>(std::clamp<int32_t>(rounded, INT16_MIN, INT16_MAX));
}

// Calls the function once for each channel, in the order in which Entries stores them.
template <typename Function>
Entries ByChannel(Function function) {
  return {function(kRed), function(kGreen), function(kBlue), function(kAlpha)};
}

// The scratch block of a load, accumulate or return. An allocation that fails ends the operation before it touches a
// buffer, and the next one asks again.
uint8_t* Scratch(GlContext& ctx, const AccumArea& area) {
  // The block belongs to the layer's state and is reused, so the pointer is good only until the
  // next call that reserves it.
  OwnedArray<uint8_t>& scratch = G2(ctx).accumScratch;
  // Widened to size_t before multiplying, so that a large area isn't computed in 32 bits where
  // size_t is wider.
  const size_t bytes = size_t{static_cast<uint32_t>(area.Width())} * static_cast<uint32_t>(area.Height()) * kColorBytes;
  if (!scratch.Reserve(bytes)) {
    scratch.Reset();
    IcdSetGlError(GL_OUT_OF_MEMORY);
    return nullptr;
  }
  return scratch.data();
}

// What the read and draw workers must not apply to the accumulation's own pixels; the caller restores it.
struct SavedPixelState {
  RasterPosition raster;
  PixelTransferState transfer;
  PixelStoreState store;
};

// The copy must be made before CoreWindowPos3 moves the raster position to the area's lower-left
// corner. Only one of the two pixel stores is saved, so RestorePixelState must be called with the
// same unpack flag. The tight store makes the image rows follow each other without gaps, as the
// loops over the scratch block expect.
SavedPixelState G2SaveAndResetPixelState(GlContext& ctx, const AccumArea& area, bool unpack) {
  PixelStoreState& store = unpack ? ctx.pixel->unpack : ctx.pixel->pack;
  const SavedPixelState saved{*ctx.raster, ctx.pixel->transfer, store};
  CoreWindowPos3(ctx, static_cast<float>(area.windowX), static_cast<float>(area.windowY), 0.0f);
  ctx.pixel->transfer = PixelTransferState{};
  ctx.pixel->ForgetSummary();
  store = kTightPixelStore;
  return saved;
}

void RestorePixelState(GlContext& ctx, const SavedPixelState& saved, bool unpack) {
  *ctx.raster = saved.raster;
  ctx.pixel->transfer = saved.transfer;
  // The transfer state was replaced behind its summary, so the summary has to be dropped here just
  // as it was on saving.
  ctx.pixel->ForgetSummary();
  (unpack ? ctx.pixel->unpack : ctx.pixel->pack) = saved.store;
}

// Load replaces the entries, accumulate adds to them; both scale the colours by value first. The
// scratch block is obtained before any state is changed, so a failed allocation needs no
// restoring.
template <bool kAdds>
void TakeReadBuffer(SwAccumBufferRecord& record, float value) {
  GlContext& ctx = *record.context;
  // Must come before AreaOf and stay alive until the last Store, since the entries are reached
  // through plain pointers.
  const CpuAccess access(ctx, ctx.surfaces->ReadSurfaceBit | SW_ACCESS_ACCUM);
  const AccumArea area = AreaOf(record);
  if (area.rect.Empty()) return;
  uint8_t* scratch = Scratch(ctx, area);
  if (scratch == nullptr) return;

  // One multiplication per channel takes a byte to an entry. With value 1 the factor is about
  // 128.498, so byte 128 gives 16447.75 and is stored as 16447.
  const float factor = value * kAccumOne * kByteUnit;
  const SavedPixelState saved = G2SaveAndResetPixelState(ctx, area, false);
  ctx.commandProcs->ReadPixelsProc(ctx, area.windowX, area.windowY, area.Width(), area.Height(), GL_RGBA,
                                   GL_UNSIGNED_BYTE, scratch);
  RestorePixelState(ctx, saved, false);

  // The image has its bottom row first, so DeviceRow pairs each image row with its device row
  // while this pointer simply runs forward.
  const uint8_t* color = scratch;
  for (int32_t k = 0; k < area.Height(); ++k) {
    for (Entries& at : EntryRow(record, area, DeviceRow(ctx, area, k))) {
      const Entries read = ByChannel([&](Channel c) { return Wrapped(factor * color[c]); });
      const Entries old = Load(at);
      // The sum wraps and doesn't saturate: accumulating white twice with value 1 gives 32767 +
      // 32767 = 65534, stored as -2, which DrawReturnedImage turns into 0 for a positive value.
      Store(at, kAdds ? ByChannel([&](Channel c) { return Wrapped(int32_t{old[c]} + read[c]); }) : read);
      color += kColorBytes;
    }
  }
}

// Each row of entries straight to the colour records, which write without blending and honour the write masks.
void ReturnRows(SwAccumBufferRecord& record, const AccumArea& area, uint32_t buffers, float value) {
  GlContext& ctx = *record.context;
  // Set before the first row, because the records' row writers are handed only the raw entries and
  // value. The factor takes an entry of 32767 to the colour buffer's full scale for that channel.
  for (const Channel c : {kRed, kGreen, kBlue, kAlpha}) record.returnScale[c] = ctx.scaling->bufferScale[c] / kAccumOne;
  for (int32_t y = area.rect.top; y < area.rect.bottom; ++y) {
    const std::span<Entries> row = EntryRow(record, area, y);
    // Takes the lowest set bit each time and then clears it: a mask of 0b1010 visits 0b0010, then
    // 0b1000. An empty mask writes nothing.
    for (uint32_t rest = buffers; rest != 0; rest &= rest - 1) {
      SwColorBufferRecord& target = CoreColorRecordOf(ctx, rest & -rest);
      target.ReturnAccumulationRow(target, area.rect.left, y, reinterpret_cast<const int16_t*>(row.data()), value,
                                   area.Width());
    }
  }
}

// The draw worker would put the returned colours through every per-fragment stage, which a return must not see. It
// is used only where no stage but blending is in force, and blending is switched off around it.
bool DrawWorkerWritesPlainly(const GlContext& ctx) {
  // Logic operations are not among these flags; G2AccumReturn tests them itself before it calls
  // this.
  constexpr uint32_t kFragmentStages = RASTER_DEPTH_TEST | RASTER_STENCIL_TEST | RASTER_ALPHA_TEST | RASTER_FOG |
                                       RASTER_STIPPLE | RASTER_SECONDARY_COLOR;
  const SwPipelineState& pipeline = *ctx.pipeline;
  if (pipeline.Has(kFragmentStages) || ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentProgram))
    return false;
  if (ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentShading)) return false;
  // Texturing is flagged per unit, so a single textured unit is enough to rule out the draw
  // worker.
  return std::ranges::none_of(pipeline.RasterFlags, [](uint32_t unit) { return (unit & RASTER_TEXTURE) != 0; });
}

void DrawReturnedImage(SwAccumBufferRecord& record, const AccumArea& area, float value) {
  GlContext& ctx = *record.context;
  uint8_t* scratch = Scratch(ctx, area);
  if (scratch == nullptr) return;
  // Remembered so that blending is switched on again only if it was on. The scratch block comes
  // first, so a failed allocation returns with blending untouched.
  const bool blending = ctx.fragmentEnables->Has(FragmentEnable::kBlend);
  if (blending) {
    CoreDisable(GL_BLEND);
    // Disabling only changes state; the validation has to run before DrawPixelsProc is fetched
    // from the context, so that the draw follows the new state.
    CoreValidateIfPending(ctx);
  }

  // With value 1 an entry of 16384 gives about 127.504, and adding one half before truncation
  // makes it 128.
  const float factor = value * kByteMax / kAccumOne;
  uint8_t* color = scratch;
  for (int32_t k = 0; k < area.Height(); ++k) {
    for (const Entries& at : EntryRow(record, area, DeviceRow(ctx, area, k))) {
      const Entries entries = Load(at);
      for (const Channel c : {kRed, kGreen, kBlue, kAlpha}) {
        // A value that is not a number returns nothing, as a negative one does.
        const float product = entries[c] * factor;
        // Capping at 255 before the half is added keeps the result at 255.5 or less, so the
        // conversion to a byte can't overflow.
        const float scaled = product > 0 ? std::min(product, kByteMax) : 0.0f;
        color[c] = static_cast<uint8_t>(std::trunc(scaled + 0.5f));
      }
      color += kColorBytes;
    }
  }
  // Done only around the draw, since it also moves the raster position, which is what places the
  // image on the area's lower-left corner.
  const SavedPixelState saved = G2SaveAndResetPixelState(ctx, area, true);
  ctx.commandProcs->DrawPixelsProc(ctx, area.Width(), area.Height(), GL_RGBA, GL_UNSIGNED_BYTE, scratch, false);
  RestorePixelState(ctx, saved, true);

  if (blending) {
    CoreEnable(GL_BLEND);
    CoreValidateIfPending(ctx);
  }
}

// Takes access to the accumulation buffer alone, as these operations neither read nor write
// colours. Step receives the old four entries of each pixel in the clipped area and returns the
// new ones.
template <typename Step>
void TransformEntries(SwAccumBufferRecord& record, Step step) {
  const CpuAccess access(*record.context, SW_ACCESS_ACCUM);
  const AccumArea area = AreaOf(record);
  if (!area.rect.Empty()) ForEachEntry(record, area, step);
}

}  // namespace

void G2AccumLoad(SwAccumBufferRecord& record, float value) { TakeReadBuffer<false>(record, value); }

void G2AccumAccumulate(SwAccumBufferRecord& record, float value) { TakeReadBuffer<true>(record, value); }

void G2AccumReturn(SwAccumBufferRecord& record, float value) {
  GlContext& ctx = *record.context;
  const uint32_t drawn = ctx.surfaces->DrawSurfaceMask;
  const CpuAccess access(ctx, ctx.surfaces->DrawAccessMask | SW_ACCESS_ACCUM);
  const AccumArea area = AreaOf(record);
  if (area.rect.Empty()) return;
  // When the pass is repeated and a back buffer exists, the rows are written directly, because
  // ReturnRows visits each selected buffer itself.
  const bool frontAndBack = HwRepeatsPass(ctx) && ctx.drawable->backLeft != nullptr;
  if (frontAndBack || ctx.pipeline->Has(RASTER_LOGIC_OP) || !DrawWorkerWritesPlainly(ctx)) {
    return ReturnRows(record, area, drawn, value);
  }
  DrawReturnedImage(record, area, value);
}

// Truncates and wraps: 3 times 0.5 gives 1, and 20000 times 2 gives -25536.
void G2AccumMultiply(SwAccumBufferRecord& record, float value) {
  TransformEntries(record, [=](const Entries& entries) {
    return ByChannel([&](Channel c) { return value == 0 ? int16_t{0} : Wrapped(value * entries[c]); });
  });
}

// Rounds and saturates, so its results differ from G2AccumMultiply: 3 times 0.5 gives 2, and 20000
// times 2 gives 32767.
void G2AccumMultiplySse2(SwAccumBufferRecord& record, float value) {
  // Multiplying by one leaves every 16-bit entry as it is, so the buffer needn't even be taken.
  if (value == 1.0f) return;
  TransformEntries(record, [=](const Entries& entries) {
    return ByChannel([&](Channel c) { return RoundedSaturated(value * entries[c]); });
  });
}

void G2AccumAdd(SwAccumBufferRecord& record, float value) {
  // The addend is the same for all pixels and is computed once. Value 0.5 gives 16383.5 + 0.5 =
  // 16384; value 2 gives 65534, which wraps to -2.
  const Entries add = ByChannel([&](Channel) { return Wrapped(value * kAccumOne + 0.5f); });
  TransformEntries(record, [&](const Entries& entries) {
    return ByChannel([&](Channel c) { return Wrapped(int32_t{entries[c]} + add[c]); });
  });
}

void G2AccumAddSse2(SwAccumBufferRecord& record, float value) {
  if (value == 0) return;
  // Here the addend saturates, so value 2 gives 32767 and not -2. The sum with the entry still
  // wraps, as in G2AccumAdd.
  const Entries add = ByChannel([&](Channel) { return RoundedSaturated(value * kAccumOne); });
  TransformEntries(record, [&](const Entries& entries) {
    return ByChannel([&](Channel c) { return Wrapped(int32_t{entries[c]} + add[c]); });
  });
}

void G2ClearAccumBuffer(SwAccumBufferRecord& record) {
  const GlContext& ctx = *record.context;
  // Truncated without rounding: a clear value of 1 is stored as 32767 and 0.5 as 16383. Only the
  // part inside the scissor box is cleared.
  const Entries clear = ByChannel([&](Channel c) { return Wrapped(ctx.accum->clearValue[c] * kAccumOne); });
  TransformEntries(record, [&](const Entries&) { return clear; });
}

void G2InstallAccumProcs(GlContext& ctx) {
  // In these cases the record keeps whatever functions it already holds.
  if (!ctx.ancillaryFormat->hasAccum || ctx.colorModeFormat->colorIndex || HasCapability(kCapsGenericPixelPaths))
    return;
  SwAccumBufferRecord& record = ctx.buffers->accum;
  // Only multiply and add have two forms, and the choice affects the stored values as well as the
  // function called.
  const bool vectors = (ctx.CpuFeatures & kCpuSse2) != 0;
  record.ClearAccumBuffer = G2ClearAccumBuffer;
  record.AccumAccumulate = G2AccumAccumulate;
  record.AccumLoad = G2AccumLoad;
  record.AccumReturn = G2AccumReturn;
  record.AccumMultiply = vectors ? G2AccumMultiplySse2 : G2AccumMultiply;
  record.AccumAdd = vectors ? G2AccumAddSse2 : G2AccumAdd;
}

}  // namespace zrv::gl
