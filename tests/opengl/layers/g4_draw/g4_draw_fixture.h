// A context on a fourth-generation board, made the way programs make one: every buffer that it submits runs on the
// card, and the test sees each draw the card decoded, with what the vertex program exported for each vertex.
#pragma once

#include <gmock/gmock.h>

#include <array>
#include <bit>
#include <optional>
#include <vector>

#include "platform/adapter/engine/draw.h"
#include "tests/opengl/layers/board_context.h"

namespace zrv::test {

using Words = std::vector<uint32_t>;
using Vector = std::array<float, 4>;

inline uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

class G4Draw : public BoardContextTest {
 protected:
  G4Draw() : BoardContextTest(sim::Generation::kG4) {}
  void SetUp() override;

  // Submits what is written and lets the card run it; answers the draws that it decoded since the last call.
  std::vector<sim::Draw> Drawn();
  // The draw packets (header, control word and the words they carry) of the buffers the card ran since the test began.
  std::vector<Words> DrawPackets() const;

  // The positions of every primitive of the draws, as the vertex program exported them.
  static std::vector<std::vector<Vector>> Primitives(const std::vector<sim::Draw>& draws);

 private:
  std::vector<sim::Draw> draws_;
  size_t taken_ = 0;
};

}  // namespace zrv::test
