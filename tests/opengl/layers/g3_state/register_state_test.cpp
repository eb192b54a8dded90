// The third generation's render state as the registers receive it: the hooks' shadow words, the groups that validation
// sends, the texture-slot bank, the scissor, the vertex streams and the internal operations' save and restore.
#include <GL/glext.h>
#include <gmock/gmock.h>

#include <bit>
#include <map>
#include <vector>

#include "opengl/base/surface_format.h"
#include "opengl/context/command_prologue.h"
#include "opengl/core/state/validate.h"
#include "opengl/kernel/device/filler_packets.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/g3/draw/material.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/programs/pixel_shader_record.h"
#include "opengl/layers/g3/programs/vertex_upload.h"
#include "opengl/layers/g3/state/attach.h"
#include "opengl/layers/g3/state/clip_planes.h"
#include "opengl/layers/g3/state/fragment_hooks.h"
#include "opengl/layers/g3/state/hook_sets.h"
#include "opengl/layers/g3/state/patches.h"
#include "opengl/layers/g3/state/raster_hooks.h"
#include "opengl/layers/g3/state/register_groups.h"
#include "opengl/layers/g3/state/save.h"
#include "opengl/layers/g3/state/streams.h"
#include "opengl/layers/g3/state/surface.h"
#include "opengl/layers/g3/state/tcl_hooks.h"
#include "opengl/layers/g3/validate/dispatch.h"
#include "opengl/layers/g3/validate/paths.h"
#include "opengl/services/drawable_services.h"
#include "opengl/state/ancillary_format.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/context_proc.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/layer_hooks.h"
#include "opengl/state/layer_procs.h"
#include "tests/opengl/layers/board_context.h"

namespace zrv::test {
namespace {

using namespace gl;

// Register writes in the order written; filler words are counted apart.
struct Written {
  // Pairs of register and value. A register written twice appears twice, so tests can check the
  // order and the number of writes as well as the last value.
  std::vector<std::pair<uint32_t, uint32_t>> writes;
  uint32_t fillers = 0;

  // Empty when the register was not written, which some tests expect.
  std::vector<uint32_t> Values(uint32_t reg) const {
    std::vector<uint32_t> values;
    for (const auto& [r, v] : writes) {
      if (r == reg) values.push_back(v);
    }
    return values;
  }
  // A register that was not written fails the test and gives a placeholder, since back() on an
  // empty vector is undefined.
  uint32_t Last(uint32_t reg) const {
    const std::vector<uint32_t> values = Values(reg);
    EXPECT_FALSE(values.empty()) << std::hex << reg;
    return values.empty() ? 0xDEADBEEF : values.back();
  }
};

// A header holds zero in its top two bits, the number of values less one in the 14 bits from bit
// 16, and the first register in its low 13 bits. The values go to consecutive registers:
// 0x000110F8 is followed by two words, for 0x10F8 and 0x10F9.
Written Decode(const uint32_t* begin, const uint32_t* end) {
  Written out;
  for (const uint32_t* p = begin; p < end;) {
    const uint32_t header = *p++;
    // Looked for before the header is taken apart, because a filler is one word with no values
    // after it.
    if (header == kFillerWord) {
      ++out.fillers;
      continue;
    }
    EXPECT_EQ(header >> 30, 0u) << "only register packets are expected here";
    const uint32_t count = ((header >> 16) & 0x3FFF) + 1;
    const uint32_t first = header & 0x1FFF;
    for (uint32_t i = 0; i < count; ++i) out.writes.emplace_back(first + i, p[i]);
    p += count;
  }
  return out;
}

// The tests change GL state, let the layer write its commands into a stream of the test's own, and
// decode what came out. Emit captures the words of any step, and Validate those of the layer's
// part of validation. Layer() gives access to the shadow words and dirty bits behind them.
class G3RegisterState : public BoardContextTest {
 protected:
  G3RegisterState() : BoardContextTest(sim::Generation::kG3) {}

  void SetUp() override {
    OpenBoardContext();
    // A stream of the test's own, which the layer writes into as into a command buffer.
    UseOwnStream(16384);
    // Sends what making the context left pending, so that a test's own validation shows only what
    // the test changed.
    Validate();
  }

  template <typename Step>
  Written Emit(Step step) {
    // The words are taken from between two positions of the write pointer, so the step has to stay
    // within one buffer.
    const uint32_t* start = ctx().cursor->CommandWritePointer;
    step();
    return Decode(start, ctx().cursor->CommandWritePointer);
  }
  // The layer's part of validation: the queued hooks, then the groups they marked.
  Written Validate() {
    CoreRunStateHooks(ctx());
    // Clears the front end's marks only. The groups that the hooks marked stay in layerDirty until
    // G3EmitDirtyState has written them.
    CoreClearDirtyState(ctx());
    return Emit([&] { G3EmitDirtyState(ctx()); });
  }
  G3ContextState& Layer() { return G3(ctx()); }

 private:
};

// The cases build on one another: state set by one stays for those after it, so their order
// matters.
TEST_F(G3RegisterState, EachSettingReachesItsField) {
  // `mask` picks the fields of `reg` that the case is about; the other bits may hold anything.
  struct Case {
    const char* name;
    void (*set)();
    uint32_t reg, mask, expected;
  };
  // Some values worked out: alpha test GEQUAL with reference 1.0 is the enable bit 0x800, function
  // 6 and 255, while ALWAYS leaves the enable bit clear and keeps 0.5 as 0x80. In 0x13C0, bit 2 is
  // the test and bit 4 the write, so equal depth gives 0x2: writing a value equal to the stored
  // one changes nothing. An empty setter looks at a second register for the state already set.
  const Case cases[] = {
      {"equal depth is tested", [] { glEnable(GL_DEPTH_TEST), glDepthFunc(GL_EQUAL), glDepthMask(GL_TRUE); }, 0x13C1,
       0x7, 3},
      {"and not written", [] {}, 0x13C0, 0x6, 0x2},
      {"greater depth is written", [] { glDepthFunc(GL_GREATER); }, 0x13C0, 0x6, 0x6},
      {"lequal at the far plane is not", [] { glDepthFunc(GL_LEQUAL), glDepthRange(1.0, 1.0); }, 0x13C0, 0x6, 0x2},
      {"alpha always passes", [] { glEnable(GL_ALPHA_TEST), glAlphaFunc(GL_ALWAYS, 0.5f); }, 0x12F5, 0xFFF, 0x780},
      {"alpha test", [] { glAlphaFunc(GL_GEQUAL, 1.0f); }, 0x12F5, 0xFFF, 0x800 | 6 << 8 | 255},
      {"logic op", [] { glEnable(GL_COLOR_LOGIC_OP), glLogicOp(GL_COPY); }, 0x1386, 0xF04, 12 << 8 | 4},
      {"logic op off", [] { glDisable(GL_COLOR_LOGIC_OP); }, 0x1386, 0x4, 0},
      {"blend", [] { glEnable(GL_BLEND), glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); }, 0x1381, ~0u,
       0x3 | 0x4 | 1 << 3 | 38 << 16 | 39 << 24},
      {"reverse subtract", [] { glBlendEquationEXT(GL_FUNC_REVERSE_SUBTRACT), glBlendFunc(GL_ONE, GL_ONE); }, 0x1382,
       0x3FFF7000, 6 << 12 | 33 << 16 | 33 << 24},
      {"stencil",
       [] { glEnable(GL_STENCIL_TEST), glStencilFunc(GL_LESS, 3, 0x7F), glStencilOp(GL_ZERO, GL_INCR, GL_INVERT); },
       0x13C1, 0x7FFFFF8, 1 << 3 | 1 << 6 | 5 << 9 | 3 << 12 | 1 << 15 | 1 << 18 | 5 << 21 | 3 << 24},
      {"stencil values", [] { glStencilMask(0x0F); }, 0x13C2, 0xFFFFFF, 0x0F7F03},
      {"colour mask", [] { glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE); }, 0x1383, 0xF, 0x5},
      {"flat shading", [] { glShadeModel(GL_FLAT); }, 0x109E, 0x3FFFF, 0x30000 | 0x15 | 0x40 | 0x5500},
      {"cull both", [] { glEnable(GL_CULL_FACE), glCullFace(GL_FRONT_AND_BACK); }, 0x10AE, 0x3, 3},
      {"line mode", [] { glPolygonMode(GL_FRONT, GL_LINE); }, 0x10A2, 0x3F3, 1 | 1 << 4 | 2 << 7},
      {"fill mode", [] { glPolygonMode(GL_FRONT_AND_BACK, GL_FILL); }, 0x10A2, 0x3, 0},
  };
  G3InstallNonTclStateHooks(ctx());  // Culling has its own hook when the engine transforms.
  // What the card holds after each validation.
  std::map<uint32_t, uint32_t> card;
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    each.set();
    ASSERT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    // A validation sends only what changed, so earlier writes are kept here. A case without a
    // setter finds its register's value from the case before it.
    for (const auto& [r, v] : Validate().writes) card[r] = v;
    ASSERT_TRUE(card.contains(each.reg)) << std::hex << each.reg;
    EXPECT_EQ(card[each.reg] & each.mask, each.expected) << std::hex << each.reg;
  }
}

// Each unit has four consecutive registers from 0x1300, so unit 1 begins at 0x1304 with red and
// ends at 0x1307 with alpha. Unit 0 is sent too, with GL's initial colour of zeros.
TEST_F(G3RegisterState, EnvironmentColoursGoAsFourWordsForEachUnitInUse) {
  const GLfloat color[] = {1.0f, 0.5f, 0.0f, 0.25f};
  glActiveTextureARB(GL_TEXTURE1_ARB);
  glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, color);
  const Written written = Validate();
  // The registers take 24-bit floats; the layer's converter works on the bits of an ordinary one.
  const auto fp24 = [](float value) { return G3FloatToFp24(std::bit_cast<uint32_t>(value)); };
  ASSERT_EQ(written.Values(0x1307).size(), 1u) << "units 0 and 1";
  // This register would begin unit 2, which is not in use.
  EXPECT_TRUE(written.Values(0x1308).empty());
  EXPECT_EQ(written.Last(0x1304), fp24(1.0f));
  EXPECT_EQ(written.Last(0x1305), fp24(0.5f));
  EXPECT_EQ(written.Last(0x1307), fp24(0.25f));
  EXPECT_EQ(written.Last(0x1300), fp24(0.0f));
}

// A factor of 1 becomes 12. One unit becomes 512 on a 16-bit depth buffer and 2 otherwise; the
// ratio of 256 makes up for eight fewer bits of depth.
TEST_F(G3RegisterState, PolygonOffsetScalesByTheGridAndTheDepthBits) {
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1, 1);
  const Written written = Validate();
  EXPECT_EQ(written.Last(0x10AD), 3u) << "filled on both faces";
  EXPECT_EQ(std::bit_cast<float>(written.Last(0x10A9)), 12.0f) << "the grid";
  EXPECT_EQ(std::bit_cast<float>(written.Last(0x10AA)), ctx().ancillaryFormat->depthBits == 16 ? 512.0f : 2.0f);
}

TEST_F(G3RegisterState, GroupsGoInTheirOrderPaddedToABurst) {
  glEnable(GL_ALPHA_TEST);
  glEnable(GL_DEPTH_TEST);
  glFrontFace(GL_CW);
  // The two halves of Validate are done by hand here, so that the write pointer can be looked at
  // between the hooks and the emission.
  CoreRunStateHooks(ctx());
  CoreClearDirtyState(ctx());
  const uint32_t* start = ctx().cursor->CommandWritePointer;
  const Written written = Emit([&] { G3EmitDirtyState(ctx()); });
  ASSERT_FALSE(written.writes.empty());
  std::vector<uint32_t> order;
  for (const auto& [r, v] : written.writes) order.push_back(r);
  // The position of a register's first write, which makes the order of groups a comparison of
  // numbers.
  const auto at = [&](uint32_t reg) { return std::ranges::find(order, reg) - order.begin(); };
  EXPECT_LT(at(0x12F5), at(0x13C1)) << "the alpha test before depth and stencil";
  EXPECT_LT(at(0x13C1), at(0x10AE)) << "depth and stencil before culling";
  // Fillers bring the end of the groups to a multiple of 16 words, counted from the start of the
  // command buffer.
  EXPECT_EQ((ctx().cursor->CommandWritePointer - ctx().cursor->CommandBufferStart) % 16, 0);
  EXPECT_NE(start, ctx().cursor->CommandWritePointer);
  EXPECT_EQ(Layer().layerDirty, 0u);
  const Written again = Validate();
  // With nothing changed, the second validation still writes the texture slot enables and no other
  // register.
  ASSERT_EQ(again.writes.size(), 1u) << "nothing is sent twice";
  EXPECT_EQ(again.writes[0].first, 0x1041u) << "but the slot enables";
}

// Sixteen slots form four banks of four. Each validation with changed slots moves to the next
// bank, and the fifth comes back to the first.
TEST_F(G3RegisterState, TextureUnitsRotateThroughTheSlotBank) {
  G3ContextState& layer = Layer();
  layer.enabledTextureSlots = 0xF;
  std::vector<uint32_t> enables;
  for (int validation = 0; validation < 5; ++validation) {
    // Marked by hand on each turn, since emission has dealt with the previous marks.
    layer.textureSlotDirty = 0xF;
    // Chooses the bank before emission, which places both the enables and the slot's registers by
    // textureBankBase.
    G3SelectTextureSlotBank(ctx());
    const Written written = Emit([&] { G3EmitDirtyState(ctx()); });
    enables.push_back(written.Last(0x1041));
    EXPECT_EQ(written.fillers, 0u) << "slot registers alone are not padded";
    EXPECT_EQ(written.Values(0x1100 + layer.textureBankBase).size(), 1u);
  }
  EXPECT_THAT(enables, ::testing::ElementsAre(0xFu, 0xFu << 4, 0xFu << 8, 0xFu << 12, 0xFu));
}

// Both corners belong to the box, so a box with no pixels has to be written with its first corner
// beyond its last. The cases cover a box inside the window, one reaching far past it on both
// sides, one of zero width and one that lies wholly outside.
TEST_F(G3RegisterState, TheScissorIsClampedToItsFieldsAndAnEmptyBoxStaysEmpty) {
  glEnable(GL_SCISSOR_TEST);
  struct Case {
    GLint x, y;
    GLsizei w, h;
    bool empty;
  };
  for (const Case& each : {Case{2, 3, 10, 10, false}, Case{-5000, 0, 20000, 20000, false}, Case{5, 5, 0, 4, true},
                           Case{9000, 9000, 10, 10, true}}) {
    glScissor(each.x, each.y, each.w, each.h);
    const Written written = Validate();
    const uint32_t first = written.Last(0x10F8), last = written.Last(0x10F9);
    const auto x = [](uint32_t w) { return w & 0x1FFF; };
    const auto y = [](uint32_t w) { return (w >> 13) & 0x1FFF; };
    SCOPED_TRACE(each.x);
    if (each.empty) {
      // One reversed axis is enough to make the box empty; zero width need not reverse the rows.
      EXPECT_TRUE(x(first) > x(last) || y(first) > y(last));
    } else {
      EXPECT_LE(x(first), x(last));
      EXPECT_LE(y(first), y(last));
      EXPECT_GE(x(first), 1440u) << "the bias";
      // However wide the box that GL was given, its last column stays inside the drawable.
      EXPECT_LT(x(last), 1440u + static_cast<uint32_t>(drawable().width));
    }
  }
}

// GL takes point sizes far beyond what the size register's fields hold: their largest value stands for any larger.
TEST_F(G3RegisterState, APointSizeBeyondTheSizeFieldsTakesTheirLargestValue) {
  // The size is beyond a 32-bit integer, and converting such a float to an integer is undefined in
  // C++. The limit therefore has to be applied while the value is still a float.
  glPointSize(2.5e10f);
  ASSERT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  EXPECT_EQ(Validate().Last(0x1087), 0xFFFFFFFFu);
}

// Adding a stream returns the words it takes in a vertex: three floats take 3, four floats 4, and
// four bytes share 1. Ending the list packs the streams two to a word, the first in the low half,
// and returns the index of the last word used, which is 1 for three streams.
TEST_F(G3RegisterState, StreamsPackTwoToAWordAndMarkTheLast) {
  EXPECT_EQ(G3AddVertexStream(ctx(), 0, GL_FLOAT, 3, false), 3u);
  EXPECT_EQ(G3AddVertexStream(ctx(), 3, GL_FLOAT, 4, false), 4u);
  EXPECT_EQ(G3AddVertexStream(ctx(), 8, GL_UNSIGNED_BYTE, 4, true), 1u);
  std::array<uint32_t, 2> control{}, swizzle{};
  EXPECT_EQ(G3EndVertexStreams(ctx(), control, swizzle), 1u);
  // Within a half, the low four bits are the format, bits 8 to 12 the destination register, and
  // bit 13 marks the last stream. Here stream 0 has three floats for register 0, and stream 1 four
  // floats for register 3.
  EXPECT_EQ(control[0], 0x2 | 0x4000 | (0x3 | 3 << 8 | 0x4000) << 16);
  EXPECT_EQ(control[1], 0x4 | 8 << 8 | 0x8000 | 1 << 13) << "the third stream, normalised bytes, is the last";
  // A half holds a 3-bit source for each component. Four components give 0, 1, 2, 3, which is
  // 0x688 under the top four bits; with three floats the fourth source is 5 instead, which gives
  // 0xA88.
  EXPECT_EQ(swizzle[0], 0xFA88u | 0xF688u << 16);
  EXPECT_EQ(swizzle[1], 0xF688u);
  EXPECT_EQ(G3EndVertexStreams(ctx(), control, swizzle), 0u) << "the list is empty again";
}

// Validation gives the transform path its list of outputs again whenever the state changes what the engine hands on.
TEST_F(G3RegisterState, TheTransformPathHasAStreamForEachOutputThatTheStateUses) {
  struct Case {
    const char* name;
    void (*set)();
    uint32_t streams;
  };
  // The cases add up, and some take back what an earlier one set. Two-sided lighting is still on
  // in the last case but has no effect once lighting is off, which leaves three streams.
  const Case cases[] = {
      {"position and colour", [] {}, 2},
      {"colour sum", [] { glEnable(GL_COLOR_SUM_EXT); }, 4},
      {"lit", [] { glDisable(GL_COLOR_SUM_EXT), glEnable(GL_LIGHTING); }, 1 + 2 + 3 + 1},
      {"two-sided", [] { glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE); }, 1 + 2 + 3 + 4 + 1},
      {"fog coordinates",
       [] { glEnable(GL_FOG), glFogi(GL_FOG_COORDINATE_SOURCE_EXT, GL_FOG_COORDINATE_EXT), glDisable(GL_LIGHTING); },
       3},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    each.set();
    ASSERT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    // The whole front-end validation is run here, because the list of streams is not among the
    // register groups that the fixture's Validate sends.
    CoreValidateIfPending(ctx());
    const G3ContextState& layer = Layer();
    EXPECT_EQ(layer.streamCount, each.streams);
    // The same count has to stand in bits 2 to 6 of the shadow of 0x82D.
    EXPECT_EQ((layer.registerShadow[Register{0x82D}] >> 2) & 0x1F, each.streams);
    const uint32_t last = each.streams - 1;
    for (uint32_t stream = 0; stream < each.streams; ++stream) {
      // Even streams are in the low half of a word and odd ones in the high half: stream 5 is the
      // high half of word 2.
      const uint32_t half = layer.streamControlWords[stream / 2] >> (stream & 1) * 16 & 0xFFFF;
      EXPECT_EQ(half & 0xF, 3u) << "four floats";
      EXPECT_EQ(half >> 8 & 0x1F, stream) << "into its own register";
      // Only the last stream may carry the end mark.
      EXPECT_EQ((half >> 13 & 1) != 0, stream == last) << stream;
    }
  }
  // This follows from the last case: after position and colour, the fog coordinate is the third
  // stream, at index 2.
  EXPECT_EQ(Layer().outputStreams[static_cast<size_t>(g3::OutputAttribute::kFogCoordinate)], 2);
  EXPECT_TRUE(Layer().fogFromCoordinate);
}

// Only the low byte of 0x820 is compared, as the part that depends on the vertex sizes. The
// control word is also remembered: asking for the same sizes again writes nothing until
// G3EmitPerDrawState has run, after which it is sent once more.
TEST_F(G3RegisterState, TheEngineBudgetFollowsTheVertexSizes) {
  struct Case {
    uint32_t a, b, c, lowByte;
  };
  for (const Case& each : {Case{8, 8, 0, 0x45}, Case{7, 7, 7, 0x5A}, Case{40, 8, 0, 0x32}}) {
    const Written written = Emit([&] { G3EmitVertexEngineControl(ctx(), each.a, each.b, each.c); });
    EXPECT_EQ(written.Last(0x820) & 0xFF, each.lowByte);
  }
  EXPECT_TRUE(Emit([&] { G3EmitVertexEngineControl(ctx(), 40, 8, 0); }).writes.empty()) << "unchanged";
  Emit([&] { G3EmitPerDrawState(ctx()); });
  EXPECT_EQ(Emit([&] { G3EmitVertexEngineControl(ctx(), 40, 8, 0); }).Values(0x820).size(), 1u);
}

// The colour goes out as ordinary 32-bit floats, with red at 0x8CC and blue at 0x8CE. ElementsAre
// with one value also requires that each register is written only once.
TEST_F(G3RegisterState, UnlitDrawsSendTheSecondaryColour) {
  glSecondaryColor3fEXT(0.25f, 0.5f, 0.75f);
  glColor4f(1, 0, 0, 1);
  const Written written = Emit([&] { G3EmitPerDrawState(ctx()); });
  EXPECT_THAT(written.Values(0x8CC), ::testing::ElementsAre(std::bit_cast<uint32_t>(0.25f)));
  EXPECT_THAT(written.Values(0x8CE), ::testing::ElementsAre(std::bit_cast<uint32_t>(0.75f)));
}

// Saving puts the operation's own state on the card, and restoring has to bring back both the
// registers and the shadow. If the shadow were left behind, later validations would work from
// values that the card does not hold.
TEST_F(G3RegisterState, AnInternalOperationLeavesTheApplicationsStateAsItWas) {
  glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE);
  glEnable(GL_DEPTH_TEST);
  Validate();
  G3ContextState& layer = Layer();
  // The bit is set by hand, so that saving has something to turn off.
  layer.registerShadow[Register{0x10E9}] |= 1;
  layer.registerShadow[Register{0x13C7}] |= 1;
  const uint32_t colorMask = layer.registerShadow[Register{0x1383}];
  RenderStateSave save;
  const Written saved = Emit([&] { G3SaveRenderState(ctx(), {.depth = true}, save); });
  // A set bit in 0x1383 stops a component, so zero lets the operation write all four.
  EXPECT_EQ(saved.Last(0x1383), 0u) << "nothing masked during the operation";
  EXPECT_EQ(saved.Values(0x825).size(), 2u);
  EXPECT_EQ(saved.Last(0x10E9) & 1, 0u);
  // An operation with depth needs both the test bit and the write bit, even though the
  // application's state may have only one.
  EXPECT_EQ(saved.Last(0x13C0), 0x6u);
  const Written restored = Emit([&] { G3RestoreRenderState(ctx(), save); });
  EXPECT_EQ(restored.Last(0x1383), colorMask);
  EXPECT_EQ(layer.registerShadow[Register{0x1383}], colorMask);
  // The one thing that is not brought back: the restored shadow keeps this bit clear.
  EXPECT_EQ(layer.registerShadow[Register{0x10E9}] & 1, 0u) << "the coarse depth stays off after the operation";
  EXPECT_EQ(restored.Values(0x825).size(), 2u);
}

TEST_F(G3RegisterState, SwitchingTransformPathsPutsTheTransformHooksBack) {
  // A copy from before either switch, to show that a hook unrelated to transformation is left
  // alone.
  const LayerStateHooks before = *ctx().hooks;
  G3InstallSoftwareDispatch(ctx());
  // The installers change the table in place, so this reference also sees the second switch.
  LayerStateHooks& hooks = *ctx().hooks;
  EXPECT_EQ(hooks.UpdateCullStateTcl, &G3UpdateCullState);
  EXPECT_EQ(hooks.UpdateFogStateTcl, &G3UpdateFogState);
  EXPECT_EQ(hooks.UpdateClipPlanes, nullptr);
  EXPECT_EQ(hooks.UpdateMaterialState, nullptr);
  EXPECT_EQ(hooks.EmitCurrentAttributes, nullptr);

  G3InstallTclImmediateDispatch(ctx());
  // Pairs a member of the hook table with the procedure expected in it, so that one loop can
  // compare them all. A null procedure is an expected value too.
  struct Slot {
    ContextProc LayerStateHooks::*slot;
    ContextProc proc;
  };
  for (const Slot& each : {Slot{&LayerStateHooks::FlushTclState, G3FlushTclState},
                           Slot{&LayerStateHooks::EmitCurrentAttributes, G3EmitCurrentAttributes},
                           Slot{&LayerStateHooks::UpdateFogStateTcl, G3UpdateFogStateTcl},
                           Slot{&LayerStateHooks::UpdateTclLighting, G3UpdateLightingStateTcl},
                           Slot{&LayerStateHooks::UpdateCullStateTcl, G3UpdateCullStateTcl},
                           Slot{&LayerStateHooks::UpdateVertexShaderState, G3UpdateVertexShaderState},
                           Slot{&LayerStateHooks::UpdateMaterialState, G3UpdateMaterialState},
                           Slot{&LayerStateHooks::UpdateClipPlanes, G3UpdateClipPlanes},
                           Slot{&LayerStateHooks::UpdateCurvettaState, G3UpdateCurvettaState},
                           Slot{&LayerStateHooks::UpdateVertexBlendState, nullptr}}) {
    EXPECT_EQ(hooks.*each.slot, each.proc);
  }
  EXPECT_EQ(hooks.UpdateDepthState, before.UpdateDepthState);
  EXPECT_EQ(hooks.UpdateBlendState, &G3UpdateBlendState);

  // The engine's cull hook still reaches the register group.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_FRONT);
  // The shadow and the dirty bits are cleared, so whatever is found afterwards comes from the hook
  // alone.
  Layer().layerDirty = 0;
  Layer().registerShadow[Register{0x10AE}] = 0;
  hooks.UpdateCullStateTcl(ctx());
  EXPECT_NE(Layer().registerShadow[Register{0x10AE}] & 3, 0u);
  // Exactly one group is marked; a hook that marked more would have other registers sent for
  // nothing.
  EXPECT_EQ(Layer().layerDirty, 0x400u);
}

// Clip planes go with each draw and not with validation, hence G3EmitPerDrawState. Each enabled
// plane adds one write to 0x880 of 0x400 plus its index, in rising order: planes 1 and 4 give
// 0x401 and 0x404.
TEST_F(G3RegisterState, EachDrawSendsTheEnabledClipPlanes) {
  EXPECT_TRUE(Emit([&] { G3EmitPerDrawState(ctx()); }).Values(0x880).empty());
  glEnable(GL_CLIP_PLANE1);
  glEnable(GL_CLIP_PLANE4);
  EXPECT_THAT(Emit([&] { G3EmitPerDrawState(ctx()); }).Values(0x880), ::testing::ElementsAre(0x401u, 0x404u));
}

}  // namespace
}  // namespace zrv::test

namespace zrv::test {
namespace {

using namespace gl;

// The register fixture extended with a window that can be moved. The tests compare words already
// in the stream before and after the patch list is applied to them.
class G3WindowPatches : public G3RegisterState {
 protected:
  // Drawing into the window itself, whose position the submitted words must carry.
  void DrawIntoTheWindow() {
    // Neither colour buffer may be private, and the drawable may not flip; words for a private
    // buffer need no window position.
    for (DrawableBuffer* buffer : {drawable().frontLeft, drawable().backLeft}) buffer->isPrivate = false;
    drawable().flip.flippable = false;
  }
  // Moves the window on the screen; the front end finds the drawable's new place as it does before a draw.
  void MoveBy(int dx, int dy) {
    const Drawable& moved = drawable();
    MoveWindow(moved.window, moved.originX + dx, moved.originY + dy, moved.width, moved.height, FALSE);
    // Moving the window alone does not change the drawable. This call makes originX and originY
    // follow it, and the patches take the position from there.
    IcdUpdateDrawableGeometry(drawable());
  }
};

TEST_F(G3WindowPatches, AMovedWindowMovesTheViewportAndTheScissor) {
  DrawIntoTheWindow();
  glEnable(GL_SCISSOR_TEST);
  glScissor(4, 4, 8, 8);
  glViewport(0, 0, 32, 32);
  CoreValidateIfPending(ctx());
  // Called after the buffers were changed, so that the layer records patches for drawing into the
  // window.
  G3UpdateDrawBuffer(ctx());
  uint32_t* start = ctx().cursor->CommandWritePointer;
  const Written before = Emit([&] { G3EmitDirtyState(ctx()); });
  // A copy of the raw words, because the patches change them where they stand.
  const std::vector<uint32_t> original(start, ctx().cursor->CommandWritePointer);

  // The words are written for the window's own corner; the patches add where the window now stands.
  MoveBy(100, 50);
  G3ApplyPatchList(ctx(), PatchPass::kFirstSubmission);
  const Written after = Decode(start, ctx().cursor->CommandWritePointer);
  const auto x = static_cast<uint32_t>(drawable().originX), y = static_cast<uint32_t>(drawable().originY);
  // The whole origin is added, not only the distance moved, since the words were written for a
  // window at (0, 0).
  EXPECT_EQ(std::bit_cast<float>(after.Last(0x767)), std::bit_cast<float>(before.Last(0x767)) + static_cast<float>(x));
  EXPECT_EQ(std::bit_cast<float>(after.Last(0x769)), std::bit_cast<float>(before.Last(0x769)) + static_cast<float>(y));
  const uint32_t width = static_cast<uint32_t>(std::min(drawable().width, 2048));
  // The scissor is moved as well but stays within its limit. In a window 100 wide that stands at
  // column 100, column 4 goes from 1444 to 1544 and is held at 1440 + 99 = 1539.
  EXPECT_EQ(after.Last(0x10F8) & 0x1FFF, std::min((before.Last(0x10F8) & 0x1FFF) + x, 1440 + width - 1));
  EXPECT_EQ(after.Last(0x10F9) & 0x1FFF, std::min((before.Last(0x10F9) & 0x1FFF) + x, 1440 + width - 1));

  // Applied once; the list is then empty until new words are recorded.
  G3ResetPatchList(ctx());
  // Applying a patch twice would add the origin twice, so the words must not change again after
  // the reset.
  const std::vector<uint32_t> patched(start, ctx().cursor->CommandWritePointer);
  G3ApplyPatchList(ctx(), PatchPass::kFirstSubmission);
  EXPECT_EQ(std::vector<uint32_t>(start, ctx().cursor->CommandWritePointer), patched);
  // Shows that the first application did change the stream, without which the comparison above
  // would prove nothing.
  EXPECT_NE(patched, original);
}

// The buffers are left private here, so the list has nothing to apply and the words stay the same
// bit for bit although the window moved.
TEST_F(G3WindowPatches, AnOffScreenBufferRecordsNoWindowPatches) {
  glEnable(GL_SCISSOR_TEST);
  glScissor(4, 4, 8, 8);
  CoreValidateIfPending(ctx());
  G3UpdateDrawBuffer(ctx());
  uint32_t* start = ctx().cursor->CommandWritePointer;
  Emit([&] { G3EmitDirtyState(ctx()); });
  const std::vector<uint32_t> written(start, ctx().cursor->CommandWritePointer);
  MoveBy(100, 0);
  G3ApplyPatchList(ctx(), PatchPass::kFirstSubmission);
  EXPECT_EQ(std::vector<uint32_t>(start, ctx().cursor->CommandWritePointer), written);
}

TEST_F(G3RegisterState, AWideDrawableShiftsItsCoordinatesLeft) {
  OpenBoardContext({0, 0, 3000, 100});
  // The new context starts on a stream of its own choosing, so the test's stream has to be
  // installed again.
  UseOwnStream(16384);
  const Written full = Emit([&] { G3EmitFullState(ctx()); });
  ASSERT_FALSE(full.writes.empty());
  EXPECT_EQ(full.writes.front(), std::pair(0x10A4u, 0xEFE0u)) << "the buffer begins with it";
  glEnable(GL_SCISSOR_TEST);
  glScissor(400, 0, 100, 10);
  G3UpdateScissor(ctx());
  const Written scissor = Emit([&] { G3EmitDirtyState(ctx()); });
  // The corners stand on the coarse grid's bias of 1440, less the 3000 - 2656 columns beyond the widest drawable
  // that needs no shift; the 100-row drawable's rows count from its top.
  constexpr uint32_t kBias = 1440, kShift = 3000 - 2656;
  // GL counts rows from the bottom and the register from the top: rows 0 to 9 of 100 become 90 to
  // 99. Columns 400 to 499 become 400 - 344 + 1440 = 1496 and 499 - 344 + 1440 = 1595.
  EXPECT_EQ(scissor.Last(0x10F8), (400 - kShift + kBias) | (100 - 10 + kBias) << 13)
      << std::hex << scissor.Last(0x10F8);
  EXPECT_EQ(scissor.Last(0x10F9), (499 - kShift + kBias) | (99 + kBias) << 13) << std::hex << scissor.Last(0x10F9);
}

// First one draw buffer, then two. Bits 5 and 6 of 0x1380 hold the number of buffers less one, and
// the buffers' addresses go to 0x138A and 0x138B in order.
TEST_F(G3RegisterState, TheRenderTargetNamesTheDrawBuffersAndTheDepthBuffer) {
  // Read where the driver writes them: the submission patches the addresses that these words record.
  UseDriversStream();
  const DrawableBuffer& color = *drawable().backLeft;
  ASSERT_EQ(color.format, kSurfaceArgb8888);
  const Written one = Emit([&] {
    G3UpdateRenderTarget(ctx());
    G3EmitDirtyState(ctx());
  });
  EXPECT_EQ(one.Last(0x1393), 0xAu) << "the caches are flushed first";
  EXPECT_EQ(one.Last(0x13C6), 3u);
  EXPECT_EQ(one.Last(0x138A), HwColorBuffer(ctx()).gpuAddress);
  EXPECT_EQ(one.Last(0x138B), 0u) << "one buffer";
  EXPECT_EQ(one.Last(0x1380) >> 5 & 3, 0u);
  EXPECT_EQ(one.Last(0x138E) >> 21 & 0xF, 6u) << "the colour format's code";
  // The pitch is stored without a shift; the mask leaves out the lowest bit here and the lowest
  // two for the depth buffer below, so the pitches have to be even and a multiple of four.
  EXPECT_EQ(one.Last(0x138E) & 0x3FFE, color.pitchPixels) << "the pitch in pixels, where it stands";
  ASSERT_TRUE(ctx().ancillaryFormat->hasDepth);
  EXPECT_EQ(one.Last(0x13C8), drawable().depth->gpuAddress);
  EXPECT_EQ(one.Last(0x13C9) & 0x3FFC, drawable().depth->pitchPixels);

  glDrawBuffer(GL_FRONT_AND_BACK);
  CoreValidateIfPending(ctx());
  const Written two = Emit([&] {
    G3UpdateRenderTarget(ctx());
    G3EmitDirtyState(ctx());
  });
  EXPECT_EQ(two.Last(0x1380) >> 5 & 3, 1u) << "front and back";
  // With both buffers selected, the front one takes the first address and the back one moves to
  // the second.
  EXPECT_EQ(two.Last(0x138A), drawable().frontLeft->gpuAddress);
  EXPECT_EQ(two.Last(0x138B), color.gpuAddress);
}

// Each listed register has to be written exactly once: a missing one would leave the card with an
// older value, and a second write would mean that two groups claim the same register.
TEST_F(G3RegisterState, TheFullStateCarriesEveryGroup) {
  const Written full = Emit([&] { G3EmitFullState(ctx()); });
  for (const uint32_t reg : {0x1393u, 0x13C6u, 0x138Au, 0x138Eu, 0x10AEu, 0x10A2u, 0x108Du, 0x82Cu,  0x8A2u,
                             0x1006u, 0x766u,  0x888u,  0x1087u, 0x1386u, 0x1380u, 0x1383u, 0x10F8u, 0x10F9u,
                             0x12F5u, 0x1381u, 0x1382u, 0x13C8u, 0x13C1u, 0x13C0u, 0x10E9u, 0x10B0u, 0x1041u}) {
    EXPECT_EQ(full.Values(reg).size(), 1u) << std::hex << reg;
  }
  EXPECT_EQ(full.Last(0x8A2), 0x750000u);
  // With the test off the scissor is the whole 100-pixel square window, its corners on the coarse grid's bias of 1440.
  EXPECT_EQ(full.Last(0x10F8), 1440u | 1440u << 13) << std::hex << full.Last(0x10F8);
  // Corners are inclusive, so a side of 100 pixels ends at 99 + 1440 = 1539.
  EXPECT_EQ(full.Last(0x10F9), (99 + 1440u) | (99 + 1440u) << 13) << std::hex << full.Last(0x10F9);
  EXPECT_EQ(full.Last(0x1004), 0x66666666u) << "the coarse sample grid";
}

}  // namespace
}  // namespace zrv::test
