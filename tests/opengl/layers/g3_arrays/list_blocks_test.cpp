// Geometry nodes on the third generation: large ones drawn through streams that read their copy in video memory, and
// small ones that glEndList records into video memory as packets, which glCallList has the engine run in place.
#include <bit>
#include <functional>
#include <iterator>
#include <numeric>
#include <set>
#include <utility>

#include "opengl/context/command_prologue.h"
#include "opengl/dlist/optimise/list_video_buffer.h"
#include "opengl/dlist/optimise/node.h"
#include "opengl/dlist/optimise/video_buffers.h"
#include "opengl/dlist/store/namespace.h"
#include "opengl/kernel/device/video_memory.h"
#include "opengl/layers/g3/draw/stream_layout.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/lists/list_blocks.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/context_proc.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/layer_list_slots.h"
#include "opengl/state/list_state.h"
#include "opengl/state/path_state.h"
#include "opengl/state/validation_state.h"
#include "tests/opengl/layers/g3_arrays/g3_arrays_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::FloatNear;
using ::testing::IsSupersetOf;
using ::testing::Pointwise;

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
    UseEngineTransform();
  }

  void TearDown() override {
    glDeleteLists(kList, 1);
    G3ArraysTest::TearDown();
  }

  // What validation installs while the engine transforms.
  void UseEngineTransform() {
    CoreValidateIfPending(ctx());
    ctx().path->SoftwareTransformActive = false;
    G3SetupArrayFormats(ctx());
    G3InstallListBlockProcs(*ctx().layerLists);
  }

  // A recording makes the recorder of repeated frames give its memory up, which asks for a validation, and the
  // fixture's chooses the processor's transform.
  const GeometryNode& Define(const std::function<void()>& commands) {
    glNewList(kList, GL_COMPILE);
    commands();
    glEndList();
    UseEngineTransform();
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
  const DrawNodeProc several = OpcodeOf(node) == DL_OP_GEOMETRY_SMALL_FORM2 ? ctx().layerLists->DrawListBlockKind6
                                                                            : ctx().layerLists->DrawListBlockKind8;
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
    ctx().layerLists->DrawListBlockKind7(ctx(), node, 0, 1);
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
  const uint32_t* position = ctx().cursor->CommandWritePointer;
  const auto begin = ctx().immediate->glBegin;
  ListVideoBuffer descriptor{.node = const_cast<GeometryNode*>(&node)};
  EXPECT_FALSE(G3DrawListBlock(ctx(), descriptor));
  EXPECT_EQ(descriptor.block.chunk, nullptr);
  EXPECT_EQ(ctx().cursor->CommandWritePointer, position);
  EXPECT_EQ(ctx().immediate->glBegin, begin);
}

// The recorder of repeated frames holds video memory that a small node's recording may need: it gives it up for each
// recording, and not for a node that is refused.
TEST_F(ListBlocks, ARecordingTakesTheMemoryOfTheFrameRecorder) {
  static int discarded = 0;
  discarded = 0;
  const ContextProc discard = std::exchange(ctx().layerLists->VetchDiscardRecordings, [](GlContext&) { ++discarded; });
  const GeometryNode& node = Define(Triangle);
  EXPECT_NE(DlNodeVideoBuffer(ctx(), node), nullptr);
  EXPECT_EQ(discarded, 1);

  glDeleteLists(kList, 1);
  const GeometryNode& large = Define([] {
    glBegin(GL_POINTS);
    for (int i = 0; i < 30; ++i) glVertex2i(i, 0);
    glEnd();
  });
  discarded = 0;
  ListVideoBuffer descriptor{.node = const_cast<GeometryNode*>(&large)};
  EXPECT_FALSE(G3DrawListBlock(ctx(), descriptor));
  EXPECT_EQ(discarded, 0);
  ctx().layerLists->VetchDiscardRecordings = discard;
}

// Large nodes.

constexpr uint32_t kStreamDraw = 0x34;

std::vector<Primitive> Sorted(std::vector<Primitive> primitives) {
  std::ranges::sort(primitives);
  return primitives;
}

std::vector<uint32_t> VertexRun(uint32_t first, uint32_t count) {
  std::vector<uint32_t> vertices(count);
  std::iota(vertices.begin(), vertices.end(), first);
  return vertices;
}

class LargeListBlocks : public ListBlocks {
 protected:
  // The first copy in video memory asks for a validation, which the fixture's chooses the processor's transform.
  const GeometryNode& DefineLarge(const std::function<void()>& commands) {
    const GeometryNode& node = Define(commands);
    UseEngineTransform();
    return node;
  }
  const ListVideoBuffer& Copy(const GeometryNode& node) {
    const ListVideoBuffer* buffer = DlNodeVideoBuffer(ctx(), node);
    EXPECT_TRUE(buffer && buffer->block.chunk) << "the node has no copy";
    static const ListVideoBuffer kNone;
    return buffer ? *buffer : kNone;
  }
  std::vector<Primitive> Drawn(const Words& words, const GeometryNode& node) {
    return Sorted(StreamPrimitives(words, Copy(node).block.gpuAddress, Copy(node).bytesPerVertex));
  }
  static bool HasRegisterVertices(const Words& words) {
    return std::ranges::any_of(PacketsOf(words), [](const WordPacket& p) { return p.IsRegisters(0x928); });
  }
};

// A strip longer than a draw packet takes goes in batches of at most 0xFFFC that share the vertices carrying it on,
// every triangle once with its winding, and none of the vertices through the processor.
TEST_F(LargeListBlocks, ALongStripIsDrawnFromItsCopyInBatches) {
  constexpr uint32_t kCount = 70000;
  const GeometryNode& node = DefineLarge([] {
    glBegin(GL_TRIANGLE_STRIP);
    for (uint32_t i = 0; i < kCount; ++i) glVertex3f(static_cast<float>(i), static_cast<float>(i % 2), 0);
    glEnd();
  });
  ASSERT_EQ(OpcodeOf(node), DL_OP_GEOMETRY_FORM0);
  const Words words = Emitted([] { glCallList(kList); });
  EXPECT_FALSE(HasRegisterVertices(words));
  EXPECT_TRUE(Drawn(words, node) == Sorted(PrimitivesOf(GL_TRIANGLE_STRIP, VertexRun(0, kCount))));
  uint32_t draws = 0;
  for (const WordPacket& packet : PacketsOf(words)) {
    if (!packet.IsCommand(kStreamDraw)) continue;
    ++draws;
    EXPECT_LE(packet.data.at(0) >> 16, 0xFFFCu);
  }
  EXPECT_EQ(draws, 2u);
  EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});
}

// A fan too long for one packet cannot be cut into batches that fetch in order: it goes through the immediate entries.
TEST_F(LargeListBlocks, AFanTooLongForOnePacketIsReplayed) {
  const GeometryNode& node = DefineLarge([] {
    glBegin(GL_TRIANGLE_FAN);
    for (uint32_t i = 0; i < 0xFFFD; ++i) glVertex3f(static_cast<float>(i), 1, 0);
    glEnd();
  });
  ASSERT_EQ(OpcodeOf(node), DL_OP_GEOMETRY_FORM0);
  const Words words = Emitted([] { glCallList(kList); });
  EXPECT_FALSE(words.empty());
  EXPECT_TRUE(std::ranges::none_of(PacketsOf(words), [](const WordPacket& p) { return p.IsCommand(kStreamDraw); }));
}

// Primitives of one layout make one node. A colour that the program reads and the node lacks goes inline as the
// current value, and again into every buffer that a flush begins; every primitive is drawn once.
TEST_F(LargeListBlocks, ANodeWithoutColoursTakesTheCurrentColourInEveryBuffer) {
  constexpr uint32_t kPrimitives = 150, kEach = 30;
  const GeometryNode& node = DefineLarge([] {
    for (uint32_t p = 0; p < kPrimitives; ++p) {
      glBegin(GL_LINE_LOOP);  // which the optimiser does not index
      for (uint32_t i = 0; i < kEach; ++i) glVertex3f(p * 0.005f, i * 0.01f, 0);
      glEnd();
    }
  });
  ASSERT_EQ(OpcodeOf(node), DL_OP_GEOMETRY_FORM2);
  ASSERT_EQ(node.primitiveCount, kPrimitives);
  glColor4f(0.125f, 0.25f, 0.375f, 0.5f);
  const uint32_t flushesBefore = Flushes();
  const Words words = Emitted([&] {
    FillUpTo(400);  // room for a few dozen of the primitives
    glCallList(kList);
  });
  const uint32_t flushes = Flushes() - flushesBefore;
  ASSERT_GE(flushes, 1u);
  EXPECT_FALSE(HasRegisterVertices(words));
  // The inline colour: a packet that the engine skips, holding the four floats.
  uint32_t inlineColours = 0;
  for (const WordPacket& packet : PacketsOf(words)) {
    if (packet.header >> 30 == 3 && packet.data == Words{Bits(0.125f), Bits(0.25f), Bits(0.375f), Bits(0.5f)}) {
      ++inlineColours;
    }
  }
  EXPECT_GE(inlineColours, flushes + 1);
  std::vector<Primitive> expected;
  for (uint32_t p = 0; p < kPrimitives; ++p) {
    std::ranges::copy(PrimitivesOf(GL_LINE_LOOP, VertexRun(p * kEach, kEach)), std::back_inserter(expected));
  }
  EXPECT_TRUE(Drawn(words, node) == Sorted(expected));
}

// Indexed primitives whose vertices lie above 65535 are drawn with the streams moved on to their first vertex.
TEST_F(LargeListBlocks, IndexedPrimitivesAbove65535AreDrawnFromAMovedBase) {
  constexpr uint32_t kPrimitives = 3, kEach = 30000;
  const GeometryNode& node = DefineLarge([] {
    for (uint32_t p = 0; p < kPrimitives; ++p) {
      glBegin(GL_TRIANGLES);
      // Each triangle repeats the corner of the one before, which the optimiser indexes.
      for (uint32_t i = 0; i < kEach; ++i) {
        const uint32_t corner = i % 3 == 0 && i > 0 ? i - 1 : i;
        glVertex3f((p * kEach + corner) * 1e-5f, 0.5f, 0);  // in view, or the list would cull the node
      }
      glEnd();
    }
  });
  ASSERT_EQ(OpcodeOf(node), DL_OP_GEOMETRY_FORM3);
  const Words words = Emitted([] { glCallList(kList); });
  EXPECT_FALSE(HasRegisterVertices(words));
  std::vector<Primitive> expected;
  for (uint32_t p = 0; p < kPrimitives; ++p) {
    const NodePrimitive primitive = node.Primitive(p);
    std::vector<uint32_t> vertices;
    for (uint32_t k = 0; k < primitive.vertexCount; ++k) {
      vertices.push_back(primitive.firstVertex + node.Indices()[primitive.firstIndex + k]);
    }
    std::ranges::copy(PrimitivesOf(GL_TRIANGLES, vertices), std::back_inserter(expected));
  }
  EXPECT_EQ(expected.size(), kPrimitives * kEach / 3);
  EXPECT_TRUE(Drawn(words, node) == Sorted(expected));
  uint32_t formats = 0;
  for (const WordPacket& packet : PacketsOf(words)) formats += packet.IsRegisters(0x830);
  EXPECT_GE(formats, 2u);
}

// One indexed primitive: the indices go with the draw, each triangle once with its winding.
TEST_F(LargeListBlocks, AnIndexedPrimitiveIsDrawnByItsIndices) {
  constexpr uint32_t kCount = 300;
  const GeometryNode& node = DefineLarge([] {
    glBegin(GL_TRIANGLES);
    for (uint32_t i = 0; i < kCount; ++i) {
      const uint32_t corner = i % 3 == 0 && i > 0 ? i - 1 : i;
      glVertex3f(corner * 0.003f, (corner % 2) * 0.1f, 0);
    }
    glEnd();
  });
  ASSERT_EQ(OpcodeOf(node), DL_OP_GEOMETRY_FORM1);
  std::vector<uint32_t> vertices;
  for (uint32_t k = 0; k < node.vertexCount; ++k) vertices.push_back(node.Indices()[k]);
  const Words words = Emitted([] { glCallList(kList); });
  EXPECT_FALSE(HasRegisterVertices(words));
  EXPECT_TRUE(Drawn(words, node) == Sorted(PrimitivesOf(GL_TRIANGLES, vertices)));
  // The repeated corners are fetched again by their first index.
  const std::set<uint32_t> distinct(vertices.begin(), vertices.end());
  EXPECT_LT(distinct.size(), size_t{kCount});
}

TEST_F(LargeListBlocks, BetweenBeginAndEndTheReplayIsRefused) {
  const GeometryNode& node = DefineLarge([] {
    glBegin(GL_POINTS);
    for (int i = 0; i < 30; ++i) glVertex2i(i, 0);
    glEnd();
  });
  const Words sent = Emitted([&] {
    ctx().validation->BeginMode = BeginState::kInsidePrimitive;
    ctx().layerLists->DrawListBlockKind1(ctx(), node, 0, 1);
    ctx().validation->BeginMode = BeginState::kOutside;
  });
  EXPECT_TRUE(std::ranges::none_of(PacketsOf(sent), [](const WordPacket& p) { return p.IsCommand(kStreamDraw); }));
  EXPECT_EQ(TakeError(), GLenum{GL_INVALID_OPERATION});
}

// The streams are the program's inputs; an input other than the position, normal, colour and first unit's
// coordinates (here the secondary colour of the colour sum) sends the node through the immediate entries.
TEST_F(LargeListBlocks, AnInputThatNodesDoNotCarryTakesTheImmediateEntries) {
  DefineLarge([] {
    glBegin(GL_POINTS);
    for (int i = 0; i < 30; ++i) glVertex2i(i, 0);
    glEnd();
  });
  glEnable(GL_COLOR_SUM_EXT);
  UseEngineTransform();
  const Words words = Emitted([] { glCallList(kList); });
  EXPECT_FALSE(words.empty());
  EXPECT_TRUE(std::ranges::none_of(PacketsOf(words), [](const WordPacket& p) { return p.IsCommand(kStreamDraw); }));
}

// The node's last values are current afterwards, and the engine has them for the immediate vertices that follow.
TEST_F(LargeListBlocks, TheNodesLastValuesBecomeCurrentAndReachTheEngine) {
  DefineLarge([] {
    glBegin(GL_QUAD_STRIP);
    for (int i = 0; i < 30; ++i) {
      glColor4ub(static_cast<GLubyte>(i), 51, 102, 255);
      glVertex3f(i * 0.01f, i % 2 * 0.1f, 0);
    }
    glEnd();
  });
  glColor3f(0, 0, 0);
  const Words words = Emitted([] { glCallList(kList); });
  std::array<float, 4> color{};
  glGetFloatv(GL_CURRENT_COLOR, color.data());
  glColor4ub(29, 51, 102, 255);
  std::array<float, 4> immediate{};
  glGetFloatv(GL_CURRENT_COLOR, immediate.data());
  EXPECT_THAT(color, Pointwise(FloatNear(1e-6f), immediate));
  const std::vector<WordPacket> packets = PacketsOf(words);
  EXPECT_TRUE(std::ranges::any_of(packets, [](const WordPacket& p) { return p.IsCommand(kStreamDraw); }));
  const auto last =
      std::ranges::find_if(packets.rbegin(), packets.rend(), [](const WordPacket& p) { return p.IsRegisters(0x918); });
  ASSERT_NE(last, packets.rend());
  EXPECT_EQ(last->data, (Words{Bits(color[0]), Bits(color[1]), Bits(color[2]), Bits(color[3])}));
}

}  // namespace
}  // namespace zrv::test
