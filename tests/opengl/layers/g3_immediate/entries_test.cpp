// The packets of each attribute command of the direct path, the values it keeps current, and its errors.
#include <gmock/gmock.h>

#include <functional>

#include "opengl/base/vertex_unit_counts.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/layers/g3/draw/immediate_state.h"
#include "opengl/layers/g3/draw/material.h"
#include "opengl/layers/g3/draw/wrap.h"
#include "opengl/state/current_state.h"
#include "opengl/state/face_materials.h"
#include "opengl/state/validation_state.h"
#include "opengl/state/vertex_enables.h"
#include "tests/opengl/layers/g3_immediate/g3_immediate_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// A signed byte c maps to (2c + 1) / 255, so 0 becomes 1/255 rather than 0, while -128 gives
// exactly -1 and 127 exactly 1.
constexpr float kByteStep = 1.0f / 255.0f;

class Entries : public G3Immediate {
 protected:
  // The context does not hold unit 0's glTexCoord value until the sync reads it back from the
  // packets, so the sync has to come before the comparison.
  Vec4 SyncedTexCoord0() {
    G3SyncCurrentAttributes(ctx());
    return ctx().current->texCoords[0];
  }
};

// Compares the exact words that one call writes. The low 13 bits of a header give the first
// register and bits 16 to 29 the data count less one: 0x20918 is three words from 0x918 on.
TEST_F(Entries, EachCommandWritesItsPacket) {
  struct Case {
    const char* name;
    std::function<void(const DispatchTable&)> call;
    Words packet;
  };
  // glColor3ubv must leave the fourth byte alone and fill the top of the word with 0xFF, while
  // glColor4ubv takes the 4 as alpha. Red sits in the lowest byte.
  const GLubyte bytes[] = {1, 2, 3, 4};
  // Texture units lie four registers apart from 0x8E8: unit 7 is 0x8E8 + 7 * 4 = 0x904.
  // GL_TEXTURE0_ARB + n, a bare n and 0x835E + n all have to land on unit n. A single coordinate
  // still takes a two-word packet, with t filled in as 0.
  const Case cases[] = {
      {"signed bytes", [](auto& t) { t.glColor3b(-128, 0, 127); }, {0x20918, Bits(-1.0f), Bits(kByteStep), Bits(1.0f)}},
      {"three bytes from memory read three", [&](auto& t) { t.glColor3ubv(bytes); }, {0x927, 0xFF030201}},
      {"four bytes as one word", [&](auto& t) { t.glColor4ubv(bytes); }, {0x927, 0x04030201}},
      {"doubles", [](auto& t) { t.glColor4d(0.5, 0.25, 1, 0); }, {0x30918, Bits(0.5f), Bits(0.25f), Bits(1), 0}},
      {"unsigned shorts", [](auto& t) { t.glColor3us(65535, 0, 0); }, {0x20918, Bits(1.0f), 0, 0}},
      {"secondary bytes", [](auto& t) { t.glSecondaryColor3ubEXT(255, 0, 1); }, {0x91D, 0xFF0100FF}},
      {"secondary floats", [](auto& t) { t.glSecondaryColor3fEXT(0.5f, 1, 0); }, {0x208CC, Bits(0.5f), Bits(1), 0}},
      {"normal bytes",
       [](auto& t) { t.glNormal3b(127, -128, 0); },
       {0x208C4, Bits(1.0f), Bits(-1.0f), Bits(kByteStep)}},
      {"fog keeps the distance", [](auto& t) { t.glFogCoordfEXT(-2.0f); }, {0x8E4, Bits(2.0f)}},
      {"one coordinate", [](auto& t) { t.glTexCoord1f(0.5f); }, {0x108E8, Bits(0.5f), 0}},
      {"three coordinates", [](auto& t) { t.glTexCoord3i(1, 2, 3); }, {0x208E8, Bits(1), Bits(2), Bits(3)}},
      {"the last unit",
       [](auto& t) { t.glMultiTexCoord2fARB(GL_TEXTURE0_ARB + 7, 1, 2); },
       {0x10904, Bits(1), Bits(2)}},
      {"a bare unit number", [](auto& t) { t.glMultiTexCoord2fARB(3, 1, 2); }, {0x108F4, Bits(1), Bits(2)}},
      {"an older extension's unit",
       [](auto& t) { t.glMultiTexCoord4sARB(0x835E + 1, 1, 2, 3, 4); },
       {0x308EC, Bits(1), Bits(2), Bits(3), Bits(4)}},
      {"edge flag off", [](auto& t) { t.glEdgeFlag(GL_FALSE); }, {0x917, 0}},
      {"edge flag from its low byte", [](auto& t) { t.glEdgeFlag(static_cast<GLboolean>(0x100 + 2)); }, {0x917, 1}},
      {"vertex of two", [](auto& t) { t.glVertex2s(3, -4); }, {0x10924, Bits(3), Bits(-4)}},
      {"vertex of three", [](auto& t) { t.glVertex3d(0.5, 1, 2); }, {0x20928, Bits(0.5f), Bits(1), Bits(2)}},
      {"stream position, whole",
       [](auto& t) { t.glVertexStream2fZRV(GL_VERTEX_STREAM0_ZRV + 1, 1, 2); },
       {0x30910, Bits(1), Bits(2), Bits(0), Bits(1)}},
      {"stream normal",
       [](auto& t) { t.glNormalStream3bZRV(GL_VERTEX_STREAM0_ZRV + 1, 127, -128, 0); },
       {0x20914, Bits(1.0f), Bits(-1.0f), Bits(kByteStep)}},
      {"the first stream is the plain vertex",
       [](auto& t) { t.glVertexStream3fZRV(GL_VERTEX_STREAM0_ZRV, 1, 2, 3); },
       {0x20928, Bits(1), Bits(2), Bits(3)}},
      {"weights",
       [](auto& t) {
         // Unsigned bytes are divided by 255, so 255 arrives as exactly 1.0.
         const GLubyte w[] = {255};
         t.glWeightubvARB(1, w);
       },
       {0x90C, Bits(1.0f)}},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    EXPECT_THAT(Emitted([&] { each.call(Table()); }), ElementsAreArray(each.packet));
    EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});
  }
}

// Apart from unit 0's glTexCoord further down, the values are read straight from the context with
// no sync before them, so these entries must store the value as well as write the packet.
TEST_F(Entries, TheValuesThatAreKeptCurrentAtOnce) {
  Table().glSecondaryColor3fEXT(0.25f, 0.5f, 1);
  EXPECT_THAT(ctx().current->secondaryColor, ElementsAre(0.25f, 0.5f, 1, 0));
  // The secondary colour is kept in two places that have to change together, and its fourth
  // component becomes 0, not 1.
  EXPECT_THAT(ctx().current->vertexSecondaryColor, ElementsAre(0.25f, 0.5f, 1, 0));
  Table().glMultiTexCoord1sARB(GL_TEXTURE1_ARB, 300);
  // Shorts given as coordinates are not normalised: 300 stays 300, and the missing components
  // become 0, 0, 1.
  EXPECT_THAT(ctx().current->texCoords[1], ElementsAre(300, 0, 0, 1));
  Table().glVertexStream2fZRV(GL_VERTEX_STREAM0_ZRV + 1, 1, 2);
  EXPECT_THAT(ctx().current->streamPositions[1], ElementsAre(1, 2, 0, 1));
  Table().glFogCoorddEXT(-3);
  // The kept value has its sign although the packet carries a distance: glFogCoordfEXT(-2) sends
  // 2.0.
  EXPECT_EQ(ctx().current->fogCoord, -3.0f);
  Table().glEdgeFlag(GL_FALSE);
  EXPECT_EQ(ctx().current->edgeFlag, 0u);

  // The first unit's glTexCoord is read back from its packet.
  Table().glTexCoord3f(1, 2, 3);
  EXPECT_THAT(SyncedTexCoord0(), ElementsAre(1, 2, 3, 1));
  // A later glMultiTexCoord of that unit is not overwritten by an older glTexCoord packet.
  Table().glTexCoord2f(5, 6);
  // The sync has to know that the packet with 5, 6 is older than this call; reading it back
  // regardless would give 5, 6, 0, 1.
  Table().glMultiTexCoord4fARB(GL_TEXTURE0_ARB, 7, 8, 9, 10);
  EXPECT_THAT(SyncedTexCoord0(), ElementsAre(7, 8, 9, 10));
}

// The buffer that held the packets goes with the flush; the values are read back before it.
TEST_F(Entries, TheValuesOfPacketsOutliveTheirBuffer) {
  // These are short forms, so the values kept must be completed: alpha 1 for the colour, and 0 and
  // 1 for the last two coordinates.
  Table().glColor3f(0.5f, 0.25f, 1);
  Table().glNormal3f(0, 1, 0);
  Table().glTexCoord2f(3, 4);
  KifFlushCommandBuffer(ctx());
  Table().glVertex3f(0, 0, 0);  // Reuses the room the packets were in.
  // With the old packets overwritten, the sync can only pass on what the flush saved.
  G3SyncCurrentAttributes(ctx());
  EXPECT_THAT(ctx().current->color, ElementsAre(0.5f, 0.25f, 1, 1));
  EXPECT_THAT(ctx().current->normals[0], ElementsAre(0, 1, 0));
  EXPECT_THAT(ctx().current->texCoords[0], ElementsAre(3, 4, 0, 1));
}

// With the sum enabled, the weight after the given ones is computed as one less their sum: 1 -
// 0.25 - 0.5 = 0.25 lands in weights[2].
TEST_F(Entries, WeightsSumToOneWhenAsked) {
  Table().glEnable(GL_WEIGHT_SUM_UNITY_ARB);
  ASSERT_TRUE(ctx().vertexEnables->Has(VertexEnable::kWeightSumUnity));
  const GLfloat w[] = {0.25f, 0.5f};
  Table().glWeightfvARB(2, w);
  EXPECT_EQ(ctx().current->weights[2], 0.25f);
  const GLbyte low[] = {-128};
  Table().glWeightbvARB(1, low);
  // (2 * -128 + 1) / 255 is exactly -1, the lower end of the range.
  EXPECT_EQ(ctx().current->weights[0], -1.0f);
}

// An argument just outside its range has to be caught before a word goes into the buffer. The
// weight and stream limits come from the context, so those calls stay one past the end whatever
// the board offers.
TEST_F(Entries, RefusedArgumentsWriteNothing) {
  const auto units = static_cast<GLint>(ctx().vertexUnitCounts->MaxVertexUnits);
  const GLfloat w[8] = {};
  const std::pair<const char*, std::function<void(const DispatchTable&)>> calls[] = {
      {"unit past the last", [](auto& t) { t.glMultiTexCoord2fARB(GL_TEXTURE0_ARB + 8, 1, 2); }},
      {"stream past the last",
       [this](auto& t) {
         // Streams count from 0, so MaxVertexStreams itself is the first offset out of range.
         t.glVertexStream2fZRV(GL_VERTEX_STREAM0_ZRV + ctx().vertexUnitCounts->MaxVertexStreams, 1, 2);
       }},
      {"stream below the first", [](auto& t) { t.glNormalStream3fZRV(GL_VERTEX_STREAM0_ZRV - 1, 1, 2, 3); }},
      {"negative weights", [&](auto& t) { t.glWeightfvARB(-1, w); }},
      {"too many weights", [&](auto& t) { t.glWeightfvARB(units + 1, w); }},
  };
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    EXPECT_THAT(Emitted([&] { call(Table()); }), IsEmpty());
    // Only the presence of an error is pinned here, not its code.
    EXPECT_NE(TakeError(), GLenum{GL_NO_ERROR});
  }
}

// For both faces, the two shininess values are neighbours at 0x90A and 0x90B and share one packet,
// while ambient and diffuse take a packet for each colour of each face, the front ones first.
TEST_F(Entries, MaterialsWriteTheirRegisters) {
  struct Case {
    const char* name;
    std::function<void(const DispatchTable&)> call;
    Words packets;
  };
  // Emission sends three of these four floats and diffuse sends all four, hence 0x208C8 against
  // 0x308E0.
  const GLfloat v[] = {0.1f, 0.2f, 0.3f, 0.4f};
  const Case cases[] = {
      {"shininess of both",
       [](auto& t) { t.glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 128); },
       {0x1090A, Bits(128), Bits(128)}},
      {"back shininess", [](auto& t) { t.glMateriali(GL_BACK, GL_SHININESS, 3); }, {0x90B, Bits(3)}},
      {"back diffuse",
       [&](auto& t) { t.glMaterialfv(GL_BACK, GL_DIFFUSE, v); },
       {0x308E0, Bits(0.1f), Bits(0.2f), Bits(0.3f), Bits(0.4f)}},
      {"front emission",
       [&](auto& t) { t.glMaterialfv(GL_FRONT, GL_EMISSION, v); },
       {0x208C8, Bits(0.1f), Bits(0.2f), Bits(0.3f)}},
      {"ambient and diffuse of both",
       [&](auto& t) { t.glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, v); },
       {0x308CC,    Bits(0.1f), Bits(0.2f), Bits(0.3f), Bits(0.4f), 0x308D0,    Bits(0.1f),
        Bits(0.2f), Bits(0.3f), Bits(0.4f), 0x308DC,    Bits(0.1f), Bits(0.2f), Bits(0.3f),
        Bits(0.4f), 0x308E0,    Bits(0.1f), Bits(0.2f), Bits(0.3f), Bits(0.4f)}},
      {"colour indexes do nothing", [&](auto& t) { t.glMaterialfv(GL_FRONT, GL_COLOR_INDEXES, v); }, {}},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    EXPECT_THAT(Emitted([&] { each.call(Table()); }), ElementsAreArray(each.packets));
    EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});
  }
  // The context's record has to follow the registers, because a later validation can send the
  // material again from it.
  EXPECT_EQ(ctx().faceMaterials->materials[kBackFace].diffuse, (Color{0.1f, 0.2f, 0.3f, 0.4f}));
  // Integer colours are scaled so that the largest one gives 1.0.
  const GLint big[] = {0x7FFFFFFF, 0, 0, 0};
  Table().glMaterialiv(GL_FRONT, GL_AMBIENT, big);
  EXPECT_FLOAT_EQ(ctx().faceMaterials->materials[kFrontFace].ambient[0], 1.0f);
}

TEST_F(Entries, RefusedMaterialsChangeNothing) {
  // A copy, not a reference, so that the comparison at the end can see what the refused calls
  // changed.
  const MaterialRecord before = ctx().faceMaterials->materials[kFrontFace];
  const GLfloat v[] = {1, 1, 1, 1};
  // 128.5 is just over the limit of 128. NaN fails every ordered comparison, so a test for "below
  // 0 or above 128" alone would let it through. The scalar form takes shininess only, so
  // GL_DIFFUSE is an error there.
  const std::pair<std::function<void(const DispatchTable&)>, GLenum> calls[] = {
      {[](auto& t) { t.glMaterialf(GL_FRONT, GL_SHININESS, 128.5f); }, GL_INVALID_VALUE},
      {[](auto& t) { t.glMaterialf(GL_FRONT, GL_SHININESS, std::nanf("")); }, GL_INVALID_VALUE},
      {[](auto& t) { t.glMaterialf(GL_FRONT, GL_DIFFUSE, 1); }, GL_INVALID_ENUM},
      {[&](auto& t) { t.glMaterialfv(GL_LEFT, GL_DIFFUSE, v); }, GL_INVALID_ENUM},
      {[&](auto& t) { t.glMaterialfv(GL_FRONT, GL_POSITION, v); }, GL_INVALID_ENUM},
  };
  for (const auto& [call, error] : calls) {
    EXPECT_THAT(Emitted([&] { call(Table()); }), IsEmpty());
    EXPECT_EQ(TakeError(), error);
  }
  EXPECT_EQ(ctx().faceMaterials->materials[kFrontFace], before);
}

// After a draw from vertex streams the material goes with the next validation, as one block.
TEST_F(Entries, AfterStreamDrawsTheMaterialWaitsForTheBlock) {
  // Set by hand in place of a real draw from vertex streams.
  Layer().immediate->streamDrawMode = true;
  const GLfloat v[] = {0.5f, 0.5f, 0.5f, 1};
  EXPECT_THAT(Emitted([&] { Table().glMaterialfv(GL_BACK, GL_SPECULAR, v); }), IsEmpty());
  // Without this mark the next glBegin could skip validation, and the new material would not reach
  // the engine.
  EXPECT_EQ(ctx().validation->BeginMode, BeginState::kNeedsValidation);
  const Words block = Emitted([&] { G3UpdateMaterialState(ctx()); });
  // A header with 32 data words, eight colours of four, then a header with the two shininess
  // values.
  ASSERT_EQ(block.size(), 33u + 3u);
  EXPECT_EQ(block[0], 0x1F08C8u);
  // Data words 28 to 31 go to registers 0x8C8 + 28 = 0x8E4 and up, the back specular colour that
  // was just set.
  EXPECT_THAT(Words(block.begin() + 29, block.begin() + 33), ElementsAre(Bits(0.5f), Bits(0.5f), Bits(0.5f), Bits(1)));
  EXPECT_THAT(Words(block.begin() + 33, block.end()), ElementsAre(0x1090Au, 0u, 0u));
}

}  // namespace
}  // namespace zrv::test
