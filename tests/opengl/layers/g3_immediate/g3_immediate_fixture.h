// A third-generation context with the direct immediate path's entries in its dispatch table, and the words of every
// buffer that it submits, read the way the engine reads them.
#pragma once

#include <gmock/gmock.h>

#include <bit>
#include <map>
#include <vector>

#include "opengl/layers/g3/draw/begin_end.h"
#include "opengl/layers/g3/draw/fog.h"
#include "opengl/layers/g3/draw/material.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/state/attach.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/context_proc.h"
#include "opengl/state/dispatch_table.h"
#include "tests/opengl/layers/board_context.h"

namespace zrv::test {

using Words = std::vector<uint32_t>;

inline uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }
inline float FloatOf(uint32_t word) { return std::bit_cast<float>(word); }

// A vertex as the engine assembles it: the position and the colour registers as they stood.
struct DecodedVertex {
  float x = 0, y = 0;
  std::array<uint32_t, 4> color{};
  bool operator==(const DecodedVertex&) const = default;
};

// What the engine draws from the primitives of a run of buffers, by the rules of each primitive code.
struct Decoded {
  std::vector<std::array<DecodedVertex, 3>> triangles;
  std::vector<std::array<DecodedVertex, 2>> lines;
  std::vector<DecodedVertex> points;
  int primitives = 0;
  std::vector<std::string> faults;
};

Decoded DecodeBuffers(const std::vector<Words>& buffers);

// A context made on a third-generation board as programs make one, whose buffers go to the card.
class G3Immediate : public BoardContextTest {
 protected:
  G3Immediate() : BoardContextTest(sim::Generation::kG3) {}
  void SetUp() override;
  void TearDown() override;

  gl::G3ContextState& Layer() { return gl::G3(ctx()); }
  gl::DispatchTable& Table() { return *ctx().immediate; }

  // What is written between now and the call's return, in the current buffer.
  template <typename Emit>
  Words Emitted(Emit emit) {
    const uint32_t* start = ctx().cursor->CommandWritePointer;
    emit();
    return {start, static_cast<const uint32_t*>(ctx().cursor->CommandWritePointer)};
  }
  // Validates what the test changed, and puts the layer's entries back.
  void Settle();
  // Leaves room for just `words` before the limit.
  void FillStreamUpTo(size_t words);
  // Submits what is written and returns every buffer submitted since the test began.
  std::vector<Words> Flushed();

  static inline std::vector<Words>* buffers = nullptr;
  std::vector<Words> captured;

 private:
  gl::ContextProc park_ = nullptr;
};

}  // namespace zrv::test
