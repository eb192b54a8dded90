/*
 * Keeps a context's pixel state: the layout of client images, the arithmetic and maps that pixels
 * go through, the zoom and the buffer to read from. PixInstallStateEntries puts the commands into
 * the dispatch table. They refuse to run inside a primitive, check their arguments, store into
 * ctx.pixel and mark the state dirty, so a refused call changes nothing. PixSummarizeTransfer
 * condenses the transfer settings into a few flags and keeps them until a setter drops them.
 * PixInitState gives every map its first entry, and PixFreeState releases them.
 */
#include "opengl/texture/span/transfer_state.h"

#include <GL/glext.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>

#include "common/numeric.h"
#include "opengl/base/current_context.h"
#include "opengl/base/implementation_limits.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/primitive_check.h"
#include "opengl/context/state_change.h"
#include "opengl/kernel/drawable/buffers.h"
#include "opengl/state/buffer_set_format.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dirty_bit_b.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/matrix_stack_entry.h"
#include "opengl/state/pixel_state.h"
#include "opengl/state/transform_state.h"

namespace zrv::gl {
namespace {

// The defaults double as the neutral settings that the activity checks compare with, so changing a
// default in PixelTransferState also changes what counts as active.
constexpr PixelTransferState kIdentityTransfer;
constexpr GLint kLargestAlignment = 8;
// Ends the range of names that glReadBuffer takes for buffers. Inside it, a buffer that the
// context lacks is GL_INVALID_OPERATION; beyond it the name is GL_INVALID_ENUM.
constexpr GLenum kLastAuxBufferName = 0x04FF;

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int32_t RoundToInt(float value) { return SaturatingCast<int32_t>(std::round(value)); }

// A parameter of glPixelStore is either a switch or a number.
struct StoreParameter {
  GLenum packName;
  GLenum unpackName;
  bool PixelStoreState::*flag;
  int32_t PixelStoreState::*number;
  bool rounded;  // when given as a float; otherwise truncated
};

// Each row fills exactly one of flag and number, and PixPixelStorei relies on that to choose the
// member it writes. Given as a float, 2.7 becomes 3 for the row length but 2 for the image height.
constexpr StoreParameter kStoreParameters[] = {
    {GL_PACK_SWAP_BYTES, GL_UNPACK_SWAP_BYTES, &PixelStoreState::swapBytes, nullptr, false},
    {GL_PACK_LSB_FIRST, GL_UNPACK_LSB_FIRST, &PixelStoreState::lsbFirst, nullptr, false},
    {GL_PACK_ROW_LENGTH, GL_UNPACK_ROW_LENGTH, nullptr, &PixelStoreState::rowLength, true},
    {GL_PACK_SKIP_ROWS, GL_UNPACK_SKIP_ROWS, nullptr, &PixelStoreState::skipRows, true},
    {GL_PACK_SKIP_PIXELS, GL_UNPACK_SKIP_PIXELS, nullptr, &PixelStoreState::skipPixels, true},
    {GL_PACK_ALIGNMENT, GL_UNPACK_ALIGNMENT, nullptr, &PixelStoreState::alignment, true},
    {GL_PACK_IMAGE_HEIGHT, GL_UNPACK_IMAGE_HEIGHT, nullptr, &PixelStoreState::imageHeight, false},
    {GL_PACK_SKIP_IMAGES, GL_UNPACK_SKIP_IMAGES, nullptr, &PixelStoreState::skipImages, false},
};

const StoreParameter* FindStoreParameter(GLenum name) {
  const auto found = std::ranges::find_if(
      kStoreParameters, [&](const StoreParameter& row) { return name == row.packName || name == row.unpackName; });
  return found != std::end(kStoreParameters) ? found : nullptr;
}

// The sign is tested as well because the most negative integer, taken as unsigned, also has a
// single bit set.
bool IsPowerOfTwo(GLint value) { return value > 0 && std::has_single_bit(static_cast<uint32_t>(value)); }

void PixPixelStorei(GLenum name, GLint value) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  const StoreParameter* parameter = FindStoreParameter(name);
  if (!parameter) return IcdSetGlError(GL_INVALID_ENUM);

  // The row matched one of its two names, so a name that is not the pack one must be the unpack
  // one.
  PixelStoreState& store = name == parameter->packName ? ctx.pixel->pack : ctx.pixel->unpack;
  if (parameter->flag) {
    store.*parameter->flag = value != 0;
  } else {
    const bool isAlignment = parameter->number == &PixelStoreState::alignment;
    // An alignment of 1, 2, 4 or 8 passes, while 0, 3 and 16 are refused. The other numbers only
    // have to be non-negative.
    const bool valid = isAlignment ? IsPowerOfTwo(value) && value <= kLargestAlignment : value >= 0;
    if (!valid) return IcdSetGlError(GL_INVALID_VALUE);
    store.*parameter->number = value;
  }
  CoreMarkDirty(ctx, DirtyBitA::kPixel);
}

void PixPixelStoref(GLenum name, GLfloat value) {
  const StoreParameter* parameter = FindStoreParameter(name);
  // A switch is compared with zero before any conversion to an integer: 0.25 turns it on, but
  // would round to 0.
  if (parameter && parameter->flag) return PixPixelStorei(name, value != 0.0f);
  // An unknown name is passed on as well, so that PixPixelStorei raises the error after its check
  // for an open primitive.
  PixPixelStorei(name, parameter && parameter->rounded ? RoundToInt(value) : SaturatingCast<GLint>(value));
}

float* FindScaleOrBias(PixelTransferState& transfer, GLenum name) {
  // The four names are consecutive, in the order red, green, blue, alpha, so the distance from the
  // red one is the channel's index. The biases below work the same way.
  if (name >= GL_POST_COLOR_MATRIX_RED_SCALE && name <= GL_POST_COLOR_MATRIX_ALPHA_SCALE) {
    return &transfer.postColorMatrixScale[name - GL_POST_COLOR_MATRIX_RED_SCALE];
  }
  if (name >= GL_POST_COLOR_MATRIX_RED_BIAS && name <= GL_POST_COLOR_MATRIX_ALPHA_BIAS) {
    return &transfer.postColorMatrixBias[name - GL_POST_COLOR_MATRIX_RED_BIAS];
  }
  switch (name) {
    case GL_RED_SCALE: return &transfer.colorScale[kRed];
    case GL_GREEN_SCALE: return &transfer.colorScale[kGreen];
    case GL_BLUE_SCALE: return &transfer.colorScale[kBlue];
    case GL_ALPHA_SCALE: return &transfer.colorScale[kAlpha];
    case GL_DEPTH_SCALE: return &transfer.depthScale;
    case GL_RED_BIAS: return &transfer.colorBias[kRed];
    case GL_GREEN_BIAS: return &transfer.colorBias[kGreen];
    case GL_BLUE_BIAS: return &transfer.colorBias[kBlue];
    case GL_ALPHA_BIAS: return &transfer.colorBias[kAlpha];
    case GL_DEPTH_BIAS: return &transfer.depthBias;
    default: return nullptr;
  }
}

void PixPixelTransferf(GLenum name, GLfloat value) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  PixelTransferState& transfer = ctx.pixel->transfer;
  switch (name) {
    case GL_MAP_COLOR: transfer.mapColor = value != 0.0f; break;
    case GL_MAP_STENCIL: transfer.mapStencil = value != 0.0f; break;
    case GL_INDEX_SHIFT: transfer.indexShift = RoundToInt(value); break;
    case GL_INDEX_OFFSET: transfer.indexOffset = RoundToInt(value); break;
    default:
      float* stored = FindScaleOrBias(transfer, name);
      if (!stored) return IcdSetGlError(GL_INVALID_ENUM);
      *stored = value;
  }
  // Whatever was derived from the old value must be dropped, or later transfers would still follow
  // it. An unknown name has already returned and leaves it in place.
  ctx.pixel->tables.Invalidate();
  ctx.pixel->ForgetSummary();
  CoreMarkDirty(ctx, DirtyBitA::kPixel);
}

void PixPixelTransferi(GLenum name, GLint value) { PixPixelTransferf(name, static_cast<GLfloat>(value)); }

bool YieldsIndices(GLenum map) { return map == GL_PIXEL_MAP_I_TO_I || map == GL_PIXEL_MAP_S_TO_S; }

void FreeMap(GlContext& ctx, GLenum name) {
  PixelMap& map = ctx.pixel->Map(name);
  // The name decides which pointer holds the entries, by the same test that ReplaceMap uses to
  // store them; the two have to agree.
  IcdFree(YieldsIndices(name) ? static_cast<void*>(map.indices) : map.values);
  map = {};
}

// The new entries are 0. Out of memory, the map keeps those that it has.
bool ReplaceMap(GlContext& ctx, GLenum name, int32_t size) {
  // One allocation serves both kinds of map only while their entries are equally large. Its zero
  // bytes read as 0 in either type.
  static_assert(sizeof(int32_t) == sizeof(float));
  void* entries = IcdCalloc(size, sizeof(float));
  if (!entries) return false;
  FreeMap(ctx, name);
  PixelMap& map = ctx.pixel->Map(name);
  map.size = size;
  if (YieldsIndices(name)) {
    map.indices = static_cast<int32_t*>(entries);
  } else {
    map.values = static_cast<float*>(entries);
  }
  return true;
}

int32_t ToMapIndex(GLfloat value) { return RoundToInt(value); }
// Unsigned values skip the float overload, which would lose low bits above 2^24. Values beyond the
// signed range wrap, so 0xFFFFFFFF becomes -1.
int32_t ToMapIndex(std::unsigned_integral auto value) { return static_cast<int32_t>(value); }

float ToMapComponent(GLfloat value) { return ClampToUnit(value); }
float ToMapComponent(GLuint value) { return static_cast<float>(value) * 2.3283075e-10f; }
float ToMapComponent(GLushort value) { return value * (1.0f / std::numeric_limits<GLushort>::max()); }

template <typename T>
void PixPixelMap(GLenum name, GLsizei size, const T* values) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  if (name < GL_PIXEL_MAP_I_TO_I || name > GL_PIXEL_MAP_A_TO_A) return IcdSetGlError(GL_INVALID_ENUM);
  // The names below GL_PIXEL_MAP_R_TO_R are maps looked up by an index. Their size must be a power
  // of two, which rules out 0; the maps looked up by a colour component take any size from 0 up.
  const bool addressedByIndex = name < GL_PIXEL_MAP_R_TO_R;
  if (addressedByIndex ? !IsPowerOfTwo(size) : size < 0) return IcdSetGlError(GL_INVALID_VALUE);

  // No entries at all stand for the initial map.
  if (!ReplaceMap(ctx, name, std::max(size, 1))) return IcdSetGlError(GL_OUT_OF_MEMORY);
  const PixelMap& map = ctx.pixel->Map(name);
  // With a size of 0 nothing is copied, and the single zero entry from ReplaceMap stays.
  if (YieldsIndices(name)) {
    std::transform(values, values + size, map.indices, [](T value) { return ToMapIndex(value); });
  } else {
    std::transform(values, values + size, map.values, [](T value) { return ToMapComponent(value); });
  }
  // The summary may stay, because it depends on whether mapping is switched on and not on what the
  // maps contain.
  ctx.pixel->tables.Invalidate();
  CoreMarkDirty(ctx, DirtyBitA::kPixel);
}

// A multiple of the step of device coordinates adds up without rounding.
float SnapZoom(const GlContext& ctx, float factor) {
  const double step = ctx.limits->viewportEpsilon;
  // If the step were 0.0625, a factor of 1.3 would be 20.8 steps, round to 21 and be stored as
  // 1.3125. A factor smaller than half a step becomes 0.
  return static_cast<float>(std::round(factor / step) * step);
}

void PixPixelZoom(GLfloat x, GLfloat y) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  // The summary does not look at the zoom, so it need not be dropped here.
  ctx.pixel->transfer.zoomX = SnapZoom(ctx, x);
  ctx.pixel->transfer.zoomY = SnapZoom(ctx, y);
  CoreMarkDirty(ctx, DirtyBitA::kPixel);
}

// Nothing when the pixel format has no such buffer.
std::optional<GLenum> ResolveReadBuffer(const BufferSetFormat& format, GLenum mode) {
  const auto when = [](bool exists, GLenum buffer) { return exists ? std::optional(buffer) : std::nullopt; };
  // A name that covers several buffers settles on one of them, front before back and left before
  // right: GL_LEFT reads GL_FRONT, and GL_RIGHT reads GL_FRONT_RIGHT.
  switch (mode) {
    case GL_FRONT_LEFT:
    case GL_FRONT:
    case GL_LEFT: return GL_FRONT;
    case GL_FRONT_RIGHT:
    case GL_RIGHT: return when(format.stereo, GL_FRONT_RIGHT);
    case GL_BACK_LEFT:
    case GL_BACK: return when(format.doubleBuffered, GL_BACK);
    case GL_BACK_RIGHT: return when(format.stereo && format.doubleBuffered, GL_BACK_RIGHT);
    // PixReadBuffer lets through no name below GL_AUX0 that lacks a case above, so the difference
    // is not negative. With two auxiliary buffers, GL_AUX0 + 1 passes and GL_AUX0 + 2 does not.
    default: return when(static_cast<int32_t>(mode - GL_AUX0) < format.auxBuffers, mode);
  }
}

void PixReadBuffer(GLenum mode) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  if (mode < GL_FRONT_LEFT || mode > kLastAuxBufferName || mode == GL_FRONT_AND_BACK) {
    return IcdSetGlError(GL_INVALID_ENUM);
  }
  const std::optional<GLenum> buffer = ResolveReadBuffer(*ctx.bufferSetFormat, mode);
  if (!buffer) return IcdSetGlError(GL_INVALID_OPERATION);

  if (*buffer == GL_FRONT) KifAllocBackBuffer(*ctx.readDrawable);
  // Both names are kept: after GL_LEFT the requested one is GL_LEFT and the effective one
  // GL_FRONT.
  ctx.pixel->read = {.requestedReadBuffer = mode, .effectiveReadBuffer = *buffer};
  CoreMarkDirty(ctx, DirtyBitA::kPixel, DirtyBitA::kGeneral, DirtyBitB::kBufferSelection);
}

}  // namespace

void PixInstallStateEntries(DispatchTable& table) {
  table.glPixelStorei = PixPixelStorei;
  table.glPixelStoref = PixPixelStoref;
  table.glPixelTransferi = PixPixelTransferi;
  table.glPixelTransferf = PixPixelTransferf;
  // The three map commands share one template and differ only in how an entry is converted.
  table.glPixelMapfv = PixPixelMap<GLfloat>;
  table.glPixelMapuiv = PixPixelMap<GLuint>;
  table.glPixelMapusv = PixPixelMap<GLushort>;
  table.glPixelZoom = PixPixelZoom;
  table.glReadBuffer = PixReadBuffer;
}

bool PixInitState(GlContext& ctx) {
  // The buffer set format must be in place before this runs, as it decides the initial read
  // buffer.
  const GLenum buffer = ctx.bufferSetFormat->doubleBuffered ? GL_BACK : GL_FRONT;
  ctx.pixel->read = {.requestedReadBuffer = buffer, .effectiveReadBuffer = buffer};
  for (GLenum name = GL_PIXEL_MAP_I_TO_I; name <= GL_PIXEL_MAP_A_TO_A; ++name) {
    // ReplaceMap frees what the map held before, so the maps have to start out empty and not
    // uninitialised.
    if (!ReplaceMap(ctx, name, 1)) return false;
  }
  return true;
}

void PixFreeState(GlContext& ctx) {
  for (GLenum name = GL_PIXEL_MAP_I_TO_I; name <= GL_PIXEL_MAP_A_TO_A; ++name) FreeMap(ctx, name);
}

bool PixScaleBiasActive(const GlContext& ctx) {
  const PixelTransferState& transfer = ctx.pixel->transfer;
  // The comparison is exact, so a scale that is off by the smallest fraction already counts as
  // active.
  return transfer.colorScale != kIdentityTransfer.colorScale || transfer.colorBias != kIdentityTransfer.colorBias;
}

bool PixColorMatrixActive(const GlContext& ctx) {
  const PixelTransferState& transfer = ctx.pixel->transfer;
  return ctx.transform->ColorMatrix().matrix.m != kIdentityElements ||
         transfer.postColorMatrixScale != kIdentityTransfer.postColorMatrixScale ||
         transfer.postColorMatrixBias != kIdentityTransfer.postColorMatrixBias;
}

PixelTransferSummary PixSummarizeTransfer(const GlContext& ctx) {
  // The context is const, but the pixel state behind its pointer is not, which lets the result be
  // stored here. Code that changes the colour matrix must call ForgetSummary too, or rgbaModified
  // goes stale.
  std::optional<PixelTransferSummary>& kept = ctx.pixel->summary;
  if (kept) return *kept;
  const PixelTransferState& transfer = ctx.pixel->transfer;
  const bool indexArithmetic = transfer.indexShift != 0 || transfer.indexOffset != 0;
  // Colour mapping counts for both RGBA and index pixels, and index arithmetic for both index and
  // stencil pixels. An index shift of 2 alone sets indexModified and stencilModified, and leaves
  // the other two false.
  return kept.emplace(
      PixelTransferSummary{.rgbaModified = transfer.mapColor || PixScaleBiasActive(ctx) || PixColorMatrixActive(ctx),
                           .indexModified = transfer.mapColor || indexArithmetic,
                           .stencilModified = transfer.mapStencil || indexArithmetic,
                           .depthModified = transfer.depthScale != 1.0f || transfer.depthBias != 0.0f});
}

}  // namespace zrv::gl
