// A third-generation context whose first validation keeps it in software: its colour commands, before that validation
// and inside its primitives, give the points their colours.
#include <GL/gl.h>

#include <memory>
#include <vector>

#include "opengl/core/vertex/attribute_entries.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/path_state.h"
#include "tests/opengl/layers/g3_validate/g3_validate_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;
using ::testing::FloatEq;

class FirstValidationInSoftware : public G3ValidateTest {};

// Feedback keeps the first validation in software: the core's entries take the colours of the points from there
// on, and the colour given before it, outside the primitive, is clamped as the core clamps it.
TEST_F(FirstValidationInSoftware, AContextThatStaysInSoftwareTakesTheColoursInsideItsPrimitives) {
  UseDriversStream();  // whose packets the card then reads
  glColor4f(1.5f, 0.5f, -0.5f, 1);
  std::vector<GLfloat> feedback(64);
  glFeedbackBuffer(static_cast<GLsizei>(feedback.size()), GL_3D_COLOR, feedback.data());
  glRenderMode(GL_FEEDBACK);
  glBegin(GL_POINTS);
  glVertex2f(0, 0);
  glColor3f(0, 1, 0.25f);
  glVertex2f(0.5f, 0.5f);
  glEnd();
  ASSERT_EQ(glRenderMode(GL_RENDER), 16);
  EXPECT_TRUE(ctx().path->SoftwareTransformActive);
  const auto core = std::make_unique<DispatchTable>();
  CoreInstallCurrentColorEntries(*core);
  EXPECT_EQ(ctx().immediate->glColor3f, core->glColor3f) << "the core's entries, for the software path";
  // Each point: its token, x, y, z and the four channels of its colour.
  EXPECT_THAT(std::vector<GLfloat>(feedback.begin() + 4, feedback.begin() + 8),
              ElementsAre(FloatEq(1), FloatEq(0.5f), FloatEq(0), FloatEq(1)));
  EXPECT_THAT(std::vector<GLfloat>(feedback.begin() + 12, feedback.begin() + 16),
              ElementsAre(FloatEq(0), FloatEq(1), FloatEq(0.25f), FloatEq(1)));
}

}  // namespace
}  // namespace zrv::test
