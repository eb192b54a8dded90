// Small geometry nodes on the second generation: what glEndList records into video memory, and the packets with which
// glCallList has the engine run the recording in place.
#include <bit>
#include <functional>
#include <vector>

#include "opengl/dlist/optimise/list_video_buffer.h"
#include "opengl/dlist/optimise/video_buffers.h"
#include "opengl/dlist/store/namespace.h"
#include "opengl/layers/g2/lists/nodes.h"
#include "opengl/state/context_proc.h"
#include "opengl/state/layer_list_slots.h"
#include "opengl/state/list_state.h"
#include "opengl/state/path_state.h"
#include "opengl/state/validation_state.h"
#include "opengl/state/video_memory.h"
#include "tests/opengl/layers/g2_state/g2_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr GLuint kList = 1;
// In this header and the three below, the upper half is the number of data words that follow, less
// one: 0x0001 goes before an address and a length, 0x0002 before the three coordinates of a
// position, 0 before a single word.
constexpr uint32_t kCallHeader = 0x000101CC;
constexpr uint32_t kBegin = 0x00000821;
constexpr uint32_t kEnd = 0x00000927;
constexpr uint32_t kPosition = 0x00020924;

// Expected coordinates are compared as bit patterns, since the recording is read back as plain
// words: Bits(1) is 0x3F800000.
uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

class SmallNodes : public G2Test {
 protected:
  void SetUp() override {
    G2Test::SetUp();
    ctx->lists->optimizer.offersVetchReplay = false;  // As the capability that turns whole-list replay off does.
    // The watcher writes into this fixture, so TearDown takes it away before the base class is
    // torn down. Each span is copied, as the words must still be there when a test looks at them
    // after glFinish.
    machine().adapter().commandProcessor().Watch(
        [this](std::span<const uint32_t> words) { run.emplace_back(words.begin(), words.end()); });
  }
  void TearDown() override {
    machine().adapter().commandProcessor().Watch(nullptr);
    G2Test::TearDown();
  }

  // The transform path that validation chooses once the layer drives the vertex engine; until the next validation.
  void UseEngineTransform() {
    // Settling comes first: a validation still pending would run at the next glCallList and choose
    // the transform again, undoing the line below.
    Settle();
    ctx->path->SoftwareTransformActive = false;
  }

  // Compiles the commands without executing them and returns the list's first geometry node. The
  // reference points into the list's own record, so it must not be used after glDeleteLists or
  // once kList is defined anew.
  const GeometryNode& Define(const std::function<void()>& commands) {
    glNewList(kList, GL_COMPILE);
    commands();
    glEndList();
    for (const ListRecord& record : *ctx->lists->listNamespace->lists.Find(kList)) {
      if (IsNodeOpcode(record.Opcode())) return record.As<GeometryNode>();
    }
    ADD_FAILURE() << "the list has no geometry node";
    // ADD_FAILURE does not leave the function, so there must be something to return; it is static
    // because the caller gets a reference.
    static const GeometryNode kNone;
    return kNone;
  }
  // The opcode is the low half of the word that lies two words before the node, so this works only
  // on a node inside a list record, as Define finds it, and not on a copy.
  static ListOpcode OpcodeOf(const GeometryNode& node) {
    return static_cast<ListOpcode>(reinterpret_cast<const uint32_t*>(&node)[-2] & 0xFFFF);
  }

  // Reads the recording back through its processor address. The result is empty where the node has
  // no buffer or the buffer has no block.
  Words Recorded(const GeometryNode& node) {
    const ListVideoBuffer* buffer = DlNodeVideoBuffer(*ctx, node);
    if (!buffer || !buffer->block.chunk) return {};
    const auto* words = reinterpret_cast<const uint32_t*>(buffer->block.cpuAddress);
    // Sixteen bytes for each primitive are its begin and end packets, two words apiece. The single
    // triangle has 3 vertices of 16 bytes and one primitive: (48 + 16) / 4 = 16 words, the length
    // that the call packet must carry.
    const size_t count = (node.vertexCount * buffer->bytesPerVertex + node.primitiveCount * 16) / 4;
    return {words, words + count};
  }
  uint32_t RecordingAddress(const GeometryNode& node) { return DlNodeVideoBuffer(*ctx, node)->block.gpuAddress; }

  static bool HasCall(const Words& words) { return std::ranges::find(words, kCallHeader) != words.end(); }

  std::vector<Words> run;  // Every buffer and called stream that the card ran.
};

// Too many for a small node.
void ThirtyPoints() {
  glBegin(GL_POINTS);
  for (int i = 0; i < 30; ++i) glVertex2i(i, 0);
  glEnd();
}

void Triangle() {
  glBegin(GL_TRIANGLES);
  glVertex3f(1, 2, 3);
  glVertex3f(4, 5, 6);
  glVertex3f(7, 8, 9);
  glEnd();
}

// The node is indexed; its recording holds the vertices in order, without the indices.
TEST_F(SmallNodes, ATriangleIsRecordedAsItsPacketsAndRunByOnePacket) {
  const GeometryNode& node = Define(Triangle);
  ASSERT_EQ(OpcodeOf(node), DL_OP_GEOMETRY_SMALL_FORM1);
  const Words recording = Recorded(node);
  EXPECT_THAT(recording, ElementsAre(kBegin, 0x244,                         //
                                     kPosition, Bits(1), Bits(2), Bits(3),  //
                                     kPosition, Bits(4), Bits(5), Bits(6),  //
                                     kPosition, Bits(7), Bits(8), Bits(9), kEnd, 0));
  UseEngineTransform();
  // Clearing here leaves only what the card runs for this call; the glFinish below is needed
  // before looking, since the card runs the stream on its own time.
  run.clear();
  const Words sent = Emitted([] { glCallList(kList); });
  EXPECT_THAT(sent, ::testing::IsSupersetOf({kCallHeader, RecordingAddress(node), 16u}));
  glFinish();
  EXPECT_THAT(run, ::testing::Contains(recording));  // Run in place, after the stream that called it.
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

// Each vertex: texture coordinates, colour, normal, position, as far as the layout has them.
struct LayoutCase {
  const char* name;
  void (*vertex)(float x);
  uint32_t layout;
  std::vector<uint32_t> (*packets)(float x);
};

// A single texture coordinate is still recorded as two, the second being 0, while three
// coordinates take a header of their own with a larger count.
const LayoutCase kLayoutCases[] = {
    {"one coordinate", [](float x) { glTexCoord1f(x), glVertex3f(x, 0, 0); }, 0x10,
     [](float x) { return std::vector<uint32_t>{0x000108E8, Bits(x), Bits(0), kPosition, Bits(x), Bits(0), Bits(0)}; }},
    {"three colours", [](float x) { glColor3f(x, 0, 1), glVertex3f(x, 0, 0); }, 0x8,
     [](float x) {
       return std::vector<uint32_t>{0x00020910, Bits(x), Bits(0), Bits(1), kPosition, Bits(x), Bits(0), Bits(0)};
     }},
    {"three coordinates", [](float x) { glTexCoord3f(x, 1, 2), glVertex3f(x, 0, 0); }, 0x30,
     [](float x) {
       return std::vector<uint32_t>{0x000208E8, Bits(x), Bits(1), Bits(2), kPosition, Bits(x), Bits(0), Bits(0)};
     }},
};

TEST_F(SmallNodes, EachLayoutIsRecordedInTheOrderOfItsAttributes) {
  for (const LayoutCase& each : kLayoutCases) {
    SCOPED_TRACE(each.name);
    const GeometryNode& node = Define([&] {
      glBegin(GL_TRIANGLE_FAN);
      each.vertex(10), each.vertex(20), each.vertex(30);
      glEnd();
    });
    ASSERT_EQ(node.layout.number, each.layout);
    Words expected = {kBegin, 0x245};
    for (float x : {10.0f, 20.0f, 30.0f}) std::ranges::copy(each.packets(x), std::back_inserter(expected));
    expected.insert(expected.end(), {kEnd, 0});
    EXPECT_THAT(Recorded(node), ElementsAreArray(expected));
    // Four words are the begin and end packets, the rest belongs to three vertices. With one
    // coordinate a vertex is 3 + 4 words, so expected holds 25, and (25 - 4) * 4 / 3 = 28 bytes.
    EXPECT_EQ(DlNodeVideoBuffer(*ctx, node)->bytesPerVertex, (expected.size() - 4) * 4 / 3);
    glDeleteLists(kList, 1);
  }
}

// The recording sets the engine's values; the context's are those of the node's last vertex too.
TEST_F(SmallNodes, TheNodesLastValuesBecomeCurrent) {
  Define([] {
    glBegin(GL_TRIANGLES);
    glColor3f(0.25f, 0.5f, 0.75f), glNormal3f(0, 1, 0), glVertex3f(0, 0, 0);
    glColor3f(0.75f, 0.5f, 0.25f), glNormal3f(0, 0, 1), glVertex3f(0, 1, 0);
    glColor3f(0.5f, 0.25f, 1.0f), glNormal3f(1, 0, 0), glVertex3f(1, 0, 0);
    glEnd();
  });
  UseEngineTransform();
  // These differ from the node's last colour and normal, so the queries below can only succeed if
  // the replay has changed the current values.
  glColor3f(0, 0, 0);
  glNormal3f(0, 0, 1);
  // The call packet must be there, for the immediate entries would set the current values by
  // themselves and prove nothing about the recording.
  EXPECT_TRUE(HasCall(Emitted([] { glCallList(kList); })));
  std::array<float, 4> color{};
  std::array<float, 3> normal{};
  glGetFloatv(GL_CURRENT_COLOR, color.data());
  glGetFloatv(GL_CURRENT_NORMAL, normal.data());
  EXPECT_EQ(color, (std::array{0.5f, 0.25f, 1.0f, 1.0f}));
  EXPECT_EQ(normal, (std::array{1.0f, 0.0f, 0.0f}));
  glFinish();
}

TEST_F(SmallNodes, ARangeOfPrimitivesIsRunFromItsFirstBegin) {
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
  ASSERT_EQ(OpcodeOf(node), DL_OP_GEOMETRY_SMALL_FORM2);
  ASSERT_EQ(node.primitiveCount, 3u);
  UseEngineTransform();
  // Each vertex takes 16 bytes and each primitive 16 more, so the three take 64, 80 and 48 bytes:
  // 192 in all, or 48 words. Starting at primitive 1 skips the first 64 bytes and leaves 128, or
  // 32 words.
  const uint32_t address = RecordingAddress(node);
  EXPECT_THAT(Emitted([] { glCallList(kList); }), ::testing::IsSupersetOf({kCallHeader, address, 48u}));
  // As culling keeps the last two.
  EXPECT_THAT(Emitted([&] { ctx->layerLists->DrawListBlockKind6(*ctx, node, 1, 2); }),
              ElementsAre(kCallHeader, address + 16 * 3 + 16, 32u));
  // A count of zero sends nothing at all, not even a call of length 0.
  EXPECT_THAT(Emitted([&] { ctx->layerLists->DrawListBlockKind6(*ctx, node, 1, 0); }), ElementsAre());
  glFinish();
}

TEST_F(SmallNodes, WithoutTheEngineTransformTheNodeGoesThroughTheImmediateEntries) {
  const GeometryNode& node = Define(Triangle);
  // The recording exists, so a missing call packet below comes from the choice of transform and
  // not from a lack of video memory.
  ASSERT_FALSE(Recorded(node).empty());
  Settle();  // Validation chooses the software transform while the layer does not drive the vertex engine.
  EXPECT_FALSE(HasCall(Emitted([] { glCallList(kList); })));
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

TEST_F(SmallNodes, WithoutVideoMemoryTheNodeHasNoRecordingAndIsStillDrawn) {
  // Both kinds of memory are refused before Define, because the recording is made while the list
  // is compiled.
  ctx->videoMemory->allowAgp = ctx->videoMemory->allowLocal = false;
  const GeometryNode& node = Define(Triangle);
  EXPECT_EQ(DlNodeVideoBuffer(*ctx, node), nullptr);
  UseEngineTransform();
  EXPECT_FALSE(HasCall(Emitted([] { glCallList(kList); })));
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

TEST_F(SmallNodes, BetweenBeginAndEndTheReplayIsRefused) {
  Define(Triangle);
  UseEngineTransform();
  const Words sent = Emitted([&] {
    glBegin(GL_POINTS);
    glCallList(kList);
    // The refusal must leave the open primitive as it was, so that the glEnd below still closes
    // the points and the only error is the one from the replay.
    EXPECT_EQ(ctx->validation->BeginMode, BeginState::kInsidePrimitive);
    glEnd();
  });
  EXPECT_FALSE(HasCall(sent));
  EXPECT_EQ(glGetError(), GLenum{GL_INVALID_OPERATION});
}

// What validation may put in the slot is what draws the node.
ContextProc validateBefore;
int drawnByNewSlot;

TEST_F(SmallNodes, APendingValidationRunsFirstAndTheSlotIsCalledAgain) {
  Define(Triangle);
  UseEngineTransform();
  drawnByNewSlot = 0;
  validateBefore = ctx->validation->ValidateProc;
  ctx->validation->ValidateProc = [](GlContext& ctx) {
    validateBefore(ctx);
    // The slot is replaced after the real validation, which may set it too. The replay that asked
    // for the validation must then read the slot again: had it gone on by itself, the counter
    // would stay at 0.
    ctx.layerLists->DrawListBlockKind7 = [](GlContext&, const GeometryNode&, uint32_t, uint32_t) { ++drawnByNewSlot; };
  };
  // The state changes after UseEngineTransform, whose Settle would otherwise have used up the
  // validation that glCallList is meant to find pending.
  glEnable(GL_DEPTH_TEST);
  ASSERT_EQ(ctx->validation->BeginMode, BeginState::kNeedsValidation);
  glCallList(kList);
  EXPECT_EQ(drawnByNewSlot, 1);
  EXPECT_EQ(ctx->validation->BeginMode, BeginState::kOutside);
  // Both procs go back, so that later validations and small nodes no longer reach the counting
  // versions.
  ctx->validation->ValidateProc = validateBefore;
  ctx->layerLists->DrawListBlockKind7 = G2ReplaySmallForm1;
}

TEST_F(SmallNodes, OnlyASmallNodeIsRecorded) {
  const GeometryNode& node = Define(ThirtyPoints);
  ASSERT_EQ(OpcodeOf(node), DL_OP_GEOMETRY_FORM0);
  // A descriptor made by hand, with nothing but the node set, goes straight to the slot that
  // records; a refusal returns false and leaves the block without a chunk.
  ListVideoBuffer descriptor{.node = const_cast<GeometryNode*>(&node)};
  EXPECT_FALSE(ctx->layerLists->DrawListBlock(*ctx, descriptor));
  EXPECT_EQ(descriptor.block.chunk, nullptr);
}

// A refusal comes before anything is allocated: the drawing that waits in the stream is neither flushed nor waited for.
TEST_F(SmallNodes, ARefusedNodeLeavesTheStreamAsItWas) {
  const GeometryNode& node = Define(ThirtyPoints);
  ASSERT_NE(OpcodeOf(node), DL_OP_GEOMETRY_SMALL_FORM0);
  // The clear comes after Define, so that compiling the list cannot disturb it, and the assertion
  // below makes sure there is waiting drawing to lose.
  glClear(GL_COLOR_BUFFER_BIT);  // a fill that waits in the stream
  ASSERT_TRUE(ctx->cursor->HoldsDrawing());
  const uint32_t* const position = ctx->cursor->CommandWritePointer;
  ListVideoBuffer descriptor{.node = const_cast<GeometryNode*>(&node)};
  EXPECT_FALSE(ctx->layerLists->DrawListBlock(*ctx, descriptor));
  // An unmoved write pointer shows that no packet was added, and the drawing still held shows that
  // the stream was not submitted.
  EXPECT_EQ(ctx->cursor->CommandWritePointer, position);
  EXPECT_TRUE(ctx->cursor->HoldsDrawing());
}

}  // namespace
}  // namespace zrv::test
