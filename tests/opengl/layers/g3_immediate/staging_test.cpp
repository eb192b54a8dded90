// The staging path: vertices collect in batches of 72, each batch is drawn by the chosen row's packets, and a
// primitive longer than a batch goes on in the next with what it needs.
#include <gmock/gmock.h>

#include "opengl/layers/common/material_staging.h"
#include "opengl/layers/common/staging.h"
#include "opengl/layers/common/vertex_copy.h"
#include "opengl/layers/g3/draw/immediate_state.h"
#include "opengl/layers/g3/draw/staging.h"
#include "opengl/layers/g3/validate/dispatch.h"
#include "opengl/layers/g3/validate/validate_state.h"
#include "opengl/state/staging_state.h"
#include "tests/opengl/layers/g3_immediate/g3_immediate_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using namespace gl::g3;
using ::testing::IsEmpty;

// The headers of a run of words, without their data.
Words Headers(const Words& words) {
  // A header of kind 2 stands alone. For the others the step is the stored count plus two, one for
  // the header and one because the count is stored less one: 0x30910 has four data words, so the
  // next header is five words on.
  Words headers;
  for (size_t at = 0; at < words.size();) {
    headers.push_back(words[at]);
    at += (words[at] >> 30) == 2 ? 1 : ((words[at] >> 16) & 0x3FFF) + 2;
  }
  return headers;
}

// Tests call the table's entries as an application would. The vertices are staged by the copy
// procedure and reach the stream through the packets of the row chosen in UseRow.
class Staging : public G3Immediate {
 protected:
  void SetUp() override {
    G3Immediate::SetUp();
    // The staging state must exist before UseRow, which puts the copy procedure into it.
    G3InitVertexStaging(ctx());
    UseRow(StagedRow(0, StagedGroup::kUnlit), {.color = true});
  }

  // The row says which packets are written for a staged vertex and the key which attributes are
  // copied into it, so the two are changed together, before the entries are installed.
  void UseRow(uint32_t row, const VertexCopyKey& key) {
    Layer().immediate->renderRow = &kG3RenderProcTable[row];
    ctx().staging->copyVertexProc = HwVertexCopyProc(key);
    G3InstallStagingEntries(Table());
  }

  // Draws `count` vertices numbered by x, the colour changing with each, and decodes what was sent.
  Decoded Draw(GLenum mode, uint32_t count) {
    captured.clear();
    Table().glBegin(mode);
    for (uint32_t i = 0; i < count; ++i) {
      // The colour goes first because a vertex takes the colour current when it is given. Division
      // by 256 is exact in a float, so the colours can be compared bit for bit, and y alternates
      // so that strips have triangles with an area.
      Table().glColor4f(static_cast<float>(i % 256) / 256.0f, 0, 0, 1);
      Table().glVertex3f(static_cast<float>(i), static_cast<float>(i % 2), 0);
    }
    Table().glEnd();
    EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});
    return DecodeBuffers(Flushed());
  }
};

TEST_F(Staging, TheSetUpLeavesRoomForABatchAndTheLoopsFirstVertex) {
  // The extra slot is not part of the capacity: a batch is full at 72, and the 73rd place is left
  // for the vertex that closes a loop.
  EXPECT_EQ(ctx().staging->vertexCapacity, 72u);
  EXPECT_EQ(kStagingSlots, 73u);
  const auto& indices = Hw(ctx()).staging->indexList;
  // The list counts straight up, so drawing through it takes the vertices in the order they were
  // staged.
  for (int32_t i = 0; i < 192; ++i) EXPECT_EQ(indices[static_cast<size_t>(i)], i);
}

TEST_F(Staging, TrianglesAreDrawnInBatchesOfSeventyTwo) {
  const Decoded drawn = Draw(GL_TRIANGLES, 100);
  EXPECT_THAT(drawn.faults, IsEmpty());
  EXPECT_EQ(drawn.primitives, 2);
  EXPECT_EQ(drawn.triangles.size(), 33u) << "24 of the first batch and 9 of the 27 left at glEnd";
  // Three of the five vertices make a triangle; the two left at glEnd are dropped.
  EXPECT_EQ(Draw(GL_TRIANGLES, 5).triangles.size(), 1u);
}

TEST_F(Staging, PrimitivesLongerThanABatchGoOnEachPartOnce) {
  struct Case {
    GLenum mode;
    uint32_t count;
    size_t triangles;
    size_t lines;
  };
  // With n vertices, strips, fans, quad strips and polygons give n - 2 triangles, a line strip n -
  // 1 lines and a loop n. The strip of 73 is the tightest case: its second batch has a single new
  // vertex and can draw only with the two carried over.
  const Case cases[] = {
      {GL_TRIANGLE_STRIP, 73, 71, 0}, {GL_TRIANGLE_STRIP, 200, 198, 0}, {GL_TRIANGLE_FAN, 150, 148, 0},
      {GL_QUAD_STRIP, 150, 148, 0},   {GL_LINE_STRIP, 150, 0, 149},     {GL_LINE_LOOP, 100, 0, 100},
      {GL_POLYGON, 150, 148, 0},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(::testing::Message() << each.mode << " of " << each.count);
    const Decoded drawn = Draw(each.mode, each.count);
    EXPECT_THAT(drawn.faults, IsEmpty());
    EXPECT_EQ(drawn.triangles.size(), each.triangles);
    EXPECT_EQ(drawn.lines.size(), each.lines);
    // Each vertex keeps its own colour.
    for (const auto& triangle : drawn.triangles) {
      for (const DecodedVertex& v : triangle)
        EXPECT_EQ(v.color[0], Bits(static_cast<float>(static_cast<int>(v.x) % 256) / 256.0f));
    }
    // A line loop's last line closes it with the first vertex, once.
    if (each.mode == GL_LINE_LOOP) {
      // Vertex 0 is the end of no other line. A count above one would mean that a batch before the
      // last had closed the loop as well.
      const auto closing = std::ranges::count_if(drawn.lines, [](const auto& l) { return l[1].x == 0; });
      EXPECT_EQ(closing, 1);
    }
  }
}

TEST_F(Staging, APolygonOfLinesIsClosedAsALoop) {
  Table().glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  Settle();
  // Installed again after the state has settled, so that Draw goes through the staging entries in
  // the new polygon mode.
  G3InstallStagingEntries(Table());
  const Decoded drawn = Draw(GL_POLYGON, 100);
  EXPECT_THAT(drawn.faults, IsEmpty());
  // One line for each vertex, the closing one included, although the polygon spans two batches.
  // Lines between a batch's end and its carried vertices would raise the number.
  EXPECT_EQ(drawn.lines.size(), 100u);
  EXPECT_TRUE(drawn.triangles.empty());
}

TEST_F(Staging, EachRowWritesItsPacketsForEachVertex) {
  struct Case {
    uint32_t textureClass;
    StagedGroup group;
    uint32_t words;
  };
  const Case cases[] = {
      {0, StagedGroup::kUnlit, 10},        {1, StagedGroup::kUnlit, 15},
      {3, StagedGroup::kUnlit, 50},        {0, StagedGroup::kUnlitSecondary, 18},
      {0, StagedGroup::kLit, 9},           {2, StagedGroup::kLitColorMaterial, 24},
      {0, StagedGroup::kUnlitStreams, 25}, {1, StagedGroup::kUnlitSecondaryStreams, 42},
      {3, StagedGroup::kLitStreams, 68},   {0, StagedGroup::kLitColorMaterialStreams, 33},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(StagedRow(each.textureClass, each.group));
    UseRow(StagedRow(each.textureClass, each.group), {.color = true});
    const Words words = Emitted([&] {
      Table().glBegin(GL_POINTS);
      Table().glVertex3f(1, 2, 3);
      Table().glVertex3f(4, 5, 6);
      Table().glEnd();
    });
    // Each of the two points costs the row's words. The other four are the packet that opens the
    // primitive and the one that closes it, two words each.
    EXPECT_EQ(words.size(), 2 * each.words + 4);
  }
  // With fog or vertex blending the weights and the second stream go too.
  UseRow(StagedRow(0, StagedGroup::kUnlitStreams), {.color = true});
  const Words words = Emitted([&] {
    Table().glBegin(GL_POINTS);
    Table().glVertex3f(1, 2, 3);
    Table().glEnd();
  });
  // The first and last headers frame the primitive; those between are the vertex's 25 words: five
  // packets of one data word, at two words each, and three of four data words, at five each.
  EXPECT_THAT(Headers(words), ::testing::ElementsAre(0x821u, 0x90Cu, 0x90Du, 0x90Eu, 0x90Fu, 0x30910u, 0x30918u, 0x8E4u,
                                                     0x308C0u, 0x92Bu));
}

// A material change inside the primitive sends each vertex's material with it, for that batch only.
TEST_F(Staging, AMaterialChangeInsideThePrimitiveSendsTheMaterialForThatBatch) {
  Table().glEnable(GL_LIGHTING);
  Settle();
  // The row is chosen after the lighting state has settled, so it is the one the primitive is
  // drawn with.
  UseRow(StagedRow(0, StagedGroup::kLit), {.normal = true});
  Table().glMaterialfv = HwMaterialfv;
  const GLfloat red[] = {1, 0, 0, 1};
  const Words words = Emitted([&] {
    Table().glBegin(GL_POINTS);
    Table().glVertex3f(1, 2, 3);
    Table().glMaterialfv(GL_FRONT, GL_DIFFUSE, red);
    Table().glVertex3f(4, 5, 6);
    Table().glEnd();
  });
  // The first point was staged before the change, yet it grows to 33 words too: the larger form
  // holds for the whole batch.
  EXPECT_EQ(words.size(), 2 * 33 + 4u);
  const Words headers = Headers(words);
  // The normal takes 4 words, the two single values 2 each, the four material vectors and the
  // position 5 each: 4 + 4 + 25 = 33.
  EXPECT_THAT(
      Words(headers.begin(), headers.begin() + 9),
      ::testing::ElementsAre(0x821u, 0x208C4u, 0x90Au, 0x90Bu, 0x308C8u, 0x308CCu, 0x308D0u, 0x308D4u, 0x308C0u));
  EXPECT_FALSE(Hw(ctx()).staging->materialSnapshot);
  const Words next = Emitted([&] {
    Table().glBegin(GL_POINTS);
    Table().glVertex3f(1, 2, 3);
    Table().glEnd();
  });
  // The next primitive is back to 9 words for its vertex: 4 for the normal and 5 for the position.
  EXPECT_EQ(next.size(), 9 + 4u);
}

TEST_F(Staging, BeginAndEndCheckTheirState) {
  Table().glEnd();
  EXPECT_EQ(TakeError(), GLenum{GL_INVALID_OPERATION});
  Table().glBegin(GL_POLYGON + 1);
  EXPECT_EQ(TakeError(), GLenum{GL_INVALID_ENUM});
  Table().glBegin(GL_LINES);
  // The refused glBegin leaves the first primitive open, so the vertex and the glEnd below belong
  // to it.
  Table().glBegin(GL_LINES);
  EXPECT_EQ(TakeError(), GLenum{GL_INVALID_OPERATION});
  EXPECT_THAT(Emitted([&] {
                Table().glVertex3f(1, 2, 3);
                Table().glEnd();
              }),
              IsEmpty())
      << "one vertex is no line";
}

// Without patches, the staging installer gives glBegin the shared staging entry, whose vertices the plain attribute
// entries and the shared vertex entries stage, and the staging glEnd draws them.
TEST_F(Staging, WithoutPatchesTheSharedStagingEntriesDrawTheirBatches) {
  // With this path off and the change word cleared, the installer picks the shared entries. The
  // assertion stops the test if it did not, since the draws below would then go another way.
  Layer().paths->vertexBufferPathActive = false;
  Table().dispatchChangeWord = 0;
  G3InstallImmediateDispatch(ctx());
  ASSERT_EQ(Table().glBegin, G3SharedStagingBegin);
  EXPECT_EQ(Table().glEnd, G3VertexBufferEnd);
  const Decoded drawn = Draw(GL_TRIANGLES, 100);
  EXPECT_THAT(drawn.faults, IsEmpty());
  // The same count as on the patched path: 24 triangles from the full batch and 9 from the rest.
  EXPECT_EQ(drawn.triangles.size(), 33u);
  for (const auto& triangle : drawn.triangles) {
    for (const DecodedVertex& v : triangle)
      EXPECT_EQ(v.color[0], Bits(static_cast<float>(static_cast<int>(v.x) % 256) / 256.0f));
  }
  Table().glBegin(GL_POLYGON + 1);
  EXPECT_EQ(TakeError(), GLenum{GL_INVALID_ENUM});
  Table().glBegin(GL_POINTS);
  Table().glBegin(GL_POINTS);
  EXPECT_EQ(TakeError(), GLenum{GL_INVALID_OPERATION});
  // Closes the primitive that the refused glBegin left open.
  Table().glEnd();
}

}  // namespace
}  // namespace zrv::test
