/*
 * Calls the per-vertex attribute commands on a core context and checks either the state they leave
 * or the calls they pass on. Where a command hands its values to another, the test first replaces
 * that entry of the immediate dispatch table with a lambda that appends to a shared vector, which
 * the fixture empties for each test. The last two tests install other sets of entries and watch
 * when the staging buffer is emitted or the hardware path is left.
 */
#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/empty_proc.h"
#include "opengl/base/limits.h"
#include "opengl/base/texture_unit_counts.h"
#include "opengl/core/vertex/attribute_entries.h"
#include "opengl/state/active_texture.h"
#include "opengl/state/array_state.h"
#include "opengl/state/current_state.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/generic_state.h"
#include "opengl/state/source_slots.h"
#include "opengl/state/staging_state.h"
#include "opengl/state/texture_units.h"
#include "opengl/state/transform_state.h"
#include "opengl/state/validation_state.h"
#include "opengl/state/variant_array.h"
#include "opengl/state/vertex_blend_state.h"
#include "tests/support/core_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The lambdas put into the dispatch table capture nothing, so what they receive has to go to
// static storage.
std::vector<Vec4> received;

class Attributes : public CoreFixture {
 protected:
  Attributes() { received.clear(); }

  CurrentAttributes& current() { return *ctx().current; }
  uint32_t FormsOf(uint32_t slot) { return ctx().staging->descriptors[slot].changeWord; }
};

TEST_F(Attributes, IntegersAreNormalisedOrTakenAsTheyAreByAttribute) {
  // Signed bytes become (2c + 1) / 255, so -128 gives -1, 127 gives 1 and 0 gives 1/255 rather
  // than 0.
  glColor3b(-128, 127, 0);
  EXPECT_THAT(current().color, Near(Color{-1, 1, 1.0f / 255, 1}, 1e-7f));
  // The factor for 32-bit integers is slightly above 1 / 2^32, so the extremes land just outside
  // [-1, 1]. The exact comparison pins that rounding.
  glColor4i(INT32_MAX, INT32_MIN, 0, 1);
  EXPECT_EQ(current().color, (Color{1.0000005f, -1.0000005f, 2.3283075e-10f, 6.9849226e-10f}));
  glColor4ui(UINT32_MAX, 0, 0, 0x80000000);
  EXPECT_EQ(current().color, (Color{1.0000005f, 0, 0, 0.50000024f}));
  glSecondaryColor3ubEXT(255, 128, 0);
  EXPECT_EQ(current().secondaryColor, (Color{1, 0.50196081f, 0, 1}));
  glNormal3s(0, 32767, -32768);
  EXPECT_EQ(current().normals[0], (Vec3{1.5259022e-05f, 1, -1}));
  glTexCoord2s(3, -4);
  EXPECT_EQ(current().texCoords[0], (Vec4{3, -4, 0, 1}));
}

TEST_F(Attributes, UnitsAndStreamsAreDecodedAndLimited) {
  float s = 0;
  // Four numberings name unit 1. The value grows with each call, so a call that stored nothing
  // would leave the earlier number and fail.
  for (const GLenum unit1 : {GL_TEXTURE0_ARB + 1, 1, 0x835E + 1, 0x83C6 + 1}) {
    glMultiTexCoord1fARB(unit1, ++s);
    EXPECT_EQ(current().texCoords[1][kX], s);
  }
  glVertexStream2fZRV(GL_VERTEX_STREAM1_ZRV, 5, 6);
  EXPECT_EQ(current().streamPositions[1], (Vec4{5, 6, 0, 1}));

  ExpectRefused(GL_INVALID_ENUM,
                [&] { glMultiTexCoord1fARB(GL_TEXTURE0_ARB + ctx().coordUnitCounts->MaxTextureCoordUnits, 1); });
  ExpectRefused(GL_INVALID_ENUM, [] { glActiveTextureARB(GL_TEXTURE0_ARB - 1); });
  ExpectRefused(GL_INVALID_ENUM, [] { glVertexStream3fZRV(GL_VERTEX_SOURCE_ZRV, 1, 2, 3); });
  ExpectRefused(GL_INVALID_ENUM, [] { glNormalStream3bZRV(GL_VERTEX_STREAM2_ZRV, 1, 2, 3); });
  ExpectRefused(GL_INVALID_VALUE, [] { glVertexBlendARB(5); });
  ExpectRefused(GL_INVALID_VALUE, [] { glVertexBlendARB(-1); });
  ExpectRefused(GL_INVALID_ENUM, [] { glClientActiveVertexStreamZRV(GL_VERTEX_STREAM2_ZRV); });
  // Here the value is out of range; in the next line it is the name that is not accepted.
  ExpectRefused(GL_INVALID_ENUM, [] { glVertexBlendEnviZRV(GL_VERTEX_SOURCE_ZRV, GL_VERTEX_STREAM2_ZRV); });
  ExpectRefused(GL_INVALID_ENUM, [] { glVertexBlendEnvfZRV(GL_VERTEX_STREAM0_ZRV, GL_VERTEX_STREAM1_ZRV); });

  // The refused call must neither end the primitive nor change the count, which is still 1 after
  // glEnd.
  glBegin(GL_TRIANGLES);
  glVertexBlendARB(2);
  EXPECT_EQ(TakeError(), GLenum{GL_INVALID_OPERATION});
  EXPECT_EQ(ctx().validation->BeginMode, BeginState::kInsidePrimitive);
  glEnd();
  EXPECT_EQ(ctx().vertexBlend->VertexUnitCount, 1u);
}

TEST_F(Attributes, StreamsOtherThanTheFirstKeepTheirOwnPositionAndNormal) {
  // Stream 0 is passed on to the ordinary vertex command and stream 1 is stored, so only the first
  // of the two positions may arrive here.
  ctx().immediate->glVertex2fv = [](const float* v) { received.push_back({v[0], v[1], 0, 1}); };
  glVertexStream2fZRV(GL_VERTEX_STREAM0_ZRV, 3, 4);
  glVertexStream2fZRV(GL_VERTEX_STREAM1_ZRV, 5, 6);
  EXPECT_THAT(received, ElementsAre(Vec4{3, 4, 0, 1}));
  EXPECT_EQ(current().streamPositions[1], (Vec4{5, 6, 0, 1}));

  glNormalStream3bZRV(GL_VERTEX_STREAM1_ZRV, 127, -128, 0);
  EXPECT_THAT(current().normals[1], Near(Vec3{1, -1, 1.0f / 255}, 1e-7f));
  EXPECT_EQ(current().normals[0], (Vec3{0, 0, 1}));
  glNormalStream3bZRV(GL_VERTEX_STREAM0_ZRV, -128, 127, 0);
  EXPECT_THAT(current().normals[0], Near(Vec3{-1, 1, 1.0f / 255}, 1e-7f));

  // The fraction is dropped: 0.75 above stream 1 still selects source 1.
  glVertexBlendEnvfZRV(GL_VERTEX_SOURCE_ZRV, GL_VERTEX_STREAM1_ZRV + 0.75f);
  EXPECT_EQ(ctx().vertexBlend->VertexSources[0], 1u);
  glClientActiveVertexStreamZRV(GL_VERTEX_STREAM1_ZRV);
  EXPECT_EQ(ctx().arrays->ClientActiveVertexStream, 1u);
}

TEST_F(Attributes, TheTextureStackFollowsTheActiveUnitWhileThatHasOne) {
  // Unit 10 has to be accepted as active although it has no texture matrix stack. The current
  // stack then stays that of unit 2.
  ctx().textureUnitCounts->MaxActiveTextureUnits = 16;
  glMatrixMode(GL_TEXTURE);
  glActiveTextureARB(GL_TEXTURE0_ARB + 2);
  glActiveTextureARB(GL_TEXTURE0_ARB + 10);
  EXPECT_EQ(ctx().activeTexture->ActiveTextureUnit, 10u);
  EXPECT_EQ(ctx().transform->CurrentMatrixStack, &ctx().transform->TextureStacks[2]);
}

TEST_F(Attributes, AnOverlayKeepsIndicesAsRed) {
  ctx().IndexAsColor = 1;
  // Red holds the low eight bits of the index: 300 - 256 = 44, over 255.
  glIndexi(300);
  EXPECT_THAT(current().color, Near(Color{44.0f / 255, 0, 0, 1}));
  // -1.5 becomes -1, whose low eight bits are 255, so red is 1. The colour index holds this
  // converted value, not -1.5.
  glIndexf(-1.5f);
  EXPECT_EQ(current().color[kRed], 1.0f);
  EXPECT_EQ(current().colorIndex, 1.0f);
}

TEST_F(Attributes, WeightsThatSumToOneGetTheirLast) {
  const float weights[] = {0.2f, 0.3f, 0.1f, 0};
  glEnable(GL_WEIGHT_SUM_UNITY_ARB);
  // Four given weights leave no place for the derived one. Three are accepted, and the fourth
  // becomes 1 - 0.6.
  ExpectRefused(GL_INVALID_VALUE, [&] { glWeightfvARB(4, weights); });
  glWeightfvARB(3, weights);
  EXPECT_THAT(current().weights, ElementsAre(0.2f, 0.3f, 0.1f, 0.39999998f));

  // The last is 1 minus what was stored, not minus the wider value that an integer converts to first.
  const GLint large = 2000000001;
  glWeightivARB(1, &large);
  EXPECT_FLOAT_EQ(current().weights[0], 0.9313232f);
  EXPECT_EQ(current().weights[1], 0.0686770082f);
  EXPECT_EQ(current().weights[1], 1.0f - current().weights[0]);
}

TEST_F(Attributes, GenericOnesGoToTheVertexOrToTheirVariant) {
  ctx().immediate->glVertex2fv = [](const float* v) { received.push_back({v[0], v[1], 0, 1}); };
  ctx().immediate->glVariantfvEXT = [](GLuint id, const float* v) {
    EXPECT_EQ(id, 77u);
    received.push_back({v[0], v[1], v[2], v[3]});
  };
  ctx().genericAttributes->VertexAttribVariantMap[3] = 77;
  const GLshort extremes[] = {-32768, 32767, 32767, 32767};

  // Attribute 0 acts as the vertex, and 3 goes to variant 77. The N form scales -32768 to -1; the
  // plain form passes it unscaled.
  glVertexAttrib1sARB(0, 5);
  glVertexAttrib4NsvARB(3, extremes);
  glVertexAttrib2svARB(3, extremes);
  // Attribute 1 has no variant and 1000 is out of range. Neither reaches a lambda, and the error
  // check further down shows that neither is refused.
  glVertexAttrib1fARB(1, 9);
  glVertexAttrib1fARB(1000, 9);
  EXPECT_THAT(received, ElementsAre(Vec4{5, 0, 0, 1}, Vec4{-1, 1, 1, 1}, Vec4{-32768, 32767, 0, 1}));

  static VariantArray variant;
  constexpr uint32_t kSlot = 2;
  variant = {.variantId = 77};
  ctx().genericAttributes->FindVariant = [](GlContext&, GLuint) { return &variant; };
  ctx().arrays->EnabledGenericArrays = 1 << kSlot;
  ctx().arrays->ArrayRecords[kGenericArray + kSlot].variantId = 77;
  // Stride 0 means packed pairs, so element 1 is {2.5, -0.5}. Normalised doubles are clamped,
  // which turns 2.5 into 1 and leaves -0.5.
  const double elements[] = {0, 0, 2.5, -0.5};
  glVertexAttribPointerARB(3, 2, GL_DOUBLE, GL_TRUE, 0, elements);
  glArrayElement(1);
  EXPECT_EQ(received.back(), (Vec4{1, -0.5f, 0, 1}));

  std::array<GLint, 4> answer{};
  glGetVertexAttribivARB(3, GL_VERTEX_ATTRIB_ARRAY_TYPE_ARB, answer.data());
  EXPECT_EQ(answer[0], GL_DOUBLE);
  // The 9 sent to attribute 1 was not kept, so the answer is still the default.
  glGetVertexAttribivARB(1, GL_CURRENT_VERTEX_ATTRIB_ARB, answer.data());
  EXPECT_THAT(answer, ElementsAre(0, 0, 0, 1));
  EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});
  ExpectRefused(GL_INVALID_ENUM, [&] { glVertexAttribPointerARB(3, 2, GL_3_BYTES, GL_FALSE, 0, elements); });
}

TEST_F(Attributes, AFullStagingBufferIsEmittedByTheNextVertex) {
  static constexpr ModeProcs kRender{nullptr, Recorder<"render">};
  static constexpr ModeProcs kFollowUp{nullptr, Recorder<"follow up">};
  // GL_LINES and wrapVariant are both 1, so the second entry of each table is the one used. This
  // one acts as if one vertex were carried over into the emptied buffer.
  static constexpr WrapProcTable kWrap{{{}, {nullptr, [](GlContext& ctx) { ctx.staging->vertexCount = 1; }}}};
  G2VertexBuffer& staging = *ctx().staging;
  staging = {.primitiveMode = GL_LINES,
             .wrapVariant = 1,
             .copyVertexProc = CoreEmptyProc,
             .renderRowProcs = &kRender,
             .followUpProcs = &kFollowUp,
             .wrapProcs = &kWrap};
  CoreInstallBufferedVertexEntries(*ctx().immediate);
  ctx().validation->BeginMode = BeginState::kInsidePrimitive;

  // Filling the buffer exactly emits nothing. The vertex after that does, before it is stored, and
  // so lands at index 1, behind the carried one.
  for (uint32_t i = 0; i < kStagingCapacity; ++i) glVertex2i(i, 0);
  EXPECT_THAT(TakeCalls(), IsEmpty());
  EXPECT_EQ(FormsOf(kPositionSource), 0u);
  glVertex3s(7, 8, 9);
  EXPECT_THAT(TakeCalls(), ElementsAre("render", "follow up"));
  EXPECT_EQ(staging.positions[1], (Vec4{7, 8, 9, 1}));
  glVertex4d(1, 2, 3, 4);
  EXPECT_EQ(FormsOf(kPositionSource), kShortFormSeen | kLongFormSeen);
  EXPECT_EQ(staging.vertexCount, 3u);
}

TEST_F(Attributes, TheFirstGenerationLeavesTheHardwareForWhatItCannotTake) {
  CoreInstallFirstGenerationEntries(*ctx().immediate);
  ctx().staging->switchToSoftware = Recorder<"switch">;
  const auto switches = [&](auto command) {
    // Cleared first, so that each command is judged without what an earlier one requested.
    ctx().staging->G1TexRqBits = 0;
    command();
    return !TakeCalls().empty();
  };

  // Negative zero counts as zero. A third coordinate of 0.5 leaves the hardware, and so does the
  // three-component form even with 0.
  EXPECT_FALSE(switches([] { glTexCoord4f(1, 1, -0.0f, 2); }));
  EXPECT_TRUE(switches([] { glTexCoord4f(1, 1, 0.5f, 1); }));
  EXPECT_TRUE(switches([] { glTexCoord3f(1, 1, 0); }));
  EXPECT_EQ(FormsOf(kTexCoordSource), kLongFormSeen);
  ctx().staging->G1TexGenActive[1] = true;
  EXPECT_FALSE(switches([] { glMultiTexCoord3fARB(GL_TEXTURE1_ARB, 1, 1, 1); }));

  EXPECT_FALSE(switches([] { glEdgeFlag(GL_FALSE); }));
  ctx().staging->G1UnfilledEdgeFlags = true;
  EXPECT_TRUE(switches([] { glEdgeFlag(GL_FALSE); }));
  EXPECT_FALSE(switches([] { glEdgeFlag(2); }));
}

}  // namespace
}  // namespace zrv::test
