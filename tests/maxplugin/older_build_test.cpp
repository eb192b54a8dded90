// The build for the oldest host, through that host's own operation table.
#define MAX_SDK_GENERATION 3

#include <gmock/gmock.h>
#include <windows.h>

#include <GL/gl.h>

#include <string>

#include "tests/maxplugin/card_frame.h"
#include "tests/maxplugin/hit_scene.h"
#include "tests/maxplugin/max_host.h"

namespace zrv::test {
namespace {

class OlderBuild : public MaxHost {
 protected:
  void SetUp() override {
    // Instantiated here, with the window type this file's macro selects, so that deletion uses the
    // same table as the driver loaded next.
    destroy_ = Destroy<HostGraphicsWindow>;
    Start("zrvmaxgl3");
    OpenViewports(4);
    window(0).StartRendering(0, 0);
  }
};

TEST_F(OlderBuild, OpensFourViewportsThroughTheOlderTable) {
  // Needs a current context: without one glGetString returns null, from which no string can be
  // made.
  const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  for (size_t i = 0; i < 4; ++i) {
    HostGraphicsWindow& each = window(i);
    EXPECT_EQ(each.GetInterfaceRevision(), 512);
    EXPECT_EQ(std::string(each.GetDriverString()), "ZRV Tessel Summitry v." + version);
    EXPECT_EQ(each.QueryCapability(13), 1);
    EXPECT_EQ(GetParent(each.GetWindowHandle()), parent());
  }
  // The older table keeps the fog, texture size and background size settings.
  EXPECT_EQ(window(3).QueryCapability(14), 1);
  // The newer driver answers these numbers differently: in the settings tests 15 equals GetState70
  // and 16 gives 0.
  EXPECT_EQ(window(3).QueryCapability(15), 256);
  EXPECT_EQ(window(3).QueryCapability(16), 512);
  EXPECT_EQ(window(3).QueryCapability(17), 0);
  EXPECT_EQ(window(3).GetTextureSizeSetting(1), 512);
}

TEST_F(OlderBuild, DepthOffsetOfLinesWhateverThePolygonMode) {
  // Only the second argument differs between the two calls, so it alone switches the offset, for
  // lines and fills together. The queries name no window and see this state only while window 3's
  // context is current.
  window(3).SetDepthOffset(-1, 1, 0);
  EXPECT_TRUE(glIsEnabled(GL_POLYGON_OFFSET_LINE));
  EXPECT_TRUE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
  window(3).SetDepthOffset(-1, 0, 0);
  EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_LINE));
  EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
}

TEST_F(OlderBuild, AttenuatedLightFallsOffLinearlyWithGlsOwnConstant) {
  Light light;
  light.attenuation = kAttenuateInverseSquare;
  light.attenuationStart = 2;
  light.attenuationEnd = 8;
  window(3).SetLight(0, &light);
  // No expected result is -1, so a query that writes nothing fails the test.
  GLfloat linear = -1, constant = -1, quadratic = -1;
  glGetLightfv(GL_LIGHT0, GL_LINEAR_ATTENUATION, &linear);
  glGetLightfv(GL_LIGHT0, GL_CONSTANT_ATTENUATION, &constant);
  glGetLightfv(GL_LIGHT0, GL_QUADRATIC_ATTENUATION, &quadratic);
  // GL divides by constant + linear * d + quadratic * d * d, so the light falls to 1/2 at distance
  // 2 and to 1/5 at 8, although inverse square was asked for.
  EXPECT_EQ(linear, 0.5f);
  EXPECT_EQ(constant, 1);
  EXPECT_EQ(quadratic, 0);
}

TEST_F(OlderBuild, AKnownMeshAtKnownPixels) { ExpectTheMeshsHits(window(3)); }

class OlderCards : public CardRoads<HostGraphicsWindow> {
 protected:
  OlderCards() { destroy_ = Destroy<HostGraphicsWindow>; }
};

TEST_P(OlderCards, TheCardsFrameIsTheSoftwaresWithItsReadBackAndHits) {
  const CardFrame software = Draw(false);
  ExpectTheRoadsAgree(software, Draw(true));
}

// One driver by two card generations makes two tests; a second driver name would make four.
INSTANTIATE_TEST_SUITE_P(Family, OlderCards,
                         ::testing::Combine(::testing::Values("zrvmaxgl3"),
                                            ::testing::Values(sim::Generation::kG2, sim::Generation::kG3)),
                         BuildOnBoardName);

}  // namespace
}  // namespace zrv::test
