// Small geometry nodes on the third generation: what glEndList records into video memory, and the packets with which
// glCallList has the engine run the recording in place.
#include <bit>
#include <functional>
#include <iterator>

#include "opengl/context/state_change.h"
#include "opengl/dlist/optimise/node.h"
#include "opengl/dlist/optimise/video_buffers.h"
#include "opengl/dlist/store/namespace.h"
#include "opengl/kernel/device/video_memory.h"
#include "opengl/layers/g3/arrays/list_blocks.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/layer_procs.h"
#include "opengl/state/list_state.h"
#include "opengl/state/validation_state.h"
#include "tests/opengl/layers/g3_arrays/g3_arrays_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsSupersetOf;

constexpr GLuint kList = 1;
constexpr uint32_t kRunHeader = 0x000101CC;
constexpr uint32_t kBegin = 0x00000821;
constexpr uint32_t kEnd = 0x0000092B;
constexpr uint32_t kPosition = 0x00020928;

uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

class ListBlocks : public G3ArraysTest {
 protected:
  void SetUp() override {
    G3ArraysTest::SetUp();
    // As a board that keeps list nodes in video memory sets the optimiser, with whole-list replay off.
    OptimizerSettings& optimizer = ctx().lists->optimizer;
    optimizer.offersVetchReplay = false;
    optimizer.optPassMask.Set(DL_OPT_VIDEO_BUFFERS);
    optimizer.optSmallNodeVertices = 24;
    ASSERT_TRUE(KifOpenSharedMemory(ctx()));
    UseEngineTransform();
  }

  void TearDown() override {
    glDeleteLists(kList, 1);
    KifCloseSharedMemory(ctx());
    G3ArraysTest::TearDown();
  }

  // What validation installs while the engine transforms.
  void UseEngineTransform() {
    CoreValidateIfPending(ctx());
    ctx().path->SoftwareTransformActive = false;
    G3InstallListBlockProcs(*ctx().layer);
  }

  const GeometryNode& Define(const std::function<void()>& commands) {
    glNewList(kList, GL_COMPILE);
    commands();
    glEndList();
    for (const ListRecord& record : *ctx().lists->listNamespace->lists.Find(kList)) {
      if (IsNodeOpcode(record.Opcode())) return record.As<GeometryNode>();
    }
    ADD_FAILURE() << "the list has no geometry node";
    static const GeometryNode kNone;
    return kNone;
  }
  static ListOpcode OpcodeOf(const GeometryNode& node) {
    return static_cast<ListOpcode>(reinterpret_cast<const uint32_t*>(&node)[-2] & 0xFFFF);
  }

  Words Recorded(const GeometryNode& node) {
    const ListVideoBuffer* buffer = DlNodeVideoBuffer(ctx(), node);
    if (!buffer || !buffer->block.chunk) return {};
    const auto* words = reinterpret_cast<const uint32_t*>(buffer->block.cpuAddress);
    const size_t count = (node.vertexCount * buffer->bytesPerVertex + node.primitiveCount * 16) / 4;
    return {words, words + count};
  }
  uint32_t RecordingAddress(const GeometryNode& node) { return DlNodeVideoBuffer(ctx(), node)->block.gpuAddress; }

  template <typename Emit>
  Words Emitted(Emit emit) {
    Take();
    emit();
    return Take();
  }
  static bool HasRun(const Words& words) { return std::ranges::find(words, kRunHeader) != words.end(); }
};

void Triangle() {
  glBegin(GL_TRIANGLES);
  glVertex3f(1, 2, 3);
  glVertex3f(4, 5, 6);
  glVertex3f(7, 8, 9);
  glEnd();
}

TEST_F(ListBlocks, ATriangleIsRecordedAsItsPacketsAndRunByOnePacket) {
  const GeometryNode& node = Define(Triangle);
  ASSERT_EQ(OpcodeOf(node), DL_OP_GEOMETRY_SMALL_FORM1);
  EXPECT_THAT(Recorded(node), ElementsAre(kBegin, 0x4,                           //
                                          kPosition, Bits(1), Bits(2), Bits(3),  //
                                          kPosition, Bits(4), Bits(5), Bits(6),  //
                                          kPosition, Bits(7), Bits(8), Bits(9), kEnd, 0));
  EXPECT_THAT(Emitted([] { glCallList(kList); }), IsSupersetOf({kRunHeader, RecordingAddress(node), 16u}));
  EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});
}

// Each vertex: texture coordinates, colour, normal, position, as far as the layout has them.
struct LayoutCase {
  const char* name;
  void (*vertex)(float x);
  std::vector<uint32_t> (*packets)(float x);
};

const LayoutCase kLayoutCases[] = {
    {"one coordinate", [](float x) { glTexCoord1f(x), glVertex3f(x, 0, 0); },
     [](float x) { return Words{0x000108E8, Bits(x), Bits(0), kPosition, Bits(x), Bits(0), Bits(0)}; }},
    {"four coordinates", [](float x) { glTexCoord4f(x, 1, 2, 3), glVertex3f(x, 0, 0); },
     [](float x) {
       return Words{0x000308E8, Bits(x), Bits(1), Bits(2), Bits(3), kPosition, Bits(x), Bits(0), Bits(0)};
     }},
    {"three colours", [](float x) { glColor3f(x, 0, 1), glVertex3f(x, 0, 0); },
     [](float x) { return Words{0x00020918, Bits(x), Bits(0), Bits(1), kPosition, Bits(x), Bits(0), Bits(0)}; }},
    {"four colours", [](float x) { glColor4f(x, 0, 1, 0.5f), glVertex3f(x, 0, 0); },
     [](float x) {
       return Words{0x00030918, Bits(x), Bits(0), Bits(1), Bits(0.5f), kPosition, Bits(x), Bits(0), Bits(0)};
     }},
    {"normal and w", [](float x) { glNormal3f(0, x, 1), glVertex4f(x, 0, 0, 2); },
     [](float x) {
       return Words{0x000208C4, Bits(0), Bits(x), Bits(1), 0x000308C0, Bits(x), Bits(0), Bits(0), Bits(2)};
     }},
};

TEST_F(ListBlocks, EachLayoutIsRecordedInTheOrderOfItsAttributes) {
  for (const LayoutCase& each : kLayoutCases) {
    SCOPED_TRACE(each.name);
    const GeometryNode& node = Define([&] {
      glBegin(GL_TRIANGLE_FAN);
      each.vertex(10), each.vertex(20), each.vertex(30);
      glEnd();
    });
    Words expected = {kBegin, 0x5};
    for (float x : {10.0f, 20.0f, 30.0f}) std::ranges::copy(each.packets(x), std::back_inserter(expected));
    expected.insert(expected.end(), {kEnd, 0});
    EXPECT_THAT(Recorded(node), ElementsAreArray(expected));
    EXPECT_EQ(DlNodeVideoBuffer(ctx(), node)->bytesPerVertex, (expected.size() - 4) * 4 / 3);
    glDeleteLists(kList, 1);
  }
}

TEST_F(ListBlocks, ARangeOfPrimitivesIsRunFromItsFirstBegin) {
  const GeometryNode& node = Define([] {
    glBegin(GL_TRIANGLE_STRIP);
    glVertex3f(0, 0, 0), glVertex3f(1, 0, 0), glVertex3f(0, 1, 0);
    glEnd();
    glBegin(GL_LINE_STRIP);
    for (float y : {0, 1, 2, 3}) glVertex3f(0, y, 0);
    glEnd();
    glBegin(GL_LINE_LOOP);
    glVertex3f(0, 0, 0), glVertex3f(1, 1, 1);
    glEnd();
  });
  ASSERT_TRUE(OpcodeOf(node) == DL_OP_GEOMETRY_SMALL_FORM2 || OpcodeOf(node) == DL_OP_GEOMETRY_SMALL_FORM3);
  ASSERT_GE(node.primitiveCount, 2u);
  const DrawNodeProc several =
      OpcodeOf(node) == DL_OP_GEOMETRY_SMALL_FORM2 ? ctx().layer->DrawListBlockKind6 : ctx().layer->DrawListBlockKind8;
  // Every vertex is one position packet of four words, and every primitive adds its begin and end. A node of one
  // mode runs as one range; each primitive of a node of several modes runs on its own.
  const uint32_t address = RecordingAddress(node);
  const auto runs = [&](uint32_t first) {
    Words expected;
    uint32_t start = 4 * node.Primitive(first).firstVertex + 4 * first;
    for (uint32_t i = first; i < node.primitiveCount; ++i) {
      const uint32_t words = 4 * node.Primitive(i).vertexCount + 4;
      if (node.mode != GeometryNode::kMixedModes && i > first) {
        expected.back() += words;
      } else {
        expected.insert(expected.end(), {kRunHeader, address + 4 * start, words});
      }
      start += words;
    }
    return expected;
  };
  EXPECT_THAT(Emitted([] { glCallList(kList); }), IsSupersetOf(runs(0)));
  EXPECT_THAT(Emitted([&] { several(ctx(), node, 1, node.primitiveCount - 1); }), ElementsAreArray(runs(1)));
  EXPECT_THAT(Emitted([&] { several(ctx(), node, 1, 0); }), ElementsAre());
}

// The node's last values are current afterwards, as if its commands had run.
TEST_F(ListBlocks, TheNodesLastValuesBecomeCurrent) {
  Define([] {
    glBegin(GL_TRIANGLES);
    glColor3f(0.25f, 0.5f, 0.75f), glVertex3f(0, 0, 0);
    glColor3f(0.75f, 0.5f, 0.25f), glVertex3f(0, 1, 0);
    glColor3f(0.5f, 0.25f, 1.0f), glVertex3f(1, 0, 0);
    glEnd();
  });
  UseEngineTransform();
  glColor3f(0, 0, 0);
  EXPECT_TRUE(HasRun(Emitted([] { glCallList(kList); })));
  std::array<float, 4> color{};
  glGetFloatv(GL_CURRENT_COLOR, color.data());
  EXPECT_EQ(color, (std::array{0.5f, 0.25f, 1.0f, 1.0f}));
}

TEST_F(ListBlocks, BetweenBeginAndEndTheReplayIsRefused) {
  const GeometryNode& node = Define(Triangle);
  const Words sent = Emitted([&] {
    ctx().validation->BeginMode = BeginState::kInsidePrimitive;
    ctx().layer->DrawListBlockKind7(ctx(), node, 0, 1);
    ctx().validation->BeginMode = BeginState::kOutside;
  });
  EXPECT_FALSE(HasRun(sent));
  EXPECT_EQ(TakeError(), GLenum{GL_INVALID_OPERATION});
}

// A node that is not a small one gets no recording, and the refusal leaves the stream and the entries as they were.
TEST_F(ListBlocks, OnlyASmallNodeIsRecorded) {
  const GeometryNode& node = Define([] {
    glBegin(GL_POINTS);
    for (int i = 0; i < 30; ++i) glVertex2i(i, 0);
    glEnd();
  });
  ASSERT_EQ(OpcodeOf(node), DL_OP_GEOMETRY_FORM0);
  const uint32_t* position = ctx().commands->CommandWritePointer;
  const auto begin = ctx().immediate->glBegin;
  ListVideoBuffer descriptor{.node = const_cast<GeometryNode*>(&node)};
  EXPECT_FALSE(G3DrawListBlock(ctx(), descriptor));
  EXPECT_EQ(descriptor.block.chunk, nullptr);
  EXPECT_EQ(ctx().commands->CommandWritePointer, position);
  EXPECT_EQ(ctx().immediate->glBegin, begin);
}

}  // namespace
}  // namespace zrv::test
