// Smooth points and lines and stipples drawn on the chip through a pattern texture.
#include "opengl/layers/g3/validate/emulation.h"

#include <algorithm>
#include <bit>

#include "opengl/base/driver.h"
#include "opengl/kernel/drawable/drawable_buffer.h"
#include "opengl/layers/g3/validate/validate_state.h"
#include "opengl/state/color_buffer_record.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/surface_selection.h"
#include "opengl/state/texture_bindings.h"
#include "opengl/state/texture_enables.h"
#include "opengl/state/texture_object.h"
#include "opengl/state/unit_enable.h"
#include "opengl/state/unit_textures.h"
#include "tests/opengl/layers/g3_validate/g3_validate_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::Each;
using ::testing::ElementsAre;

// Turns on smooth or stippled primitives through GL and checks the pattern texture that stands in
// for them on the chip. Select runs the choice of a variant and returns the current one, or null
// when nothing is emulated; Level and Row then read the pattern's texels straight from its image.
// Variants stay in a list of the layer, so a test can compare pointers to see whether a state
// found an earlier variant again. The register checks read the layer's shadow, or the words that
// G3SetPrimitiveModeState adds to the stream.
class Emulation : public G3ValidateTest {
 protected:
  // The units are emptied before the variants are freed, so that no unit is left pointing at a
  // pattern texture, and both steps come before the base tears the context down.
  void TearDown() override {
    ctx().unitTextures->unitTexture = {};
    G3FreePrimitiveEmulationVariants(ctx());
    G3ValidateTest::TearDown();
  }

  PrimitiveEmulationVariant* Select() {
    G3SelectPrimitiveEmulation(ctx());
    // Clears the dirty bits by hand, so that the next call sees just what the GL calls in between
    // have marked.
    ctx().dirty->DirtyA = {};
    return Layer().paths->currentEmulationVariant;
  }
  static const TextureLevel& Level(const PrimitiveEmulationVariant& variant) {
    return *variant.patternTexture->levels[0];
  }
  // Texels are one byte each, and layers follow one another without gaps: in a 64 by 64 pattern,
  // row 2 of layer 1 starts at byte (64 + 2) * 64 = 4224. The layer and row are not checked
  // against the level's size.
  static std::span<const uint8_t> Row(const PrimitiveEmulationVariant& variant, int layer, int row) {
    const TextureLevel& level = Level(variant);
    const auto* texels = reinterpret_cast<const uint8_t*>(level.image);
    return {texels + (static_cast<size_t>(layer) * level.height + row) * level.width, static_cast<size_t>(level.width)};
  }
};

TEST_F(Emulation, ASmoothPointIsADiscInATwoDimensionalTexture) {
  glEnable(GL_POINT_SMOOTH);
  const PrimitiveEmulationVariant* variant = Select();
  ASSERT_NE(variant, nullptr);
  EXPECT_EQ(Layer().emulationUnit, 7) << "The highest free unit";
  // One pixel and the hint's one more, in twelfths of a pixel, halved: a disc 48 texels across.
  EXPECT_EQ(variant->pointRadius, 12);
  EXPECT_EQ(variant->patternTexture->dimensions, 2);
  EXPECT_EQ(Level(*variant).width, 64);
  EXPECT_EQ(Level(*variant).height, 64);
  // The disc fills 48 of the 64 texels, and 48 / 64 = 0.75.
  EXPECT_FLOAT_EQ(variant->pointCoordScaleS, 0.75f);
  const std::span<const uint8_t> centre = Row(*variant, 0, 24);
  EXPECT_EQ(centre[24], *std::ranges::max_element(centre)) << "A one-pixel point is all edge";
  EXPECT_EQ(Row(*variant, 0, 0)[0], 0) << "Outside the disc";
  // Column 50 lies past the disc's 48 texels though still inside the texture.
  EXPECT_EQ(Row(*variant, 0, 24)[50], 0);
  const std::span<const uint8_t> middle = Row(*variant, 0, 24);
  EXPECT_TRUE(std::is_sorted(middle.begin(), middle.begin() + 24)) << "The edge rises towards the centre";
  EXPECT_LT(middle[0], 64);
  // The ten entries are indexed by the GL primitive mode, GL_POINTS = 0 to GL_POLYGON = 9, so here
  // points alone sample the pattern.
  EXPECT_THAT(variant->shaderMode, ElementsAre(2, 0, 0, 0, 0, 0, 0, 0, 0, 0));
  EXPECT_THAT(variant->coordMode, ElementsAre(1, 0, 0, 0, 0, 0, 0, 0, 0, 0));
}

// The point's size and the line's width are the pattern's, whose scales the rasteriser takes with them; another
// variant brings its own texture to the unit, which must be bound again.
TEST_F(Emulation, TheVariantSizesItsPrimitivesAndRebindsItsUnit) {
  const auto shadow = [&](uint32_t index) { return Layer().registerShadow[Register{index}]; };
  glEnable(GL_POINT_SMOOTH);
  glPointSize(3);
  const PrimitiveEmulationVariant* points = Select();
  ASSERT_NE(points, nullptr);
  // (1 + 3) * 12 / 2 = 24, held once in each half of the register.
  EXPECT_EQ(shadow(0x1087), 24u << 16 | 24u) << "Half of one and three pixels, in twelfths";
  ASSERT_EQ(Level(*points).width, 128);
  ASSERT_EQ(Level(*points).height, 128);
  EXPECT_EQ(std::bit_cast<float>(shadow(0x1082)), 0.75f) << "The disc's 96 texels of the pattern's 128";
  EXPECT_EQ(std::bit_cast<float>(shadow(0x1083)), 0.75f);

  // Cleared so that unit 7's bit below can come only from the change of variant.
  ctx().dirty->DirtyTextureUnits = 0;
  glEnable(GL_LINE_SMOOTH);
  glLineWidth(2);
  // Point smoothing is still on, so this variant serves both features and keeps the width that the
  // larger disc needs.
  const PrimitiveEmulationVariant* lines = Select();
  ASSERT_NE(lines, nullptr);
  ASSERT_NE(lines, points);
  EXPECT_EQ(Layer().emulationUnit, 7);
  EXPECT_NE(ctx().dirty->DirtyTextureUnits & 1u << 7, 0u) << "The unit keeps the old variant's texture";
  // (1 + 2) * 12 / 2 = 18.
  EXPECT_EQ(shadow(0x108D) & 0xFFFF, 18u) << "Half of one and two pixels, in twelfths";
  EXPECT_EQ(shadow(0x108D) >> 16 & 3, 3u) << "Drawn as the rectangle that the profile covers";
  ASSERT_EQ(Level(*lines).width, 128) << "As wide as the point's disc";
  EXPECT_EQ(std::bit_cast<float>(shadow(0x109A)), 0.5625f) << "The profile's 72 texels of the pattern's 128";

  glDisable(GL_POINT_SMOOTH);
  glDisable(GL_LINE_SMOOTH);
  EXPECT_EQ(Select(), nullptr);
  // Without a variant the extra pixel of the smooth edge goes: 3 * 12 / 2 = 18.
  EXPECT_EQ(shadow(0x1087), 18u << 16 | 18u) << "The point's own size again";
  EXPECT_EQ(shadow(0x108D) >> 16 & 3, 2u);
}

// The options may ask that emulated smooth lines be drawn in the aliased mode, whatever the variant.
TEST_F(Emulation, TheOptionsCanDrawEmulatedSmoothLinesAliased) {
  const auto mode = [&] { return Layer().registerShadow[Register{0x108D}] >> 16 & 3; };
  const uint32_t saved = Driver().Capabilities;
  glEnable(GL_LINE_SMOOTH);
  // Each pass adds its option to the saved capabilities, so the other bits stay as the driver set
  // them. The first pass adds nothing and expects mode 3, the second expects mode 2.
  for (const auto& [options, expected] : {std::pair{0u, 3u}, std::pair{0x800000u, 2u}}) {
    Driver().Capabilities = saved | options;
    ASSERT_NE(Select(), nullptr);
    EXPECT_EQ(mode(), expected) << std::hex << options;
  }
  Driver().Capabilities = saved;
}

TEST_F(Emulation, ALineStippleIsSixteenBandsOfTheProfile) {
  glEnable(GL_LINE_STIPPLE);
  glLineStipple(1, 0x00FF);
  const PrimitiveEmulationVariant* variant = Select();
  ASSERT_NE(variant, nullptr);
  EXPECT_EQ(Level(*variant).width, 32);
  EXPECT_EQ(Level(*variant).height, 16);
  // GL takes a line stipple from its lowest bit up: the eight set bits of 0x00FF are rows 0 to 7
  // and the clear ones rows 8 to 15.
  for (int row = 0; row < 16; ++row) EXPECT_THAT(Row(*variant, 0, row), Each(row < 8 ? 255 : 0)) << row;
  // Entries 1 to 3 are GL_LINES, GL_LINE_LOOP and GL_LINE_STRIP.
  EXPECT_THAT(variant->shaderMode, ElementsAre(0, 2, 2, 2, 0, 0, 0, 0, 0, 0));
  EXPECT_THAT(variant->modeFlags, ElementsAre(0, 0x10, 0x10, 0x10, 0, 0, 0, 0, 0, 0));
}

TEST_F(Emulation, TwoFeaturesShareAVolumeWhoseUnusedLayersCoverEverything) {
  glEnable(GL_POLYGON_STIPPLE);
  glEnable(GL_POINT_SMOOTH);
  const PrimitiveEmulationVariant* variant = Select();
  ASSERT_NE(variant, nullptr);
  EXPECT_EQ(variant->patternTexture->dimensions, 3);
  EXPECT_EQ(Level(*variant).depth, 4);
  // A layer that no feature fills must read as full coverage, or whatever samples it would vanish.
  for (int row = 0; row < Level(*variant).height; ++row) ASSERT_THAT(Row(*variant, 1, row), Each(255));
  // Points have their own mode in entry 0, while the nine other primitive modes share one.
  EXPECT_THAT(variant->shaderMode, ElementsAre(2, 3, 3, 3, 3, 3, 3, 3, 3, 3));
  EXPECT_THAT(variant->coordMode, ElementsAre(1, 2, 2, 2, 2, 2, 2, 2, 2, 2));
}

TEST_F(Emulation, TheStippleFollowsTheWindowAcrossTheScreen) {
  std::array<GLubyte, 128> pattern{};
  pattern[124] = 0x80;  // the top row's leftmost pixel, the first texel of the layer
  glPolygonStipple(pattern.data());
  glEnable(GL_POLYGON_STIPPLE);
  DrawableBuffer& buffer = *ctx().surfaces->ActiveColorBuffer->buffer;
  buffer.isPrivate = false;  // a window onto the screen
  drawable().originX = 0;
  // Makes originY plus the height a multiple of 32, the stipple's period: a height of 100 gives 32
  // - 4 = 28, and 28 + 100 = 128. The vertical offset is then 0 and the pattern's top row is row 0
  // of the layer.
  drawable().originY = 32 - drawable().height % 32;
  const PrimitiveEmulationVariant* variant = Select();
  ASSERT_NE(variant, nullptr);
  ASSERT_EQ(Layer().paths->stippleOffsetY, 0);
  EXPECT_EQ(Row(*variant, 0, 0)[0], 255);
  EXPECT_EQ(std::count(Row(*variant, 0, 0).begin(), Row(*variant, 0, 0).end(), 255), 1);

  drawable().originX = 8;
  EXPECT_EQ(Select(), variant) << "The same pattern keeps its variant";
  // The offset is the negated origin modulo 32: -8 & 31 = 24.
  EXPECT_EQ(Layer().paths->stippleOffsetX, 24);
  EXPECT_EQ(Row(*variant, 0, 0)[0], 0);
  // The texels were moved within the variant that was already there, so a pointer to a variant
  // does not promise an unchanged image.
  EXPECT_EQ(Row(*variant, 0, 0)[8], 255) << "The window moved right by 8";

  glDisable(GL_POLYGON_STIPPLE);
  EXPECT_EQ(Select(), nullptr);
  EXPECT_EQ(Layer().emulationUnit, -1);
  glEnable(GL_POLYGON_STIPPLE);
  // Turning the feature off cleared the current variant but did not free it.
  EXPECT_EQ(Select(), variant) << "Toggling the stipple reuses the variant";

  buffer.isPrivate = true;  // off the screen, where the window's place does not matter
  Select();
  const int32_t offsetX = Layer().paths->stippleOffsetX;
  drawable().originX = 16;
  Select();
  EXPECT_EQ(Layer().paths->stippleOffsetX, offsetX);
  // Off the screen the height alone sets the vertical offset: a height of 100 gives -100 & 31 =
  // 28.
  EXPECT_EQ(Layer().paths->stippleOffsetY, -drawable().height & 31);
}

TEST_F(Emulation, PolygonModesMatchInEitherOrder) {
  glEnable(GL_LINE_STIPPLE);
  glLineStipple(1, 0x0F0F);
  // The pair of modes is compared without regard to which face has which, so fill with line and
  // line with fill share a variant, while points on both faces need another.
  glPolygonMode(GL_FRONT, GL_FILL);
  glPolygonMode(GL_BACK, GL_LINE);
  const PrimitiveEmulationVariant* first = Select();
  glPolygonMode(GL_FRONT, GL_LINE);
  glPolygonMode(GL_BACK, GL_FILL);
  EXPECT_EQ(Select(), first);
  glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
  EXPECT_NE(Select(), first);
}

TEST_F(Emulation, ANewModeWritesTheFiveRegistersOnce) {
  glEnable(GL_LINE_STIPPLE);
  glLineStipple(1, 0x0F0F);
  ASSERT_NE(Select(), nullptr);
  // The upper half of the register holds two bits for each unit; unit 7 has the top two, so this
  // is 0x80000000 and the value halved below is 0x40000000.
  const uint32_t coordinates = 2u << (16 + 2 * 7);
  // The low half of 0x1002 routes the rasteriser's inputs and is kept.
  const uint32_t route = Layer().registerShadow[Register{0x1002}] & 0xFFFF;
  ASSERT_EQ(route, 7u);
  // The five registers come first; the pixel shader that the mode asks for follows them. 0x108E holds the
  // pattern's rate along the line above its restart: 1 / (repeat x 12 x 16) per sub-pixel.
  const uint32_t rate = std::bit_cast<uint32_t>(1.0f / 192) & ~3u;
  // Five pairs of register and value make ten words, and word 7 is the value of 0x108E. Its rate,
  // 1 / (1 * 12 * 16) = 1 / 192, is checked here and masked off, so that the lists below compare
  // just its two low bits. A shorter stream is returned as it is.
  const auto registers = [&](const Words& words) {
    Words five(words.begin(), words.begin() + static_cast<ptrdiff_t>(std::min<size_t>(words.size(), 10)));
    if (five.size() == 10) {
      EXPECT_EQ(five[7] & ~3u, rate);
      five[7] &= 3;
    }
    return five;
  };
  const Words first = Emitted([&] { G3SetPrimitiveModeState(ctx(), GL_LINE_STRIP); });
  EXPECT_THAT(registers(first),
              ElementsAre(0x1002u, route | coordinates >> 1, 0x825u, 0u, 0x1007u, 0x10u, 0x108Eu, 2u, 0x1098u, 0u));
  EXPECT_GT(first.size(), 10u) << "The pattern's fetch is added to the shader";
  EXPECT_TRUE(Emitted([&] { G3SetPrimitiveModeState(ctx(), GL_LINE_STRIP); }).empty()) << "Once";
  EXPECT_THAT(registers(Emitted([&] { G3SetPrimitiveModeState(ctx(), GL_TRIANGLES); })),
              ElementsAre(0x1002u, route, 0x825u, 0u, 0x1007u, 0u, 0x108Eu, 0u, 0x1098u, 0u));
}

TEST_F(Emulation, WithEveryUnitTexturedTheFeatureIsLeftToSoftware) {
  // Takes all eight units, which leaves none for the pattern.
  for (uint32_t unit = 0; unit < 8; ++unit) {
    ctx().textureEnables->TexImageUnitEnables[unit] |= UnitEnable::kTexture2D;
  }
  glEnable(GL_POINT_SMOOTH);
  // The units resolve to their complete default textures.
  TextureObject* texture = ctx().textureBindings->defaultTextures[0][kTexture2D];
  const std::array<GLubyte, 4> texel{};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  // Starts at 1 because unit 0, active by default, was given its image above.
  for (uint32_t unit = 1; unit < 8; ++unit) {
    glActiveTextureARB(GL_TEXTURE0_ARB + unit);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  }
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(Select(), nullptr);
  EXPECT_EQ(Layer().emulationUnit, -1);
}

TEST_F(Emulation, WithoutMemoryForTheVariantOrItsTextureNothingIsEmulated) {
  glEnable(GL_LINE_STIPPLE);
  glLineStipple(1, 0x0F0F);
  // Each pass lets one more allocation succeed before the fault strikes, so every allocation of
  // the selection fails once. The loop ends on the pass where healing reports that no fault
  // struck, and there the variant must be complete.
  for (uint64_t successes = 0;; ++successes) {
    SCOPED_TRACE(successes);
    Layer().emulationUnit = -1;  // as after a failure, so that the next selection tries again
    machine().faults().Fail(sim::Service::kUserAllocation, successes);
    const PrimitiveEmulationVariant* variant = Select();
    if (machine().faults().Heal(sim::Service::kUserAllocation) == 0) {
      ASSERT_NE(variant, nullptr);
      EXPECT_EQ(Layer().paths->emulationVariants, variant);
      EXPECT_GE(successes, 2u) << "The record and the texture each failed once";
      return;
    }
    EXPECT_EQ(variant, nullptr);
    EXPECT_EQ(Layer().emulationUnit, -1);
    EXPECT_EQ(Layer().paths->emulationVariants, nullptr) << "A half-built variant is not kept";
  }
}

TEST_F(Emulation, TheNicestEdgeRisesToFullCoverage) {
  std::array<uint8_t, 48> ramp{};
  const int32_t count = G3ComputeSmoothEdgeRamp(2, 96, ramp);
  // The count is used as an index below, so it has to stay within the 48 entries; ramp[count] is
  // the first place where full coverage is required.
  ASSERT_GT(count, 0);
  ASSERT_LT(count, 48);
  EXPECT_EQ(ramp[count], 255);
  EXPECT_TRUE(std::is_sorted(ramp.begin(), ramp.begin() + count + 1));
  EXPECT_EQ(ramp[0], 0);
  EXPECT_EQ(G3ComputeSmoothEdgeRamp(1, 1, ramp), 0) << "Too short to have an edge";
}

}  // namespace
}  // namespace zrv::test
