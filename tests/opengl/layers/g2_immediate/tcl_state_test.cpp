// The hardware transform's fog, culling and colour sources, and the fog factor of each vertex.
#include <bit>
#include <cmath>

#include "opengl/layers/common/staging.h"
#include "opengl/layers/g2/state/hooks.h"
#include "opengl/layers/g2/state/tcl_state.h"
#include "opengl/layers/g2/validate/slots.h"
#include "opengl/state/context_proc.h"
#include "opengl/state/current_state.h"
#include "opengl/state/layer_hooks.h"
#include "opengl/state/staging_state.h"
#include "tests/opengl/layers/g2_state/g2_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;
using ::testing::FloatNear;

// Sets fog, culling, lighting and colour-material state through GL, runs the matching update
// function by hand, and checks the words it emits or the register it leaves after Settle. The
// per-vertex fog functions are run in pairs, one writing to the stream and one to the staging
// arrays, which have to agree. The last test swaps the hook table over to the software path. Cases
// within a test often build on the state left by the ones before, so their order matters.
uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

using TclState = G2Test;

TEST_F(TclState, TheColourSourcesFollowColourMaterialAndLighting) {
  struct Case {
    const char* name;
    void (*set)();
    uint32_t select;
  };
  // The low byte is the front face and the high byte the back, with two bits each for emission,
  // ambient, diffuse and specular from the bottom up. Ambient and diffuse on both faces give (0x04
  // | 0x10) in each byte, 0x1414. Unlit, every field is 1, except that a colour sum clears the
  // front's ambient field. The settings add up from case to case.
  const Case cases[] = {
      {"unlit", [] {}, 0x5555},
      {"unlit with a colour sum", [] { glEnable(GL_COLOR_SUM_EXT); }, 0x5551},
      {"lit", [] { glDisable(GL_COLOR_SUM_EXT), glEnable(GL_LIGHTING); }, 0x0000},
      {"both faces' ambient and diffuse", [] { glEnable(GL_COLOR_MATERIAL); }, 0x1414},
      {"the back's emission", [] { glColorMaterial(GL_BACK, GL_EMISSION); }, 0x0100},
      {"the front's specular", [] { glColorMaterial(GL_FRONT, GL_SPECULAR); }, 0x0040},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    each.set();
    G2UpdateColorSourceSelect(*ctx);
    Settle();
    // The upper half of the register is masked off, since the sources take just the low 16 bits.
    EXPECT_EQ(CardRegister(0x860) & 0xFFFF, each.select);
  }
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  // The index is worked out from the context's state, so the map can be looked up without another
  // update or Settle.
  EXPECT_EQ(ColorMaterialSourceTable[G2ColorMaterialIndex(*ctx)].map, 0xF22F1221u);
}

// Every colour-material parameter on every face: the card's select word and the map that the list replays read.
TEST_F(TclState, EachColourMaterialChoiceTakesItsColoursFromTheVertex) {
  struct Case {
    GLenum face, mode;
    uint32_t select, map;
  };
  // The map has one hex digit per colour in the same order, the front in the low half and the back
  // in the high half. A 2 marks a colour taken from the vertex; the others read 1 on the front and
  // F on the back. For GL_BACK with GL_AMBIENT the 2 is the second digit of the high half:
  // 0xFF2F1111.
  const Case cases[] = {
      {GL_FRONT, GL_AMBIENT, 0x0004, 0xFFFF1121},
      {GL_BACK, GL_AMBIENT, 0x0400, 0xFF2F1111},
      {GL_FRONT_AND_BACK, GL_AMBIENT, 0x0404, 0xFF2F1121},
      {GL_FRONT, GL_DIFFUSE, 0x0010, 0xFFFF1211},
      {GL_BACK, GL_DIFFUSE, 0x1000, 0xF2FF1111},
      {GL_FRONT_AND_BACK, GL_DIFFUSE, 0x1010, 0xF2FF1211},
      {GL_FRONT, GL_SPECULAR, 0x0040, 0xFFFF2111},
      {GL_BACK, GL_SPECULAR, 0x4000, 0x2FFF1111},
      {GL_FRONT_AND_BACK, GL_SPECULAR, 0x4040, 0x2FFF2111},
      {GL_FRONT, GL_EMISSION, 0x0001, 0xFFFF1112},
      {GL_BACK, GL_EMISSION, 0x0100, 0xFFF21111},
      {GL_FRONT_AND_BACK, GL_EMISSION, 0x0101, 0xFFF21112},
      {GL_FRONT, GL_AMBIENT_AND_DIFFUSE, 0x0014, 0xFFFF1221},
      {GL_BACK, GL_AMBIENT_AND_DIFFUSE, 0x1400, 0xF22F1111},
      {GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, 0x1414, 0xF22F1221},
  };
  glEnable(GL_LIGHTING);
  glEnable(GL_COLOR_MATERIAL);
  for (const Case& each : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << each.face << " " << each.mode);
    glColorMaterial(each.face, each.mode);
    G2UpdateColorSourceSelect(*ctx);
    Settle();
    EXPECT_EQ(CardRegister(0x860) & 0xFFFF, each.select);
    EXPECT_EQ(ColorMaterialSourceTable[G2ColorMaterialIndex(*ctx)].map, each.map);
  }
  // Lighting stays on here, so a select of 0 and a map without a 2 show that the sources go back
  // to the material once tracking is off.
  glDisable(GL_COLOR_MATERIAL);
  G2UpdateColorSourceSelect(*ctx);
  Settle();
  EXPECT_EQ(CardRegister(0x860) & 0xFFFF, 0u);
  EXPECT_EQ(ColorMaterialSourceTable[G2ColorMaterialIndex(*ctx)].map, 0xFFFF1111u);
}

// The fog computation is bits 9-8 of 0x8B0: none, exponential, exponential squared or linear.
TEST_F(TclState, FogFromDepthOrAProgramSendsItsModeAndConstants) {
  // Relies on the 0x8B0 value being the last word emitted, which holds for each use below but not
  // when a fog factor follows it.
  const auto fogMode = [](const Words& words) { return words.back() >> 8 & 3; };
  glEnable(GL_FOG);
  glFogi(GL_FOG_MODE, GL_LINEAR);
  glFogf(GL_FOG_START, 2);
  glFogf(GL_FOG_END, 6);
  const auto linear = Emitted([&] { G2UpdateFogStateTcl(*ctx); });
  ASSERT_EQ(linear.size(), 9u);
  // From start 2 and end 6 come the constants 6 / (6 - 2) = 1.5 and -1 / (6 - 2) = -0.25. The last
  // word is left out because it also carries bits other than the fog mode.
  EXPECT_THAT(Words(linear.begin(), linear.end() - 1),
              ElementsAre(0x880, 0x1005D, 0x38881, Bits(0), Bits(1.5f), Bits(-0.25f), Bits(0), 0x8B0));
  EXPECT_EQ(fogMode(linear), 3u);

  glFogi(GL_FOG_MODE, GL_EXP2);
  glFogf(GL_FOG_DENSITY, 0.5f);
  const auto squared = Emitted([&] { G2UpdateFogStateTcl(*ctx); });
  EXPECT_EQ(fogMode(squared), 2u);
  // For the squared form the second constant is minus the density squared, -(0.5 * 0.5) = -0.25.
  EXPECT_THAT(Layer().fogConstants, ElementsAre(0.0f, -0.25f));

  // From the coordinate, the engine computes no fog; the vertices that bring no coordinate of their own take the
  // factor of the current one under the fog as it is now.
  glFogi(GL_FOG_COORDINATE_SOURCE_EXT, GL_FOG_COORDINATE_EXT);
  ctx->current->fogCoord = -2;
  const auto fromCoordinate = Emitted([&] { G2UpdateFogStateTcl(*ctx); });
  // Two packets of two words: 0x8B0 with its value, then 0x901 with the factor. The mode is
  // therefore read from the second word and not with fogMode.
  ASSERT_EQ(fromCoordinate.size(), 4u);
  EXPECT_EQ(fromCoordinate[0], 0x8B0u);
  EXPECT_EQ(fromCoordinate[1] >> 8 & 3, 0u);
  EXPECT_EQ(fromCoordinate[2], 0x901u);
  // The coordinate -2 at density 0.5 gives exp(-(0.5 * 2)^2) = exp(-1).
  EXPECT_THAT(std::bit_cast<float>(fromCoordinate[3]), FloatNear(std::exp(-1.0f), 1e-6f));

  // A vertex program's fog coordinate goes through the same function, whatever the source names.
  glEnable(GL_VERTEX_PROGRAM_ARB);
  // The coordinate source has not been changed back, so it is the program alone that makes the
  // engine compute fog again.
  const auto fromProgram = Emitted([&] { G2UpdateFogStateTcl(*ctx); });
  EXPECT_EQ(fogMode(fromProgram), 2u);
  EXPECT_THAT(Layer().fogConstants, ElementsAre(0.0f, -0.25f));
  glDisable(GL_FOG);
  // The program is still enabled, but with GL_FOG off the mode is none.
  EXPECT_EQ(fogMode(Emitted([&] { G2UpdateFogStateTcl(*ctx); })), 0u);
}

// Bit 28 of 0x8B0 is the front face (1 for counter-clockwise), bits 30-29 what the vertex engine culls.
TEST_F(TclState, TheVertexEngineCullsOnlyWhatItClips) {
  // Shifts the top four bits down to one digit: its lowest bit is the front face, the next two are
  // the culling.
  const auto faceAndCulling = [&] {
    G2UpdateCullStateTcl(*ctx);
    Settle();
    return CardRegister(0x8B0) >> 28;
  };
  glFrontFace(GL_CCW);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  EXPECT_EQ(faceAndCulling(), 0x1u);  // Counter-clockwise, and no culling without clipping.
  glEnable(GL_CLIP_PLANE0);
  // 0x5 is counter-clockwise plus culling bits 10, the back face. Below, 0x6 is clockwise plus 11,
  // both faces.
  EXPECT_EQ(faceAndCulling(), 0x5u);
  glCullFace(GL_FRONT_AND_BACK);
  glFrontFace(GL_CW);
  EXPECT_EQ(faceAndCulling(), 0x6u);
}

TEST_F(TclState, EachVertexGetsTheFogFactorOfItsCoordinate) {
  struct Case {
    const char* name;
    GLenum mode;
    void (*emit)(GlContext&, float);
    void (*stage)(GlContext&, float);
    float coord, factor;
  };
  // With the exponential forms at density 0.5, a distance of 2 gives exp(-1), about 0.3679, and
  // the sign of the coordinate does not count. The linear cases run from 0 to 10, so 5 gives 0.5,
  // 12 is held at 0, and a negative zero gives the full 1.
  const Case cases[] = {
      {"exponential", GL_EXP, G2EmitVertexFog, G2ComputeVertexFog, -2, 0.3679f},
      {"squared", GL_EXP2, G2EmitVertexFogExp2, G2ComputeVertexFogExp2, 2, std::exp(-1.0f)},
      {"linear", GL_LINEAR, G2EmitVertexFogLinear, G2ComputeVertexFogLinear, 5, 0.5f},
      {"linear beyond the end", GL_LINEAR, G2EmitVertexFogLinear, G2ComputeVertexFogLinear, 12, 0.0f},
      {"linear before the start", GL_LINEAR, G2EmitVertexFogLinear, G2ComputeVertexFogLinear, -0.0f, 1.0f},
  };
  glFogf(GL_FOG_START, 0);
  glFogf(GL_FOG_END, 10);
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    glFogi(GL_FOG_MODE, each.mode);
    glFogf(GL_FOG_DENSITY, each.mode == GL_EXP ? 0.5f : 1.0f / 2);
    const auto words = Emitted([&] { each.emit(*ctx, each.coord); });
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0], 0x901u);
    EXPECT_THAT(std::bit_cast<float>(words[1]), FloatNear(each.factor, 1e-4f));
    each.stage(*ctx, each.coord);
    // The staged factor goes into the slot at vertexCount and must equal the emitted one exactly,
    // with no tolerance.
    EXPECT_EQ(Hw(*ctx).staging->fog[ctx->staging->vertexCount], std::bit_cast<float>(words[1]));
  }
}

TEST_F(TclState, TheSoftwarePathTakesTheSharedHooksAndEmptiesTheEnginesOwn) {
  // A hook that is not null, so that finding null afterwards proves the install emptied it.
  const auto unused = [](GlContext&) {};
  LayerStateHooks& hooks = *ctx->hooks;
  hooks.FlushTclState = hooks.EmitCurrentAttributes = hooks.UpdateVertexBlendState = unused;
  hooks.UpdateMaterialState = hooks.UpdateClipPlanes = hooks.UpdateCurvettaState = unused;
  hooks.UpdateVertexShaderState = hooks.UpdateTclLighting = unused;
  // These two start as the hardware forms, so the checks below show a real exchange for the shared
  // ones.
  hooks.UpdateFogStateTcl = G2UpdateFogStateTcl;
  hooks.UpdateCullStateTcl = G2UpdateCullStateTcl;
  // A copy by value, because hooks refers to the table that the install changes.
  const LayerStateHooks before = hooks;

  G2InstallNonTclStateHooks(*ctx);
  for (ContextProc hook :
       {hooks.FlushTclState, hooks.EmitCurrentAttributes, hooks.UpdateVertexBlendState, hooks.UpdateMaterialState,
        hooks.UpdateClipPlanes, hooks.UpdateCurvettaState, hooks.UpdateVertexShaderState}) {
    EXPECT_EQ(hook, nullptr);
  }
  // Lighting, fog and culling are still needed on the software path, so their hooks are replaced
  // and not emptied. The line and blend hooks stay as they were.
  EXPECT_EQ(hooks.UpdateTclLighting, G2UpdateLightingState);
  EXPECT_EQ(hooks.UpdateFogStateTcl, G2UpdateFogState);
  EXPECT_EQ(hooks.UpdateCullStateTcl, G2UpdateCullState);
  EXPECT_EQ(hooks.UpdateLineState, before.UpdateLineState);
  EXPECT_EQ(hooks.UpdateBlendState, before.UpdateBlendState);
}

}  // namespace
}  // namespace zrv::test
