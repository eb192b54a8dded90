// A context on a third-generation board, made the way programs make one, for the layer's writers that need only its
// state.
#pragma once

#include <functional>
#include <vector>

#include "opengl/state/settings.h"
#include "tests/opengl/layers/board_context.h"
#include "tests/opengl/layers/g3_pixel/packet_reader.h"

namespace zrv::test {

class G3BareTest : public BoardContextTest {
 protected:
  G3BareTest() : BoardContextTest(sim::Generation::kG3) {}

  void SetUp() override {
    Boot();
    // The shaders' words are checked as the builders make them; the optimiser is turned on where it is tested.
    SetSetting(gl::setting::kShaderPostOptimize.name, 0);
    OpenBoardContext();
    ASSERT_EQ(ctx().generation, 3);
  }

  // Runs a writer on a fresh buffer and reads back what it wrote.
  template <typename Writer>
  PacketLog Written(Writer writer) {
    words_.assign(1 << 14, 0xDEADBEEF);
    uint32_t* end = writer(words_.data());
    return PacketLog({words_.data(), end});
  }

  // What the card ran of the context's buffers while a step ran, for a step that submits what it writes.
  PacketLog Submitted(const std::function<void()>& step) {
    glFinish();
    executed.clear();
    step();
    glFinish();
    std::vector<uint32_t> words;
    for (const std::vector<uint32_t>& buffer : executed) words.insert(words.end(), buffer.begin(), buffer.end());
    return PacketLog(words);
  }

  std::vector<uint32_t> words_;
};

}  // namespace zrv::test
