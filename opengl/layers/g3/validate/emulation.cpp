/*
 * Builds and caches the pattern textures that give points, lines and polygons their smoothing or
 * stipple, and sets the registers and pixel shader that sample them. Validation enters through
 * G3ValidatePixelShader, which may run G3SelectPrimitiveEmulation: that finds a free texture unit,
 * looks the current key up in the context's list of variants and builds a variant on a miss.
 * G3SetPrimitiveModeState then turns the chosen variant's per-mode tables into register writes.
 * The two steps share PathRecords and the unit kept in G3ContextState, so selection has to come
 * before the mode is set. Variants stay listed for reuse until G3FreePrimitiveEmulationVariants.
 */
#include "opengl/layers/g3/validate/emulation.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "opengl/base/allocation.h"
#include "opengl/base/call_if_set.h"
#include "opengl/base/implementation_limits.h"
#include "opengl/base/texture_unit_counts.h"
#include "opengl/context/context.h"
#include "opengl/context/part_marks.h"
#include "opengl/context/state_change.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/programs/pixel_shader_memory.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/layers/g3/state/dirty_groups.h"
#include "opengl/layers/g3/state/raster_hooks.h"
#include "opengl/layers/g3/texture/tex_words.h"
#include "opengl/layers/g3/validate/validate_state.h"
#include "opengl/state/color_buffer_record.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/fragment_input_enables.h"
#include "opengl/state/fragment_program_enables.h"
#include "opengl/state/fragment_program_state.h"
#include "opengl/state/fragment_shader_state.h"
#include "opengl/state/geometry_state.h"
#include "opengl/state/hint_state.h"
#include "opengl/state/line_state.h"
#include "opengl/state/path_state.h"
#include "opengl/state/point_state.h"
#include "opengl/state/polygon_state.h"
#include "opengl/state/polygon_stipple_state.h"
#include "opengl/state/raster_enables.h"
#include "opengl/state/raster_path_settings.h"
#include "opengl/state/surface_selection.h"
#include "opengl/state/texture_bindings.h"
#include "opengl/state/texture_enables.h"
#include "opengl/state/unit_enable.h"
#include "opengl/state/unit_textures.h"
#include "opengl/state/vertex_path_settings.h"
#include "opengl/swrast/validation.h"
#include "opengl/texture/object/levels.h"

namespace zrv::gl {
namespace {

using namespace g3;

// The chip places vertices on a grid of twelfths of a pixel.
constexpr int32_t kSubPixels = 12;
constexpr int32_t kFixedFunctionUnits = 8;
// A luminance texel of 255 multiplies the fragment by one, so it stands for full coverage; 0
// removes it.
constexpr uint8_t kCovered = 255;
// One band of texture rows for each bit of the 16-bit line pattern.
constexpr int32_t kStippleBands = 16;
// The depth of a volume pattern. Slot 0 holds points, slot 1 lines and slot 2 polygons.
constexpr int32_t kLayerSlots = 4;

// The restart of the line pattern, by primitive mode: at every segment, at the start of each draw, or never. A
// polygon is one draw, and its outline one line from its first corner round to it again.
constexpr std::array<uint32_t, kGlPrimitiveModes> kLinePatternRestart{0, 1, 2, 2, 0, 0, 0, 0, 0, 2};

// These are the GL primitive enumerants: 0 is points, 1 to 3 are the line modes, and 4 to 9 are
// the modes that make polygons. The per-mode tables are indexed by them directly.
constexpr size_t kPointsMode = 0;
constexpr size_t kLinesMode = 1;
constexpr size_t kFirstPolygonMode = 4;

bool EitherPolygonMode(const PrimitiveEmulationVariant& variant, GLenum mode) {
  return variant.frontPolygonMode == mode || variant.backPolygonMode == mode;
}

// The fringe, in whole pixels, that smoothing adds to a size. GL_DONT_CARE gets the same single
// pixel as GL_FASTEST.
int32_t Nicest(GLenum hint) { return hint == GL_NICEST ? 2 : 1; }

// The key of the current state, as a variant would record it.
struct EmulationKey {
  EmulatedFeatures features;
  bool notMultisampled;
  // Radius and half width are in twelfths of a pixel and already include the smoothing fringe
  // where there is one.
  int32_t pointRadius;
  bool pointNicest;
  int32_t lineHalfWidth;
  bool lineNicest;
};

// Sizes are cut to whole sub-pixels, so nearby sizes can share a variant. A smooth point of size 4
// gives a radius of (1 + 4) * 12 / 2 = 30, or 36 with GL_NICEST. When drawn multisampled it gets
// no fringe and gives 24.
EmulationKey KeyOf(const GlContext& ctx, const EmulatedFeatures& features) {
  const bool notMultisampled = !DrawnMultisampled(ctx);
  const float pointSize = ctx.point->smoothSize;
  const float lineWidth = ctx.line->smoothWidth;
  const bool pointNicest = ctx.hints->pointSmooth == GL_NICEST;
  const bool lineNicest = ctx.hints->lineSmooth == GL_NICEST;
  const int32_t radius = notMultisampled
                             ? static_cast<int32_t>((Nicest(ctx.hints->pointSmooth) + pointSize) * kSubPixels * 0.5f)
                             : static_cast<int32_t>(pointSize * kSubPixels * 0.5f);
  // Smooth lines imply a draw that is not multisampled, so they need no third case. An aliased
  // width of 1.75 becomes 21 sub-pixels and then, after the shift, a half width of 10.
  const int32_t halfWidth = features.smoothLines
                                ? static_cast<int32_t>((Nicest(ctx.hints->lineSmooth) + lineWidth) * kSubPixels * 0.5f)
                                : static_cast<int32_t>(static_cast<uint32_t>(ctx.line->aliasedWidth * kSubPixels) >> 1);
  return {features, notMultisampled, radius, pointNicest, halfWidth, lineNicest};
}

// Values that belong to a feature are compared only while that feature is on, because otherwise
// they do not shape the texture and would only cause needless misses. The stipple's window offset
// is left out on purpose of the comparison: FindVariant moves a matching variant's pattern
// instead.
bool Matches(const PrimitiveEmulationVariant& variant, const EmulationKey& key, const GlContext& ctx) {
  const EmulatedFeatures& features = key.features;
  if (variant.pointSmooth != features.smoothPoints) return false;
  if (variant.pointSmooth && (variant.notMultisampled != key.notMultisampled ||
                              variant.pointRadius != key.pointRadius || variant.pointNicest != key.pointNicest)) {
    return false;
  }
  if (variant.lineSmooth != features.smoothLines || variant.lineStipple != features.lineStipple) return false;
  if ((variant.lineSmooth || variant.lineStipple) &&
      (variant.lineHalfWidth != key.lineHalfWidth || variant.lineNicest != key.lineNicest)) {
    return false;
  }
  if (variant.lineStipple && variant.linePattern != ctx.line->stipplePattern) return false;
  const auto [front, back] = ctx.polygon->mode;
  // The two faces may match in either order, since a variant's layers and tables ask only whether
  // either face has a mode, through EitherPolygonMode.
  const bool samePair = (variant.frontPolygonMode == front && variant.backPolygonMode == back) ||
                        (variant.frontPolygonMode == back && variant.backPolygonMode == front);
  if (!samePair || variant.polygonStipple != features.polygonStipple) return false;
  return !variant.polygonStipple || variant.stippleRows == ctx.polygonStipple->rows;
}

// The window alignment of the polygon stipple: its rows are counted from the window's bottom on the screen.
std::pair<int32_t, int32_t> StippleAlignment(const GlContext& ctx) {
  const Drawable* drawable = ctx.drawable;
  if (drawable == nullptr) return {0, 0};
  const SwColorBufferRecord* active = ctx.surfaces->ActiveColorBuffer;
  const bool offScreen = active != nullptr && active->buffer != nullptr && active->buffer->isPrivate;
  // A private buffer has no place on the screen, so only its height counts: a height of 100 gives
  // -100 & 31 = 28.
  if (offScreen) return {0, -drawable->height & 31};
  return {-drawable->originX & 31, -(drawable->originY + drawable->height) & 31};
}

// The units that the fragment state already samples, and those whose coordinate sets a program or shader reads or
// that carry a program's interpolated inputs: the pattern takes a unit and its set.
bool UnitBusy(GlContext& ctx, uint32_t unit) {
  // The unit's texture is resolved before unitTexture is read below. An enabled target that
  // resolves to no texture does not make the unit busy by itself.
  SwResolveUnitTexture(ctx, unit);
  const bool targetEnabled = ctx.textureEnables->TexImageUnitEnables[unit].Any(UnitEnable::kAnyTarget);
  if (targetEnabled && ctx.unitTextures->unitTexture[unit] != nullptr) return true;
  const FragmentProgramEnables& enables = *ctx.fragmentProgramEnables;
  if (!enables.Has(FragmentProgramEnable::kFragmentShading)) return false;
  // Programs and shaders use coordinate sets as well as textures, so the mask starts with the
  // units whose coordinates are in use. Fog and position travel in interpolators that are numbered
  // like units, and the pattern's generated coordinates would overwrite them.
  uint32_t units = ctx.features->fragmentTexCoordUnits;
  if (enables.Has(FragmentProgramEnable::kFragmentProgram)) {
    const FragmentInputEnables& inputs = *ctx.fragmentInputEnables;
    units |= ctx.fragmentProgram->derived.textureUnitMask;
    if (inputs.Has(FragmentInputEnable::kFragmentProgramFog)) units |= 1u << ctx.geometry->fragmentFogUnit;
    if (inputs.Has(FragmentInputEnable::kFragmentProgramPosition)) {
      units |= 1u << ctx.fragmentProgram->derived.positionInterpolator;
    }
  } else {
    units |= ctx.fragmentShaders->sampledUnitMask;
  }
  // The range test comes first because shifting a 32-bit mask by 32 or more is undefined.
  return unit < 32 && ((units >> unit) & 1) != 0;
}

// A negative unit means that none was held; then just the general texture bit is set, as there is
// no unit to shift to.
void MarkUnitTexture(GlContext& ctx, int32_t unit) {
  CoreMarkDirty(ctx, DirtyBitA::kTexture);
  if (unit >= 0) CoreMarkTextureUnitsEdited(ctx, 1u << unit);
}

// Searches downwards from the last usable unit, so low-numbered units are taken last. With eight
// units and unit 7 busy, the answer is 6.
int32_t ChooseEmulationUnit(GlContext& ctx) {
  const int32_t units =
      std::min<int32_t>(kFixedFunctionUnits, static_cast<int32_t>(ctx.textureUnitCounts->MaxTextureUnits));
  for (int32_t unit = units - 1; unit >= 0; --unit) {
    if (!UnitBusy(ctx, static_cast<uint32_t>(unit))) return unit;
  }
  return kNoEmulationUnit;
}

// Edits just the shadows and flags their group; nothing is written to the chip here.
void ClearEmulationRegisters(G3ContextState& state) {
  state.layerDirty |= G3_DIRTY_POLY_MODE;
  fog::StippleEmulation::Set(state.registerShadow[fog::kRasterEnable], false);
  state.registerShadow[vertex_route::kRegister] &= ~vertex_route::kCoordinateGeneration;
}

void SelectPixelShader(GlContext& ctx, int32_t emulation) { G3SelectPixelShader(ctx, emulation); }

// The point size and line width, and the pattern's scales, come from the current variant.
void FollowVariant(GlContext& ctx) {
  G3UpdateLineState(ctx);
  G3UpdatePointState(ctx);
}

// Returns to plain drawing once no feature needs emulation. The variant is only unhooked, not
// freed, so switching the feature on again finds it in the list.
void TearDown(GlContext& ctx) {
  G3ContextState& state = G3(ctx);
  for (uint32_t unit = 0; unit < kFixedFunctionUnits; ++unit) {
    if (ctx.textureEnables->TexImageUnitEnables[unit].Any(UnitEnable::kAnyTarget)) SwResolveUnitTexture(ctx, unit);
  }
  SelectPixelShader(ctx, 0);
  ClearEmulationRegisters(state);
  // The unit must be marked before emulationUnit is reset below, or the unit that carried the
  // pattern would not be revalidated with its own texture.
  MarkUnitTexture(ctx, state.emulationUnit);
  state.paths->currentEmulationVariant = nullptr;
  state.emulationUnit = kNoEmulationUnit;
  FollowVariant(ctx);
}

// The pattern texture, its one level of texels, and their size.
struct PatternImage {
  TextureObject* texture = nullptr;
  uint8_t* texels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  uint8_t* Layer(int32_t layer) const { return texels + static_cast<size_t>(layer) * width * height; }
  uint8_t* Row(int32_t layer, int32_t row) const { return Layer(layer) + static_cast<size_t>(row) * width; }
};

// Rounds up to a power of two but no further than the largest level 0 that the limit allows. With
// 12 levels, 144 becomes 256; with 8 levels the cap of 128 wins. A size of 0 becomes 1.
int32_t PowerOfTwoAtLeast(int32_t size, int32_t levels) {
  const int32_t largest = 1 << std::max(levels - 1, 0);
  return std::min(static_cast<int32_t>(std::bit_ceil(static_cast<uint32_t>(std::max(size, 1)))), largest);
}

// Answers an empty image on failure, with the texture's reference already dropped; on success the
// caller takes over that one reference.
PatternImage CreatePatternTexture(GlContext& ctx, int32_t width, int32_t height, int32_t layers) {
  const bool volume = layers > 1;
  TextureObject* texture = ctx.textureBindings->createTexture(ctx, 0, volume ? kTexture3D : kTexture2D);
  if (texture == nullptr) return {};
  // Nearest sampling keeps neighbouring stipple cells and layers from blending. It also asks for
  // no mipmaps, so a single level is a complete texture.
  texture->minFilter = texture->magFilter = GL_NEAREST;
  const int32_t depth = volume ? kLayerSlots : 1;
  const bool stored = texture->imageStoreProc(ctx, *texture, 0, GL_LUMINANCE8, width, height, depth, 0, volume ? 3 : 2);
  TextureLevel* level = texture->levels != nullptr ? texture->levels[0] : nullptr;
  const size_t bytes = static_cast<size_t>(width) * height * depth;
  // The fill functions write straight into the level's memory, so it must exist and hold a byte
  // for every texel of every layer.
  if (!stored || level == nullptr || level->image == nullptr || level->imageBytes < bytes) {
    TexDropReference(ctx, *texture);
    return {};
  }
  if (texture->layerData != nullptr) G3SetPatternTextureWords(*texture);
  return {texture, reinterpret_cast<uint8_t*>(level->image), width, height};
}

// The cheaper edge: a straight rise over the part of the length that the width leaves, one pixel of it. The length
// spans the width and a pixel more, so the width is taken with its fraction: a whole one would stretch the rise over
// the middle of a width of 1.75, which would then be drawn with the light of one of 1.375.
int32_t FastestRamp(int32_t length, float width, std::span<uint8_t> ramp) {
  const auto m = 2 * static_cast<int32_t>((length * 0.5f) / (width + 1));
  if (m > 0) {
    const float step = 255.0f / static_cast<float>(m);
    for (int32_t j = 0; j < m; ++j) ramp[j] = static_cast<uint8_t>(static_cast<float>(j) * step + 0.5f);
  }
  if (m < length / 2) ramp[m] = kCovered;
  return m;
}

// The ramp's own entries, then full coverage for every entry that a texel deeper inside may ask for.
int32_t EdgeRamp(bool nicest, float width, int32_t length, std::span<uint8_t> ramp) {
  const int32_t count = nicest ? G3ComputeSmoothEdgeRamp(width, length, ramp) : FastestRamp(length, width, ramp);
  std::fill(ramp.begin() + std::min<size_t>(count, ramp.size()), ramp.end(), kCovered);
  return count;
}

// Draws a disc centred on texel (d, d), so it fills the first 2d by 2d texels and the rest of the
// image stays 0. Drawn multisampled, or when the ramp cannot be allocated, the disc has a hard
// edge instead of failing the variant.
void FillPointLayer(GlContext& ctx, PrimitiveEmulationVariant& variant, const PatternImage& image) {
  const int32_t d = 2 * variant.pointRadius;
  OwnedArray<uint8_t> ramp;
  int32_t count = 0;
  const bool withRamp = variant.notMultisampled && d > 0 && ramp.Allocate(static_cast<size_t>(d) + 2);
  if (withRamp) {
    count = EdgeRamp(variant.pointNicest, ctx.point->smoothSize, 2 * d, ramp.Span());
  }
  const float outer = static_cast<float>(d) * static_cast<float>(d);
  // Texels inside this radius lie beyond the ramp and skip the square root. The half texel is
  // taken off so that rounding the depth below cannot skip a ramp entry. With d = 72 and 46 ramp
  // entries, the inner radius is 25.5.
  const float innerRadius = static_cast<float>(d - count) - 0.5f;
  const float inner = innerRadius * innerRadius;
  for (int32_t y = 0; y < image.height; ++y) {
    uint8_t* row = image.Row(0, y);
    for (int32_t x = 0; x < image.width; ++x) {
      const float dx = static_cast<float>(x) + 0.5f - static_cast<float>(d);
      const float dy = static_cast<float>(y) + 0.5f - static_cast<float>(d);
      const float squared = dx * dx + dy * dy;
      uint8_t texel = 0;
      if (withRamp && squared < inner) {
        texel = kCovered;
      } else if (squared < outer) {
        // The depth below the disc's edge, rounded to the nearest texel, picks the ramp entry: a
        // texel 35.5 from the centre with d = 72 reads entry 36.
        const auto step = static_cast<size_t>(static_cast<float>(d) - std::sqrt(squared) + 0.5f);
        texel = withRamp ? ramp[std::min(step, ramp.size() - 1)] : kCovered;
      }
      row[x] = texel;
    }
  }
  // The disc spans 4 * pointRadius texels of an image rounded up to a power of two, so the
  // coordinates are scaled to end at the disc. A radius of 36 in a 256-texel image gives 144 / 256
  // = 0.5625.
  variant.pointCoordScaleS = static_cast<float>(4 * variant.pointRadius) / static_cast<float>(image.width);
  variant.pointCoordScaleT = static_cast<float>(4 * variant.pointRadius) / static_cast<float>(image.height);
}

// Columns run across the line's width and rows along its pattern. The profile across the line is
// built once in the layer's last row and copied from there into each band whose bit is set.
// Answers false only when the ramp cannot be allocated.
bool FillLineLayer(GlContext& ctx, PrimitiveEmulationVariant& variant, const PatternImage& image, int32_t layer) {
  const int32_t w = image.width;
  const int32_t h = image.height;
  uint8_t* profile = image.Row(layer, h - 1);
  if (variant.lineSmooth) {
    const int32_t length = std::min(4 * variant.lineHalfWidth, w);
    OwnedArray<uint8_t> ramp;
    if (!ramp.Allocate(static_cast<size_t>(length / 2) + 2)) return false;
    // The ramp is limited to half the length, so that the two mirrored edges meet at most and the
    // covered range between them never has a negative size.
    const int32_t count =
        std::min(EdgeRamp(variant.lineNicest, ctx.line->smoothWidth, length, ramp.Span()), length / 2);
    std::fill(profile, profile + w, uint8_t{0});
    std::fill(profile + count, profile + length - count, kCovered);
    for (int32_t i = 0; i < count; ++i) profile[i] = profile[length - 1 - i] = ramp[i];
    // Texels beyond the length are 0, so the coordinate must stop there: a half width of 30 spans
    // 120 of 128 texels and gives 0.9375.
    variant.lineCoordScale = static_cast<float>(length) / static_cast<float>(w);
  } else {
    std::fill(profile, profile + w, kCovered);
    variant.lineCoordScale = 1.0f;
  }
  const int32_t bandRows = h / kStippleBands;
  for (int32_t bit = 0; bit < kStippleBands; ++bit) {
    const bool on = ((variant.linePattern >> bit) & 1) != 0;
    // The last band leaves out its final row, which is the profile itself: copying it onto itself
    // would overlap, and clearing it early would lose the source. With 32 rows, bit 3 covers rows
    // 6 and 7, while bit 15 writes only row 30.
    const int32_t rows = bit == kStippleBands - 1 ? bandRows - 1 : bandRows;
    for (int32_t r = 0; r < rows; ++r) {
      uint8_t* row = image.Row(layer, bit * bandRows + r);
      on ? std::memcpy(row, profile, static_cast<size_t>(w)) : std::memset(row, 0, static_cast<size_t>(w));
    }
  }
  // With the copies made, the profile row takes its own bit: it already holds the right texels if
  // bit 15 is set and is cleared if not.
  if (((variant.linePattern >> (kStippleBands - 1)) & 1) == 0) std::memset(profile, 0, static_cast<size_t>(w));
  return true;
}

void FillLayer(const PatternImage& image, int32_t layer) {
  std::memset(image.Layer(layer), kCovered, static_cast<size_t>(image.width) * image.height);
}

// Fills the tables that G3PrimitiveModeShadows and G3SetPrimitiveModeState index by mode. With
// stippled lines alone and both faces filled, modes 1 to 3 get a two-dimensional lookup and modes
// 4 to 9 stay at 0. In a volume every mode samples, because those without a pattern have a fully
// covered layer.
void FillModeTables(PrimitiveEmulationVariant& variant, int32_t dimensions) {
  const int32_t g = dimensions == 2 ? 1 : 2;
  const bool volume = dimensions == 3;
  int32_t e = 0;
  int32_t f = 0;
  if (variant.pointSmooth || volume) {
    // Points keep the two-dimensional lookup with two coordinates even in a volume, where their
    // layer is the first.
    variant.shaderMode[kPointsMode] = 2;
    variant.coordMode[kPointsMode] = 1;
    if (EitherPolygonMode(variant, GL_POINT)) e = dimensions, f = g;
  }
  if (variant.lineSmooth || variant.lineStipple || volume) {
    variant.shaderMode[kLinesMode] = dimensions;
    variant.coordMode[kLinesMode] = g;
    if (EitherPolygonMode(variant, GL_LINE)) e = dimensions, f = g;
  }
  // This comes last so that in a volume, or with polygon stipple, the polygon modes take the
  // lookup whatever the faces' modes chose above.
  if (variant.polygonStipple || volume) e = dimensions, f = g;
  for (size_t mode = kLinesMode + 1; mode < kFirstPolygonMode; ++mode) {
    variant.shaderMode[mode] = variant.shaderMode[kLinesMode];
    variant.coordMode[mode] = variant.coordMode[kLinesMode];
  }
  for (size_t mode = kFirstPolygonMode; mode < kGlPrimitiveModes; ++mode) {
    variant.shaderMode[mode] = e;
    variant.coordMode[mode] = f;
  }
  // An outline's edges are stippled as lines are: the gaps in their pattern drop their fragments.
  const bool outlinesStippled = variant.lineStipple && EitherPolygonMode(variant, GL_LINE);
  const int32_t lineFlag = fog::StippleEmulation::Encode(variant.lineStipple);
  const int32_t polygonFlag = fog::StippleEmulation::Encode(variant.polygonStipple || outlinesStippled);
  variant.modeFlags[kPointsMode] = 0;
  for (size_t mode = kLinesMode; mode < kFirstPolygonMode; ++mode) variant.modeFlags[mode] = lineFlag;
  for (size_t mode = kFirstPolygonMode; mode < kGlPrimitiveModes; ++mode) variant.modeFlags[mode] = polygonFlag;
}

void FreeVariant(GlContext& ctx, PrimitiveEmulationVariant* variant) {
  if (variant->patternTexture != nullptr) TexDropReference(ctx, *variant->patternTexture);
  IcdDelete(variant);
}

// Takes the size from the level, not from the key, so that a rewrite uses the rounded dimensions
// that the layers were laid out with.
PatternImage ImageOf(const PrimitiveEmulationVariant& variant) {
  TextureObject* texture = variant.patternTexture;
  TextureLevel* level = texture != nullptr && texture->levels != nullptr ? texture->levels[0] : nullptr;
  if (level == nullptr || level->image == nullptr) return {};
  return {texture, reinterpret_cast<uint8_t*>(level->image), level->width, level->height};
}

void RewritePolygonLayer(const PrimitiveEmulationVariant& variant) {
  const PatternImage image = ImageOf(variant);
  if (image.texels == nullptr) return;
  // The slot must agree with the one FillPatternLayers chose: slot 2 of a volume, or the only
  // layer of a flat texture.
  const bool volume = variant.patternTexture->dimensions == 3;
  G3FillPolygonStippleLayer(variant, image.width, image.height, image.Layer(volume ? 2 : 0));
}

// Whether the state that the variant follows has moved: the primitives' own state, the unit's texture, or where the
// polygon stipple falls on the window, which is taken along here.
bool EmulationChanged(GlContext& ctx, const EmulatedFeatures& features) {
  G3ContextState& state = G3(ctx);
  PathRecords& paths = *state.paths;
  const DirtyState& dirty = *ctx.dirty;
  // Without a unit the answer is always true, so a search that failed is tried again at the next
  // selection. That test also comes before the shift, which needs a real unit.
  bool changed = dirty.DirtyA.Any({DirtyBitA::kLine, DirtyBitA::kPolygon, DirtyBitA::kPoint}) ||
                 state.emulationUnit == kNoEmulationUnit ||
                 ((dirty.DirtyTextureUnits | dirty.DirtyD) >> state.emulationUnit & 1) != 0;
  if (features.polygonStipple) {
    const auto [x, y] = StippleAlignment(ctx);
    if (x != paths.stippleOffsetX || y != paths.stippleOffsetY) {
      paths.stippleOffsetX = x;
      paths.stippleOffsetY = y;
      changed = true;
    }
  }
  return changed;
}

// A variant already built for the key, its stipple moved to where the window now puts it. Null when there is none.
PrimitiveEmulationVariant* FindVariant(GlContext& ctx, const EmulationKey& key) {
  const PathRecords& paths = *G3(ctx).paths;
  PrimitiveEmulationVariant* variant = paths.emulationVariants;
  while (variant != nullptr && !Matches(*variant, key, ctx)) variant = variant->next;
  // The texels are rewritten in place, so moving a window does not add a variant for each of its
  // positions.
  if (variant != nullptr && variant->polygonStipple &&
      (variant->stippleOffsetX != paths.stippleOffsetX || variant->stippleOffsetY != paths.stippleOffsetY)) {
    variant->stippleOffsetX = paths.stippleOffsetX;
    variant->stippleOffsetY = paths.stippleOffsetY;
    RewritePolygonLayer(*variant);
  }
  return variant;
}

void UseNoEmulationUnit(GlContext& ctx) {
  G3(ctx).paths->currentEmulationVariant = nullptr;
  FollowVariant(ctx);
}

// A variant with the key's features and the faces' modes, before its pattern. Null without memory.
PrimitiveEmulationVariant* NewVariant(const GlContext& ctx, const EmulationKey& key) {
  auto* variant = IcdNew<PrimitiveEmulationVariant>();
  if (variant == nullptr) return nullptr;
  variant->pointSmooth = key.features.smoothPoints;
  variant->notMultisampled = key.notMultisampled;
  variant->pointRadius = key.pointRadius;
  variant->pointNicest = key.pointNicest;
  variant->lineSmooth = key.features.smoothLines;
  variant->lineStipple = key.features.lineStipple;
  variant->lineNicest = key.lineNicest;
  variant->polygonStipple = key.features.polygonStipple;
  std::tie(variant->frontPolygonMode, variant->backPolygonMode) =
      std::pair(ctx.polygon->mode[kFrontFace], ctx.polygon->mode[kBackFace]);
  return variant;
}

struct PatternSize {
  int32_t layers = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// The layers that the variant's primitives sample and the size that the largest of them needs; the line's and the
// stipple's patterns are taken into the variant on the way.
PatternSize SizePattern(const GlContext& ctx, PrimitiveEmulationVariant& variant, const EmulationKey& key) {
  const PathRecords& paths = *G3(ctx).paths;
  PatternSize size;
  if (variant.pointSmooth) {
    // The texture has two texels per sub-pixel, so a radius of 36 needs a disc 144 texels across.
    // Lines use the same density across their width.
    if (variant.pointRadius > 0) size.width = size.height = 4 * variant.pointRadius;
    ++size.layers;
  } else if (EitherPolygonMode(variant, GL_POINT)) {
    ++size.layers;
  }
  if (variant.lineSmooth || variant.lineStipple) {
    variant.linePattern = variant.lineStipple ? ctx.line->stipplePattern : kSolidLineStipple;
    variant.lineHalfWidth = key.lineHalfWidth;
    size.width = std::max(size.width, 4 * variant.lineHalfWidth);
    size.height = std::max(size.height, kStippleBands);
    ++size.layers;
  } else if (EitherPolygonMode(variant, GL_LINE)) {
    ++size.layers;
  }
  if (variant.polygonStipple) {
    variant.stippleRows = ctx.polygonStipple->rows;
    variant.stippleOffsetX = paths.stippleOffsetX;
    variant.stippleOffsetY = paths.stippleOffsetY;
    size.width = std::max<int32_t>(size.width, kStippleRows);
    size.height = std::max<int32_t>(size.height, kStippleRows);
    ++size.layers;
  } else if (EitherPolygonMode(variant, GL_FILL) && EitherPolygonMode(variant, GL_LINE) &&
             (variant.lineSmooth || variant.lineStipple)) {
    // Filled faces beside outlined ones take the pattern too: a layer of their own, fully covered, leaves them whole
    // where the line's would cut them into its bands and profile.
    ++size.layers;
  }
  // Any second layer turns the pattern into a volume with fixed slots. Stippled lines with one
  // face filled and the other outlined count two layers and so get the four slots.
  if (size.layers > 1) size.layers = kLayerSlots;
  return size;
}

// Each layer's pattern, or full cover where the variant leaves a layer of a volume to its faces. False without memory.
bool FillPatternLayers(GlContext& ctx, PrimitiveEmulationVariant& variant, const PatternImage& image, bool volume) {
  // A flat texture has just one layer and hence just one pattern, so each kind may write to layer
  // 0.
  const auto layerOf = [&](int32_t layer) { return volume ? layer : 0; };
  if (variant.pointSmooth) {
    FillPointLayer(ctx, variant, image);
  } else if (volume) {
    FillLayer(image, 0);
  }
  if (variant.lineSmooth || variant.lineStipple) {
    if (!FillLineLayer(ctx, variant, image, layerOf(1))) return false;
  } else if (volume) {
    FillLayer(image, 1);
  }
  if (variant.polygonStipple) {
    G3FillPolygonStippleLayer(variant, image.width, image.height, image.Layer(layerOf(2)));
  } else if (volume) {
    FillLayer(image, 2);
  }
  return true;
}

}  // namespace

namespace g3 {

bool DrawnMultisampled(const GlContext& ctx) {
  if (ctx.drawable == nullptr || !ctx.drawable->supersample.Interleaved()) return false;
  const SwColorBufferRecord* active = ctx.surfaces->ActiveColorBuffer;
  return active != nullptr && active->buffer != nullptr && active->buffer->supersampled;
}

// Leaves out cases that would sample a pattern to no effect: a solid line pattern, and polygon
// stipple with no filled face. Smooth lines drop out when drawn multisampled, but smooth points
// stay, as a hard-edged disc.
EmulatedFeatures EmulatedFeaturesOf(const GlContext& ctx) {
  const RasterEnables& rasterEnables = *ctx.rasterEnables;
  const auto [front, back] = ctx.polygon->mode;
  return {
      .smoothPoints = rasterEnables.Has(RasterEnable::kPointSmooth) && !rasterEnables.Has(RasterEnable::kPointSprite),
      .smoothLines = rasterEnables.Has(RasterEnable::kLineSmooth) && !DrawnMultisampled(ctx) &&
                     ctx.rasterPathSettings->smoothLines,
      .lineStipple = rasterEnables.Has(RasterEnable::kLineStipple) && ctx.line->stipplePattern != kSolidLineStipple,
      .polygonStipple = rasterEnables.Has(RasterEnable::kPolygonStipple) && (front == GL_FILL || back == GL_FILL),
  };
}

}  // namespace g3

// Keeps the current variant while nothing it follows has moved. Otherwise it chooses the unit
// again and then takes a listed variant or builds one and puts it at the head of the list.
void G3SelectPrimitiveEmulation(GlContext& ctx) {
  G3ContextState& state = G3(ctx);
  PathRecords& paths = *state.paths;
  const EmulatedFeatures features = EmulatedFeaturesOf(ctx);
  if (!features.Any()) {
    if (paths.currentEmulationVariant != nullptr) TearDown(ctx);
    return;
  }
  if (!EmulationChanged(ctx, features)) return;

  const int32_t previous = state.emulationUnit;
  state.emulationUnit = ChooseEmulationUnit(ctx);
  // Both, even when the unit stays: the variant chosen below may bring another pattern texture to it.
  MarkUnitTexture(ctx, previous);
  MarkUnitTexture(ctx, state.emulationUnit);
  if (state.emulationUnit == kNoEmulationUnit) return UseNoEmulationUnit(ctx);
  PrimitiveEmulationVariant* variant = FindVariant(ctx, KeyOf(ctx, features));
  if (variant == nullptr) {
    variant = G3BuildPrimitiveEmulationVariant(ctx);
    if (variant == nullptr) {
      // Giving the unit up makes EmulationChanged answer true next time, so the build is tried
      // again then.
      state.emulationUnit = kNoEmulationUnit;
      return UseNoEmulationUnit(ctx);
    }
    variant->next = paths.emulationVariants;
    paths.emulationVariants = variant;
  }
  paths.currentEmulationVariant = variant;
  // No mode has this value, so the next G3SetPrimitiveModeState writes its registers even if the
  // primitive mode is the same as before.
  paths.emulationPrimitiveMode = -1;
  FollowVariant(ctx);
}

// The caller links the result into the list and so owns it. Null means that memory ran out, with
// everything made so far released.
PrimitiveEmulationVariant* G3BuildPrimitiveEmulationVariant(GlContext& ctx) {
  const EmulationKey key = KeyOf(ctx, EmulatedFeaturesOf(ctx));
  PrimitiveEmulationVariant* variant = NewVariant(ctx, key);
  if (variant == nullptr) return nullptr;
  // Sizing must precede both creation and filling, since it also stores the line pattern, half
  // width and stipple rows that the fill functions read.
  const PatternSize size = SizePattern(ctx, *variant, key);
  const auto levels = static_cast<int32_t>(ctx.limits->maxTextureLevels);
  const PatternImage image = CreatePatternTexture(ctx, PowerOfTwoAtLeast(size.width, levels),
                                                  PowerOfTwoAtLeast(size.height, levels), size.layers);
  if (image.texture == nullptr) {
    IcdDelete(variant);
    return nullptr;
  }
  // From here on the variant holds the texture's reference, so a failure goes through FreeVariant;
  // before this, deleting the variant is enough.
  variant->patternTexture = image.texture;
  const bool volume = size.layers > 1;
  if (!FillPatternLayers(ctx, *variant, image, volume)) {
    FreeVariant(ctx, variant);
    return nullptr;
  }
  FillModeTables(*variant, volume ? 3 : 2);
  return variant;
}

// Enlarges the 32 by 32 stipple to the layer's size: at 256 by 64 texels, each cell is 8 wide and
// 2 high. Rows are read backwards from 31 and bits from the highest down, each after adding the
// window offset, modulo 32. With an offset of 27, column 5 reads bit 31, the pattern's first
// column.
void G3FillPolygonStippleLayer(const PrimitiveEmulationVariant& variant, int width, int height, uint8_t* layer) {
  const int32_t columnTexels = width / static_cast<int32_t>(kStippleRows);
  const int32_t rowTexels = height / static_cast<int32_t>(kStippleRows);
  for (int32_t r = 0; r < static_cast<int32_t>(kStippleRows); ++r) {
    const uint32_t rowBits = variant.stippleRows[31 - ((r + variant.stippleOffsetY) & 31)];
    for (int32_t c = 0; c < static_cast<int32_t>(kStippleRows); ++c) {
      const bool set = ((rowBits >> (31 - ((c + variant.stippleOffsetX) & 31))) & 1) != 0;
      for (int32_t y = 0; y < rowTexels; ++y) {
        uint8_t* block = layer + static_cast<size_t>(r * rowTexels + y) * width + c * columnTexels;
        std::memset(block, set ? kCovered : 0, static_cast<size_t>(columnTexels));
      }
    }
  }
}

// Each entry averages a two-pixel rise over a window of e texels, in two weighted halves. A width
// of 4 over 144 texels gives e = 24: entry 0 is 0, entry 24 is about half and entry 46 is the
// first to round to 255, so 46 is returned. Entries from the returned count on are for the caller
// to fill, as EdgeRamp does.
int32_t G3ComputeSmoothEdgeRamp(float width, int32_t length, std::span<uint8_t> ramp) {
  const int32_t half = length / 2;
  if (half < 1) return 0;
  // The texels of one pixel: the length spans the width and two pixels more, the width with its fraction, or the
  // rise would stretch over more than its two pixels and the middle of a line under two wide never reach full light.
  const auto e = static_cast<int32_t>(static_cast<float>(length) / (width + 2));
  // A rise shorter than two texels has no inside to average over: the edge is hard.
  if (e < 2) return 0;
  // The weights 0 to e - 1 add up to e * (e - 1) / 2 in each half, so this factor brings a window
  // that is covered in both halves to exactly one.
  const float f = 1.0f / static_cast<float>((e - 1) * e);
  for (int32_t i = 0; i < half && i < static_cast<int32_t>(ramp.size()); ++i) {
    int32_t rising = 0;
    int32_t falling = 0;
    for (int32_t k = 0; k < e; ++k) {
      // The rising weights count texels from two pixels inside the near edge onwards, and the
      // falling ones those from one pixel inside. The upper bounds account for the far edge, which
      // matters when a line is too narrow to reach full coverage.
      if (2 * e <= i + k && i + k < length) rising += k;
      if (e <= i + k && i + k < length - e) falling += e - k - 1;
    }
    const float s = f * static_cast<float>(rising) + f * static_cast<float>(falling);
    const auto value = static_cast<uint8_t>(std::min(s, 1.0f) * 255.0f + 0.5f);
    ramp[i] = value;
    if (value == kCovered) return i;
  }
  return half;
}

// Needs a current variant and a mode below kGlPrimitiveModes, neither of which it checks;
// G3SetPrimitiveModeState does so before calling.
std::array<uint32_t, kPrimitiveModeRegisters> G3PrimitiveModeShadows(GlContext& ctx, GLenum mode) {
  G3ContextState& state = G3(ctx);
  const PrimitiveEmulationVariant* variant = state.paths->currentEmulationVariant;
  RegisterShadow& shadow = state.registerShadow;
  // The whole coordinate generation field is cleared before the unit's bits go in, so that nothing
  // remains from another mode or an earlier unit.
  shadow[vertex_route::kRegister] &= ~vertex_route::kCoordinateGeneration;
  if (state.emulationUnit >= 0) {
    shadow[vertex_route::kRegister] |= static_cast<uint32_t>(variant->coordMode[mode])
                                       << vertex_route::CoordinateShift(state.emulationUnit);
  }
  fog::StippleEmulation::Set(shadow[fog::kRasterEnable],
                             (variant->modeFlags[mode] & fog::StippleEmulation::kMask) != 0);
  line::PatternRestart::Set(shadow[line::kStippleStep], kLinePatternRestart[mode]);
  shadow[misc::kReg1098] = 0;
  // The order has to match kPrimitiveModeRegisterList, since the values are paired with the
  // registers by index.
  return {shadow[vertex_route::kRegister], shadow[vertex_format::kOutputB], shadow[fog::kRasterEnable],
          shadow[line::kStippleStep], shadow[misc::kReg1098]};
}

void G3SetPrimitiveModeState(GlContext& ctx, GLenum mode) {
  G3ContextState& state = G3(ctx);
  PathRecords& paths = *state.paths;
  const PrimitiveEmulationVariant* variant = paths.currentEmulationVariant;
  // Skips the packets when the mode is the one last written. Selecting a variant resets that
  // record, so a new variant's tables are not missed here.
  if (variant == nullptr || mode >= kGlPrimitiveModes || static_cast<int32_t>(mode) == paths.emulationPrimitiveMode) {
    return;
  }
  paths.emulationPrimitiveMode = static_cast<int32_t>(mode);
  const std::array<uint32_t, kPrimitiveModeRegisters> values = G3PrimitiveModeShadows(ctx, mode);
  // Room is reserved for all five single-register writes before the first one.
  PacketWriter out = ReservePackets(ctx, SingleRegisterWords(kPrimitiveModeRegisters));
  for (uint32_t i = 0; i < kPrimitiveModeRegisters; ++i) out.Write(kPrimitiveModeRegisterList[i], values[i]);
  SelectPixelShader(ctx, variant->shaderMode[mode]);
}

// Answers false only when the pattern texture's prepareProc reports TEXMEM_NONE; without a variant
// there is nothing to prepare.
bool G3ValidatePixelShader(GlContext& ctx) {
  if (!ctx.vertexPathSettings->FastTclEnabled || ctx.path->SoftwareTransformActive) G3SelectPrimitiveEmulation(ctx);
  const PrimitiveEmulationVariant* variant = G3(ctx).paths->currentEmulationVariant;
  if (variant == nullptr || variant->patternTexture == nullptr) return true;
  TextureObject& texture = *variant->patternTexture;
  return texture.prepareProc == nullptr || texture.prepareProc(ctx, texture) != TEXMEM_NONE;
}

void G3FreePrimitiveEmulationVariants(GlContext& ctx) {
  PathRecords& paths = *G3(ctx).paths;
  for (PrimitiveEmulationVariant* variant = paths.emulationVariants; variant != nullptr;) {
    // The link is read before the variant that holds it is deleted.
    PrimitiveEmulationVariant* next = variant->next;
    FreeVariant(ctx, variant);
    variant = next;
  }
  // The current variant is one of those just freed, so both pointers are cleared together.
  paths.emulationVariants = paths.currentEmulationVariant = nullptr;
}

}  // namespace zrv::gl
