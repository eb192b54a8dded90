// The packets of immediate mode and of the array draws, the stream words they fetch through, the commands' errors, and
// the values that the attribute and stream entries keep current.
#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>

#include "opengl/context/context.h"
#include "opengl/frontend/entry_stubs.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/layers/g4/draw/attributes.h"
#include "opengl/layers/g4/g4_context.h"
#include "opengl/layers/g4/state/state_words.h"
#include "opengl/state/array_state.h"
#include "opengl/state/current_state.h"
#include "opengl/state/face_materials.h"
#include "tests/opengl/layers/g4_draw/g4_draw_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

class G4Entries : public G4Draw {
 protected:
  Words LastPacket() {
    static_cast<void>(Drawn());
    const std::vector<Words> packets = DrawPackets();
    return packets.empty() ? Words{} : packets.back();
  }
  size_t PacketCount() {
    static_cast<void>(Drawn());
    return DrawPackets().size();
  }
  uint32_t StreamWord(uint32_t stream, uint32_t field) {
    return G4GetStateWord(*G4(ctx()).stateSet, lwp_word::Stream(stream) + field);
  }
  void PointArrays() {
    glVertexPointer(2, GL_FLOAT, 0, positions);
    glEnableClientState(GL_VERTEX_ARRAY);
  }
  const CurrentAttributes& Current() { return *ctx().current; }

  GLfloat positions[24] = {0, 0, 0.5f, 0, 0, 0.5f, 0.5f, 0.5f, 0.25f, 0.25f, 0.75f, 0.75f};
};

TEST_F(G4Entries, DrawPacketsSayHowManyVerticesComeAndHow) {
  glBegin(GL_QUADS);
  for (int i = 0; i < 6; ++i) glVertex2f(0.1f * static_cast<float>(i), 0.0f);
  glEnd();
  EXPECT_THAT(LastPacket(), ElementsAre(0xC0003600, 0x0006008D));

  PointArrays();
  glDrawArrays(GL_TRIANGLES, 0, 5);
  EXPECT_THAT(LastPacket(), ElementsAre(0xC0003600, 0x00030084)) << "only whole triangles";

  // Rebased on the smallest index, two to a word, the first in the low half.
  const GLushort strip[] = {9, 8, 7, 10, 11};
  static GLfloat many[24];
  glVertexPointer(2, GL_FLOAT, 0, many);
  glDrawElements(GL_TRIANGLE_STRIP, 5, GL_UNSIGNED_SHORT, strip);
  EXPECT_THAT(LastPacket(), ElementsAre(0xC0033600, 0x00050046, 0x00010002, 0x00030000, 0x00000004));
  EXPECT_EQ(TakeError(), GL_NO_ERROR);
  EXPECT_THAT(machine().report().Take(), IsEmpty());
}

TEST_F(G4Entries, ArrayStreamsAreCopiedOrSentOnceAsCurrentValues) {
  PointArrays();
  glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
  glDrawArrays(GL_POINTS, 1, 4);
  static_cast<void>(Drawn());
  // The positions are copied, two floats a vertex; the colour is the current one, sent once.
  EXPECT_EQ(StreamWord(0, lwp_stream_word::kEnable), 1u);
  EXPECT_EQ(StreamWord(0, lwp_stream_word::kComponents), 2u);
  EXPECT_EQ(StreamWord(0, lwp_stream_word::kStride), 8u);
  EXPECT_EQ(StreamWord(0, lwp_stream_word::kSize), 32u);
  EXPECT_EQ(StreamWord(0, lwp_stream_word::kType), 0x11u);
  EXPECT_EQ(StreamWord(1, lwp_stream_word::kComponents), 4u);
  EXPECT_EQ(StreamWord(1, lwp_stream_word::kStride), 0u);
  EXPECT_EQ(StreamWord(1, lwp_stream_word::kSize), 16u);
  EXPECT_EQ(StreamWord(2, lwp_stream_word::kEnable), 0u);
  const std::vector<sim::Draw> none = Drawn();
  EXPECT_THAT(none, IsEmpty());
}

TEST_F(G4Entries, CommandsThatAreRefusedWriteNothing) {
  PointArrays();
  const size_t before = PacketCount();
  struct Case {
    const char* name;
    void (*call)();
    GLenum error;
  };
  const GLubyte indices[] = {0, 1, 2};
  static const GLubyte* list = indices;
  const Case cases[] = {
      {"glEnd outside a primitive", [] { glEnd(); }, GL_INVALID_OPERATION},
      {"glBegin inside one",
       [] {
         glBegin(GL_POINTS);
         glBegin(GL_POINTS);
       },
       GL_INVALID_OPERATION},
      {"an array draw inside one", [] { glDrawArrays(GL_POINTS, 0, 1); }, GL_INVALID_OPERATION},
      {"the end of that primitive", [] { glEnd(); }, GL_NO_ERROR},
      {"a mode past GL_POLYGON", [] { glBegin(GL_POLYGON + 1); }, GL_INVALID_ENUM},
      {"an array mode past GL_POLYGON", [] { glDrawArrays(GL_POLYGON + 1, 0, 3); }, GL_INVALID_ENUM},
      {"a negative first", [] { glDrawArrays(GL_POINTS, -1, 3); }, GL_INVALID_VALUE},
      {"a negative count", [] { glDrawElements(GL_POINTS, -1, GL_UNSIGNED_BYTE, list); }, GL_INVALID_VALUE},
      {"an index type that is none", [] { glDrawElements(GL_POINTS, 3, GL_FLOAT, list); }, GL_INVALID_ENUM},
      {"one vertex of a line", [] { glDrawArrays(GL_LINES, 0, 1); }, GL_NO_ERROR},
      {"two vertices of a triangle", [] { glDrawElements(GL_TRIANGLES, 2, GL_UNSIGNED_BYTE, list); }, GL_NO_ERROR},
  };
  for (const Case& c : cases) {
    c.call();
    EXPECT_EQ(TakeError(), c.error) << c.name;
  }
  EXPECT_EQ(PacketCount(), before);
}

TEST_F(G4Entries, AttributeEntriesStoreWhatTheNextVertexTakes) {
  glColor3ub(255, 0, 128);
  EXPECT_THAT(Current().color, ElementsAre(1.0f, 0.0f, 128 / 255.0f, 1.0f));
  EXPECT_EQ(Current().vertexColor, Current().color);
  glColor4b(-128, 0, 127, 0);
  EXPECT_EQ(Current().color[0], -1.0f);
  EXPECT_EQ(Current().color[2], 1.0f);

  gl::glSecondaryColor3usEXT(65535, 0, 0);
  EXPECT_THAT(Current().secondaryColor, ElementsAre(1.0f, 0.0f, 0.0f, 1.0f));

  gl::glMultiTexCoord2fARB(GL_TEXTURE3_ARB, 0.5f, 2.0f);
  EXPECT_THAT(Current().texCoords[3], ElementsAre(0.5f, 2.0f, 0.0f, 1.0f));
  gl::glMultiTexCoord3sARB(2, 1, 2, 3);
  EXPECT_THAT(Current().texCoords[2], ElementsAre(1.0f, 2.0f, 3.0f, 1.0f)) << "a bare unit number";
  gl::glMultiTexCoord1fARB(GL_TEXTURE0_ARB + 8, 7.0f);
  EXPECT_EQ(TakeError(), GL_INVALID_ENUM);

  glEnable(GL_WEIGHT_SUM_UNITY_ARB);
  const GLubyte weights[] = {51, 102, 0, 0};
  gl::glWeightubvARB(2, weights);
  EXPECT_FLOAT_EQ(Current().weights[0], 0.2f);
  EXPECT_FLOAT_EQ(Current().weights[1], 0.4f);
  EXPECT_FLOAT_EQ(Current().weights[2], 0.4f);
  gl::glWeightubvARB(4, weights);
  EXPECT_EQ(TakeError(), GL_INVALID_VALUE);
  EXPECT_FLOAT_EQ(Current().weights[0], 0.2f);
}

// The edge flag given by pointer is kept as the plain command keeps it, for the processor's unfilled polygons.
TEST_F(G4Entries, AnEdgeFlagGivenByPointerIsKept) {
  const GLboolean hidden = GL_FALSE;
  glEdgeFlagv(&hidden);
  GLboolean flag = GL_TRUE;
  glGetBooleanv(GL_EDGE_FLAG, &flag);
  EXPECT_EQ(flag, GL_FALSE);
  glEdgeFlag(GL_TRUE);
  glGetBooleanv(GL_EDGE_FLAG, &flag);
  EXPECT_EQ(flag, GL_TRUE);
}

TEST_F(G4Entries, AColourThatTheMaterialFollowsBecomesTheMaterial) {
  glColorMaterial(GL_FRONT, GL_DIFFUSE);
  glEnable(GL_COLOR_MATERIAL);
  glBegin(GL_POINTS);
  glColor3f(0.25f, 0.5f, 0.75f);
  glVertex2f(0, 0);
  glEnd();
  EXPECT_THAT(ctx().faceMaterials->materials[kFrontFace].diffuse, ElementsAre(0.25f, 0.5f, 0.75f, 1.0f));
  EXPECT_THAT(ctx().faceMaterials->materials[kBackFace].diffuse, ElementsAre(0.8f, 0.8f, 0.8f, 1.0f));
}

TEST_F(G4Entries, TheShaderFormsStoreTheSameUnderTheLockThatSharingNeeds) {
  G4InstallShaderMultiTexCoordEntries(*ctx().immediate);
  gl::glMultiTexCoord3sARB(GL_TEXTURE1_ARB, 1, 2, 3);
  EXPECT_THAT(Current().texCoords[1], ElementsAre(1.0f, 2.0f, 3.0f, 1.0f));
  gl::glMultiTexCoord2fARB(GL_TEXTURE0_ARB + 8, 1, 2);
  EXPECT_EQ(TakeError(), GL_INVALID_ENUM);
  // The lock counts its holder's calls, so an entry inside a locked operation goes on.
  ctx().SharesObjects = true;
  ASSERT_TRUE(KifAcquireHardwareLock());
  gl::glMultiTexCoord4dARB(GL_TEXTURE2_ARB, 4, 3, 2, 1);
  KifReleaseHardwareLock();
  EXPECT_THAT(Current().texCoords[2], ElementsAre(4.0f, 3.0f, 2.0f, 1.0f));
  ctx().SharesObjects = false;
}

TEST_F(G4Entries, TheFirstVertexStreamIsThePlainVertexAndTheSecondIsDropped) {
  glBegin(GL_POINTS);
  gl::glVertexStream3fZRV(GL_VERTEX_STREAM0_ZRV, 0.25f, 0.5f, 0.0f);
  gl::glVertexStream2dZRV(GL_VERTEX_STREAM0_ZRV + 1, 0.75f, 0.75f);
  glVertex3f(0.5f, 0.25f, 0.0f);
  glEnd();
  EXPECT_EQ(TakeError(), GL_NO_ERROR);
  const std::vector<sim::Draw> draws = Drawn();
  EXPECT_THAT(Primitives(draws),
              ElementsAre(ElementsAre(Vector{0.25f, 0.5f, 0, 1}), ElementsAre(Vector{0.5f, 0.25f, 0, 1})));

  gl::glNormalStream3bZRV(GL_VERTEX_STREAM0_ZRV, 127, 0, -128);
  EXPECT_THAT(Current().normals[0], ElementsAre(1.0f, 1 / 255.0f, -1.0f));
  for (GLenum bad : {GL_VERTEX_STREAM0_ZRV + 2, GL_VERTEX_STREAM0_ZRV - 1}) {
    gl::glVertexStream2fZRV(bad, 1, 1);
    EXPECT_EQ(TakeError(), GL_INVALID_ENUM) << bad;
  }
}

}  // namespace
}  // namespace zrv::test

namespace zrv::test {
namespace {

// The card reads floats where an object buffer holds them; it reads no doubles, so those are converted.
TEST_F(G4Entries, ObjectBuffersAreReadInPlaceUnlessTheyHoldDoubles) {
  const float floats[] = {0.25f, 0.5f, 0.5f, 0.25f, 0.75f, 0.75f};
  const double doubles[] = {0.25, 0.5, 0.5, 0.25, 0.75, 0.75};
  const std::vector<std::vector<Vector>> expected{{{0.5f, 0.25f, 0, 1}}, {{0.75f, 0.75f, 0, 1}}};
  glEnableClientState(GL_VERTEX_ARRAY);

  const GLuint floatBuffer = gl::glNewObjectBufferZRV(sizeof floats, floats, GL_STATIC_ZRV);
  gl::glArrayObjectZRV(GL_VERTEX_ARRAY, 2, GL_FLOAT, 0, floatBuffer, 0);
  ASSERT_EQ(TakeError(), GL_NO_ERROR);
  ASSERT_NE(floatBuffer, 0u);
  glDrawArrays(GL_POINTS, 1, 2);
  EXPECT_EQ(Primitives(Drawn()), expected);
  const uint32_t objectAddress = ctx().arrays->ArrayRecords[kVertexArray].deviceAddress;
  ASSERT_NE(objectAddress, 0u);
  EXPECT_EQ(StreamWord(0, lwp_stream_word::kAddress), objectAddress + 8);
  EXPECT_EQ(StreamWord(0, lwp_stream_word::kSize), 0x3FFFFFCu);

  const GLuint doubleBuffer = gl::glNewObjectBufferZRV(sizeof doubles, doubles, GL_STATIC_ZRV);
  gl::glArrayObjectZRV(GL_VERTEX_ARRAY, 2, GL_DOUBLE, 0, doubleBuffer, 0);
  glDrawArrays(GL_POINTS, 1, 2);
  EXPECT_EQ(Primitives(Drawn()), expected);
  EXPECT_EQ(StreamWord(0, lwp_stream_word::kSize), 16u);
  EXPECT_EQ(TakeError(), GL_NO_ERROR);
  glDisableClientState(GL_VERTEX_ARRAY);
  gl::glFreeObjectBufferZRV(floatBuffer);
  gl::glFreeObjectBufferZRV(doubleBuffer);
}

}  // namespace
}  // namespace zrv::test

namespace zrv::test {
namespace {

// The control word counts to 65535: a longer draw goes in parts that together make the same points.
TEST_F(G4Entries, ADrawOfMoreVerticesThanAPacketCountsIsSplit) {
  constexpr uint32_t kVertices = 70000;
  std::vector<float> positions(2 * kVertices);
  for (uint32_t i = 0; i < kVertices; ++i) {
    positions[2 * i] = static_cast<float>(i % 1000) / 1024.0f;
    positions[2 * i + 1] = static_cast<float>(i / 1000) / 128.0f;
  }
  const auto bytes = static_cast<GLsizei>(positions.size() * sizeof(float));
  const GLuint buffer = gl::glNewObjectBufferZRV(bytes, positions.data(), GL_STATIC_ZRV);
  gl::glArrayObjectZRV(GL_VERTEX_ARRAY, 2, GL_FLOAT, 0, buffer, 0);
  glEnableClientState(GL_VERTEX_ARRAY);
  glDrawArrays(GL_POINTS, 0, kVertices);
  const std::vector<sim::Draw> draws = Drawn();
  ASSERT_GT(draws.size(), 1u);
  const std::vector<std::vector<Vector>> points = Primitives(draws);
  ASSERT_EQ(points.size(), kVertices);
  for (uint32_t i = 0; i < kVertices; i += 997) {
    EXPECT_EQ(points[i][0], (Vector{positions[2 * i], positions[2 * i + 1], 0, 1})) << i;
  }
  EXPECT_EQ(points.back()[0], (Vector{positions[2 * kVertices - 2], positions[2 * kVertices - 1], 0, 1}));
  EXPECT_EQ(TakeError(), GL_NO_ERROR);
  glDisableClientState(GL_VERTEX_ARRAY);
  gl::glFreeObjectBufferZRV(buffer);
}

}  // namespace
}  // namespace zrv::test

namespace zrv::test {
namespace {

// Locked arrays do not move, so a draw that starts past the locked first still fetches its own elements.
TEST_F(G4Entries, ALockedDrawFetchesFromItsOwnFirst) {
  PointArrays();
  gl::glLockArraysEXT(0, 6);
  glDrawArrays(GL_POINTS, 3, 2);
  glDrawArrays(GL_POINTS, 0, 1);
  gl::glUnlockArraysEXT();
  EXPECT_EQ(Primitives(Drawn()),
            (std::vector<std::vector<Vector>>{{{0.5f, 0.5f, 0, 1}}, {{0.25f, 0.25f, 0, 1}}, {{0, 0, 0, 1}}}));
}

}  // namespace
}  // namespace zrv::test

namespace zrv::test {
namespace {

constexpr uint32_t kColourExport = 0;
constexpr uint32_t kSecondaryExport = 1;

// What the vertex program exported to `reg` for each vertex of the draws.
std::vector<Vector> Exported(const std::vector<sim::Draw>& draws, uint32_t reg) {
  std::vector<Vector> values;
  for (const sim::Draw& draw : draws) {
    for (const auto& vertex : draw.exported) {
      const auto found = vertex.find(reg);
      values.push_back(found != vertex.end() ? found->second : Vector{NAN, NAN, NAN, NAN});
    }
  }
  return values;
}

// The copies and the current values of a draw lie one after another in the data buffer, each stream at its own place:
// a current value that the next stream's copy wrote over would colour every vertex with that copy's first element.
TEST_F(G4Entries, EachStreamOfADrawHasItsOwnPlaceInTheData) {
  PointArrays();
  const GLfloat secondary[] = {9, 9, 9, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f, 1.0f, 0.0625f};
  gl::glSecondaryColorPointerEXT(3, GL_FLOAT, 0, secondary);
  glEnableClientState(GL_SECONDARY_COLOR_ARRAY_EXT);
  glEnable(GL_COLOR_SUM_EXT);
  glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
  glDrawArrays(GL_POINTS, 1, 3);
  const std::vector<sim::Draw> draws = Drawn();
  ASSERT_EQ(TakeError(), GL_NO_ERROR);

  const uint32_t start = StreamWord(0, lwp_stream_word::kAddress);
  struct Expected {
    uint32_t address, stride, size, components;
  };
  // Positions (three of two floats), the colour once, the secondary colours (three of three floats).
  const Expected expected[] = {{start, 8, 24, 2}, {start + 24, 0, 16, 4}, {start + 40, 12, 36, 3}};
  for (uint32_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(testing::Message() << "stream " << i);
    EXPECT_EQ(StreamWord(i, lwp_stream_word::kEnable), 1u);
    EXPECT_EQ(StreamWord(i, lwp_stream_word::kAddress), expected[i].address);
    EXPECT_EQ(StreamWord(i, lwp_stream_word::kStride), expected[i].stride);
    EXPECT_EQ(StreamWord(i, lwp_stream_word::kSize), expected[i].size);
    EXPECT_EQ(StreamWord(i, lwp_stream_word::kComponents), expected[i].components);
  }
  EXPECT_EQ(StreamWord(3, lwp_stream_word::kEnable), 0u);
  // The words of the draw's data: three vertices of copies, and the colour's four.
  EXPECT_EQ(G4(ctx()).arrayDrawState, 3u * (2 + 3) + 4);

  const Vector colour{0.25f, 0.5f, 0.75f, 1.0f};
  EXPECT_THAT(Exported(draws, kColourExport), ElementsAre(colour, colour, colour));
  EXPECT_THAT(
      Exported(draws, kSecondaryExport),
      ElementsAre(Vector{0.125f, 0.25f, 0.375f, 1}, Vector{0.5f, 0.625f, 0.75f, 1}, Vector{0.875f, 1.0f, 0.0625f, 1}));
  EXPECT_THAT(machine().report().Take(), IsEmpty());
}

// A current value that a draw of the same buffer already sent is fetched from there, not copied again; one that
// changed, or a buffer that has gone to the card since, takes a fresh copy.
TEST_F(G4Entries, ACurrentValueIsSentOncePerBufferWhileItKeepsItsValue) {
  PointArrays();
  const Vector red{1, 0, 0, 1}, blue{0, 0, 1, 1};
  const auto colourAt = [&] { return StreamWord(1, lwp_stream_word::kAddress); };
  const auto positionsAt = [&] { return StreamWord(0, lwp_stream_word::kAddress); };
  glColor4fv(red.data());
  glDrawArrays(GL_POINTS, 0, 2);
  const uint32_t sent = colourAt();
  EXPECT_EQ(sent, positionsAt() + 2 * 8);
  glDrawArrays(GL_POINTS, 2, 2);
  EXPECT_EQ(colourAt(), sent) << "the same colour in the same buffer";
  glColor4fv(blue.data());
  glDrawArrays(GL_POINTS, 0, 2);
  EXPECT_EQ(colourAt(), positionsAt() + 2 * 8) << "a changed colour";
  glColor4fv(red.data());
  glDrawArrays(GL_POINTS, 2, 2);
  EXPECT_THAT(Exported(Drawn(), kColourExport), ElementsAre(red, red, red, red, blue, blue, red, red));

  glDrawArrays(GL_POINTS, 0, 2);
  EXPECT_EQ(colourAt(), positionsAt() + 2 * 8) << "a buffer after the one that went to the card";
  EXPECT_THAT(Exported(Drawn(), kColourExport), ElementsAre(red, red));
  EXPECT_EQ(TakeError(), GL_NO_ERROR);
  EXPECT_THAT(machine().report().Take(), IsEmpty());
}

// A colour of three bytes is copied into one word. The card steps through a stream by the byte stride that the stride
// word gives, and reads no element that ends past the size: both are the copies', four bytes an element, not the
// element's words and not the application's tighter three bytes.
TEST_F(G4Entries, TightlyPackedByteColoursAreFetchedFromTheirCopies) {
  PointArrays();
  const GLubyte colours[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0, 51, 102, 153};
  glColorPointer(3, GL_UNSIGNED_BYTE, 0, colours);
  glEnableClientState(GL_COLOR_ARRAY);
  glDrawArrays(GL_POINTS, 0, 5);
  const std::vector<sim::Draw> draws = Drawn();
  ASSERT_EQ(TakeError(), GL_NO_ERROR);
  EXPECT_EQ(StreamWord(1, lwp_stream_word::kType), 0x13u);
  EXPECT_EQ(StreamWord(1, lwp_stream_word::kStride), 4u);
  EXPECT_EQ(StreamWord(1, lwp_stream_word::kSize), 5u * 4);
  const std::vector<Vector> drawn = Exported(draws, kColourExport);
  ASSERT_EQ(drawn.size(), 5u);
  for (uint32_t i = 0; i < 5; ++i) {
    const Vector expected{colours[3 * i] / 255.0f, colours[3 * i + 1] / 255.0f, colours[3 * i + 2] / 255.0f, 1};
    for (uint32_t c = 0; c < 4; ++c) EXPECT_NEAR(drawn[i][c], expected[c], 1e-6f) << "vertex " << i << ", " << c;
  }
  EXPECT_THAT(machine().report().Take(), IsEmpty());
}

}  // namespace
}  // namespace zrv::test
