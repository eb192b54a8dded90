// The quadrics example's scene as the program draws it: each shape where GLU says it projects, lit from its side.
#include <GL/glu.h>
#include <gmock/gmock.h>

#include <cmath>

#include "examples/quadrics/scene.h"
#include "tests/support/wgl_fixture.h"

namespace zrv::test {
namespace {

using quadrics::Scene;

struct Colour {
  int red, green, blue;

  int Brightness() const { return red + green + blue; }
};

class Quadrics : public WglTest {
 protected:
  Quadrics() {
    config.mode = {640, 480, 32, 60};
    Set(gl::setting::kForceSoftware, 1);
  }

  void SetUp() override {
    Start({40, 30, kWidth, kHeight});
    const Scene scene;
    scene.Draw(kWidth, kHeight);
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels_.data());
    glGetDoublev(GL_MODELVIEW_MATRIX, model_);
    glGetDoublev(GL_PROJECTION_MATRIX, projection_);
    glGetIntegerv(GL_VIEWPORT, viewport_);
  }

  // The pixel that a point of the scene lands on.
  Colour At(double x, double y, double z) const {
    double window[3];
    EXPECT_TRUE(gluProject(x, y, z, model_, projection_, viewport_, &window[0], &window[1], &window[2]));
    const int column = static_cast<int>(window[0]), row = static_cast<int>(window[1]);
    EXPECT_TRUE(column >= 0 && column < kWidth && row >= 0 && row < kHeight) << column << ", " << row;
    const uint8_t* pixel =
        &pixels_.at((std::clamp(row, 0, kHeight - 1) * kWidth + std::clamp(column, 0, kWidth - 1)) * 3);
    return {pixel[0], pixel[1], pixel[2]};
  }

  // A point on a ball, in a direction from its middle.
  Colour OnBall(int ball, double x, double y, double z) const {
    const double length = std::sqrt(x * x + y * y + z * z), reach = Scene::kBallRadius * 0.9 / length;
    const auto& middle = Scene::kBalls[ball];
    return At(middle[0] + x * reach, middle[1] + y * reach, middle[2] + z * reach);
  }

  static constexpr int kWidth = 200;
  static constexpr int kHeight = 150;

 private:
  std::vector<uint8_t> pixels_ = std::vector<uint8_t>(kWidth * kHeight * 3);
  GLdouble model_[16];
  GLdouble projection_[16];
  GLint viewport_[4];
};

TEST_F(Quadrics, EachBallShowsItsColourAndIsBrightestTowardsTheLight) {
  const auto& light = Scene::kLight;
  for (int ball = 0; ball < 3; ++ball) {
    SCOPED_TRACE(testing::Message() << "ball " << ball);
    const Colour middle = OnBall(ball, 0, 0, 0.001);
    const int own[3] = {middle.red, middle.green, middle.blue};
    for (int channel = 0; channel < 3; ++channel) {
      if (channel != ball) {
        EXPECT_GT(own[ball], 2 * own[channel]);
      }
    }
    // Towards the light but not so far as its highlight, and the side that faces the eye but not the light.
    const Colour lit = OnBall(ball, light[0] * 0.5, light[1] * 0.5, 1);
    const Colour unlit = OnBall(ball, 0.4, -1, 0.5);
    EXPECT_GT(lit.Brightness(), 2 * unlit.Brightness());
  }
}

TEST_F(Quadrics, TheColumnRisesBehindTheBallsFromTheFloor) {
  const auto& column = Scene::kColumn;
  const Colour gold = At(column[0], column[1] + Scene::kColumnHeight - 0.3, column[2] + 0.34);
  EXPECT_GT(gold.red, 2 * gold.blue);
  EXPECT_GT(gold.green, gold.blue);

  const Colour floor = At(0, 0, 2.5);
  EXPECT_GT(floor.blue, floor.red);
  EXPECT_GT(floor.Brightness(), 150);

  const Colour sky = At(0, 1.5 * Scene::kColumnHeight, column[2]);
  EXPECT_LT(sky.Brightness(), 60);
}

}  // namespace
}  // namespace zrv::test
