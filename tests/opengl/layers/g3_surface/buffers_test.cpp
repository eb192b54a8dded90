// Updates of object buffers on the third generation: host-data blits through rows of 1024 bytes, or the processor.
#include <gmock/gmock.h>
#include <sys/mman.h>

#include <span>
#include <vector>

#include "common/scope_guard.h"

#include "opengl/core/objects/object_buffer.h"
#include "opengl/layers/g3/surface/buffers.h"
#include "opengl/state/memory_placement.h"
#include "opengl/state/shared_section.h"
#include "tests/opengl/layers/g3_surface/stream_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;

class G3ObjectBuffers : public G3StreamTest {
 protected:
  // Leaves the processor's address null, so a test of the direct path must set cpuAddress after
  // this call. The card address is kept in blockAddress_ for comparison with the destinations in
  // the packets.
  void Place(Placement placement, size_t bytes) {
    memory_.assign(bytes, std::byte{0});
    record_.cpuAddress = Address32<std::byte>(nullptr);
    record_.gpuAddress = blockAddress_ = CardBlock(static_cast<uint32_t>(bytes), placement);
    record_.size = static_cast<uint32_t>(bytes);
    record_.state = static_cast<uint32_t>(placement);
    record_.handle = 1;
    buffer_.videoRecord = &record_;
  }
  PacketLog Update(const std::vector<std::byte>& data, uint32_t offset) {
    return Written(
        [&] { G3UpdateObjectBuffer(*ctx, buffer_, data.data(), static_cast<uint32_t>(data.size()), offset); });
  }
  // The bytes run 3, 10, 17 and so on, wrapping at 256, so neighbours differ and a copy that is
  // off by a few bytes does not compare equal.
  static std::vector<std::byte> Data(size_t bytes) {
    std::vector<std::byte> data(bytes);
    for (size_t i = 0; i < bytes; ++i) data[i] = static_cast<std::byte>(i * 7 + 3);
    return data;
  }

  std::vector<std::byte> memory_;
  VideoMemoryRecord record_{};
  uint32_t blockAddress_ = 0;
  ObjectBuffer buffer_;
};

TEST_F(G3ObjectBuffers, AnUpdateAcrossARowEndGoesAsTheEndOfOneRowAndTheStartOfTheNext) {
  Place(Placement::kLocal, 4096);
  const std::vector<std::byte> data = Data(100);
  const PacketLog log = Update(data, 1000);
  ASSERT_FALSE(log.Malformed());
  // Bytes 1000 to 1099 cross the row end at 1024. The first blit takes 24 bytes at X 1000; the
  // second takes the other 76 at X 0, with its destination 1024 bytes further on. The size word
  // holds the row count in its upper half and the width in bytes in its lower half.
  EXPECT_EQ(log.All(0x501), (std::vector<uint32_t>{blockAddress_, blockAddress_ + 1024}));
  EXPECT_EQ(log.All(0x50E), (std::vector<uint32_t>{1000, 0}));
  EXPECT_EQ(log.All(0x50F), (std::vector<uint32_t>{1u << 16 | 24, 1u << 16 | 76}));
  EXPECT_EQ(log.Last(0x51B), 0x54CC32FFu);
  EXPECT_EQ(log.Last(0x1393), 0xAu);
  EXPECT_EQ(log.Last(0xD0B), 5u);
  EXPECT_EQ(Bytes(log.All(0x5F0), 24), std::vector<std::byte>(data.begin(), data.begin() + 24));
}

TEST_F(G3ObjectBuffers, WholeRowsGoAtMostSixtyFourABlitAndEveryByteArrives) {
  // Offset 2048 is a row start, so no partial row comes first. The 256 KB make 256 rows, which
  // need at least four blits of 64, and the last 10 bytes take a row of their own.
  Place(Placement::kLocal, 300 * 1024);
  const std::vector<std::byte> data = Data(256 * 1024 + 10);
  const PacketLog log = Update(data, 2048);
  ASSERT_FALSE(log.Malformed());
  uint32_t rows = 0;
  for (const uint32_t size : log.All(0x50F)) {
    EXPECT_LE(size >> 16, 64u);
    rows += size >> 16;
  }
  EXPECT_EQ(rows, 256u + 1u) << "the whole rows and the 10 bytes after them";
  const std::vector<uint32_t> words = log.All(0x5F0);
  EXPECT_EQ(Bytes(words, 256 * 1024), std::vector<std::byte>(data.begin(), data.begin() + 256 * 1024));
}

TEST_F(G3ObjectBuffers, ABufferThatTheProcessorSeesIsWrittenDirectly) {
  Place(Placement::kProcessorReadable, 4096);
  // Below 4 GB, as the kernel maps memory for a client.
  void* block = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
  ASSERT_NE(block, MAP_FAILED);
  // Set up after the assertion, so a failed mapping is never unmapped.
  const ScopeGuard unmap([&] { munmap(block, 4096); });
  const std::span memory(static_cast<std::byte*>(block), 4096);
  record_.cpuAddress = Address32<std::byte>(memory.data());
  const std::vector<std::byte> data = Data(100);
  const PacketLog log = Update(data, 1000);
  // No host data goes through the stream, yet the writes to 0x1393 and 0xD0B are still expected,
  // with the same values as after a blit.
  EXPECT_EQ(log.Count(0x5F0), 0u);
  EXPECT_EQ(log.Last(0x1393), 0xAu);
  EXPECT_EQ(log.Last(0xD0B), 5u);
  EXPECT_EQ(std::vector<std::byte>(memory.begin() + 1000, memory.begin() + 1100), data);
}

}  // namespace
}  // namespace zrv::test
