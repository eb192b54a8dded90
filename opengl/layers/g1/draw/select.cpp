// Choosing, at validation, the procedures that stage and send vertices.
#include "opengl/context/state_change.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/common/vertex_copy.h"
#include "opengl/layers/g1/draw/attributes.h"
#include "opengl/layers/g1/draw/immediate.h"
#include "opengl/layers/g1/draw/rows.h"
#include "opengl/layers/g1/draw/texgen.h"
#include "opengl/layers/g1/validate/dispatch.h"
#include "opengl/layers/g1/validate/draw_paths.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/polygon_state.h"
#include "opengl/state/source_slots.h"
#include "opengl/state/staging_state.h"
#include "opengl/state/vertex_enables.h"

namespace zrv::gl {
namespace {

// The fast path packs a vertex the moment it is given, so a state that needs a later pass over the
// batch is turned away: generated or remapped coordinates, flat or two-sided colors, vertex
// blending, or a face that is not filled. With no drawable there are no settings to read, and the
// staged path serves.
bool CanUseFastPath(const GlContext& ctx) {
  const G1TexGenAnalysis& texGen = G1(ctx).derived.texGen;
  const bool plainCoordinates = !texGen.softwareTexGenUsed && !texGen.hardwareTexGenUsed && !texGen.cubeMapUsed &&
                                !texGen.volumeOnUnit0 && !texGen.highUnit;
  const bool plainColors = ctx.lighting->shadeModel == GL_SMOOTH && !G1VertexNeeds(ctx).secondaryColor &&
                           !(ctx.lightingEnables->Has(LightingEnable::kLighting) && ctx.lighting->TwoSidedLighting);
  return ctx.drawable && ctx.drawable->settings.fastImmediatePath && plainCoordinates && plainColors &&
         !ctx.vertexEnables->Has(VertexEnable::kVertexBlend) && ctx.polygon->mode == PerFace<GLenum>{GL_FILL, GL_FILL};
}

CopyVertexProc ChooseCopyProc(const GlContext& ctx) {
  const G1TexGenAnalysis& texGen = G1(ctx).derived.texGen;
  const G1VertexBlend& blend = G1(ctx).derived.blend;
  // This case comes first and ignores the key, so none of the needs or blend fields worked out
  // below affect it.
  if (texGen.volumeOnUnit0) return HwCopyVertex3dTexture;

  const G1VertexNeeds needs(ctx);
  // Software texgen asks for normals whatever needs.normal says, because GenerateForBatch hands
  // each vertex's staged normal to the generator.
  VertexCopyKey key{.color = needs.color,
                    .normal = needs.normal || texGen.softwareTexGenUsed,
                    .secondaryColor = needs.secondaryColor,
                    .remapCubeMaps = texGen.cubeMapUsed};
  if (texGen.anyCoordinates)
    key.coordinates = texGen.highUnit ? CoordinateClass::kListedUnits : CoordinateClass::kUnit0;
  if (blend.unitCount > 0) key.blend = blend.secondStream ? BlendGroup::kSecondStream : BlendGroup::kWeights;
  return HwVertexCopyProc(key);
}

// The third field marks what flat shading binds. OrderOf gathers such a source by the draw's
// flatOrder, where there is one, while positions, weights and texture coordinates keep the vertex
// order.
AttributeSource StagedSourceOf(const GlContext& ctx, uint32_t slot) {
  const VertexStaging& staging = *Hw(ctx).staging;
  const bool flat = ctx.lighting->shadeModel == GL_FLAT;
  const bool flatNormals = flat && !G1(ctx).derived.texGen.eyeNormalNeeded;  // Coordinates are interpolated regardless.
  switch (slot) {
    case kPositionSource: return {slot, ctx.staging->positions.data()};
    case kWeightSource: return {slot, staging.weights.data()};
    case kNormalSource: return {slot, staging.normals.data(), flatNormals};
    case kColorSource: return {slot, staging.colors.data(), flat};
    case kSecondaryColorSource: return {slot, staging.secondaryColors.data(), flat};
    case kStreamPositionSource: return {slot, staging.streamPositions.data()};
    case kStreamNormalSource: return {slot, staging.streamNormals.data(), flatNormals};
    default: break;
  }
  const uint32_t unit = slot - kTexCoordSource;
  // Reads the procedure already chosen for the unit: with one, the source is the array it fills;
  // without one, the array of given coordinates.
  const bool generated = G1(ctx).draw.staged.texGenProcs[unit] != nullptr;
  return {slot, (generated ? G1GeneratedCoordinates(ctx, unit) : staging.coordinates[unit]).data()};
}

void SelectStagedProcs(GlContext& ctx) {
  const G1TexGenAnalysis& texGen = G1(ctx).derived.texGen;
  VertexStaging& staging = *Hw(ctx).staging;
  std::ranges::copy(texGen.coordinateUnits, staging.coordinateUnits.begin());
  staging.coordinateUnitCount = texGen.coordinateUnitCount;

  ctx.staging->copyVertexProc = ChooseCopyProc(ctx);
  // Only the addresses of the rows are kept, which is sound because both choosers return constant
  // tables of static lifetime.
  ctx.staging->renderRowProcs = &G1ChooseRenderRow(ctx);
  ctx.staging->followUpProcs = &G1ChoosePrimitiveRow(ctx);

  G1StagedBatch& batch = G1(ctx).draw.staged;
  // These must be in place before the sources are added, since StagedSourceOf looks at them to
  // pick each unit's array. In the other order a source could point at the array of the previous
  // state.
  for (uint32_t unit = 0; unit < g1::kTextureUnits; ++unit) batch.texGenProcs[unit] = G1ChooseTexGenProc(ctx, unit);
  batch.sources.Clear();
  G1ForEachAttribute(ctx, [&](uint32_t slot) { batch.sources.Add(StagedSourceOf(ctx, slot)); });
}

}  // namespace

void G1SelectRenderProcs(GlContext& ctx) {
  G1DrawState& draw = G1(ctx).draw;
  SelectStagedProcs(ctx);
  draw.arrays.stale = true;

  const bool pathChanged = StoreIfChanged(draw.fastPath, CanUseFastPath(ctx));
  // Runs after fastPath has its new value, and leaves the stored layout alone while the path is
  // off. If the path comes back with the same layout as before, layoutChanged is false, but
  // pathChanged still has the entries installed.
  const bool layoutChanged = draw.fastPath && StoreIfChanged(draw.immediate.layout, G1SelectImmediateVertexFormat(ctx));
  if (pathChanged || layoutChanged) G1InstallPrimitiveEntries(ctx);
}

}  // namespace zrv::gl
