// A third-generation context whose command buffers are kept as they are flushed, and a reading of their packets: the
// primitives that the stream draws and whole-vertex packets make, by vertex number.
#pragma once

#include <gmock/gmock.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "opengl/context/context.h"
#include "opengl/state/context_proc.h"
#include "tests/opengl/layers/board_context.h"

namespace zrv::test {

using Words = std::vector<uint32_t>;

// One packet of the buffers: its header and data words.
struct WordPacket {
  uint32_t header = 0;
  Words data;
  bool IsRegisters(uint32_t first) const { return header >> 30 == 0 && (header & 0x1FFF) == first; }
  bool IsCommand(uint32_t opcode) const { return header >> 30 == 3 && (header >> 8 & 0xFF) == opcode; }
};
std::vector<WordPacket> PacketsOf(const Words& words);

// A primitive as GL would draw it, by vertex numbers; a triangle keeps its winding with its lowest vertex first.
using Primitive = std::vector<uint32_t>;
// The primitives of `vertices` drawn with a GL mode (GL_POINTS .. GL_POLYGON).
std::vector<Primitive> PrimitivesOf(uint32_t mode, const std::vector<uint32_t>& vertices);
// The same for an engine primitive code.
std::vector<Primitive> PrimitivesOfCode(uint32_t code, const std::vector<uint32_t>& vertices);

// A context made on a third-generation board as programs make one, whose buffers go to the card.
class G3ArraysTest : public BoardContextTest {
 protected:
  G3ArraysTest() : BoardContextTest(sim::Generation::kG3) {}

  void SetUp() override;
  void TearDown() override;

  // Everything written since the last call, across the flushes in between.
  Words Take();
  // Leaves room for just `words` before the buffer's limit.
  void FillUpTo(size_t words);
  uint32_t Flushes() const { return flushes_; }

  // The stream draws of the words, with vertex numbers taken from stream 0's address: each in-order batch draws from
  // the address's vertex on, each indexed batch the vertices its indices name plus that vertex.
  std::vector<Primitive> StreamPrimitives(const Words& words, uint32_t baseAddress, uint32_t strideBytes);

 private:
  static void KeepBuffer(gl::GlContext& ctx);
  const uint32_t* from_ = nullptr;
  uint32_t flushes_ = 0;
  Words kept_;
  gl::ContextProc park_ = nullptr;
};

}  // namespace zrv::test
