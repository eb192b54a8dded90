/*
 * Compiles lists of points and asks DlNodeVideoBuffer for the copy of a node's vertices in video
 * memory, checking its layout, its return after a loss and its absence when no video memory is
 * allowed. The fixture installs a layer hook, through which small nodes are recorded while a list
 * is compiled.
 */
#include "opengl/dlist/optimise/video_buffers.h"

#include "opengl/dlist/optimise/list_video_buffer.h"
#include "opengl/dlist/store/namespace.h"
#include "opengl/frontend/context_lifecycle.h"
#include "opengl/frontend/entry_stubs.h"
#include "opengl/kernel/device/block_list.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/state/layer_list_slots.h"
#include "opengl/state/list_state.h"
#include "opengl/state/video_memory.h"
#include "tests/opengl/kernel/internals/driver_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;

constexpr GLuint kList = 1;

// Global because the hook in SetUp is a lambda without captures and cannot reach the fixture;
// SetUp therefore resets it for each test.
int recordedNodes;

// With a layer that claims to draw nodes itself.
class ListVideoBuffers : public DriverTest {
 protected:
  void SetUp() override {
    Start();
    ctx = &CreateContext();
    recordedNodes = 0;
    ctx->layerLists->DrawListBlock = [](GlContext& ctx, ListVideoBuffer& buffer) {
      ++recordedNodes;
      return KifAllocContextBlock(ctx, buffer.block, 64);
    };
  }

  // The reference leads into the stored list, so it must not be used once another call has defined
  // list 1 anew.
  const ListRecord& DefinePoints(int count) {
    glNewList(kList, GL_COMPILE);
    glBegin(GL_POINTS);
    for (int i = 0; i < count; ++i) glVertex2i(i, 7);
    glEnd();
    glEndList();
    return *ctx->lists->listNamespace->lists.Find(kList)->begin();
  }

  GlContext* ctx = nullptr;
};

TEST_F(ListVideoBuffers, ANodeIsCopiedToVideoMemoryAndAgainAfterALoss) {
  const auto& node = DefinePoints(100).As<GeometryNode>();
  ListVideoBuffer* buffer = DlNodeVideoBuffer(*ctx, node);
  ASSERT_NE(buffer, nullptr);
  // The 100 positions take 12 bytes each, 1200 in all; one normal (12 bytes), one colour (16) and
  // one texture coordinate (16) follow, ending at 1244.
  EXPECT_THAT((std::array{buffer->normalOffset, buffer->colorOffset, buffer->texCoordOffset}),
              ::testing::ElementsAre(1200, 1212, 1228));
  EXPECT_GE(buffer->block.size, 1244u);
  EXPECT_EQ(LoadUnaligned<Vec3>(buffer->block.cpuAddress + 99 * sizeof(Vec3)), (Vec3{99, 7, 0}));

  // The loss is noticed in the middle of an execution, with both locks held.
  std::memset(buffer->block.cpuAddress, 0, node.VertexBytes());
  ctx->layerLists->DrawListBlockKind1 = [](GlContext& ctx, const GeometryNode& node, uint32_t, uint32_t) {
    const HardwareLock lock;
    IcdRecoverContextMemory(ctx);
    EXPECT_EQ(DlNodeVideoBuffer(ctx, node), nullptr);
  };
  glCallList(kList);
  // List 2 was never defined, so this call draws nothing; the buffer is asked for again only after
  // it.
  glCallList(kList + 1);
  ASSERT_EQ(DlNodeVideoBuffer(*ctx, node), buffer);
  // The block was zeroed before the loss, so the last vertex can only come from a new copy.
  EXPECT_EQ(LoadUnaligned<Vec3>(buffer->block.cpuAddress + 99 * sizeof(Vec3)), (Vec3{99, 7, 0}));
}

TEST_F(ListVideoBuffers, ASmallNodeIsRecordedByTheLayer) {
  EXPECT_EQ(DefinePoints(23).Opcode(), DL_OP_GEOMETRY_SMALL_FORM0);
  EXPECT_EQ(DefinePoints(24).Opcode(), DL_OP_GEOMETRY_FORM0);
  // Only the list of 23 points went to the hook; 24 points already make the larger form.
  EXPECT_EQ(recordedNodes, 1);
  glDeleteLists(kList, 1);
  EXPECT_EQ(ctx->lists->listNamespace->heap.mappedBytes, 0u);
}

TEST_F(ListVideoBuffers, WithoutVideoMemoryANodeHasNoBuffer) {
  ctx->videoMemory->allowAgp = ctx->videoMemory->allowLocal = false;
  const auto& node = DefinePoints(100).As<GeometryNode>();
  EXPECT_EQ(DlNodeVideoBuffer(*ctx, node), nullptr);
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

}  // namespace
}  // namespace zrv::test
