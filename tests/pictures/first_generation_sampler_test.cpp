// The first generation's sampler has no clamp that stops at the texture's edge and filters anisotropically where the
// processor does not: a draw whose texture asks for either is drawn on the processor, and the same draw without it
// stays on the card. The clamp setting lets GL_CLAMP mean the edge, which the card does.
#include <GL/glext.h>

#include <string>
#include <vector>

#include "platform/adapter/adapter.h"
#include "tests/support/wgl_fixture.h"

namespace zrv::test {
namespace {

struct Case {
  const char* name;
  GLenum wrapS, wrapT;
  float anisotropy;
  bool clampSetting;
  bool onTheCard;
};

constexpr Case kCases[] = {
    {"EdgeClamp", GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, 1, false, true},
    {"Repeat", GL_REPEAT, GL_REPEAT, 1, false, true},
    {"MirrorOnceToEdge", GL_MIRROR_CLAMP_TO_EDGE_ZRV, GL_REPEAT, 1, false, true},
    {"Clamp", GL_CLAMP, GL_CLAMP, 1, false, false},
    {"ClampOnT", GL_REPEAT, GL_CLAMP, 1, false, false},
    {"MirrorOnce", GL_MIRROR_CLAMP_ZRV, GL_REPEAT, 1, false, false},
    {"ClampMeaningTheEdge", GL_CLAMP, GL_CLAMP, 1, true, true},
    {"Anisotropic", GL_REPEAT, GL_REPEAT, 4, false, false},
};

class FirstGenerationSampler : public WglTest, public ::testing::WithParamInterface<Case> {
 protected:
  FirstGenerationSampler() {
    config.adapter.generation = sim::Generation::kG1;
    Set(gl::setting::kTextureClampMode, GetParam().clampSetting);
    Start({40, 30, 64, 64});
    glViewport(0, 0, 64, 64);
  }

  uint64_t CardDraws() { return machine().adapter().drawEngine().GetTotals().draws; }

  static void Quad() {
    glBegin(GL_QUADS);
    for (const auto& [x, y] : {std::pair{-0.9f, -0.9f}, {0.9f, -0.9f}, {0.9f, 0.9f}, {-0.9f, 0.9f}}) {
      glTexCoord2f(x * 1.5f, y * 1.5f);
      glVertex2f(x, y);
    }
    glEnd();
  }
};

TEST_P(FirstGenerationSampler, DrawsOnTheCardOnlyWhatItsSamplerDoesAsTheProcessorDoes) {
  const Case& c = GetParam();
  const std::vector<uint32_t> texels(16 * 16, 0xFF4080C0u);
  glBindTexture(GL_TEXTURE_2D, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, c.wrapS);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, c.wrapT);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, c.anisotropy);
  glEnable(GL_TEXTURE_2D);
  // A first draw takes the layer onto its road, which may hand the card's pixels over with a draw of its own.
  Quad();
  glFinish();
  const uint64_t before = CardDraws();
  Quad();
  glFinish();
  EXPECT_EQ(CardDraws() > before, c.onTheCard);
  // Taken off again, the feature leaves the next draw to the card.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1);
  Quad();
  glFinish();
  const uint64_t plain = CardDraws();
  Quad();
  glFinish();
  EXPECT_GT(CardDraws(), plain);
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

INSTANTIATE_TEST_SUITE_P(Cards, FirstGenerationSampler, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zrv::test
