// The user clip planes and point constants in the vertex engine's constant memory.
#include "opengl/layers/g3/state/clip_planes.h"
#include "opengl/layers/g3/state/dirty_groups.h"

#include "opengl/layers/g3/registers.h"

#include "opengl/state/dirty_state.h"
#include "opengl/state/vertex_proc_slots.h"
#include "opengl/swrast/vertex/finish.h"
#include "tests/opengl/layers/g3_validate/g3_validate_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::Each;
using ::testing::ElementsAreArray;

// Sets user clip planes through GL and checks the two steps that bring them to the chip.
// G3UpdateClipPlanes works out the enable bits and the clip-code procedures, and G3EmitClipPlanes
// then writes the planes' constants to the stream. Both tests run the update first and compare the
// shadowed register, the dirty marks and the emitted words.
class ClipPlanes : public G3ValidateTest {
 protected:
  static Words PlaneConstant(uint32_t index, std::array<float, 4> plane) {
    return {0x00000880, index, 0x00038882, Bits(plane[0]), Bits(plane[1]), Bits(plane[2]), Bits(plane[3])};
  }
  void SetPlane(GLenum plane, std::array<double, 4> equation) { glClipPlane(plane, equation.data()); }
};

TEST_F(ClipPlanes, TheEnabledPlanesGoToTheEngineInClipSpaceAfterTheProjectionChanges) {
  SetPlane(GL_CLIP_PLANE0, {1, 0, 0, 0.5});
  SetPlane(GL_CLIP_PLANE2, {0, 1, 1, -0.25});
  SetPlane(GL_CLIP_PLANE3, {0, 0, 1, 0});
  glEnable(GL_CLIP_PLANE0);
  glEnable(GL_CLIP_PLANE2);
  // The projection halves x and y and turns z round, so a plane in clip space doubles a and b and negates c.
  glMatrixMode(GL_PROJECTION);
  // x and y scale by 2 / 4 = 0.5 and z by -1; a plane's coefficients take the inverse, so {0, 1,
  // 1, -0.25} becomes {0, 2, -1, -0.25}.
  glOrtho(-2, 2, -2, 2, -1, 1);
  G3UpdateClipPlanes(ctx());

  EXPECT_EQ(Layer().registerShadow[g3::clip_control::kRegister], 0b101u);
  EXPECT_EQ(ctx().dirty->DirtyClipPlanes, 0u);
  EXPECT_THAT(ctx().vertexProcs->ClipCodeProcs, Each(SwComputeUserClipCodes));
  Words expected = PlaneConstant(0x400, {2, 0, 0, 0.5});
  // A constant's index is 0x400 plus the plane's number, so 0x401 is skipped; plane 3 has an
  // equation but is never enabled, and is not sent.
  const Words second = PlaneConstant(0x402, {0, 2, -1, -0.25});
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_THAT(Emitted([&] { G3EmitClipPlanes(ctx()); }), ElementsAreArray(expected));
}

TEST_F(ClipPlanes, DisablingAPlaneClearsItsBitAndMarksOnlyTheClipControl) {
  glEnable(GL_CLIP_PLANE1);
  G3UpdateClipPlanes(ctx());
  ASSERT_EQ(Layer().registerShadow[g3::clip_control::kRegister], 0b10u);
  // Drops the marks of the first update, so that what remains below comes from the disable.
  Layer().layerDirty = 0;

  glDisable(GL_CLIP_PLANE1);
  G3UpdateClipPlanes(ctx());
  EXPECT_EQ(Layer().registerShadow[g3::clip_control::kRegister], 0u);
  EXPECT_EQ(Layer().layerDirty, G3_DIRTY_POINT_SPRITE);
  EXPECT_THAT(ctx().vertexProcs->ClipCodeProcs, Each(SwComputeClipCodes));
  EXPECT_TRUE(Emitted([&] { G3EmitClipPlanes(ctx()); }).empty());
}

}  // namespace
}  // namespace zrv::test
