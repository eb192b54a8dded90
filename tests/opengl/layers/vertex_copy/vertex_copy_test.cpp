// The shared vertex procedures that the first generation's draws do not reach.
#include "opengl/layers/common/vertex_copy.h"

#include <gmock/gmock.h>

#include "opengl/layers/common/classify_box.h"
#include "opengl/layers/common/interleaved_copy.h"
#include "opengl/layers/common/layer_state.h"
#include "opengl/layers/common/staging.h"
#include "opengl/state/current_state.h"
#include "opengl/state/face_materials.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/matrix_stack_entry.h"
#include "opengl/state/staging_state.h"
#include "opengl/state/transform_state.h"
#include "tests/support/gl_fixture.h"

namespace zrv::gl {
namespace {

using namespace testing;

class VertexCopy : public test::GlTest {
 protected:
  // The colours, coordinates, weights and second position each have a ten of their own, so a list
  // of numbers shows which attributes a copy wrote and in what order. Units 1 and 3 are in use,
  // which tells a unit's number from its place in the list.
  VertexCopy() {
    ctx().layerState = layer.get();
    staging.coordinateUnits = {1, 3};
    staging.coordinateUnitCount = 2;

    CurrentAttributes& current = *ctx().current;
    current.normals = {Vec3{1, 2, 3}, Vec3{4, 5, 6}};
    current.color = {10, 11, 12, 13};
    current.secondaryColor = {20, 21, 22, 23};
    current.texCoords[1] = {30, 31, 32, 33};
    current.texCoords[3] = {40, 41, 42, 43};
    current.weights = {50, 51, 52, 53};
    current.streamPositions[1] = {60, 61, 62, 63};
  }

  // The procedure returns the word after the last one it wrote, so the difference sizes the
  // vector. The call inside that expression also fills the words copied below. The index must name
  // an entry that is not null.
  std::vector<float> Interleaved(uint32_t index) {
    std::array<uint32_t, 64> words{};
    std::vector<float> values(HwInterleavedCopyTable[index](ctx(), *ctx().current, words.data()) - words.data());
    std::memcpy(values.data(), words.data(), values.size() * sizeof(float));
    return values;
  }

  // The copy runs while the count is still the new vertex's own index; raising it afterwards makes
  // the next call fill the next slot.
  void Stage(CopyVertexProc copy) {
    copy(ctx(), *ctx().current, ctx().staging->positions[ctx().staging->vertexCount]);
    ++ctx().staging->vertexCount;
  }

  // Declared before the reference that binds to its staging, since members are initialised in
  // order of declaration.
  std::unique_ptr<HwLayerState> layer = std::make_unique<HwLayerState>();
  VertexStaging& staging = *layer->staging;
};

TEST_F(VertexCopy, InterleavedVerticesHaveEveryFieldInOrder) {
  const auto everything = ElementsAre(1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23, 30, 31, 32, 33, 40, 41, 42, 43, 50, 51,
                                      52, 53, 60, 61, 62, 63, 4, 5, 6);
  for (const uint32_t index : {79, 95, 99}) EXPECT_THAT(Interleaved(index), everything) << index;
  EXPECT_THAT(Interleaved(17), ElementsAre(10, 11, 12, 13));
  EXPECT_THAT(Interleaved(49), ElementsAre(10, 11, 12, 13, 50, 51, 52, 53));

  ctx().faceMaterials->materials[kFrontFace].shininess = 9;
  // Only the shininess was set; 0.2 and 0.8 are GL's default ambient and diffuse colours.
  EXPECT_THAT(Interleaved(8),
              ElementsAre(1, 2, 3, 0, 0, 0, 1, 0.2f, 0.2f, 0.2f, 1, 0.8f, 0.8f, 0.8f, 1, 0, 0, 0, 1, 9));
  for (const uint32_t index : {0, 2, 30, 98}) EXPECT_EQ(HwInterleavedCopyTable[index], nullptr) << index;
}

TEST_F(VertexCopy, EachVertexKeepsTheMaterialThatItWasGivenUnder) {
  auto& materials = ctx().faceMaterials->materials;
  ctx().lighting->TwoSidedLighting = true;
  staging.savedCopyProc = HwVertexCopyProc({.normal = true});
  materials[kBackFace].shininess = 5;
  // Vertex 0 is staged by the plain copy, and the fill then gives it the materials in force, back
  // shininess 5. The fill has to come before the change to 7, which belongs to vertex 1.
  Stage(staging.savedCopyProc);
  HwFillStagedMaterialColors(ctx());
  materials[kFrontFace].shininess = 6;
  materials[kBackFace].shininess = 7;
  Stage(HwSnapshotTwoSidedMaterial);

  EXPECT_THAT(std::vector(&staging.materials[kFrontFace].shininess[0], &staging.materials[kFrontFace].shininess[3]),
              ElementsAre(0, 6, 0));
  EXPECT_THAT(std::vector(&staging.materials[kBackFace].shininess[0], &staging.materials[kBackFace].shininess[3]),
              ElementsAre(5, 7, 0));
  // The snapshot also ran the saved copy, which takes the normal and no colour.
  EXPECT_EQ(staging.normals[1], (Vec4{1, 2, 3, 0}));
  EXPECT_EQ(staging.colors[1], Color{});
}

TEST_F(VertexCopy, TheFogCopyLeavesTheFactorToTheLayer) {
  ctx().layerVertices->ComputeVertexFog = [](GlContext& ctx, float distance) {
    Hw(ctx).staging->fog[0] = distance / 2;
  };
  ctx().current->fogCoord = 0.5f;
  // The copy hands the current fog coordinate to the layer's procedure: 0.5 becomes 0.25.
  Stage(HwCopyVertexWithFog(BlendGroup::kWeights));
  EXPECT_EQ(staging.fog[0], 0.25f);
  EXPECT_EQ(staging.coordinates[3][0], ctx().current->texCoords[3]);
  EXPECT_EQ(staging.weights[0], ctx().current->weights);
}

using BoundingBox = test::GlTest;

TEST_F(BoundingBox, IsClassifiedInClipSpace) {
  // Moves x by 10 on the way to clip space: -11 to -9 becomes -1 to 1, inside; -1 to 1 becomes 9
  // to 11, beyond w = 1; -20 to 0 becomes -10 to 10, which straddles the volume.
  ctx().transform->Modelview().combined.At(kX, kW) = 10;
  EXPECT_EQ(HwClassifyBox(ctx(), {-11, -1, -1, -9, 1, 1}), BoxClass::kInside);
  EXPECT_EQ(HwClassifyBox(ctx(), {-1, -1, -1, 1, 1, 1}), BoxClass::kOutside);
  EXPECT_EQ(HwClassifyBox(ctx(), {-20, -5, -5, 0, 5, 5}), BoxClass::kPartlyInside);
}

}  // namespace
}  // namespace zrv::gl
