// The user clip planes on the vertex engine: what validation and a stream's whole state send.
#include <bit>

#include "opengl/state/layer_validation_slots.h"
#include "tests/opengl/layers/g2_state/g2_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;
using ::testing::Optional;

class ClipPlanes : public G2Test {
 protected:
  ClipPlanes() { hardwareTransform = true; }

  // The floats last written to the vector slot.
  static std::optional<std::vector<float>> Vector(const Words& words, uint32_t slot) {
    std::optional<std::vector<float>> found;
    for (size_t at = 0; at + 3 < words.size(); ++at) {
      if (words[at] != 0x880 || words[at + 1] != (slot | 0x10000)) continue;
      const size_t count = (words[at + 2] >> 16 & 0x3FFF) + 1;
      if ((words[at + 2] & 0xFFFF) != 0x8881 || at + 3 + count > words.size()) continue;
      found.emplace();
      for (size_t i = 0; i < count; ++i) found->push_back(std::bit_cast<float>(words[at + 3 + i]));
    }
    return found;
  }
};

TEST_F(ClipPlanes, APlaneGoesToItsSlotInEyeSpaceWithItsEnable) {
  glMatrixMode(GL_MODELVIEW);
  glTranslatef(0, 0, -2);  // The plane z = -1 of object space lies at z = -3 in eye space.
  const GLdouble plane[] = {0, 0, 1, 1};
  glClipPlane(GL_CLIP_PLANE3, plane);
  glEnable(GL_CLIP_PLANE3);
  const Words words = Emitted([&] { CoreValidateIfPending(*ctx); });
  EXPECT_THAT(Vector(words, 0x63), Optional(ElementsAre(0, 0, 1, 3)));
  EXPECT_EQ(Vector(words, 0x60), std::nullopt) << "only the planes that are enabled";
  glFinish();
  EXPECT_EQ(CardRegister(0x8B0) & 0x3F, 0x8u);

  glDisable(GL_CLIP_PLANE3);
  Settle();
  EXPECT_EQ(CardRegister(0x8B0) & 0x3F, 0u);
}

// A stream that begins with the whole state of the engine has every enabled plane.
TEST_F(ClipPlanes, TheEnginesWholeStateHasEveryEnabledPlane) {
  const GLdouble first[] = {1, 0, 0, 0}, last[] = {0, 1, 0, 0.5};
  glClipPlane(GL_CLIP_PLANE0, first);
  glClipPlane(GL_CLIP_PLANE5, last);
  glEnable(GL_CLIP_PLANE0);
  glEnable(GL_CLIP_PLANE5);
  Settle();
  const Words words = Emitted([&] { ctx->layerValidation->EmitPerDrawState(*ctx); });
  EXPECT_THAT(Vector(words, 0x60), Optional(ElementsAre(1, 0, 0, 0)));
  EXPECT_THAT(Vector(words, 0x65), Optional(ElementsAre(0, 1, 0, 0.5f)));
  EXPECT_EQ(Vector(words, 0x61), std::nullopt);
}

}  // namespace
}  // namespace zrv::test
