// Capture mode of the staging path: each batch of staged vertices is measured stage by stage, then drawn from a
// vertex stream by one draw packet, and the engine takes from that stream the inputs that the register row gives it.
#include <gmock/gmock.h>

#include <vector>

#include "opengl/layers/common/staging.h"
#include "opengl/layers/common/vertex_copy.h"
#include "opengl/layers/g3/draw/immediate_state.h"
#include "opengl/layers/g3/draw/staging.h"
#include "opengl/layers/g3/validate/paths.h"
#include "opengl/layers/g3/validate/validate_state.h"
#include "opengl/state/source_slots.h"
#include "opengl/state/staging_state.h"
#include "platform/adapter/adapter.h"
#include "tests/opengl/layers/g3_immediate/g3_immediate_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using namespace gl::g3;
using ::testing::ElementsAre;

struct EngineDraw {
  bool fromArrays = false;
  uint32_t primitive = 0;
  std::vector<std::array<std::array<float, 4>, 32>> inputs;
};

class Capture : public G3Immediate {
 protected:
  void SetUp() override {
    G3Immediate::SetUp();
    G3InitVertexStaging(ctx());
    machine().adapter().drawEngine().Watch([this](const sim::Draw& draw) {
      draws.push_back({draw.fromArrays, static_cast<uint32_t>(draw.primitive), draw.inputs});
    });
  }
  void TearDown() override {
    machine().adapter().drawEngine().Watch(nullptr);
    G3Immediate::TearDown();
  }

  // The rows for the validated state, with capture on or off, and the staging entries in the table.
  void SelectRows(bool capturing) {
    Layer().paths->captureActive = capturing;
    G3SelectRenderProcs(ctx());
    if (!capturing) {
      Layer().immediate->renderRow = &kG3RenderProcTable[StagedRow(0, StagedGroup::kUnlit)];
      Layer().immediate->captureDrawRow = nullptr;
      ctx().staging->copyVertexProc = HwVertexCopyProc({.color = true});
    }
    G3InstallStagingEntries(Table());
  }

  // A strip of `count` vertices, each with its own colour when `colours`, and what the engine drew of it.
  std::vector<EngineDraw> DrawStrip(uint32_t count, bool colours) {
    draws.clear();
    Table().glColor4f(0.25f, 0.5f, 0.75f, 1);
    Table().glBegin(GL_TRIANGLE_STRIP);
    for (uint32_t i = 0; i < count; ++i) {
      if (colours) Table().glColor4f(static_cast<float>(i) / static_cast<float>(count), 0.5f, 0, 1);
      Table().glVertex3f(static_cast<float>(i % 40), static_cast<float>(i % 2 + i / 40 * 2), 0);
    }
    Table().glEnd();
    EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});
    Flushed();
    return draws;
  }

  std::vector<EngineDraw> draws;
};

TEST_F(Capture, TheMeasureRowCountsEachStagesElementsAndWritesNothing) {
  SelectRows(true);
  const PathRecords& paths = *Layer().paths;
  ASSERT_EQ(paths.captureStageCount, 2u);
  EXPECT_THAT(std::vector<uint32_t>(paths.captureStages.begin(), paths.captureStages.begin() + 2),
              ElementsAre(uint32_t{kPositionSource}, uint32_t{kColorSource}));
  EXPECT_EQ(&(*Layer().immediate->renderRow)[0], &kG3RenderProcTable[0][0]);

  // The staging gives every vertex its colour, whether or not the primitive changed it.
  for (const bool colours : {true, false}) {
    SCOPED_TRACE(colours ? "a colour at each vertex" : "one colour before glBegin");
    DrawStrip(5, colours);
    EXPECT_EQ(paths.capturedVertexCount, 5u);
    EXPECT_EQ(paths.capturedElements[0], 5u);
    EXPECT_EQ(paths.capturedElements[1], 5u);
    EXPECT_EQ(paths.capturedWords, 2 * 5 * 4u);
  }

  // Measured alone, a batch sends nothing.
  Table().glBegin(GL_TRIANGLES);
  for (int i = 0; i < 3; ++i) Table().glVertex2f(static_cast<float>(i), 0);
  ctx().staging->vertexCount = 3;
  const Words written = Emitted([&] { kG3RenderProcTable[0][GL_TRIANGLES](ctx()); });
  EXPECT_TRUE(written.empty());
  EXPECT_EQ(paths.capturedVertexCount, 3u);
  ctx().staging->vertexCount = 0;
  Table().glEnd();
}

// The captured strip is one draw from the stream for each batch, and the engine's inputs of each of its vertices are
// those that the register row gives it.
TEST_F(Capture, ACapturedBatchIsOneStreamDrawOfTheRegisterRowsVertices) {
  for (const uint32_t count : {5u, 100u}) {
    for (const bool colours : {true, false}) {
      SCOPED_TRACE(testing::Message() << count << (colours ? " coloured" : " plain") << " vertices");
      SelectRows(false);
      const std::vector<EngineDraw> registers = DrawStrip(count, colours);
      SelectRows(true);
      const std::vector<EngineDraw> captured = DrawStrip(count, colours);
      ASSERT_EQ(captured.size(), count > kStagingCapacity ? 2u : 1u);
      ASSERT_EQ(captured.size(), registers.size());
      for (size_t d = 0; d < captured.size(); ++d) {
        EXPECT_TRUE(captured[d].fromArrays);
        EXPECT_FALSE(registers[d].fromArrays);
        EXPECT_EQ(captured[d].primitive, registers[d].primitive);
        ASSERT_FALSE(captured[d].inputs.empty());
        ASSERT_EQ(captured[d].inputs.size(), registers[d].inputs.size());
        for (size_t v = 0; v < captured[d].inputs.size(); ++v) {
          // The position and the colour: the engine's first two inputs.
          EXPECT_EQ(captured[d].inputs[v][0], registers[d].inputs[v][0]) << "position of vertex " << v;
          EXPECT_EQ(captured[d].inputs[v][1], registers[d].inputs[v][1]) << "colour of vertex " << v;
        }
      }
    }
  }
}

// While capture is on, the command record notes where each primitive lies in the buffer: a stream draw by its draw
// packet, a primitive of register packets from its type packet to its end packet; it takes no more once full.
TEST_F(Capture, TheCommandRecordNotesEachDrawWhileCaptureIsOnUntilItIsFull) {
  const CommandRecordList& record = Layer().paths->commandRecords;
  const auto triangle = [&] {
    Table().glBegin(GL_TRIANGLES);
    for (int i = 0; i < 3; ++i) Table().glVertex2f(static_cast<float>(i), static_cast<float>(i % 2));
    Table().glEnd();
  };
  const auto at = [&](const CommandRecord& entry) { return ctx().cursor->CommandBufferStart + entry.position; };

  // The direct entries, capture off and then on.
  triangle();
  EXPECT_EQ(record.count, 0u);
  Layer().paths->captureActive = true;
  triangle();
  ASSERT_EQ(record.count, 1u);
  const CommandRecord& packets = record.entries[0];
  EXPECT_EQ(packets.kind, CommandRecordKind::kPacketPrimitive);
  ASSERT_GE(packets.words, 4u);
  EXPECT_EQ(at(packets)[0], 0x00000821u);
  EXPECT_EQ(at(packets)[packets.words - 2], 0x0000092Bu);

  // The capture rows: a strip of 100 vertices is two batches, each one draw packet.
  SelectRows(true);
  Table().glBegin(GL_TRIANGLE_STRIP);
  for (int i = 0; i < 100; ++i) Table().glVertex2f(static_cast<float>(i % 40), static_cast<float>(i % 2));
  Table().glEnd();
  ASSERT_EQ(record.count, 3u);
  for (uint32_t i = 1; i < 3; ++i) {
    EXPECT_EQ(record.entries[i].kind, CommandRecordKind::kStreamDraw);
    EXPECT_EQ(record.entries[i].words, 3u);
    EXPECT_EQ(at(record.entries[i])[0], 0xC0012800u) << "entry " << i;
  }
  EXPECT_EQ(at(record.entries[2])[2] >> 16, 100u - 72u + 2u) << "the second batch's vertex count";

  for (int i = 0; i < 1100; ++i) triangle();
  EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});
  EXPECT_EQ(record.count, kCommandRecordEntries);
  EXPECT_EQ(record.entries[kCommandRecordEntries - 1].kind, CommandRecordKind::kStreamDraw);
  Flushed();
}

}  // namespace
}  // namespace zrv::test
