// The texture units as validation leaves them for the chip: each unit's sampler words in its slot of the bank, and the
// pixel shader that combines them by the texture environment.
#include <gmock/gmock.h>

#include <array>
#include <map>
#include <vector>

#include "opengl/context/state_change.h"
#include "opengl/core/state/validate.h"
#include "opengl/kernel/device/filler_packets.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/programs/instruction_words.h"
#include "opengl/layers/g3/programs/pixel_shader_memory.h"
#include "opengl/layers/g3/state/register_groups.h"
#include "opengl/layers/g3/texture/tex_words_of.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/settings.h"
#include "opengl/state/unit_textures.h"
#include "opengl/swrast/validation.h"
#include "tests/opengl/layers/board_context.h"

namespace zrv::test {
namespace {

using namespace gl;

// The last value that each register was written, from the register packets of a stretch of the stream.
std::map<uint32_t, uint32_t> LastWrites(const uint32_t* begin, const uint32_t* end) {
  std::map<uint32_t, uint32_t> last;
  for (const uint32_t* p = begin; p < end;) {
    const uint32_t header = *p++;
    if (header == kFillerWord) continue;
    EXPECT_EQ(header >> 30, 0u) << "only register packets are expected here";
    const uint32_t count = ((header >> 16) & 0x3FFF) + 1;
    for (uint32_t i = 0; i < count; ++i) last[(header & 0x1FFF) + i] = p[i];
    p += count;
  }
  return last;
}

class G3TextureState : public BoardContextTest {
 protected:
  G3TextureState() : BoardContextTest(sim::Generation::kG3) {}

  void SetUp() override {
    Boot();
    // The shaders' words are checked as the builder makes them.
    SetSetting(setting::kShaderPostOptimize.name, 0);
    OpenBoardContext();
    Validate();
  }

  // The queued hooks and the groups they marked, as the layer's validation runs them.
  std::map<uint32_t, uint32_t> Validate() {
    const uint32_t* buffer = ctx().cursor->CommandBufferStart;
    const uint32_t* start = ctx().cursor->CommandWritePointer;
    for (uint32_t unit = 0; unit < 2; ++unit) SwResolveUnitTexture(ctx(), unit);
    CoreRunStateHooks(ctx());
    CoreClearDirtyState(ctx());
    G3SelectTextureSlotBank(ctx());
    G3EmitDirtyState(ctx());
    EXPECT_EQ(ctx().cursor->CommandBufferStart, buffer) << "The buffer was submitted on the way";
    return LastWrites(start, ctx().cursor->CommandWritePointer);
  }

  // A 4 x 4 texture on `unit`, enabled.
  GLuint Texture(GLenum unit, GLenum internalFormat) {
    GLuint name = 0;
    glActiveTextureARB(unit);
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    const std::vector<uint8_t> texels(4 * 4 * 4, 0x80);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glEnable(GL_TEXTURE_2D);
    return name;
  }

  G3ContextState& Layer() { return G3(ctx()); }
  const TextureObject& Bound(uint32_t unit) { return *ctx().unitTextures->unitTexture[unit]; }

  // The texture instructions and ALU words of the shader that was loaded last.
  const PixelShaderRecord& Loaded() { return *Layer().pixelShaders->loadedPixelShader; }
};

TEST_F(G3TextureState, EachTexturedUnitTakesItsTexturesWordsIntoItsSlot) {
  Texture(GL_TEXTURE0_ARB, GL_RGBA8);
  Texture(GL_TEXTURE1_ARB, GL_LUMINANCE8);
  glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_LOD_BIAS_EXT, 0.75f);
  std::map<uint32_t, uint32_t> written = Validate();

  const uint32_t base = Layer().textureBankBase;
  EXPECT_EQ(written[0x1041], 0x3u << base);
  for (uint32_t unit = 0; unit < 2; ++unit) {
    const G3TextureData& data = G3Texture(Bound(unit));
    SCOPED_TRACE(unit);
    EXPECT_EQ(written[0x1100 + base + unit], (data.filterWord & 0x0FFFFFFF) | unit << 28);
    EXPECT_EQ(written[0x1120 + base + unit], data.sizeWord);
    EXPECT_EQ(written[0x1130 + base + unit], data.formatWord);
    EXPECT_EQ(written[0x1150 + base + unit], data.offsetWord);
    EXPECT_EQ(written[0x1170 + base + unit], data.borderColorWord);
  }
  // The bias of unit 1's environment, 0.75 in 32nds, and none on unit 0.
  EXPECT_EQ(written[0x1110 + base + 1] >> 3 & 0x3FF, 24u);
  EXPECT_EQ(written[0x1110 + base] >> 3 & 0x3FF, 0u);

  glDisable(GL_TEXTURE_2D);
  written = Validate();
  EXPECT_EQ(written[0x1041], 0x1u << Layer().textureBankBase) << "unit 1 no longer samples";
}

TEST_F(G3TextureState, TheEnvironmentsShaderFetchesEachUnitAndCombinesByItsMode) {
  Texture(GL_TEXTURE0_ARB, GL_RGBA8);
  Texture(GL_TEXTURE1_ARB, GL_RGBA8);
  std::map<uint32_t, uint32_t> written = Validate();
  const PixelShaderRecord& modulate = Loaded();
  ASSERT_EQ(modulate.texTotal, 2u);
  for (uint32_t k = 0; k < 2; ++k) {
    EXPECT_EQ(pixel_tex_inst::Unit::Get(modulate.texInst[k]), k);
    EXPECT_EQ(pixel_tex_inst::SrcAddr::Get(modulate.texInst[k]), 2 + k);
  }
  EXPECT_TRUE(written.contains(0x1180)) << "the shader's set-up goes out with the validation";
  EXPECT_TRUE(written.contains(0x1188)) << "and its code, placed in the chip's memory";
  const uint32_t modulateRgb = modulate.rgbInst[0];

  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  CoreMarkDirty(ctx(), DirtyBitA::kTexture);
  Validate();
  const PixelShaderRecord* replace = &Loaded();
  EXPECT_NE(replace, &modulate);
  EXPECT_NE(replace->rgbInst[1], modulateRgb);

  // The first environment again takes its cached record; without textures, the default shader draws.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  CoreMarkDirty(ctx(), DirtyBitA::kTexture);
  Validate();
  EXPECT_EQ(&Loaded(), &modulate);
  glDisable(GL_TEXTURE_2D);
  glActiveTextureARB(GL_TEXTURE0_ARB);
  glDisable(GL_TEXTURE_2D);
  Validate();
  EXPECT_EQ(Loaded().texTotal, 0u);
}

TEST_F(G3TextureState, AShaderIsBuiltAgainForAnotherDrawBufferOrTheColourSum) {
  Texture(GL_TEXTURE0_ARB, GL_RGBA8);
  Validate();
  const PixelShaderRecord* plain = &Loaded();
  glEnable(GL_COLOR_SUM_EXT);
  CoreMarkDirty(ctx(), DirtyBitA::kTexture);
  Validate();
  EXPECT_NE(&Loaded(), plain) << "the colour sum adds an instruction";
  EXPECT_GT(Loaded().aluTotal, plain->aluTotal);
}

}  // namespace
}  // namespace zrv::test
