// The modelling programs' element and wire-frame draws on the direct path, as the engine reads their packets.
#include <gmock/gmock.h>

#include "opengl/base/current_context.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/layers/common/program_limits.h"
#include "opengl/layers/g3/draw/extension_draws.h"
#include "opengl/state/program_state.h"
#include "tests/opengl/layers/g3_immediate/g3_immediate_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Three floats for every element of every attribute.
const GLfloat kPositions[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
const GLfloat kNormals[] = {0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, -1};
// The 9s are third floats that a two-component array does not describe; a 9 in a packet means that
// too much was sent.
const GLfloat kCoords[] = {0.5f, 0.25f, 9, 0.75f, 1, 9, 0, 0, 9, 1, 1, 9};
// Two triangles over four corners, sharing the edge between 1 and 2.
const GLuint kIndices[] = {0, 1, 2, 1, 3, 2};

// Handed to the draw by pointer, so the order and size of the fields are part of the call. The low
// three bits of flags belong to the three edges: 7 sets them all, 5 leaves the middle one clear.
struct WireTriangle {
  GLint corners[3];
  uint32_t flags;
};

// The wire-frame draw takes its vertex count in a pointer argument, so the number travels as the
// pointer's value and is no address to read from.
const void* Count(intptr_t vertices) { return reinterpret_cast<const void*>(vertices); }

// The headers of a run of words, without their data.
Words Headers(const Words& words) {
  Words headers;
  for (size_t at = 0; at < words.size();) {
    headers.push_back(words[at]);
    // A word of type 2 stands alone. Otherwise the field holds the data count less one, and the
    // header adds one more: 0xC0112D00 has 0x11 there, so the step is 17 + 2 = 19 words.
    at += (words[at] >> 30) == 2 ? 1 : ((words[at] >> 16) & 0x3FFF) + 2;
  }
  return headers;
}

class ExtensionDraws : public G3Immediate {
 protected:
  // Only positions are enabled here. The normal and coordinate pointers are set in advance, so a
  // test adds an attribute just by enabling its array.
  void SetUp() override {
    G3Immediate::SetUp();
    Table().glVertexPointer(3, GL_FLOAT, 0, kPositions);
    Table().glNormalPointer(GL_FLOAT, 0, kNormals);
    // The draw reads three floats an element whatever the array says.
    Table().glTexCoordPointer(2, GL_FLOAT, 0, kCoords);
    Table().glEnableClientState(GL_VERTEX_ARRAY);
    Settle();
  }
};

// Six vertices of three floats make 18 data words, which is the 0x11 in the header. Word 1 is
// primitive code 4, separate triangles, and the positions begin at word 3.
TEST_F(ExtensionDraws, PositionsAloneGoInOnePacket) {
  const Words words = Emitted([&] { Table().glDrawElementsQVL(GL_TRIANGLES, 6, kIndices, nullptr, nullptr); });
  EXPECT_THAT(Headers(words), ElementsAre(0x821u, 0xC0112D00u, 0x92Bu));
  EXPECT_EQ(words[1], 4u);
  EXPECT_THAT(Words(words.begin() + 3, words.begin() + 6), ElementsAre(0, 0, 0));
  EXPECT_THAT(Words(words.begin() + 6, words.begin() + 9), ElementsAre(Bits(1), 0, 0));
  EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});
}

TEST_F(ExtensionDraws, NormalsGoBesideThePositionsAndCoordinatesInTheirOwnPackets) {
  Table().glEnableClientState(GL_NORMAL_ARRAY);
  Settle();
  // Normals have an index list of their own: the first vertex pairs normal 3, which is (0, 0, -1),
  // with position 0.
  const GLuint normals[] = {3, 2, 1};
  Words words = Emitted([&] { Table().glDrawElementsQVL(GL_TRIANGLES, 3, kIndices, normals, nullptr); });
  // Three vertices of six floats, the normal ahead of the position, again make 18 data words.
  EXPECT_THAT(Headers(words), ElementsAre(0x821u, 0xC0112B00u, 0x92Bu));
  EXPECT_THAT(Words(words.begin() + 3, words.begin() + 9), ElementsAre(0, 0, Bits(-1), 0, 0, 0));

  Table().glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  Settle();
  const GLuint coords[] = {1, 0, 0};
  KifFlushCommandBuffer(ctx());
  // One point from position 1, normal 3 and coordinate 1. The position has to come last, because
  // writing it launches the vertex with the attributes that stand at that moment.
  words = Emitted([&] { Table().glDrawElementsQVL(GL_POINTS, 1, kIndices + 1, normals, coords); });
  EXPECT_THAT(words, ElementsAre(0x821u, 1u, 0x208C4u, 0, 0, Bits(-1), 0x108E8u, Bits(0.75f), Bits(1), 0x20928u,
                                 Bits(1), 0, 0, 0x92Bu, 0u));
}

// A draw by itself ends with 0x92B, so the second can join the first only if that end does not
// stay between them.
TEST_F(ExtensionDraws, TrianglesOneAfterAnotherShareAPrimitiveUntilTheBufferIsSubmitted) {
  // Drops what earlier flushes captured, so that it does not enter the count.
  captured.clear();
  Table().glDrawElementsQVL(GL_TRIANGLES, 3, kIndices, nullptr, nullptr);
  Table().glDrawElementsQVL(GL_TRIANGLES, 3, kIndices + 3, nullptr, nullptr);
  // A submitted buffer can no longer be extended, so the third draw has to open a primitive of its
  // own.
  KifFlushCommandBuffer(ctx());
  Table().glDrawElementsQVL(GL_TRIANGLES, 3, kIndices, nullptr, nullptr);
  const std::vector<Words> buffers = Flushed();
  const Decoded drawn = DecodeBuffers(buffers);
  EXPECT_THAT(drawn.faults, IsEmpty());
  EXPECT_EQ(drawn.primitives, 2) << "one for the two draws, one after the submission";
}

// The calls run in order and share state: the fourth leaves the normal array on and the fifth
// turns the vertex array off. Adding or moving a case changes what the later ones test.
TEST_F(ExtensionDraws, RefusedElementDrawsWriteNothing) {
  const std::pair<std::function<void()>, GLenum> calls[] = {
      {[] { CurrentContext().immediate->glDrawElementsQVL(GL_TRIANGLES, -1, kIndices, nullptr, nullptr); },
       GL_INVALID_VALUE},
      {[] { CurrentContext().immediate->glDrawElementsQVL(GL_POLYGON + 1, 3, kIndices, nullptr, nullptr); },
       GL_INVALID_ENUM},
      {[] { CurrentContext().immediate->glDrawElementsQVL(GL_TRIANGLES, 3, nullptr, nullptr, nullptr); },
       GL_INVALID_VALUE},
      {[] {
         CurrentContext().immediate->glEnableClientState(GL_NORMAL_ARRAY);
         CurrentContext().immediate->glDrawElementsQVL(GL_TRIANGLES, 3, kIndices, nullptr, nullptr);
       },
       GL_INVALID_VALUE},
      {[] {
         CurrentContext().immediate->glDisableClientState(GL_VERTEX_ARRAY);
         // Normal indices are given, so the disabled position array is the only reason left to
         // refuse.
         CurrentContext().immediate->glDrawElementsQVL(GL_TRIANGLES, 3, kIndices, kIndices, nullptr);
       },
       GL_INVALID_VALUE},
  };
  for (const auto& [call, error] : calls) {
    EXPECT_THAT(Emitted(call), IsEmpty());
    EXPECT_EQ(TakeError(), error);
  }
  Table().glEnableClientState(GL_VERTEX_ARRAY);
  Settle();
  // Called outside Emitted, so that the words it writes are not taken for the draw's. The normal
  // array is still on, which is why the draw below passes normal indices.
  Table().glBegin(GL_POINTS);
  EXPECT_THAT(Emitted([&] { Table().glDrawElementsQVL(GL_TRIANGLES, 3, kIndices, kIndices, nullptr); }), IsEmpty());
  EXPECT_EQ(TakeError(), GLenum{GL_INVALID_OPERATION});
  Table().glEnd();
}

TEST_F(ExtensionDraws, EdgeFlagsBreakThePacketsOfTheWireFrameOnlyWhereTheyChange) {
  const WireTriangle shown[] = {{{0, 1, 2}, 7}, {{1, 3, 2}, 7}};
  // Both triangles have all their edge bits set, so a single flag packet serves six vertices, and
  // these fit in one packet of 18 words.
  Words words = Emitted([&] { Table().glDrawWireTrianglesQVL(2, shown, Count(4), kPositions); });
  EXPECT_THAT(Headers(words), ElementsAre(0x10A2u, 0x821u, 0x917u, 0xC0112D00u, 0x92Bu, 0x10A2u));
  EXPECT_EQ(words[1], 0x91u) << "the wire-frame setting";
  EXPECT_EQ(words.back(), 0u) << "and the setting restored";

  // 5 is binary 101: the flag goes on, off and on again, so each corner needs a flag packet and a
  // three-word vertex packet of its own.
  const WireTriangle alternating[] = {{{0, 1, 2}, 5}};
  words = Emitted([&] { Table().glDrawWireTrianglesQVL(1, alternating, Count(4), kPositions); });
  EXPECT_THAT(Headers(words), ElementsAre(0x10A2u, 0x821u, 0x917u, 0xC0022D00u, 0x917u, 0xC0022D00u, 0x917u,
                                          0xC0022D00u, 0x92Bu, 0x10A2u));
}

TEST_F(ExtensionDraws, CullingEveryFaceDrawsNoTriangleButStillRestoresTheSetting) {
  Table().glEnable(GL_CULL_FACE);
  Table().glCullFace(GL_FRONT_AND_BACK);
  Settle();
  const WireTriangle shown[] = {{{0, 1, 2}, 7}};
  const Words words = Emitted([&] { Table().glDrawWireTrianglesQVL(1, shown, Count(4), kPositions); });
  // The primitive is opened and ended with neither a flag nor a vertex between, and the setting is
  // still written twice.
  EXPECT_THAT(Headers(words), ElementsAre(0x10A2u, 0x821u, 0x92Bu, 0x10A2u));
}

TEST_F(ExtensionDraws, CullingKeepsTheTrianglesThatFaceTheViewer) {
  Table().glEnable(GL_CULL_FACE);
  Settle();
  // The same corners in opposite orders. Under GL's defaults (0,0), (1,0), (0,1) runs
  // counter-clockwise and faces the viewer, while 0, 2, 1 runs clockwise and is culled. Nine words
  // remain, hence 0xC0082D00.
  const WireTriangle both[] = {{{0, 1, 2}, 7}, {{0, 2, 1}, 7}};
  const Words words = Emitted([&] { Table().glDrawWireTrianglesQVL(2, both, Count(4), kPositions); });
  EXPECT_THAT(Headers(words), ElementsAre(0x10A2u, 0x821u, 0x917u, 0xC0082D00u, 0x92Bu, 0x10A2u));
}

TEST_F(ExtensionDraws, RefusedWireFramesWriteNothing) {
  // With four vertices the highest valid index is 3. The bad corner is the last one, so the
  // indices have to be checked before the first packet is written.
  const WireTriangle outside[] = {{{0, 1, 4}, 7}};
  const WireTriangle negative[] = {{{0, -1, 2}, 7}};
  const std::function<void()> calls[] = {
      [&] { Table().glDrawWireTrianglesQVL(1, outside, Count(4), kPositions); },
      [&] { Table().glDrawWireTrianglesQVL(1, negative, Count(4), kPositions); },
      [&] { Table().glDrawWireTrianglesQVL(-1, outside, Count(4), kPositions); },
      [&] { Table().glDrawWireTrianglesQVL(1, nullptr, Count(4), kPositions); },
      [&] { Table().glDrawWireTrianglesQVL(1, outside, Count(4), nullptr); },
      [&] { Table().glDrawWireTrianglesQVL(1, outside, Count(0), kPositions); },
  };
  for (const auto& call : calls) {
    EXPECT_THAT(Emitted(call), IsEmpty());
    EXPECT_EQ(TakeError(), GLenum{GL_INVALID_VALUE});
  }
}

TEST_F(ExtensionDraws, TheEnginesVertexProgramLimits) {
  HwSetVertexProgramNativeLimits(ctx());
  const ProgramLimits& limits = ctx().programs->vertexLimits;
  EXPECT_EQ(limits.nativeInstructions, 256);
  EXPECT_EQ(limits.nativeTemporaries, 32);
  EXPECT_EQ(limits.nativeParameters, 256);
  EXPECT_EQ(limits.nativeAttributes, 18);
  EXPECT_EQ(limits.nativeAddressRegisters, 1);
}

}  // namespace
}  // namespace zrv::test
