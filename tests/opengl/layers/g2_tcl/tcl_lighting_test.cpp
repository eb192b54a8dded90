// The vertex engine's lighting and Curvetta words, as validation sends them after GL calls.
#include <bit>
#include <cmath>
#include <optional>

#include "opengl/base/implementation_limits.h"
#include "opengl/base/limits.h"
#include "opengl/context/state_change.h"
#include "opengl/layers/g2/draw/immediate.h"
#include "opengl/layers/g2/draw/material_entries.h"
#include "opengl/layers/g2/state/clip_planes.h"
#include "opengl/layers/g2/state/hooks.h"
#include "opengl/layers/g2/state/tcl_lighting.h"
#include "opengl/layers/g2/state/tcl_state.h"
#include "opengl/layers/g2/state/tcl_transform.h"
#include "opengl/layers/g2/validate/slots.h"
#include "opengl/state/context_proc.h"
#include "opengl/state/curvetta_state.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/engine_settings.h"
#include "opengl/state/layer_hooks.h"
#include "tests/opengl/layers/g2_state/g2_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::FloatEq;
using ::testing::FloatNear;
using ::testing::Pointwise;

// The low half of a header is the first register and the high half is the number of data words
// less one. 0x0001089A therefore carries two words, for 0x89A and 0x89B, and 0x0003089C carries
// four, for 0x89C to 0x89F.
constexpr uint32_t kLightingHeader = 0x0001089A;
constexpr uint32_t kLightFlagsHeader = 0x0003089C;
constexpr uint32_t kTessellationHeader = 0x00030884;
constexpr GLfloat kBlack[] = {0, 0, 0, 1};

// Each test makes GL calls, collects the words that validation writes for them, and picks packets
// or memory slots out of those words. A lookup that finds nothing gives nullopt, so a test can
// also assert that something was not sent.
class TclLighting : public G2Test {
 protected:
  // Set in the constructor because GoogleTest runs SetUp, where the base fixture does its work,
  // only after construction.
  TclLighting() { hardwareTransform = true; }

  // The words that validation writes for the changes made so far.
  Words Validated() {
    // Only the words written during this call are returned, so a test that wants to see one change
    // alone validates first to use up whatever is pending.
    return Emitted([&] { CoreValidateIfPending(*ctx); });
  }

  // The data of the last packet with that header.
  static std::optional<Words> Packet(const Words& words, uint32_t header, size_t data) {
    std::optional<Words> found;
    // The bound leaves room for the header and all its data, so a packet cut off by the end of the
    // words is not reported. The scan goes on after a match, which makes a later packet replace an
    // earlier one.
    for (size_t at = 0; at + data < words.size(); ++at) {
      if (words[at] == header) found = Words(words.begin() + at + 1, words.begin() + at + 1 + data);
    }
    return found;
  }

  // The floats last written to a vector slot, or to a scalar slot.
  static std::optional<std::vector<float>> Vector(const Words& words, uint32_t slot) {
    std::optional<std::vector<float>> found;
    for (size_t at = 0; at + 3 < words.size(); ++at) {
      // A write to vector memory is an address packet, 0x880 followed by the slot with 0x10000
      // set, and then a data packet. Only a run that begins at the slot matches; a slot filled
      // from the middle of a longer run is not found under its own number.
      if (words[at] != 0x880 || words[at + 1] != (slot | 0x10000)) continue;
      // The count field holds the number of floats less one: a data header of 0x00028881 gives 2 +
      // 1 = 3 floats.
      const size_t count = (words[at + 2] >> 16 & 0x3FFF) + 1;
      if ((words[at + 2] & 0xFFFF) != 0x8881 || at + 3 + count > words.size()) continue;
      // Empties the result of an earlier match, so floats from two writes to the same slot are
      // never joined.
      found.emplace();
      for (size_t i = 0; i < count; ++i) found->push_back(std::bit_cast<float>(words[at + 3 + i]));
    }
    return found;
  }
  static std::optional<float> Scalar(const Words& words, uint32_t slot) {
    std::optional<float> found;
    for (size_t at = 0; at + 3 < words.size(); ++at) {
      // Scalars have an address port and a data port of their own. The data header 0x8883 has a
      // count field of zero, so exactly one float follows.
      if (words[at] == 0x882 && words[at + 1] == (slot | 0x10000) && words[at + 2] == 0x8883) {
        found = std::bit_cast<float>(words[at + 3]);
      }
    }
    return found;
  }

  uint32_t Control(const Words& words) {
    const auto packet = Packet(words, kLightingHeader, 2);
    // Without a packet the result has every bit set, so a check that some bit is clear fails
    // instead of passing on a control word that was never sent.
    return packet ? (*packet)[0] : ~0u;
  }
};

TEST_F(TclLighting, TheEngineTakesItsOwnHooksAndTheProcessorEmptiesThem) {
  // A reference to the context's own table, so the checks below see what each install call changes
  // in it.
  const LayerStateHooks& hooks = *ctx->hooks;
  EXPECT_EQ(hooks.UpdateTclLighting, G2UpdateTclLighting);
  EXPECT_EQ(hooks.UpdateFogStateTcl, G2UpdateFogStateTcl);
  EXPECT_EQ(hooks.UpdateCullStateTcl, G2UpdateCullStateTcl);
  EXPECT_EQ(hooks.UpdateCurvettaState, G2UpdateCurvettaState);
  EXPECT_EQ(hooks.FlushTclState, G2FlushTclState);
  EXPECT_EQ(hooks.EmitCurrentAttributes, G2EmitCurrentAttributes);
  EXPECT_EQ(hooks.UpdateVertexBlendState, G2UpdateVertexBlendState);
  EXPECT_EQ(hooks.UpdateMaterialState, G2UpdateMaterialState);
  EXPECT_EQ(hooks.UpdateClipPlanes, G2UpdateClipPlanes);
  G2InstallNonTclStateHooks(*ctx);
  for (ContextProc hook : {hooks.FlushTclState, hooks.EmitCurrentAttributes, hooks.UpdateVertexBlendState,
                           hooks.UpdateMaterialState, hooks.UpdateClipPlanes, hooks.UpdateCurvettaState}) {
    EXPECT_EQ(hook, nullptr);
  }
  // Lighting is the exception among the hooks checked here: the processor's path puts its own
  // function there instead of leaving it empty.
  EXPECT_EQ(hooks.UpdateTclLighting, G2UpdateLightingState);
  G2InstallTclStateHooks(*ctx);
  EXPECT_EQ(hooks.UpdateTclLighting, G2UpdateTclLighting);
}

TEST_F(TclLighting, ALitSceneSendsTheControlWordTheSlotMapAndEachLight) {
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  const Words words = Validated();
  // On, lights at infinity, a specular light, one colour, and the plain form; bit 8 stays from the starting word.
  constexpr uint32_t kControl = 0x18000 | 0x7000 | 0x100 | 0x63;
  EXPECT_THAT(Packet(words, kLightingHeader, 2).value(), ElementsAre(kControl, 0x98765432u));
  EXPECT_THAT(Packet(words, kLightFlagsHeader, 4).value(), ElementsAre(0x5u, 0u, 0u, 0u));  // On and specular.
  EXPECT_THAT(Vector(words, 48).value(), ElementsAre(1.0f, 1.0f, 1.0f, 1.0f));              // Light 0's diffuse.
  // A light's vectors lie at a base slot plus the light's number, so light 0 has its diffuse at 48
  // and its position at 64. This is GL's default position, whose w of 0 puts the light at
  // infinity.
  EXPECT_THAT(Vector(words, 64).value(), Pointwise(FloatNear(1e-6f), std::vector{0.0f, 0.0f, 1.0f, 0.0f}));
  EXPECT_THAT(Vector(words, 80).value(), ElementsAre(0.0f, 0.0f, 1.0f));  // Quadratic, linear, constant.
  EXPECT_THAT(Vector(words, 0x5E).value(), ElementsAre(0.0f, 0.0f, 1.0f, 1.0f));
  EXPECT_FALSE(Vector(words, 49)) << "light 1 is off";
  // The words above were only captured from the stream; the registers can be compared once the
  // card has carried them out.
  Settle();
  EXPECT_EQ(CardRegister(0x89B), 0x98765432u);
  EXPECT_EQ(CardRegister(0x89C), 0x5u);

  const Words again = Validated();
  EXPECT_FALSE(Vector(again, 48)) << "an unchanged light is not sent again";
}

TEST_F(TclLighting, TheControlWordFollowsTheLightingState) {
  struct Case {
    const char* name;
    // The lambdas capture nothing, so they convert to plain function pointers.
    void (*set)();
    uint32_t set_bits, clear_bits;
  };
  const Case cases[] = {
      {"normalised", [] { glEnable(GL_NORMALIZE); }, 0x8, 0x2},
      {"rescaled", [] { glDisable(GL_NORMALIZE), glEnable(GL_RESCALE_NORMAL); }, 0x10, 0x2 | 0x8},
      {"a local viewer", [] { glDisable(GL_RESCALE_NORMAL), glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1); }, 0x4, 0x2},
      {"separate specular",
       [] {
         // The local viewer left on by the case before would keep bit 0x2 clear, and this case
         // expects it set again.
         glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 0);
         glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
       },
       0x2, 0x40},
      {"two faces", [] { glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1); }, 0x400, 0x18000},
      {"a clip plane", [] { glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0), glEnable(GL_CLIP_PLANE0); }, 0, 0x18000},
      {"no specular light", [] { glDisable(GL_CLIP_PLANE0), glLightfv(GL_LIGHT0, GL_SPECULAR, kBlack); }, 0x18000,
       0x20},
  };
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  Validated();
  // The cases build on each other: each starts from the state the last one left and first undoes
  // what would disturb its own bits, so their order matters.
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    each.set();
    const uint32_t control = Control(Validated());
    EXPECT_EQ(control & each.set_bits, each.set_bits);
    EXPECT_EQ(control & each.clear_bits, 0u);
    // Lighting stays enabled throughout, so bit 0 and the 0x7000 field must survive every change.
    EXPECT_EQ(control & 0x7001, 0x7001u);
  }
}

TEST_F(TclLighting, EachLightsFlagWordAndVectorsFollowItsParameters) {
  glEnable(GL_LIGHTING);
  // Light 1 is black in diffuse and specular by default, unlike light 0, which is why the specular
  // bit 0x4 is missing from the flags expected below.
  glEnable(GL_LIGHT1);
  const GLfloat ambient[] = {0.5f, 0, 0, 1};
  const GLfloat position[] = {1, 2, 3, 1};
  const GLfloat direction[] = {0, 0, -1};
  glLightfv(GL_LIGHT1, GL_AMBIENT, ambient);
  // The modelview matrix is still the identity, so the position reaches the engine with the
  // numbers given here.
  glLightfv(GL_LIGHT1, GL_POSITION, position);
  glLightfv(GL_LIGHT1, GL_SPOT_DIRECTION, direction);
  glLightf(GL_LIGHT1, GL_SPOT_CUTOFF, 60);
  glLightf(GL_LIGHT1, GL_SPOT_EXPONENT, 4);
  glLightf(GL_LIGHT1, GL_LINEAR_ATTENUATION, 0.5f);
  glLightf(GL_LIGHT1, GL_CONSTANT_ATTENUATION, 2);
  const Words words = Validated();
  // Light 1 is in the high half of the first word: on, ambient, local, spot and both attenuations.
  EXPECT_THAT(Packet(words, kLightFlagsHeader, 4).value(),
              ElementsAre((0x1u | 0x2 | 0x8 | 0x10 | 0x40 | 0x80) << 16, 0u, 0u, 0u));
  EXPECT_EQ(Control(words) & 0x2, 0u) << "a local light keeps the engine in eye space";
  EXPECT_THAT(Vector(words, 41).value(), ElementsAre(0.5f, 0.0f, 0.0f, 1.0f));
  EXPECT_THAT(Vector(words, 65).value(), ElementsAre(1.0f, 2.0f, 3.0f, 1.0f));
  // The spot direction is sent negated: (0, 0, -1) from GL arrives as (0, 0, 1).
  EXPECT_THAT(Vector(words, 73).value(), Pointwise(FloatNear(1e-6f), std::vector{0.0f, 0.0f, 1.0f, 0.0f}));
  EXPECT_THAT(Vector(words, 81).value(), ElementsAre(0.0f, 0.5f, 2.0f));
  EXPECT_THAT(Scalar(words, 17).value(), FloatNear(0.5f, 1e-6f));  // The cosine of the cut-off.
  EXPECT_THAT(Scalar(words, 25).value(), FloatEq(4.0f));
  // The largest finite float, compared by its bits so that no rounding tolerance hides a different
  // value.
  EXPECT_EQ(std::bit_cast<uint32_t>(Scalar(words, 41).value()), 0x7F7FFFFFu);

  glDisable(GL_LIGHT1);
  EXPECT_THAT(Packet(Validated(), kLightFlagsHeader, 4).value(),
              ElementsAre((0x2u | 0x8 | 0x10 | 0x40 | 0x80) << 16, 0u, 0u, 0u))
      << "a light that is off only loses its first bit";
}

TEST_F(TclLighting, ChangingTheLightingSpaceSendsTheLightsAtInfinityAgain) {
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  Validated();
  // Normalising moves lighting from object space to eye space, which clears bit 0x2. The light
  // itself has not changed, but its direction must be expressed in the new space.
  glEnable(GL_NORMALIZE);
  const Words eyeSpace = Validated();
  EXPECT_EQ(Control(eyeSpace) & 0x2, 0u);
  EXPECT_TRUE(Vector(eyeSpace, 64)) << "the direction, now in eye space";
  glDisable(GL_NORMALIZE);
  EXPECT_TRUE(Vector(Validated(), 64)) << "and back in object space";
}

TEST_F(TclLighting, UnlitTheEngineStillGetsItsControlWords) {
  struct Case {
    const char* name;
    void (*set)();
    uint32_t control, slotMap;
  };
  const Case cases[] = {
      {"plain", [] { glEnable(GL_NORMALIZE); }, 0x1F140, 0x98765432},
      {"a clip plane", [] { glEnable(GL_CLIP_PLANE0); }, 0x07140, 0x98765432},
      {"fog and a colour sum", [] { glDisable(GL_CLIP_PLANE0), glEnable(GL_FOG), glEnable(GL_COLOR_SUM_EXT); }, 0x1F140,
       0x98763432},
      {"a sphere map for a unit whose texturing is off",
       [] {
         // With fog off the slot map returns to its usual value although the colour sum stays
         // enabled: the changed digit, 5 to 3, needs both.
         glDisable(GL_FOG), glDisable(GL_NORMALIZE), glEnable(GL_RESCALE_NORMAL);
         glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
         glEnable(GL_TEXTURE_GEN_S);
       },
       0x1F140, 0x98765432},
      {"a sphere map with rescaled normals", [] { glEnable(GL_TEXTURE_2D); }, 0x1F140 | 0x14, 0x98765432},
      {"a normal map, normalised",
       [] {
         // GL_TEXTURE_2D is still enabled from the case before. Generated coordinates that use the
         // normal bring in the normal bits even without lighting: 0x8 for normalising here, 0x10
         // for rescaling above, each together with 0x4.
         glDisable(GL_RESCALE_NORMAL), glEnable(GL_NORMALIZE);
         glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_NORMAL_MAP);
       },
       0x1F140 | 0xC, 0x98765432},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    each.set();
    // Some cases expect the same words as the one before, so lighting is marked by hand to make
    // sure there is a packet to compare.
    CoreMarkDirty(*ctx, DirtyBitA::kLighting);
    EXPECT_THAT(Packet(Validated(), kLightingHeader, 2).value(), ElementsAre(each.control, each.slotMap));
  }
}

TEST_F(TclLighting, ASettingKeepsThePlainFormOff) {
  ctx->engineSettings->fixedLightingControl = true;
  // The setting is written directly, not through a GL call, so nothing else marks the lighting as
  // changed.
  CoreMarkDirty(*ctx, DirtyBitA::kLighting);
  // The unlit word 0x1F140 without the plain form's bits 0x18000 is 0x7140.
  EXPECT_EQ(Control(Validated()), 0x7140u);
  glEnable(GL_LIGHTING);
  EXPECT_EQ(Control(Validated()) & 0x18000, 0u);
}

// The engine culls only outside the plain form: entering it restarts the engine's mode and clears its culling.
TEST_F(TclLighting, ThePlainFormSuppressesTheEnginesCulling) {
  const auto engineCulling = [&] {  // Bits 30-29 of 0x8B0.
    Settle();
    return CardRegister(0x8B0) >> 29 & 3;
  };
  glEnable(GL_LIGHTING);
  // Two-sided lighting and a clip plane each rule out the plain form, so both must be undone
  // before the engine can enter it.
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
  glEnable(GL_CLIP_PLANE0);
  glEnable(GL_CULL_FACE);
  Validated();
  EXPECT_FALSE(Layer().tclCullingSuppressed);
  EXPECT_EQ(engineCulling(), 2u);

  glDisable(GL_CLIP_PLANE0);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
  const Words words = Validated();
  EXPECT_TRUE(Layer().tclCullingSuppressed);
  EXPECT_EQ(engineCulling(), 0u);
  EXPECT_THAT(words, ::testing::IsSupersetOf({0x8A1u, 0x8B0u}));
  // A new cull face while culling is suppressed must not switch the engine's culling back on.
  glCullFace(GL_FRONT);
  Validated();
  EXPECT_EQ(engineCulling(), 0u);
}

TEST_F(TclLighting, TheConstantsGoAgainFromWhatWasKept) {
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_LIGHT3);
  const Words first = Validated();
  // No GL state has changed since the first validation, so these words can come only from values
  // kept earlier.
  const Words again = Emitted([&] { G2EmitLightingConstants(*ctx); });
  for (uint32_t slot : {0x5Cu, 0x5Eu, 40u, 48u, 56u, 64u, 72u, 43u, 51u, 59u, 67u, 75u}) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(Vector(again, slot), Vector(first, slot));
  }
  EXPECT_EQ(Vector(again, 80), Vector(first, 80));
  // Scalars are numbered like the vectors: the cut-off cosines start at 16, so light 3 has 19.
  EXPECT_EQ(Scalar(again, 19), Scalar(first, 19));
  EXPECT_FALSE(Vector(again, 41)) << "light 1 is off";

  const Words vectors = Emitted([&] { G2EmitLightVectors(*ctx); });
  EXPECT_TRUE(Vector(vectors, 0x5E));
  EXPECT_EQ(Vector(vectors, 64), Vector(first, 64));
  EXPECT_EQ(Vector(vectors, 75), Vector(first, 75));
  EXPECT_FALSE(Vector(vectors, 48)) << "colours do not follow the matrices";
}

// Validation hands patches to the processor, which tessellates what it transforms; the hook is what programs the
// engine for them.
class TclCurvetta : public TclLighting {
 protected:
  void SetUp() override {
    // The base must run first, since glEnable needs the context it makes current.
    TclLighting::SetUp();
    glEnable(GL_PN_TRIANGLES_ZRV);
  }
  Words Updated() {
    // Calls the hook directly instead of validating, and so gets the engine's words whichever path
    // validation would choose.
    return Emitted([&] { G2UpdateCurvettaState(*ctx); });
  }
};

TEST_F(TclCurvetta, TheEngineTessellatesAtTheClampedLevel) {
  glPNTrianglesfZRV(GL_PN_TRIANGLES_TESSELATION_LEVEL_ZRV, 6.5f);
  // The fraction of the level is dropped: 6.5 becomes 6, and (6 | 0x100) << 2 is 0x418. With the
  // limit at 4 below, the same formula gives 0x410.
  EXPECT_EQ(Packet(Updated(), kTessellationHeader, 4).value()[0], (6u | 0x100) << 2);
  ctx->limits->maxCurvettaLevel = 4;  // The level is clamped when it is sent, not only when it is set.
  CoreMarkDirty(*ctx, DirtyBitA::kCurvetta);
  glEnable(GL_LIGHTING);
  const Words words = Updated();
  const auto tessellation = Packet(words, kTessellationHeader, 4);
  ASSERT_TRUE(tessellation);
  EXPECT_EQ((*tessellation)[0], 0x410u);
  EXPECT_EQ((*tessellation)[1], 0x550000u);
  // Lit, cubic points and quadratic normals.
  EXPECT_EQ((*tessellation)[2], 0x111100u | 0x100 | 0x3 | 0x20);
  EXPECT_EQ((*tessellation)[3], 1u << 28);
  // The mask picks out the bits that differ between the two ways of tessellating: 0x140002 when
  // the engine does it, 0x240000 when the processor does.
  EXPECT_EQ(Layer().shadow.tcl.control & 0x3C0002, 0x140002u);
  EXPECT_THAT(Vector(words, 0x66).value(),
              ElementsAre(FloatEq(1.0f / 3), FloatEq(1.0f / 6), FloatEq(0.25f), FloatEq(0.0f)));
  Settle();
  EXPECT_EQ(CardRegister(0x884), 0x410u);
  EXPECT_EQ(CardRegister(0x820) & 0x3C0002, 0x140002u);
}

TEST_F(TclCurvetta, TheModesAndTexturesShapeTheInputWords) {
  glPNTrianglesiZRV(GL_PN_TRIANGLES_POINT_MODE_ZRV, GL_PN_TRIANGLES_POINT_MODE_LINEAR_ZRV);
  glPNTrianglesiZRV(GL_PN_TRIANGLES_NORMAL_MODE_ZRV, GL_PN_TRIANGLES_NORMAL_MODE_LINEAR_ZRV);
  glEnable(GL_COLOR_SUM_EXT);
  glEnable(GL_TEXTURE_2D);
  const auto tessellation = Packet(Updated(), kTessellationHeader, 4);
  ASSERT_TRUE(tessellation);
  // Unlit with a secondary colour, two coordinates on unit 0, linear points and normals.
  EXPECT_EQ((*tessellation)[2], 2u << 24 | 1u << 12 | 0x100 | 0x1 | 0x10);
  EXPECT_EQ((*tessellation)[3], 0u);
}

TEST_F(TclCurvetta, OnTheProcessorTheEnginePassesVerticesOnAndTheTablesAreBuilt) {
  // Set before the update, which reads it to choose between programming the engine and building
  // the processor's tables.
  Layer().softwareCurvetta = true;
  glPNTrianglesiZRV(GL_PN_TRIANGLES_TESSELATION_LEVEL_ZRV, 3);
  const Words words = Updated();
  EXPECT_FALSE(Packet(words, kTessellationHeader, 4));
  EXPECT_EQ(Layer().shadow.tcl.control & 0x3C0002, 0x240000u);
  // Building the tables uses up the marks for the parts that changed.
  EXPECT_TRUE(ctx->dirty->DirtyCurvettaParts.Empty());
  EXPECT_EQ(ctx->curvetta->level, 3);
  EXPECT_THAT(words, ::testing::IsSupersetOf({0x8A1u, 0x820u}));

  // Turning patches off must leave the engine passing vertices on, so the same control bits are
  // expected after a full validation.
  glDisable(GL_PN_TRIANGLES_ZRV);
  Validated();
  EXPECT_EQ(Layer().shadow.tcl.control & 0x3C0002, 0x240000u);
}

}  // namespace
}  // namespace zrv::test
