// What the accumulation operations send: the copy of the read buffer into the accumulation buffer through the
// operation's shader, with the value in its constant, and the clear's point.
#include <gmock/gmock.h>

#include <algorithm>
#include <vector>

#include "opengl/context/context.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/g3/pixel/accum.h"
#include "opengl/state/accum_buffer_record.h"
#include "opengl/state/buffer_set.h"
#include "tests/opengl/kernel/internals/driver_fixture.h"
#include "tests/opengl/layers/g3_pixel/packet_reader.h"

namespace zrv::test {
namespace {

using namespace gl;

class G3AccumStream : public DriverTest {
 protected:
  G3AccumStream() { config.adapter.generation = sim::Generation::kG3; }
  void SetUp() override {
    Start();
    ctx = &CreateContext(OpenWindow({0, 0, 64, 48}));
    glAccum(GL_LOAD, 0.0f);  // gives the buffer its memory
    glFinish();
    ASSERT_NE(accum().buffer, nullptr);
    ASSERT_TRUE(accum().buffer->HasMemory());
  }
  void TearDown() override {
    machine().adapter().commandProcessor().Rewrite(nullptr);
    DriverTest::TearDown();
  }
  SwAccumBufferRecord& accum() { return ctx->buffers->accum; }
  // Runs an operation and reads what it sent; the card is given filler instead, so the log holds the words alone.
  template <typename Operation>
  PacketLog Sent(Operation operation) {
    std::vector<uint32_t> words;
    machine().adapter().commandProcessor().Rewrite([&](std::span<uint32_t> sent) {
      words.insert(words.end(), sent.begin(), sent.end());
      std::fill(sent.begin(), sent.end(), 0x80000000u);
    });
    operation();
    glFinish();
    machine().adapter().commandProcessor().Rewrite(nullptr);
    return PacketLog(words);
  }
  GlContext* ctx = nullptr;
};

TEST_F(G3AccumStream, ALoadCopiesTheScissoredReadBufferThroughItsShader) {
  glEnable(GL_SCISSOR_TEST);
  glScissor(8, 4, 16, 10);
  glFinish();
  const PacketLog log = Sent([&] { G3AccumLoad(accum(), 0.5f); });
  ASSERT_FALSE(log.Malformed());
  const auto copy = std::find_if(log.Draws().begin(), log.Draws().end(),
                                 [](const PacketLog::Draw& draw) { return draw.header == 0xC0183500u; });
  ASSERT_NE(copy, log.Draws().end());
  const size_t n = static_cast<size_t>(copy - log.Draws().begin());
  EXPECT_EQ(log.AtDraw(n, 0x138A), accum().buffer->gpuAddress);
  EXPECT_EQ(log.AtDraw(n, 0x1383), 0xFu) << "all four channels";
  EXPECT_EQ(log.AtDraw(n, 0x13C1), 7u);
  // The scissor box, 16 x 10 from the bottom of a 48-row window.
  float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
  for (const std::array<float, 4>& v : copy->Vertices<4>()) {
    left = std::min(left, v[0]);
    right = std::max(right, v[0]);
    top = std::min(top, v[1]);
    bottom = std::max(bottom, v[1]);
  }
  EXPECT_EQ(left, 8.0f);
  EXPECT_EQ(right, 24.0f);
  EXPECT_EQ(top, 34.0f);
  EXPECT_EQ(bottom, 44.0f);
}

TEST_F(G3AccumStream, TheClearIsOnePointOfTheClearValueOverTheWindow) {
  glClearAccum(0.25f, 0.5f, -0.5f, 1.0f);
  glFinish();
  const PacketLog log = Sent([&] { G3ClearAccumBuffer(accum()); });
  ASSERT_FALSE(log.Malformed());
  const auto point = std::find_if(log.Draws().begin(), log.Draws().end(),
                                  [](const PacketLog::Draw& draw) { return draw.header == 0xC0083500u; });
  ASSERT_NE(point, log.Draws().end());
  const size_t n = static_cast<size_t>(point - log.Draws().begin());
  EXPECT_THAT(point->Vertices<8>()[0], ::testing::ElementsAre(32.0f, 24.0f, 0.0f, 1.0f, 0.25f, 0.5f, -0.5f, 1.0f));
  EXPECT_EQ(log.AtDraw(n, 0x138A), accum().buffer->gpuAddress);
  EXPECT_EQ(log.AtDraw(n, 0x1087), (48u * 6) | (64u * 6) << 16);
  EXPECT_EQ(log.AtDraw(n, 0x1008), 0u);
  EXPECT_EQ(log.AtDraw(n, 0x10FA), 0xFFFFFFu);
  EXPECT_EQ(log.AtDraw(n, 0x10F4), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace zrv::test
