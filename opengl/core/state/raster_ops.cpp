/*
 * Carries out the GL commands that set culling, polygon, line, point, shading and hint state. An
 * entry refuses to run inside a primitive, checks its arguments, stores the value with whatever is
 * derived from it, and marks the dirty groups from which the next validation works. Sizes are kept
 * as requested and also in aliased and smooth forms fitted to the layer's limits. A polygon
 * stipple goes through two forms, first bytes in a fixed bit order and then one word for each row.
 */
#include "opengl/core/state/raster_ops.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "common/numeric.h"
#include "opengl/base/call_if_set.h"
#include "opengl/base/current_context.h"
#include "opengl/base/implementation_limits.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/primitive_check.h"
#include "opengl/context/state_change.h"
#include "opengl/core/state/entries.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dirty_bit_b.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/fixed_function_key.h"
#include "opengl/state/hint_state.h"
#include "opengl/state/layer_list_slots.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/line_state.h"
#include "opengl/state/picker_slots.h"
#include "opengl/state/pixel_state.h"
#include "opengl/state/point_state.h"
#include "opengl/state/polygon_state.h"
#include "opengl/state/polygon_stipple_state.h"

namespace zrv::gl {
namespace {

constexpr int32_t kStippleSize = PolygonStippleState::kSize;
constexpr GLint kMaxLineStippleFactor = 256;

// Snaps to the nearest step counted from the minimum, not from zero. With a minimum of 0.5, a
// granularity of 0.125 and a size of 1.3, the quotient is 6.4, adding a half and truncating gives
// 6, and the result is 1.25. Sizes at or beyond an end return that end before the division.
float SmoothSize(float size, const SmoothSizeRange& range) {
  if (size <= range.minimum) return range.minimum;
  if (size >= range.maximum) return range.maximum;
  return range.minimum + range.granularity * std::trunc((size - range.minimum) / range.granularity + 0.5f);
}

// Halves round up, so 2.5 gives 3, and 0.3 rounds to 0 and is raised to 1. The saturating cast
// keeps a huge size within the integer range.
int32_t WholePixels(float size) { return std::max(SaturatingCast<int32_t>(size + 0.5f), 1); }

void CoreCullFace(GLenum faces) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  if (FacesOf(faces).empty()) return IcdSetGlError(GL_INVALID_ENUM);
  // Setting the value that is already there marks nothing, so a repeated call costs no validation.
  if (StoreIfChanged(ctx.polygon->cullFace, faces)) CoreMarkDirty(ctx, DirtyBitA::kPolygon, DirtyBitA::kCull);
}

void CoreFrontFace(GLenum winding) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  if (winding != GL_CW && winding != GL_CCW) return IcdSetGlError(GL_INVALID_ENUM);
  if (StoreIfChanged(ctx.polygon->frontFace, winding)) CoreMarkDirty(ctx, DirtyBitA::kCull, DirtyBitA::kPolygon);
}

void CorePolygonMode(GLenum faces, GLenum mode) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  // GL_POINT, GL_LINE and GL_FILL are consecutive values, which is why two comparisons cover all
  // three.
  if (mode < GL_POINT || mode > GL_FILL || FacesOf(faces).empty()) return IcdSetGlError(GL_INVALID_ENUM);

  for (Face face : FacesOf(faces)) ctx.polygon->mode[face] = mode;
  // Polygons drawn as points or lines also depend on the procedures for those primitives, so their
  // groups are marked and their pickers run again.
  if (mode == GL_POINT) CoreMarkDirty(ctx, DirtyBitA::kPoint);
  if (mode == GL_LINE) CoreMarkDirty(ctx, DirtyBitA::kLine);
  CoreMarkDirty(ctx, DirtyBitA::kPolygon);
}

void CorePolygonOffset(GLfloat factor, GLfloat units) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  ctx.polygon->offsetFactor = factor;
  ctx.polygon->offsetUnits = units;
  CoreMarkDirty(ctx, DirtyBitA::kPolygon);
}

// Pixel transfer does not apply to a stipple, so only the layout of the client's bitmap matters.
void UnpackStipple(const PixelStoreState& store, const GLubyte* bitmap, PolygonStippleState& stipple) {
  // A row length of 0 means that rows are as wide as the stipple. 32 pixels take 4 bytes, which an
  // alignment of 8 pads to 8; a row length of 40 takes 5 bytes, which an alignment of 4 pads to 8
  // too.
  const size_t rowPixels = store.rowLength > 0 ? store.rowLength : kStippleSize;
  const size_t rowBytes = AlignUp<size_t>(DivideRoundingUp<size_t>(rowPixels, 8), store.alignment);
  // The loop only ORs bits in, so the old pattern has to be gone first.
  stipple.bytes = {};
  for (size_t y = 0; y < kStippleSize; ++y) {
    const GLubyte* row = bitmap + (store.skipRows + y) * rowBytes;
    for (size_t x = 0; x < kStippleSize; ++x) {
      const size_t source = store.skipPixels + x;
      // Picks the bit within the client's byte. Pixel 0 is bit 0 when the client stores the lowest
      // bit first, and bit 7 otherwise.
      const bool set = HasBit(row[source / 8], store.lsbFirst ? source % 8 : 7 - source % 8);
      // The stored form has the leftmost pixel in the highest bit, whatever the client's order
      // was. For y = 1 and x = 9 this is bit 6 of byte 5.
      stipple.bytes[(y * kStippleSize + x) / 8] |= set << (7 - x % 8);
    }
  }
}

void CorePolygonStipple(const GLubyte* bitmap) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  UnpackStipple(ctx.pixel->unpack, bitmap, *ctx.polygonStipple);
  // The row words are made from the bytes just unpacked, so this cannot move ahead of the
  // unpacking.
  ctx.pickers->PreparePolygonStipple(ctx);
  CoreMarkDirty(ctx, DirtyBitA::kPolygon);
}

void CoreLineWidth(GLfloat width) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  // Written as a negated comparison so that a NaN, which compares false with everything, is
  // refused along with zero and negative widths.
  if (!(width > 0.0f)) return IcdSetGlError(GL_INVALID_VALUE);
  // The requested width is what gets compared, since the two widths below follow from it and the
  // limits alone. Comparing a clamped width would lose the difference between two requests beyond
  // the limit.
  if (!StoreIfChanged(ctx.line->requestedWidth, width)) return;

  const AliasedSizeRange& aliased = ctx.limits->aliasedLineWidth;
  ctx.line->aliasedWidth = std::clamp(WholePixels(width), aliased.minimum, aliased.maximum);
  ctx.line->smoothWidth = SmoothSize(width, ctx.limits->smoothLineWidth);
  CoreMarkDirty(ctx, DirtyBitA::kLine);
}

void CoreLineStipple(GLint factor, GLushort pattern) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  // Clamping comes before the narrowing, so the factor is between 1 and 256 and fits 16 bits.
  const auto repeat = static_cast<int16_t>(std::clamp(factor, 1, kMaxLineStippleFactor));
  // Both stores are made before the results are combined. Written directly into the condition, a
  // new factor would short-circuit the store of the pattern.
  const bool newFactor = StoreIfChanged(ctx.line->stippleFactor, repeat);
  const bool newPattern = StoreIfChanged(ctx.line->stipplePattern, pattern);
  if (newFactor || newPattern) CoreMarkDirty(ctx, DirtyBitA::kLine);
}

void CorePointSize(GLfloat size) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  if (!(size > 0.0f)) return IcdSetGlError(GL_INVALID_VALUE);
  if (!StoreIfChanged(ctx.point->requestedSize, size)) return;

  ctx.point->aliasedSize = WholePixels(size);
  ctx.point->smoothSize = SmoothSize(size, ctx.limits->smoothPointSize);
  CoreMarkDirty(ctx, DirtyBitA::kPoint);
}

// Keeps a bound in three forms: as given, rounded to whole pixels and at least 1, and converted to
// an integer without that rounding. For 2.0 all three are 2, while 0.3 has a rounded form of 1.
PointSizeBound BoundOf(float size) {
  return {size, static_cast<float>(WholePixels(size)), SaturatingCast<int32_t>(size)};
}

// False for a name or a value that is not accepted.
bool StorePointScalar(GlContext& ctx, GLenum name, float value) {
  // Holds for all names, the enumerated ones included, and turns away NaN as well as negative
  // values.
  if (!(value >= 0.0f)) return false;
  PointState& point = *ctx.point;
  const AliasedSizeRange& range = ctx.limits->aliasedPointSize;
  // Integer and float commands share this path, so enumerants arrive as floats too. Values of this
  // size are exact in a float and survive the way back.
  const auto enumerant = SaturatingCast<GLenum>(value);

  switch (name) {
    case GL_POINT_SIZE_MIN:
      // Held below the current maximum, then raised to the layer's smallest size, which is applied
      // last and so wins. With a maximum of 64 and a layer minimum of 1, asking for 100 stores 64
      // and asking for 0 stores 1.
      point.minimum = BoundOf(std::max(std::min(value, point.maximum.rounded), static_cast<float>(range.minimum)));
      return true;
    case GL_POINT_SIZE_MAX:
      // The mirror image: not below the current minimum, then capped by the layer. With a minimum
      // of 4 and a layer maximum of 64, asking for 2 stores 4 and asking for 200 stores 64.
      point.maximum = BoundOf(std::min(std::max(value, point.minimum.rounded), static_cast<float>(range.maximum)));
      return true;
    case GL_POINT_FADE_THRESHOLD_SIZE: point.fadeThresholdSize = value; return true;
    case GL_POINT_SPRITE_R_MODE_NV:
      if (enumerant != GL_ZERO && enumerant != GL_S && enumerant != GL_R) return false;
      point.spriteRMode = enumerant;
      return true;
    case kPointQuadModeParameter:
      if (enumerant != kPointQuadModeOff && enumerant != kPointQuadModeOn) return false;
      point.quadMode = enumerant == kPointQuadModeOn;
      return true;
    default: return false;
  }
}

template <typename T>
void CorePointParameter(GLenum name, T value) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  if (!StorePointScalar(ctx, name, static_cast<float>(value))) return IcdSetGlError(GL_INVALID_VALUE);
  // The quad mode is looked at by glBegin itself.
  if (name != kPointQuadModeParameter) CoreMarkDirty(ctx, DirtyBitA::kPoint);
}

// Attenuation is the one name that takes a whole array. For the others the first element is handed
// to the scalar version, which makes its own check for an open primitive.
template <typename T>
void CorePointParameterv(GLenum name, const T* values) {
  if (name != GL_POINT_DISTANCE_ATTENUATION) return CorePointParameter(name, *values);
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;

  PointState& point = *ctx.point;
  std::copy_n(values, point.distanceAttenuation.size(), point.distanceAttenuation.begin());
  // Compared with a freshly constructed PointState, so restoring the default coefficients turns
  // attenuation off again. The key bit set next has to follow this flag.
  point.attenuated = point.distanceAttenuation != PointState{}.distanceAttenuation;
  ctx.fixedFunctionKey->state.Set(FixedFunctionBit::kPointAttenuation, point.attenuated);
  CoreMarkDirty(ctx, DirtyBitA::kPoint);
}

void CoreShadeModel(GLenum model) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  if (model != GL_FLAT && model != GL_SMOOTH) return IcdSetGlError(GL_INVALID_ENUM);
  // DirtyBitA::kGeneral is outside the groups that hooks can handle alone, so a new shade model
  // leads to a pass that picks procedures again.
  if (StoreIfChanged(ctx.lighting->shadeModel, model)) CoreMarkDirty(ctx, DirtyBitB::kColorMask, DirtyBitA::kGeneral);
}

// Ties a hint's target to the member that stores it and to the group it affects. Without a group,
// a change is stored and marks nothing.
struct Hint {
  GLenum target;
  GLenum HintState::*mode;
  std::optional<DirtyBitA> group = std::nullopt;
};

constexpr Hint kHints[] = {
    {GL_PERSPECTIVE_CORRECTION_HINT, &HintState::perspectiveCorrection},
    {GL_POINT_SMOOTH_HINT, &HintState::pointSmooth, DirtyBitA::kPoint},
    {GL_LINE_SMOOTH_HINT, &HintState::lineSmooth, DirtyBitA::kLine},
    {GL_POLYGON_SMOOTH_HINT, &HintState::polygonSmooth, DirtyBitA::kPolygon},
    {GL_FOG_HINT, &HintState::fog},
    {GL_CLIP_VOLUME_CLIPPING_HINT_EXT, &HintState::clipVolumeClipping},
    {GL_GENERATE_MIPMAP_HINT, &HintState::generateMipmap},
    {GL_TEXTURE_COMPRESSION_HINT, &HintState::textureCompression},
};

void CoreHint(GLenum target, GLenum mode) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  const Hint* hint = std::ranges::find(kHints, target, &Hint::target);
  // The three modes are consecutive values. The search yields the end of the table for an unknown
  // target, so this test must stay ahead of the uses of the found row.
  if (mode < GL_DONT_CARE || mode > GL_NICEST || hint == std::end(kHints)) return IcdSetGlError(GL_INVALID_ENUM);

  (*ctx.hints).*hint->mode = mode;
  // Called on every accepted clip hint, even one that repeats the stored mode, because nothing
  // here compares old and new.
  if (target == GL_CLIP_VOLUME_CLIPPING_HINT_EXT) CallIfSet(ctx.layerLists->VetchCountClipHint, ctx);
  if (hint->group) CoreMarkDirty(ctx, *hint->group);
}

}  // namespace

// The first byte ends up highest, whatever the byte order of the machine: 0x12, 0x34, 0x56, 0x78
// become 0x12345678, with pixel x at bit 31 - x. The four shifts push the previous value out of
// the word, so rows need no clearing.
void CorePackPolygonStipple(GlContext& ctx) {
  const uint8_t* bytes = ctx.polygonStipple->bytes.data();
  for (uint32_t& row : ctx.polygonStipple->rows) {
    for (size_t i = 0; i < sizeof row; ++i) row = row << 8 | *bytes++;
  }
}

// Needs the layer's limits in place. It also matters for later requests, because StorePointScalar
// caps a new minimum by the maximum stored here.
void CoreResetPointSizeRange(GlContext& ctx) {
  ctx.point->maximum = BoundOf(static_cast<float>(ctx.limits->aliasedPointSize.maximum));
}

// The float and integer point entries are instances of the same templates, so a rule changed there
// applies to both.
void InstallRasterEntries(DispatchTable& table) {
  table.glCullFace = CoreCullFace;
  table.glFrontFace = CoreFrontFace;
  table.glPolygonMode = CorePolygonMode;
  table.glPolygonOffset = CorePolygonOffset;
  table.glPolygonStipple = CorePolygonStipple;
  table.glLineWidth = CoreLineWidth;
  table.glLineStipple = CoreLineStipple;
  table.glPointSize = CorePointSize;
  table.glPointParameterfARB = CorePointParameter<GLfloat>;
  table.glPointParameteriNV = CorePointParameter<GLint>;
  table.glPointParameterfvARB = CorePointParameterv<GLfloat>;
  table.glPointParameterivNV = CorePointParameterv<GLint>;
  table.glShadeModel = CoreShadeModel;
  table.glHint = CoreHint;
}

}  // namespace zrv::gl
