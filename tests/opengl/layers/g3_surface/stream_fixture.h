// A context on a third-generation board, made the way programs make one, whose buffers a test reads as they go to the
// engine.
#pragma once

#include <cstring>
#include <optional>
#include <vector>

#include "opengl/kernel/device/flush.h"
#include "opengl/kernel/device/video_memory.h"
#include "opengl/layers/g3/state/attach.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/context_proc.h"
#include "opengl/state/layer_procs.h"
#include "opengl/state/memory_placement.h"
#include "opengl/state/shared_section.h"
#include "tests/opengl/layers/board_context.h"
#include "tests/opengl/layers/g3_pixel/packet_reader.h"

namespace zrv::test {

class G3StreamTest : public BoardContextTest {
 protected:
  G3StreamTest() : BoardContextTest(sim::Generation::kG3) {}

  void SetUp() override {
    OpenBoardContext();
    ctx = &BoardContextTest::ctx();
    // Every buffer, as it goes to the engine.
    captured = &words_;
    park_ = ctx->layer->ParkOpenPrimitive;
    ctx->layer->ParkOpenPrimitive = [](gl::GlContext& c) {
      captured->insert(captured->end(), static_cast<const uint32_t*>(c.cursor->CommandStateMark),
                       static_cast<const uint32_t*>(c.cursor->CommandWritePointer));
    };
  }
  void TearDown() override {
    for (gl::VideoMemoryRecord* block : blocks_) {
      gl::KifUnpinVideoMemory(*block, nullptr);
      gl::KifFreeVideoMemory(*ctx, *block);
      gl::KifDestroyMemoryRecord(*ctx, *block);
    }
    captured = nullptr;
    ctx->layer->ParkOpenPrimitive = park_;
    BoardContextTest::TearDown();
  }

  // What a job writes into the stream, over as many buffers as it takes.
  template <typename Job>
  PacketLog Written(Job job) {
    gl::KifFlushCommandBuffer(*ctx);
    words_.clear();
    job();
    gl::KifFlushCommandBuffer(*ctx);
    return PacketLog(words_);
  }

  // The card's address of a block of video memory that the test's packets may write, as a texture's or a buffer's.
  uint32_t CardBlock(uint32_t bytes, gl::Placement placement = gl::Placement::kLocal) {
    gl::VideoMemoryRecord* block = gl::KifAllocChunkMemory(*ctx, bytes, placement, nullptr, nullptr, this);
    EXPECT_NE(block, nullptr);
    if (block == nullptr) return 0;
    blocks_.push_back(block);
    return block->gpuAddress;
  }

  static std::vector<std::byte> Bytes(const std::vector<uint32_t>& words, size_t count) {
    std::vector<std::byte> bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    bytes.resize(count);
    return bytes;
  }

  static inline std::vector<uint32_t>* captured = nullptr;
  std::vector<uint32_t> words_;
  gl::GlContext* ctx = nullptr;

 private:
  gl::ContextProc park_ = nullptr;
  std::vector<gl::VideoMemoryRecord*> blocks_;
};

}  // namespace zrv::test
