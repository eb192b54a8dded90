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

// A bump stage on the last unit takes the part of unit 0's sampler that filters anisotropically, which the anisotropy
// setting asks of every texture; a bump stage on an earlier unit leaves unit 0 its anisotropy. Each map names the last
// unit: a map that moved an earlier unit would be the processor's.
struct BumpCase {
  const char* name;
  GLenum bumpUnit;
  bool unitZeroAnisotropic;
};

class FirstGenerationBumpStage : public WglTest, public ::testing::WithParamInterface<BumpCase> {
 protected:
  FirstGenerationBumpStage() {
    config.adapter.generation = sim::Generation::kG1;
    Set(gl::setting::kMaxAnisotropy, 4);
    Start({40, 30, 64, 64});
    glViewport(0, 0, 64, 64);
  }

  void Texture(GLenum unit, GLenum internalFormat, GLenum format, GLenum type) {
    ext.glActiveTextureARB(unit);
    glBindTexture(GL_TEXTURE_2D, unit);
    const std::vector<uint32_t> texels(4 * 4, 0x40404040u);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, 4, 4, 0, format, type, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glEnable(GL_TEXTURE_2D);
  }
};

TEST_P(FirstGenerationBumpStage, TakesUnitZerosAnisotropyOnlyOnTheLastUnit) {
  const BumpCase& c = GetParam();
  for (GLenum unit = GL_TEXTURE0_ARB; unit <= GL_TEXTURE2_ARB; ++unit) {
    if (unit == c.bumpUnit) {
      Texture(unit, GL_DU8DV8_ZRV, GL_DUDV_ZRV, GL_BYTE);
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
      glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_BUMP_ENVMAP_ZRV);
      glTexEnvi(GL_TEXTURE_ENV, GL_BUMP_TARGET_ZRV, GL_TEXTURE2_ARB);
    } else {
      Texture(unit, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    }
  }
  std::vector<uint32_t> filters;
  machine().adapter().drawEngine().Watch([&](const sim::Draw& draw) { filters.push_back(draw.Register(0x715)); });
  glBegin(GL_TRIANGLES);
  glVertex2f(-1, -1);
  glVertex2f(1, -1);
  glVertex2f(0, 1);
  glEnd();
  glFinish();
  ASSERT_FALSE(filters.empty()) << "the card drew nothing";
  // Minification codes 8 to 11 filter anisotropically.
  EXPECT_EQ((filters.back() >> 1 & 0xF) >= 8, c.unitZeroAnisotropic);
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

constexpr BumpCase kBumpCases[] = {
    {"OnUnitOne", GL_TEXTURE1_ARB, true},
    {"OnTheLastUnit", GL_TEXTURE2_ARB, false},
};

INSTANTIATE_TEST_SUITE_P(Units, FirstGenerationBumpStage, ::testing::ValuesIn(kBumpCases),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Cards, FirstGenerationSampler, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zrv::test
