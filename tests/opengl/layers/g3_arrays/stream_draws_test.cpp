// The stream packets of the third generation: the format packet, draws that the buffer or the packet's count cut into
// batches, inline values after a flush, and packet images run from video memory.
#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>

#include "opengl/kernel/device/command_buffer.h"
#include "opengl/kernel/device/video_memory.h"
#include "opengl/layers/common/primitive_checks.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g3/draw/stream_packets.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/layers/g3/state/streams.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/current_state.h"
#include "opengl/state/memory_placement.h"
#include "opengl/state/shared_section.h"
#include "tests/opengl/layers/g3_arrays/g3_arrays_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr uint32_t kStride = 24;
// Vertices enough for the longest draw and the highest index with its base.
constexpr uint32_t kVertices = 70000;
constexpr uint32_t kThreeFloats = 2;
constexpr uint32_t kPositionInput = 0;
constexpr uint32_t kColorInput = 2;

class StreamDraws : public G3ArraysTest {
 protected:
  void SetUp() override {
    G3ArraysTest::SetUp();
    const VideoMemoryRecord* positions = Block(kVertices * kStride);
    ASSERT_NE(positions, nullptr);
    base_ = positions->gpuAddress;
  }
  void TearDown() override {
    // The card is done with the blocks before they go.
    KifFlushCommandBuffer(ctx());
    machine().PassTime(std::chrono::milliseconds(50));
    for (VideoMemoryRecord* block : blocks_) {
      KifUnpinVideoMemory(*block, nullptr);
      KifFreeVideoMemory(ctx(), *block);
      KifDestroyMemoryRecord(ctx(), *block);
    }
    G3ArraysTest::TearDown();
  }

  // A zeroed block of video memory that the card may read.
  VideoMemoryRecord* Block(uint32_t bytes) {
    VideoMemoryRecord* block = KifAllocChunkMemory(ctx(), bytes, Placement::kLocal, nullptr, nullptr, this);
    if (block == nullptr) return nullptr;
    blocks_.push_back(block);
    std::memset(block->cpuAddress.Get(), 0, bytes);
    return block;
  }

  g3::StreamFormatImage& Image() { return G3(ctx()).arrayStreams->image; }

  // Stream 0 reads positions of `kStride` bytes from the block; a second stream, if asked for, reads one inline
  // colour. The vertex engine is told the same streams.
  void UsePositionStream(uint32_t streams = 1) {
    Image() = {};
    Image().streams = streams;
    g3::SetStreamSize(Image(), 0, g3::StreamSizeEntry(3, kStride));
    g3::StreamAddress(Image(), 0) = base_;
    if (streams > 1) g3::SetStreamSize(Image(), 1, g3::StreamSizeEntry(4, 0));
    G3(ctx()).streamControlWords.fill(0);
    G3SetStreamFormat(ctx(), 0, kThreeFloats, 0, kPositionInput, streams == 1, false, false);
    if (streams > 1) G3SetStreamFormat(ctx(), 1, g3::streams::kFourFloats, 0, kColorInput, true, false, false);
    G3(ctx()).streamCount = streams;
    G3EmitStreamControl(ctx());
    ReservePackets(ctx(), 16);
    G3EmitStreamFormatPacket(ctx(), false);
  }

  static std::vector<Primitive> Sorted(std::vector<Primitive> primitives) {
    std::ranges::sort(primitives);
    return primitives;
  }
  // Each primitive that GL draws from the vertices is drawn once, with its winding.
  void ExpectDrawn(const Words& words, GLenum mode, const std::vector<uint32_t>& vertices) {
    const std::vector<Primitive> drawn = Sorted(StreamPrimitives(words, base_, kStride));
    const std::vector<Primitive> expected = Sorted(PrimitivesOf(mode, vertices));
    EXPECT_EQ(drawn.size(), expected.size());
    EXPECT_TRUE(drawn == expected);
  }

  uint32_t base_ = 0;

 private:
  std::vector<VideoMemoryRecord*> blocks_;
};

TEST_F(StreamDraws, TheFormatPacketHoldsTheImageAndMarksTheDrawsThatFollow) {
  Image().streams = 3;
  std::iota(Image().words.begin(), Image().words.end(), 0x100u);
  ReservePackets(ctx(), 16);
  Take();
  G3EmitStreamFormatPacket(ctx(), true);
  G3EmitStreamFormatPacket(ctx(), false);
  EXPECT_THAT(Take(), ElementsAre(0x00050830, 0xFFFF0043, 0x100, 0x101, 0x102, 0x103, 0x104,  //
                                  0x00050830, 0xFFFF0003, 0x100, 0x101, 0x102, 0x103, 0x104));
  EXPECT_THAT((std::array{g3::StreamFormatWords(0), g3::StreamFormatWords(1), g3::StreamFormatWords(2),
                          g3::StreamFormatWords(3), g3::StreamFormatWords(7)}),
              ElementsAre(0u, 2u, 3u, 5u, 11u));
}

// Vertices in order: long draws go in batches of at most 0xFFFC, the streams moved on so that each batch starts with
// the vertices that carry the primitive on.
TEST_F(StreamDraws, LongDrawsInOrderKeepEveryPrimitiveOnce) {
  for (GLenum mode : {GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_QUADS, GL_QUAD_STRIP}) {
    SCOPED_TRACE(mode);
    const uint32_t count = HwWholePrimitives(mode, 70000);
    UsePositionStream();
    ASSERT_TRUE(G3EmitStreamDraw(ctx(), mode, 0, count, nullptr));
    const Words words = Take();
    std::vector<uint32_t> vertices(count);
    std::iota(vertices.begin(), vertices.end(), 0u);
    ExpectDrawn(words, mode, vertices);
    for (const WordPacket& packet : PacketsOf(words)) {
      if (packet.IsCommand(0x34)) {
        EXPECT_LE(packet.data.at(0) >> 16, 0xFFFCu);
      }
    }
  }
}

TEST_F(StreamDraws, AFanPolygonOrLoopTooLongForOnePacketIsRefusedWithNothingWritten) {
  for (GLenum mode : {GL_LINE_LOOP, GL_TRIANGLE_FAN, GL_POLYGON}) {
    UsePositionStream();
    Take();
    EXPECT_FALSE(G3EmitStreamDraw(ctx(), mode, 0, 0xFFFD, nullptr)) << mode;
    EXPECT_THAT(Take(), IsEmpty());
    ASSERT_TRUE(G3EmitStreamDraw(ctx(), mode, 0, 0xFFFC, nullptr));
    EXPECT_THAT(Take(), ElementsAre(0xC0003400, g3::StreamPrimitiveCode(mode) | 0x20 | 0xFFFC0000));
  }
}

// More indices than a buffer holds: every batch fills the buffer's rest, a strip's batches overlap, a fan's begin
// with its first index and a loop's last batch closes it.
TEST_F(StreamDraws, LongIndexedDrawsAcrossBuffersKeepEveryPrimitiveOnce) {
  constexpr uint32_t kIndexBase = 500;
  std::vector<uint16_t> indices(40000);
  for (uint32_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint16_t>(i * 7919 % 65000);
  for (GLenum mode = GL_POINTS; mode <= GL_POLYGON; ++mode) {
    SCOPED_TRACE(mode);
    const uint32_t count = HwWholePrimitives(mode, static_cast<uint32_t>(indices.size()));
    UsePositionStream();
    const uint32_t flushes = Flushes();
    ASSERT_TRUE(G3EmitStreamDraw(ctx(), mode, kIndexBase, count, indices.data()));
    EXPECT_GT(Flushes(), flushes);
    std::vector<uint32_t> vertices;
    for (uint32_t i = 0; i < count; ++i) vertices.push_back(indices[i] + kIndexBase);
    ExpectDrawn(Take(), mode, vertices);
  }
}

TEST_F(StreamDraws, AShortIndexedDrawIsOnePacketWithTheBaseAdded) {
  UsePositionStream();
  Take();
  const uint16_t indices[] = {0, 2, 1, 3, 5};
  ASSERT_TRUE(G3EmitStreamDraw(ctx(), GL_LINE_LOOP, 0x10, 5, indices));
  EXPECT_THAT(Take(), ElementsAre(0xC0033400, 0x0005001C, 0x00120010, 0x00130011, 0x00000015));
}

TEST_F(StreamDraws, AnIndexThatTheBaseCarriesPast16BitsIsRefused) {
  UsePositionStream();
  Take();
  const uint16_t indices[] = {0, 0xFFF0, 1};
  EXPECT_FALSE(G3EmitStreamDraw(ctx(), GL_TRIANGLES, 0x10, 3, indices));
  EXPECT_THAT(Take(), IsEmpty());
  EXPECT_TRUE(G3EmitStreamDraw(ctx(), GL_TRIANGLES, 0xF, 3, indices));
}

// A stream that reads a current value from the buffer gets a fresh copy in the next buffer, and the format again.
TEST_F(StreamDraws, AfterAFlushTheInlineValuesAndTheFormatGoAgain) {
  ctx().current->color = {0.25f, 0.5f, 0.75f, 1.0f};
  g3::ArrayStreams& streams = *G3(ctx()).arrayStreams;
  streams.inlineStreams[0] = {1, g3::StreamKind::kColor};
  streams.inlineCount = 1;
  UsePositionStream(2);
  FillUpTo(1);
  Take();
  const uint32_t flushes = Flushes();
  ASSERT_TRUE(G3EmitStreamDraw(ctx(), GL_TRIANGLES, 0, 99, nullptr));
  ASSERT_EQ(Flushes(), flushes + 1);
  const uint32_t* start = ctx().cursor->CommandStateMark;
  const Words words = Take();
  EXPECT_THAT(words, ElementsAre(0xC0031000, std::bit_cast<uint32_t>(0.25f), std::bit_cast<uint32_t>(0.5f),
                                 std::bit_cast<uint32_t>(0.75f), std::bit_cast<uint32_t>(1.0f),  //
                                 0x00030830, 0xFFFF0002, g3::StreamSizeEntry(3, kStride) | 0x00040000u, base_,
                                 ctx().commands->CommandBufferGpuAddress +
                                     static_cast<uint32_t>((start + 1 - ctx().cursor->CommandBufferStart) * 4),
                                 0xC0003400, 0x00630024));
  streams.inlineCount = 0;
}

// An image of register packets whose data words look like the headers that it may be cut in front of.
Words ImageOfPackets(size_t words) {
  Words image;
  while (image.size() + 4 <= words) image.insert(image.end(), {0x00020928, 0x00000821, 0x0000092B, 0x00010927});
  if (image.size() < words) {
    image.push_back(0x00000000 | (static_cast<uint32_t>(words - image.size() - 2) << 16) | 0x928);
    while (image.size() < words) image.push_back(0x00000821);
  }
  return image;
}

TEST_F(StreamDraws, ImagesRunInPiecesThatEndInFrontOfAPacket) {
  constexpr uint32_t kLongest = 0x7FFFFF;
  // Each image lies where the card runs it from.
  const auto place = [&](const Words& image) -> uint32_t {
    VideoMemoryRecord* block = Block(static_cast<uint32_t>(image.size() * 4));
    if (block == nullptr) return 0;
    std::memcpy(block->cpuAddress.Get(), image.data(), image.size() * 4);
    return block->gpuAddress;
  };
  const Words exact = ImageOfPackets(kLongest);
  const uint32_t exactAddress = place(exact);
  ASSERT_NE(exactAddress, 0u);
  Take();
  G3EmitIndirectPackets(ctx(), exactAddress, exact.size(), exact.data());
  EXPECT_THAT(Take(), ElementsAre(0x000101CC, exactAddress, kLongest));

  const Words longer = ImageOfPackets(kLongest + 1);
  const uint32_t longerAddress = place(longer);
  ASSERT_NE(longerAddress, 0u);
  G3EmitIndirectPackets(ctx(), longerAddress, longer.size(), longer.data());
  EXPECT_THAT(Take(),
              ElementsAre(0x000101CC, longerAddress, kLongest - 3, 0x000101CC, longerAddress + 4 * (kLongest - 3), 4u));
  EXPECT_EQ(G3FindPacketBoundary(longer.data(), longer.data() + 6), longer.data() + 4);
}

}  // namespace
}  // namespace zrv::test
