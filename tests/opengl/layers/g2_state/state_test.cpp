// GL state as the second generation's registers receive it.
#include <bit>

#include "opengl/base/cpu_features.h"
#include "opengl/base/implementation_limits.h"
#include "opengl/base/texture_unit_counts.h"
#include "opengl/kernel/device/adapter.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/layers/common/patch_list.h"
#include "opengl/layers/g2/draw/vertex_format.h"
#include "opengl/layers/g2/state/emit.h"
#include "opengl/state/ancillary_format.h"
#include "opengl/state/array_device_formats.h"
#include "opengl/state/array_state.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/component_types.h"
#include "opengl/state/current_state.h"
#include "opengl/state/layer_procs.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/surface_selection.h"
#include "opengl/state/unit_textures.h"
#include "opengl/state/validation_state.h"
#include "opengl/state/vertex_path_settings.h"
#include "tests/opengl/layers/g2_state/g2_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::StartsWith;

using State = G2Test;

TEST_F(State, TheContextDescribesTheChip) {
  EXPECT_THAT(ctx->rendererString->c_str(), StartsWith("Tessel 6600"));
  EXPECT_EQ(ctx->textureUnitCounts->MaxTextureUnits, 6u);
  EXPECT_EQ(ctx->textureUnitCounts->MaxTextureImageUnits, 6u);
  const ImplementationLimits& limits = *ctx->limits;
  EXPECT_EQ(limits.max3DTextureSize, 512);
  EXPECT_EQ(limits.maxTextureLodBias, 16.0f);
  EXPECT_EQ(limits.smoothLineWidth.minimum, 0.5f);
  EXPECT_EQ(limits.smoothLineWidth.maximum, 10.0f);
  EXPECT_EQ(limits.smoothPointSize.maximum, 2047.0f);
  // The width register counts in sixteenths of a pixel and is checked below as ten bits: 63 * 16 =
  // 1008 fits, while 64 * 16 = 1024 would not.
  EXPECT_EQ(limits.aliasedLineWidth.maximum, 63);
  EXPECT_EQ(ctx->commands->layerReserveBytes, 256u);
}

TEST_F(State, TheRendererStringNamesModelRevisionMemoryAndProcessor) {
  struct Case {
    uint32_t revision;
    bool wideMemory;
    uint32_t cpu;
    const char* expected;
  };
  // Revision 2 alone gets "Prototype", wideMemory chooses DDR or SDR, and no processor flags means
  // no processor suffix. Where SSE is set together with SSE2 or 3DNow!, the other flag picks the
  // name.
  const Case cases[] = {
      {3, true, kCpuSse2 | kCpuSse, "Tessel 6600 DDR Pentium 4 (SSE2)"},
      {2, false, 0, "Tessel 6600 Prototype SDR"},
      {5, false, kCpu3dNow | kCpuSse, "Tessel 6600 SDR Athlon (3DNow!)"},
  };
  for (const Case& each : cases) {
    ctx->drawable->adapter->revision = each.revision;
    ctx->drawable->adapter->wideMemory = each.wideMemory;
    ctx->CpuFeatures = each.cpu;
    G2GetRendererString(*ctx);
    EXPECT_STREQ(ctx->rendererString->c_str(), each.expected);
  }
}

TEST_F(State, EachSettingReachesItsField) {
  struct Case {
    const char* name;
    void (*set)();
    uint32_t index, mask, expected;
  };
  // The cases run in this order on one context and build on each other: an empty setter looks at a
  // second register that the preceding change also affects, and "logic op overrides blending"
  // needs the blending enabled earlier. Moving or removing a case can change what later ones
  // expect. The stencil case shows the field order: the fail operation is at bit 16, depth pass at
  // bit 20 and depth fail at bit 24, so GL_INVERT (5) lands below GL_INCR (3), unlike the argument
  // order of glStencilOp.
  const Case cases[] = {
      {"alpha test", [] { glEnable(GL_ALPHA_TEST), glAlphaFunc(GL_GEQUAL, 1); }, 0x705, 0x7FF, 0x4FF},
      {"alpha test enable", [] {}, 0x70E, 1 << 23, 1 << 23},
      {"depth", [] { glEnable(GL_DEPTH_TEST), glDepthFunc(GL_GREATER); }, 0x70B, 0x4000007F, 0x40000052},
      {"depth test enable", [] {}, 0x70F, 1 << 8, 1 << 8},
      {"equal depth is not written", [] { glDepthFunc(GL_EQUAL); }, 0x70B, 0x40000070, 0x30},
      {"stencil operations", [] { glEnable(GL_STENCIL_TEST), glStencilOp(GL_ZERO, GL_INCR, GL_INVERT); }, 0x70B,
       0x7777000, 0x3510000 | 7 << 12},
      {"stencil values", [] { glStencilFunc(GL_LESS, 3, 0x7F), glStencilMask(0x0F); }, 0x75F, ~0u, 0x0F7F0003},
      {"stencil test", [] {}, 0x70F, 1 << 7, 1 << 7},
      {"blend", [] { glEnable(GL_BLEND), glBlendFunc(GL_DST_COLOR, GL_SRC_ALPHA); }, 0x708, ~0u, 36 << 16 | 38 << 24},
      {"blending on", [] {}, 0x70F, 0x10041, 0x10001},
      {"replacing blend", [] { glBlendFunc(GL_ONE, GL_ZERO); }, 0x70F, 0x10001, 0x10000},
      {"subtracting blend", [] { glBlendEquationEXT(GL_FUNC_REVERSE_SUBTRACT), glBlendFunc(GL_ONE, GL_ONE); }, 0x708,
       ~0u, 6 << 12 | 33 << 16 | 33 << 24},
      {"logic op", [] { glEnable(GL_COLOR_LOGIC_OP), glLogicOp(GL_AND_REVERSE); }, 0x760, 0xF00, 0x400},
      {"logic op overrides blending", [] {}, 0x70F, 0x41, 0x40},
      {"the logic op stays on when blending changes", [] { glBlendFunc(GL_ONE, GL_ONE); }, 0x70F, 0x41, 0x40},
      {"and goes with its enable", [] { glDisable(GL_COLOR_LOGIC_OP); }, 0x70F, 0x41, 0x1},
      {"colour mask", [] { glColorMask(1, 0, 1, 0); }, 0x761, ~0u, 0x00FF00FF},
      {"colour mask in use", [] {}, 0x70F, 0x2, 0x2},
      {"flat shading", [] { glShadeModel(GL_FLAT); }, 0x713, 0x0300FF00, 0x02009500},
      {"culling", [] { glEnable(GL_CULL_FACE); }, 0x713, 0x1E, 0x18},
      {"front culling", [] { glCullFace(GL_FRONT); }, 0x713, 0x1E, 0x06},
      {"line width", [] { glLineWidth(3); }, 0x76E, 0x3FF, 48},
      {"wide lines", [] {}, 0x713, 1 << 20, 1 << 20},
      {"line stipple", [] { glEnable(GL_LINE_STIPPLE), glLineStipple(3, 0x0F0F); }, 0x734, ~0u, 0x20030F0F},
      {"line stipple enable", [] {}, 0x714, 0x4, 0x4},
      {"fog colour",
       [] {
         // The scissor case after the fog is clipped and flipped: x runs from -5 to 10, so the
         // last column is 9, and y starts at 4 from the bottom of a 64-line window, so the last
         // line is 64 - 4 - 1 = 59.
         glEnable(GL_FOG), glFogfv(GL_FOG_COLOR, std::array{1.0f, 0.0f, 1.0f, 1.0f}.data());
       },
       0x706, 0xFFFFFF, 0xFF00FF},
      {"fog enable", [] {}, 0x70E, 1 << 22, 1 << 22},
      {"scissor", [] { glEnable(GL_SCISSOR_TEST), glScissor(-5, 4, 15, 10); }, 0x711, ~0u, 59 << 16 | 9},
      {"scissor enable", [] {}, 0x714, 0x2, 0x2},
  };
  for (const Case& each : cases) {
    each.set();
    // The register is read from the card, so the pending state has to be sent and executed first.
    // The mask then picks out the field under test, because other settings share most of these
    // registers.
    Settle();
    EXPECT_EQ(CardRegister(each.index) & each.mask, each.expected) << each.name;
  }
}

// A box of no pixels at the origin must not wrap to the far corner of the surface.
TEST_F(State, AnEmptyScissorLetsNothingThrough) {
  glEnable(GL_SCISSOR_TEST);
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{0, 64}}) {
    glScissor(x, y, 0, 0);
    Settle();
    EXPECT_EQ(CardRegister(0x9B0), 0x00010001u);
    EXPECT_EQ(CardRegister(0x711), 0u);
  }
}

TEST_F(State, PolygonOffsetIsInStepsOfTheDepthBuffer) {
  ASSERT_EQ(ctx->ancillaryFormat->depthBits, 24);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(0, 1);
  Settle();
  EXPECT_EQ(CardRegister(0x713) & 0x70000, 0x40000u);
  // With a factor of 0 and some units, the factor register holds half a depth step instead of 0.
  // One step of a 24-bit buffer is 1 / (2^24 - 1) = 1 / 16777215, and the units are multiplied by
  // it.
  EXPECT_EQ(CardFloat(0x76C), 1.0f / 16777215 / 2);
  EXPECT_EQ(CardFloat(0x76D), 1.0f / 16777215);

  glPolygonOffset(2, 3);
  Settle();
  EXPECT_EQ(CardFloat(0x76C), 2.0f);
  EXPECT_FLOAT_EQ(CardFloat(0x76D), 3.0f / 16777215);
  // Zero factor and units clear the offset bits although GL_POLYGON_OFFSET_FILL is still enabled.
  glPolygonOffset(0, 0);
  Settle();
  EXPECT_EQ(CardRegister(0x713) & 0x70000, 0u);
}

// With this blend function a fragment of alpha 0 leaves the colour as it was, yet with the depth
// test on it would still write its depth. The hidden test appears as function 5 with reference 0,
// and it must give way both to the program's own alpha test and to depth writing.
TEST_F(State, OrdinaryBlendingBringsAHiddenAlphaTestUnlessDepthIsWritten) {
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  Settle();
  EXPECT_TRUE(CardRegister(0x70E) & 1 << 23);
  EXPECT_EQ(CardRegister(0x705) & 0x7FF, 0x500u);

  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_LESS, 0.5f);
  Settle();
  // The program's test replaces the hidden one: function 1 in the bits from 8 up, and 0.5 * 255 =
  // 127.5 rounded to the reference 128.
  EXPECT_EQ(CardRegister(0x705) & 0x7FF, 0x180u);

  glDisable(GL_ALPHA_TEST);
  glEnable(GL_DEPTH_TEST);
  Settle();
  EXPECT_FALSE(CardRegister(0x70E) & 1 << 23);
}

TEST_F(State, TheDepthFastModeNeedsATestThatKeepsItsDirection) {
  Layer().depthFastMode = {.lessDirection = false, .reset = true, .stale = false};  // As a clear leaves it.
  // While reset is set, the first written depth test chooses the direction, here less. Later tests
  // are held against that choice.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  Settle();
  EXPECT_TRUE(CardRegister(0x70B) & 1 << 8);
  EXPECT_TRUE(Layer().depthFastMode.lessDirection);

  glDepthFunc(GL_EQUAL);  // Writes nothing, so the buffer stays good for the mode.
  Settle();
  EXPECT_FALSE(CardRegister(0x70B) & 1 << 8);
  EXPECT_FALSE(Layer().depthFastMode.stale);

  glDepthFunc(GL_GREATER);  // The other direction, written: the buffer is no longer fit until it is cleared.
  Settle();
  EXPECT_FALSE(CardRegister(0x70B) & 1 << 8);
  EXPECT_TRUE(Layer().depthFastMode.stale);
  // Returning to the first direction does not bring the mode back, because depths written in the
  // other direction are still in the buffer.
  glDepthFunc(GL_LESS);
  Settle();
  EXPECT_FALSE(CardRegister(0x70B) & 1 << 8);
}

TEST_F(State, AValidationWithoutChangesWritesOnlyTheAlwaysWrittenRegisters) {
  // This first pass and the Settle after it send whatever was pending, so that the captured pass
  // finds nothing changed.
  ctx->layerValidation->EmitDirtyState(*ctx);
  Settle();
  // What the card already holds is sent again unchanged.
  const Words held{CardRegister(0x705), CardRegister(0x706), CardRegister(0x70E), CardRegister(0x70B),
                   CardRegister(0x70F)};
  const Words words = Emitted([&] { ctx->layerValidation->EmitDirtyState(*ctx); });
  // A header holds the register count minus one in its upper half and the first register in its
  // lower half. 0x10705 therefore carries 0x705 and 0x706 in three words, and three single writes
  // of two words each bring the total to 9.
  ASSERT_GE(words.size(), 9u);
  EXPECT_THAT(Words(words.begin(), words.begin() + 9),
              ElementsAre(0x10705, held[0], held[1], 0x70E, held[2], 0x70B, held[3], 0x70F, held[4]));
  // Filler pads the stream to a multiple of 16 words counted from the start of the buffer, so
  // fewer than 16 words of it can follow.
  EXPECT_TRUE(std::all_of(words.begin() + 9, words.end(), [](uint32_t word) { return word == 0x80000000; }));
  EXPECT_EQ((ctx->cursor->CommandWritePointer - ctx->cursor->CommandBufferStart) % 16, 0);
  EXPECT_LT(words.size() - 9, 16u);
}

TEST_F(State, EveryStreamBeginsWithTheWholeShadow) {
  glEnable(GL_POLYGON_STIPPLE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  Settle();
  // The flush ends the stream that already held these settings. The new one has to repeat them
  // before any draw, which is why the words from the start of the buffer up to the write pointer
  // are examined.
  KifFlushCommandBuffer(*ctx);
  const Words full(ctx->cursor->CommandBufferStart, ctx->cursor->CommandWritePointer);
  ASSERT_FALSE(full.empty());
  // Nine registers in one run, 0x705 to 0x70D: the count field is 8.
  EXPECT_EQ(full[0], 0x80705u);
  const auto has = [&](uint32_t header) { return std::ranges::find(full, header) != full.end(); };
  EXPECT_TRUE(has(0x2070E));
  EXPECT_TRUE(has(0x20712));
  EXPECT_TRUE(has(0x10731)) << "the polygon stipple";
  // Bit 15 of the header sends all the words to the same register, so the 32 rows of the pattern
  // go through the single port 0x733.
  EXPECT_TRUE(has(0x1F8733)) << "its pattern";
  EXPECT_TRUE(has(0x10C86)) << "the blend colour";
  EXPECT_TRUE(has(0x9A0));
  EXPECT_TRUE(has(0xB67));
  EXPECT_FALSE(has(0x10C86 + 1));
}

TEST_F(State, ArrayFormatsPackTwoFieldsToAWord) {
  struct Case {
    GLenum type;
    uint32_t components;
    bool normalise;
    uint32_t field, words;
  };
  // Bits 8 and up of a field hold the attribute's index, here 5. The result is the number of
  // 32-bit words per vertex: three unsigned shorts take 6 bytes and are rounded up to 2 words.
  // Three normalised bytes get the same field and size as three floats.
  const Case cases[] = {
      {GL_FLOAT, 3, false, 0x4002, 3},          {GL_UNSIGNED_BYTE, 4, true, 0x8004, 1}, {GL_SHORT, 2, false, 0x4006, 1},
      {GL_UNSIGNED_SHORT, 3, false, 0x0007, 2}, {GL_BYTE, 3, true, 0x4002, 3},          {GL_BYTE, 4, false, 0x4004, 1},
  };
  for (const Case& each : cases) {
    // Adding a format appends to the fields already there, so the list is emptied first to put the
    // new field in the low half of word 0.
    Layer().arrayFormat = {};
    EXPECT_EQ(G2AddVertexArrayFormat(*ctx, 5, each.type, each.components, each.normalise), each.words);
    EXPECT_EQ(Layer().arrayFormat.words[0], each.field | 5 << 8) << each.type;
  }

  Layer().arrayFormat = {};
  G2AddVertexArrayFormat(*ctx, 0, GL_FLOAT, 3, false);
  G2AddVertexArrayFormat(*ctx, 3, GL_UNSIGNED_BYTE, 4, true);
  G2AddVertexArrayFormat(*ctx, 8, GL_FLOAT, 2, false);
  G2FinishVertexArrayFormat(*ctx);
  const Words words = Emitted([&] { G2EmitVertexArrayFormat(*ctx); });
  // The first two attributes share a word, low half first, and the third begins the next one.
  // G2FinishVertexArrayFormat sets bit 13 on the last field, which gives 0x4001 | 8 << 8 | 1 <<
  // 13.
  EXPECT_THAT(words, ElementsAre(0x10854, 0x4002u | (0x8004u | 3 << 8) << 16, 0x4001u | 8 << 8 | 1 << 13));
}

TEST_F(State, TheCurrentAttributesAreReadBackFromTheLastPackets) {
  // The packed colour has red in its lowest byte: 0x80FF4000 gives red 0, green 0x40 = 64, blue
  // 255 and alpha 128.
  const uint32_t color[] = {0x923, 0x80FF4000};
  const uint32_t normal[] = {0x20918, std::bit_cast<uint32_t>(0.5f), std::bit_cast<uint32_t>(-1.0f), 0};
  const uint32_t texCoord[] = {0x108E8, std::bit_cast<uint32_t>(0.25f), std::bit_cast<uint32_t>(2.0f)};
  Layer().attributePackets = {color, normal, texCoord};
  G2SyncCurrentAttributes(*ctx);
  EXPECT_THAT(ctx->current->color, ElementsAre(0.0f, 64 / 255.0f, 1.0f, 128 / 255.0f));
  EXPECT_THAT(ctx->current->normals[0], ElementsAre(0.5f, -1.0f, 0.0f));
  // The packet holds only two coordinates, so the others take the GL defaults of 0 and 1.
  EXPECT_THAT(ctx->current->texCoords[0], ElementsAre(0.25f, 2.0f, 0.0f, 1.0f));
  // The pointer is dropped once it has been read, so a later sync cannot take an old packet for a
  // newer value.
  EXPECT_EQ(Layer().attributePackets.color, nullptr);

  // The packet's header tells its form: 0x923 is one packed word, while 0x20910 is three floats,
  // with alpha filled in as 1.
  const uint32_t threeFloats[] = {0x20910, std::bit_cast<uint32_t>(0.5f), 0, std::bit_cast<uint32_t>(1.0f)};
  Layer().attributePackets = {.color = threeFloats};
  G2SyncCurrentAttributes(*ctx);
  EXPECT_THAT(ctx->current->color, ElementsAre(0.5f, 0.0f, 1.0f, 1.0f));
}

TEST_F(State, AFlushInsideAPrimitiveSwallowsItsHeaderAndTheNextStreamCanResume) {
  // This fixture opens its context with the hardware transform off, so the flag is switched on by
  // hand.
  ctx->vertexPathSettings->FastTclEnabled = true;
  uint32_t packet[] = {0x821, 0x4};
  // The pointer refers to the word after the header. G2CancelOpenPrimitive has to step back one
  // word to overwrite 0x821.
  Layer().openPrimitive = &packet[1];
  ctx->validation->BeginMode = BeginState::kInsidePrimitive;
  G2CancelOpenPrimitive(*ctx);
  EXPECT_EQ(packet[0], 0xC0001000u);
  EXPECT_EQ(ctx->validation->BeginMode, BeginState::kOutside);

  packet[0] = 0x821;
  G2CancelOpenPrimitive(*ctx);  // Outside a primitive nothing is open.
  EXPECT_EQ(packet[0], 0x821u);

  Layer().dummyTriangle = true;
  const Words words = Emitted([&] { G2ResumeOpenPrimitive(*ctx); });
  // All three vertices are at the origin, so the triangle has no area and draws nothing. The flag
  // is cleared as it is sent, so a second resume adds no words.
  EXPECT_THAT(words, ElementsAre(0x821, 0x244, 0x10920, 0, 0, 0x10920, 0, 0, 0x10920, 0, 0, 0x927, 0));
  EXPECT_FALSE(Layer().dummyTriangle);
  EXPECT_THAT(Emitted([&] { G2ResumeOpenPrimitive(*ctx); }), ::testing::IsEmpty());
}

TEST_F(State, ABoundTextureGoesOutWithItsSizeInEveryStream) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  const std::array<uint32_t, 16> texels{};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  // The default minifying filter needs mipmaps. With only level 0 present the texture would be
  // incomplete, and GL would treat the unit as disabled.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glEnable(GL_TEXTURE_2D);
  Settle();
  ASSERT_NE(ctx->unitTextures->unitTexture[0], nullptr);
  // Settle has already sent the texture once; the flush begins a new stream, which must carry it
  // again.
  KifFlushCommandBuffer(*ctx);
  const Words full(ctx->cursor->CommandBufferStart, ctx->cursor->CommandWritePointer);
  const auto has = [&](uint32_t header) { return std::ranges::find(full, header) != full.end(); };
  EXPECT_TRUE(has(0x20715)) << "filter, format and address";
  EXPECT_TRUE(has(0xB02)) << "level of detail";
  EXPECT_TRUE(has(0x10741)) << "size and pitch";
  EXPECT_FALSE(has(0x1071B)) << "unit 1 samples nothing";
}

class HardwareTransform : public G2Test {
 protected:
  // SetUp reads this flag before it opens the context, so it has to be set by then.
  HardwareTransform() { hardwareTransform = true; }
};

TEST_F(HardwareTransform, TheVertexEngineStartsFromItsInitialState) {
  ASSERT_TRUE(ctx->vertexPathSettings->FastTclEnabled);
  const g2::TclShadow& tcl = Layer().shadow.tcl;
  EXPECT_EQ(tcl.control, 0x240001u);
  EXPECT_THAT(tcl.inputRouting, ElementsAre(0x13100D0A, 0x120F0C09, 0x110E0B08, 0x03020100, 0x0504, 0));
  EXPECT_EQ(CardRegister(0x820), 0x240001u);
  EXPECT_EQ(CardRegister(0x8A1), 0u);
  // On the engine's own path every new stream gives the engine its whole block, running.
  const Words full = Emitted([&] { G2EmitFullState(*ctx); });
  // The header covers 0x8B0 and 0x8B1, so block[1] is the value for 0x8B0. Bit 0x800 in it would
  // suspend the engine, and so the test also looks for a lone write of that register.
  const auto block = std::ranges::find(full, 0x108B0u);
  ASSERT_NE(block, full.end());
  EXPECT_EQ(block[1] & 0x800, 0u);
  EXPECT_EQ(std::ranges::find(full, 0x8B0u), full.end()) << "no suspension";
  EXPECT_EQ(block[1], 0x10000000u) << "with the front face bit of the counter-clockwise default";
  EXPECT_EQ(CardRegister(0x8B0) & 0x800, 0u);

  const Words init = Emitted([&] { ctx->layer->InitContext(*ctx); });
  // The matcher asks only that both words occur, not that they are neighbours or in this order.
  EXPECT_THAT(init, ::testing::IsSupersetOf({0x860u, 0x15555u}));
}

// What the engine reads in place of an object buffer's arrays: bytes and floats of every size, shorts by twos.
TEST_F(HardwareTransform, ArraysInObjectBuffersAreReadInPlaceInTheEnginesOwnFormats) {
  const ByTypeAndSize<uint8_t>& formats = ctx->arrayFormats->deviceFormats;
  for (const GLenum type : {GL_BYTE, GL_UNSIGNED_BYTE, GL_FLOAT}) {
    for (int32_t size = 1; size <= 4; ++size) EXPECT_EQ(formats.At(type, size), 1) << type << " x" << size;
  }
  for (const GLenum type : {GL_SHORT, GL_UNSIGNED_SHORT}) {
    // Two or four shorts fill whole 32-bit words; one or three would leave half a word over.
    for (int32_t size = 1; size <= 4; ++size) EXPECT_EQ(formats.At(type, size), size % 2 == 0) << type << " x" << size;
  }
  for (const GLenum type : {GL_INT, GL_UNSIGNED_INT, GL_DOUBLE}) {
    for (int32_t size = 1; size <= 4; ++size) EXPECT_EQ(formats.At(type, size), 0) << type << " x" << size;
  }
}

TEST_F(State, WithoutTheHardwareTransformNoArrayIsReadInPlace) {
  for (const auto& row : ctx->arrayFormats->deviceFormats.rows) EXPECT_THAT(row, ::testing::Each(0));
}

TEST_F(State, WithoutTheHardwareTransformTheVertexEngineIsBypassed) {
  // Only bit 0 differs from the 0x240001 of a context with the hardware transform.
  EXPECT_EQ(CardRegister(0x820), 0x240000u);
  EXPECT_EQ(CardRegister(0x8A1), 0u);
  // The entry is empty on this path, so a caller must test it before calling through it.
  EXPECT_EQ(ctx->layer->CancelOpenPrimitive, nullptr);
}

// The bitmap borrows the stipple unit: its rows go through the pattern port, and the pattern of the polygons that
// follow is sent again.
TEST_F(State, ABitmapIsARectangleThroughTheStipplePattern) {
  glEnable(GL_POLYGON_STIPPLE);
  Settle();
  glRasterPos2i(0, 0);
  Settle();
  // The rows are one byte each. With the default alignment of 4, the second row would be read from
  // byte 4, past the end of the two-byte array.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const std::array<GLubyte, 2> bits{0xF0, 0x0F};
  const Words words = Emitted([&] { glBitmap(8, 2, 0, 0, 8, 0, bits.data()); });
  const auto at = [&](uint32_t header) { return std::ranges::find(words, header) - words.begin(); };
  const auto port = at(0x18733);
  ASSERT_LT(port + 2, words.size());
  EXPECT_EQ(words[port + 1], 0x0Fu << 24);  // The top row first, its leftmost pixel in bit 31.
  EXPECT_EQ(words[port + 2], 0xF0u << 24);
  // The count field 0x1C means 29 words after the header: one control word, then four vertices of
  // 3 coordinates and 4 colour components, 1 + 4 * 7 = 29.
  const auto draw = at(0xC01C3500);
  ASSERT_LT(draw + 29, words.size()) << "four vertices of x, y, z and a colour";
  EXPECT_EQ(words[draw + 1], 0x40076u);
  EXPECT_EQ(words[at(0x82C) + 1], 0x33Au);
  EXPECT_LT(port, draw);
  EXPECT_GT(at(0x1F8733), draw) << "the polygon stipple comes back";

  // Drains the first bitmap before the watcher is set, so that its draw is not counted. The
  // glFinish before the watcher is removed makes sure that the second one has arrived, and the
  // removal matters because the callback holds a reference to the local vector.
  glFinish();
  std::vector<sim::Draw> draws;
  machine().adapter().drawEngine().Watch([&](const sim::Draw& each) { draws.push_back(each); });
  // The raster position records the current colour when it is set, so the colour has to come first
  // for the bitmap to be red.
  glColor3f(1, 0, 0);
  glRasterPos2i(0, 0);
  glBitmap(8, 2, 0, 0, 8, 0, bits.data());
  glFinish();
  machine().adapter().drawEngine().Watch(nullptr);
  ASSERT_EQ(draws.size(), 1u);
  const auto& corners = draws[0].vertices;
  ASSERT_EQ(corners.size(), 4u);
  // Corner 0 shares its x with corner 1 and its y with corner 2, which makes corner 3 the opposite
  // one, 8 pixels across and 2 down.
  EXPECT_THAT(corners[0].position,
              ElementsAre(corners[1].position[0], corners[2].position[1], corners[0].position[2], 1.0f));
  EXPECT_EQ(corners[3].position[0] - corners[0].position[0], 8.0f);
  EXPECT_EQ(corners[3].position[1] - corners[0].position[1], 2.0f);
  EXPECT_THAT(corners[3].colour, ElementsAre(1.0f, 0.0f, 0.0f, 1.0f));
}

TEST_F(State, TheTextureEnvironmentIsAProgramOfOneStageForEachUnit) {
  const auto combiner = [&](uint32_t block) {
    // A stage has four consecutive registers, so stage 1 begins at 0xBC0 + 4 = 0xBC4.
    return std::array{CardRegister(0xBC0 + 4 * block), CardRegister(0xBC1 + 4 * block), CardRegister(0xBC2 + 4 * block),
                      CardRegister(0xBC3 + 4 * block)};
  };
  EXPECT_THAT(combiner(0), ElementsAre(0x1000, 0x11000, 0x1000, 0x11000)) << "without textures, the colour passes";

  const std::array<uint32_t, 16> texels{};
  const auto bind = [&](GLenum unit, GLenum format, GLint mode) {
    glActiveTextureARB(unit);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, format, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode);
    glEnable(GL_TEXTURE_2D);
  };
  bind(GL_TEXTURE0_ARB, GL_RGBA, GL_MODULATE);
  Settle();
  EXPECT_TRUE(CardRegister(0x70E) & 0x10);
  EXPECT_EQ(CardRegister(0x823) & 0x7, 4u);
  EXPECT_THAT(combiner(0), ElementsAre(0x144, 0x11000, 0x144, 0x11000));

  glActiveTextureARB(GL_TEXTURE0_ARB);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  bind(GL_TEXTURE1_ARB, GL_RGBA, GL_DECAL);
  Settle();
  EXPECT_THAT(combiner(0), ElementsAre(0x2800, 0x11000, 0x2800, 0x11000));
  EXPECT_THAT(combiner(1), ElementsAre(0x30003580 | 0xA, 0x11001, 0x2800, 0x11001)) << "the second reads the first";
  // Bits 4 and 5 enable the two texture units, and bits 12 and 13 their two stages: 0x30 | 0x3000.
  EXPECT_EQ(CardRegister(0x70E) & 0x7F830, 0x3030u);

  // bind left unit 1 active, so this call disables unit 1 and the next pair disables unit 0.
  glDisable(GL_TEXTURE_2D);
  glActiveTextureARB(GL_TEXTURE0_ARB);
  glDisable(GL_TEXTURE_2D);
  Settle();
  // Stage 0 stays on without any texture, since it passes the colour through.
  EXPECT_EQ(CardRegister(0x70E) & 0x7F830, 0x1000u);
  EXPECT_THAT(combiner(0), ElementsAre(0x1000, 0x11000, 0x1000, 0x11000));
}

// The surface words of a stream that runs for both buffers are rewritten between the runs.
TEST_F(State, DrawingToBothBuffersMarksTheSurfaceWordsOfEveryGroup) {
  glDrawBuffer(GL_FRONT_AND_BACK);
  Settle();
  ASSERT_TRUE(ctx->surfaces->DrawFrontAndBack);
  const auto count = [&](PatchKind kind) {
    return std::ranges::count(Layer().patches->Entries(), kind, &PatchEntry::kind);
  };
  // Switching to both buffers may already have recorded entries, so the counts are compared with
  // this starting point instead of zero.
  const auto before = [&] {
    return std::array{count(PatchKind::kDepthAddress), count(PatchKind::kDepthPitch), count(PatchKind::kColorAddress),
                      count(PatchKind::kColorPitch)};
  }();
  // Marking the surfaces as changed makes the next emission write their words again, and it must
  // record one more patch entry for each of the four kinds. A missing entry would leave that word
  // unchanged between the runs.
  Layer().dirty[0] |= g2::dirty0::kSurfaces;
  ctx->layerValidation->EmitDirtyState(*ctx);
  EXPECT_THAT((std::array{count(PatchKind::kDepthAddress), count(PatchKind::kDepthPitch),
                          count(PatchKind::kColorAddress), count(PatchKind::kColorPitch)}),
              ElementsAre(before[0] + 1, before[1] + 1, before[2] + 1, before[3] + 1));
  glDrawBuffer(GL_BACK);
  Settle();
}

// Settings that change what the engine is given, each read when a context is made.
TEST_F(State, TheRasterAndScissorSettingsShapeTheirRegisters) {
  EXPECT_EQ(CardRegister(0x713) >> 31, 1u);
  EXPECT_EQ(CardRegister(0x9B0) & 0x10001, 0u);

  SetSetting(gl::setting::kVertexEngineMode.name, 1);
  SetSetting(gl::setting::kSoftwareScissor.name, 1);
  // Opens a second window and context and points ctx at it, so the checks below read the card
  // after the new context's state has been sent.
  Open({10, 10, 74, 74});
  EXPECT_EQ(CardRegister(0x713) >> 31, 0u) << "the vertex-engine mode starts without bit 31";
  // The processor scissors: the engine's box starts past its end.
  EXPECT_EQ(CardRegister(0x9B0) & 0x10001, 0x10001u);
  EXPECT_EQ(CardRegister(0x711) & 0x07FF07FF, 0u);
  // The scissor stays enabled although GL_SCISSOR_TEST was never turned on; the empty box above
  // has an effect only through this bit.
  EXPECT_TRUE(CardRegister(0x714) & 0x2);
}

}  // namespace
}  // namespace zrv::test
