// Copying the current attributes into a new vertex: only those that the state will read.
#include <algorithm>
#include <bit>
#include <utility>

#include "opengl/base/call_if_set.h"
#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/limits.h"
#include "opengl/context/context.h"
#include "opengl/state/color_enables.h"
#include "opengl/state/current_state.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/feedback_state.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/fog_state.h"
#include "opengl/state/fragment_input_enables.h"
#include "opengl/state/fragment_program_enables.h"
#include "opengl/state/geometry_state.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/patch_enables.h"
#include "opengl/state/texture_enables.h"
#include "opengl/state/texture_units.h"
#include "opengl/state/unit_textures.h"
#include "opengl/state/vertex.h"
#include "opengl/state/vertex_buffer.h"
#include "opengl/state/vertex_enables.h"
#include "opengl/state/vertex_program_enables.h"
#include "opengl/swrast/vertex/paths.h"

namespace zrv::gl {
namespace {

constexpr int32_t kCopyEntries = SW_COPY_TEX01 + SW_COPY_TEX0;
constexpr int32_t kFeedbackCopyIndex = SW_COPY_NORMAL + SW_COPY_FOG_COORD + SW_COPY_COLORS + SW_COPY_TEX0;

void CopyNormal(Vec4& destination, const Vec3& normal) { destination = {normal[kX], normal[kY], normal[kZ], 0.0f}; }

template <int32_t kIndex>
void CopyAttributes(GlContext& ctx, SwVertex& vertex) {
  constexpr int32_t kUnits = kIndex / SW_COPY_TEX0;
  constexpr int32_t kBits = kIndex % SW_COPY_TEX0;
  const CurrentAttributes& current = *ctx.current;
  if constexpr ((kBits & SW_COPY_NORMAL) != 0) CopyNormal(vertex.normal, current.normals[0]);
  if constexpr ((kBits & SW_COPY_FOG_COORD) != 0) vertex.fogCoord = current.fogCoord;
  if constexpr ((kBits & (SW_COPY_COLOR | SW_COPY_COLORS)) != 0) vertex.frontColor = current.vertexColor;
  if constexpr ((kBits & SW_COPY_COLORS) != 0) vertex.frontSecondary = current.vertexSecondaryColor;
  if constexpr (kUnits >= 1) vertex.texCoord[0] = current.texCoords[0];
  if constexpr (kUnits >= 2) vertex.texCoord[1] = current.texCoords[1];
}

constexpr auto kCopyTable = []<int32_t... kIndices>(std::integer_sequence<int32_t, kIndices...>) {
  return std::array<SwCopyProc, kCopyEntries>{CopyAttributes<kIndices>...};
}
(std::make_integer_sequence<int32_t, kCopyEntries>());

// The additions to a table entry.
void ListedUnits(GlContext& ctx, SwVertex& vertex) {
  SwVertexBuffer& buffer = *ctx.vertexBuffer;
  for (const uint8_t unit : std::span(buffer.units).first(buffer.unitCount)) {
    vertex.texCoord[unit] = ctx.current->texCoords[unit];
    buffer.unitQNotOne[unit] |= vertex.texCoord[unit][kW] != 1.0f;
  }
}

void Weights(GlContext& ctx, SwVertex& vertex) { vertex.weights = ctx.current->weights; }

void Stream1(GlContext& ctx, SwVertex& vertex) {
  vertex.streamObj = ctx.current->streamPositions[1];
  CopyNormal(vertex.streamNormal, ctx.current->normals[1]);
}

void ProgramInputs(GlContext& ctx, SwVertex& vertex) {
  CallIfSet(ctx.geometry->program.VsGatherVertexInputs, ctx, vertex);
}

template <SwCopyProc... kAdditions>
void CopyWith(GlContext& ctx, SwVertex& vertex) {
  kCopyTable[ctx.vertexBuffer->copyIndex](ctx, vertex);
  (kAdditions(ctx, vertex), ...);
}

constexpr SwCopyProc SwCopyListedAttributes = CopyWith<ListedUnits>;
constexpr SwCopyProc SwCopyBlendAttributes = CopyWith<Weights, Stream1>;
constexpr SwCopyProc SwCopyListedBlendAttributes = CopyWith<ListedUnits, Weights, Stream1>;
constexpr SwCopyProc SwCopyProgramAttributes = CopyWith<ListedUnits, ProgramInputs>;
constexpr SwCopyProc SwCopyProgramAttributesWeights = CopyWith<ListedUnits, Weights, ProgramInputs>;

void ListUnits(SwVertexBuffer& buffer, uint32_t units) {
  buffer.unitCount = 0;
  for (units &= LowBits(kTextureCoordSlots); units != 0; units &= units - 1) {
    buffer.units[buffer.unitCount++] = static_cast<uint8_t>(std::countr_zero(units));
  }
}

void ChooseProgramCopy(GlContext& ctx, SwVertexBuffer& buffer) {
  const auto read = ctx.geometry->program.ReadInputs;
  const VertexProgramInputs inputs = read ? read(ctx) : VertexProgramInputs{};
  ListUnits(buffer, inputs.texCoordUnits);
  const int32_t colors = inputs.secondaryColor ? SW_COPY_COLORS : inputs.color ? SW_COPY_COLOR : 0;
  buffer.copyIndex = (inputs.normal ? SW_COPY_NORMAL : 0) + (inputs.fogCoord ? SW_COPY_FOG_COORD : 0) + colors;
  buffer.copyProc = inputs.weights ? SwCopyProgramAttributesWeights : SwCopyProgramAttributes;
}

uint32_t UnitsInUse(const GlContext& ctx) {
  if (ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentShading))
    return ctx.features->fragmentTexCoordUnits;
  uint32_t units = 0;
  for (uint32_t unit = 0; unit < ctx.coordUnitCounts->MaxTextureCoordUnits; ++unit) {
    if (ctx.unitTextures->unitTexture[unit]) units |= 1u << unit;
  }
  return units;
}

// The part of the index that has nothing to do with texture coordinates; the units have been listed.
int32_t FixedFunctionBits(const GlContext& ctx, const SwVertexBuffer& buffer) {
  const LightingEnables& lightingEnables = *ctx.lightingEnables;
  const ColorEnables& colorEnables = *ctx.colorEnables;
  const FragmentInputEnables& fragmentInputEnables = *ctx.fragmentInputEnables;
  const TextureEnables& textureEnables = *ctx.textureEnables;
  const bool lit = lightingEnables.Has(LightingEnable::kLighting);
  const bool secondary = colorEnables.Has(ColorEnable::kColorSum) ||
                         fragmentInputEnables.Has(FragmentInputEnable::kCombinerSecondaryColor) ||
                         ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentShading);
  const bool fogged =
      ctx.fogEnables->Has(FogEnable::kFixedFog) || fragmentInputEnables.Has(FragmentInputEnable::kFragmentProgramFog);
  const bool generatesFromNormals =
      std::ranges::any_of(std::span(buffer.units).first(buffer.unitCount), [&](uint8_t unit) {
        return textureEnables.TexCoordUnitEnables[unit].Any(ctx.textureUnits->units[unit].texGenNeedsNormal);
      });

  int32_t bits = 0;
  // Lit patches that follow the colour take each new vertex's material from the colours of the corners.
  const bool patchColors =
      lit && colorEnables.Has(ColorEnable::kColorMaterial) && ctx.patchEnables->Has(PatchEnable::kPnTriangles);
  if (!lit) bits |= secondary ? SW_COPY_COLORS : SW_COPY_COLOR;
  if (patchColors) bits |= SW_COPY_COLOR;
  if (lit || generatesFromNormals || ctx.patchEnables->Has(PatchEnable::kPnTriangles)) bits |= SW_COPY_NORMAL;
  if (fogged && ctx.fog->coordinateSource == GL_FOG_COORDINATE_EXT) bits |= SW_COPY_FOG_COORD;
  return bits;
}

}  // namespace

void SwChooseCopyProc(GlContext& ctx, SwVertexBuffer& buffer) {
  // A program needs its inputs in feedback mode as in any other.
  if (ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading)) return ChooseProgramCopy(ctx, buffer);

  const bool blended = ctx.vertexEnables->Has(VertexEnable::kVertexBlend);
  if (ctx.feedback->RenderMode == GL_FEEDBACK) {
    buffer.copyIndex = kFeedbackCopyIndex;
  } else {
    ListUnits(buffer, UnitsInUse(ctx));
    buffer.copyIndex = FixedFunctionBits(ctx, buffer);
    if (buffer.unitCount > 0) {
      const uint8_t lastUnit = buffer.units[buffer.unitCount - 1];
      if (lastUnit > 1 || ctx.generation == 2) {
        buffer.copyProc = blended ? SwCopyListedBlendAttributes : SwCopyListedAttributes;
        return;
      }
      buffer.copyIndex += lastUnit == 0 ? SW_COPY_TEX0 : SW_COPY_TEX01;
    }
  }
  buffer.copyProc = blended ? SwCopyBlendAttributes : kCopyTable[buffer.copyIndex];
}

}  // namespace zrv::gl
