#include "opengl/layers/common/vertex_copy.h"

#include "opengl/layers/common/layer_state.h"
#include "opengl/layers/common/staging.h"
#include "opengl/state/current_state.h"
#include "opengl/state/face_materials.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/source_slots.h"
#include "opengl/state/staging_state.h"
#include "opengl/state/texture_enables.h"
#include "opengl/state/unit_enable.h"

namespace zrv::gl {
namespace {

constexpr uint32_t kColorBit = 1, kNormalBit = 2, kCoordinateStep = 4;
constexpr uint32_t kTableEntries = 12;
constexpr uint32_t kBlendStep = 2, kRemapStep = 6, kTables = 12;

constexpr uint32_t IndexOf(const VertexCopyKey& key) {
  const uint32_t table = key.secondaryColor + kBlendStep * ToUnderlying(key.blend) + kRemapStep * key.remapCubeMaps;
  return kTableEntries * table + kColorBit * key.color + kNormalBit * key.normal +
         kCoordinateStep * ToUnderlying(key.coordinates);
}

constexpr VertexCopyKey KeyOf(uint32_t index) {
  const uint32_t table = index / kTableEntries, entry = index % kTableEntries;
  return {.color = (entry & kColorBit) != 0,
          .normal = (entry & kNormalBit) != 0,
          .coordinates = CoordinateClass{entry / kCoordinateStep},
          .secondaryColor = table % kBlendStep != 0,
          .blend = BlendGroup{table % kRemapStep / kBlendStep},
          .remapCubeMaps = table >= kRemapStep};
}

void StoreNormal(Vec4& slot, const Vec3& normal) { std::ranges::copy(normal, slot.begin()); }

void StoreThree(Vec4& slot, float s, float t, float third) {
  slot[kX] = s;
  slot[kY] = t;
  slot[kW] = third;
}

template <bool kRemap>
void StoreCoordinates(Vec4& slot, const Vec4& coordinates, bool cubeMap) {
  if constexpr (kRemap) {
    StoreThree(slot, coordinates[kX], coordinates[kY], coordinates[cubeMap ? kZ : kW]);
  } else {
    slot = coordinates;
  }
}

template <VertexCopyKey kKey>
void CopyVertex(GlContext& ctx, const CurrentAttributes& current, Vec4&) {
  constexpr bool kBothColors = kKey.secondaryColor && (kKey.color || kKey.normal);
  VertexStaging& staging = *Hw(ctx).staging;
  const uint32_t i = ctx.staging->vertexCount;

  if constexpr (kKey.color || kBothColors) staging.colors[i] = current.color;
  if constexpr (kBothColors) staging.secondaryColors[i] = current.secondaryColor;
  if constexpr (kKey.normal) StoreNormal(staging.normals[i], current.normals[0]);

  if constexpr (kKey.coordinates == CoordinateClass::kUnit0) {
    StoreCoordinates<kKey.remapCubeMaps>(staging.coordinates[0][i], current.texCoords[0], true);
  } else if constexpr (kKey.coordinates == CoordinateClass::kListedUnits) {
    for (const uint32_t unit : staging.CoordinateUnits()) {
      StoreCoordinates<kKey.remapCubeMaps>(
          staging.coordinates[unit][i], current.texCoords[unit],
          ctx.textureEnables->TexCoordUnitEnables[unit].Has(UnitEnable::kTextureCubeMap));
    }
  }

  if constexpr (kKey.blend != BlendGroup::kNone) staging.weights[i] = current.weights;
  if constexpr (kKey.blend == BlendGroup::kSecondStream) {
    staging.streamPositions[i] = current.streamPositions[1];
    if constexpr (kKey.normal) StoreNormal(staging.streamNormals[i], current.normals[1]);
  }
}

constexpr auto VertexCopyTable = []<uint32_t... kIndex>(std::integer_sequence<uint32_t, kIndex...>) {
  return std::array{(kIndex % kTableEntries == 0 ? nullptr : &CopyVertex<KeyOf(kIndex)>)...};
}
(std::make_integer_sequence<uint32_t, kTables * kTableEntries>());

constexpr VertexCopyKey Everything(CoordinateClass coordinates, BlendGroup blend) {
  return {.color = true, .normal = true, .coordinates = coordinates, .secondaryColor = true, .blend = blend};
}

template <BlendGroup kBlend>
void CopyWithFog(GlContext& ctx, const CurrentAttributes& current, Vec4& position) {
  CopyVertex<Everything(CoordinateClass::kListedUnits, kBlend)>(ctx, current, position);
  ctx.layerVertices->ComputeVertexFog(ctx, current.fogCoord);
}

void StageMaterial(GlContext& ctx, Face face, uint32_t slot) {
  const MaterialRecord& material = ctx.faceMaterials->materials[face];
  StagedMaterial& staged = Hw(ctx).staging->materials[face];
  staged.emission[slot] = material.emission;
  staged.ambient[slot] = material.ambient;
  staged.diffuse[slot] = material.diffuse;
  staged.specular[slot] = material.specular;
  staged.shininess[slot] = material.shininess;
}

}  // namespace

CopyVertexProc HwVertexCopyProc(const VertexCopyKey& key) { return VertexCopyTable[IndexOf(key)]; }

void HwCopyVertex3dTexture(GlContext& ctx, const CurrentAttributes& current, Vec4& position) {
  constexpr uint32_t kDepthUnit = 2;
  CopyVertex<Everything(CoordinateClass::kNone, BlendGroup::kSecondStream)>(ctx, current, position);

  auto& staged = Hw(ctx).staging->coordinates;
  const uint32_t i = ctx.staging->vertexCount;
  const Vec4& volume = current.texCoords[0];
  for (const uint32_t unit : {0, 1}) StoreCoordinates<true>(staged[unit][i], current.texCoords[unit], false);
  StoreThree(staged[kDepthUnit][i], volume[kZ], 0.0f, volume[kW]);
  for (const uint32_t unit : {0u, kDepthUnit})
    ctx.staging->descriptors[kTexCoordSource + unit].changeWord = kLongFormSeen;
}

CopyVertexProc HwCopyVertexWithFog(BlendGroup blend) {
  using enum BlendGroup;
  return std::array{CopyWithFog<kNone>, CopyWithFog<kWeights>, CopyWithFog<kSecondStream>}[ToUnderlying(blend)];
}

void HwSnapshotFrontMaterial(GlContext& ctx, const CurrentAttributes& current, Vec4& position) {
  Hw(ctx).staging->savedCopyProc(ctx, current, position);
  StageMaterial(ctx, kFrontFace, ctx.staging->vertexCount);
}

void HwSnapshotTwoSidedMaterial(GlContext& ctx, const CurrentAttributes& current, Vec4& position) {
  HwSnapshotFrontMaterial(ctx, current, position);
  StageMaterial(ctx, kBackFace, ctx.staging->vertexCount);
}

void HwFillStagedMaterialColors(GlContext& ctx) {
  for (uint32_t slot = 0; slot < ctx.staging->vertexCount; ++slot) {
    StageMaterial(ctx, kFrontFace, slot);
    if (ctx.lighting->TwoSidedLighting) StageMaterial(ctx, kBackFace, slot);
  }
}

}  // namespace zrv::gl
