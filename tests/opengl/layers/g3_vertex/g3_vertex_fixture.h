// A context on a third-generation board, made the way programs make one, and the card's vertex engine, which runs on a
// vertex what the context's buffers loaded into it.
#pragma once

#include <gmock/gmock.h>

#include <bit>
#include <map>
#include <optional>
#include <vector>

#include "opengl/layers/g3/g3_context.h"
#include "opengl/state/command_cursor.h"
#include "platform/adapter/adapter.h"
#include "platform/adapter/engine/g3/vertex_engine.h"
#include "platform/machine/machine.h"
#include "tests/opengl/layers/board_context.h"
#include "tests/opengl/layers/g3_pixel/packet_reader.h"

namespace zrv::test {

class G3VertexTest : public BoardContextTest {
 protected:
  G3VertexTest() : BoardContextTest(sim::Generation::kG3) {}

  using Vector = sim::g3::Vector;

  void SetUp() override {
    Boot();
    engine_.emplace(chip());
    OpenBoardContext();
    ASSERT_EQ(ctx().generation, 3);
    glFinish();
  }

  gl::G3ContextState& Layer() { return gl::G3(ctx()); }

  // What `emit` wrote into the current buffer, which goes to the card as the context's buffers go.
  template <typename Emit>
  PacketLog Emitted(Emit emit) {
    const uint32_t* buffer = ctx().cursor->CommandBufferStart;
    const uint32_t* start = ctx().cursor->CommandWritePointer;
    emit();
    EXPECT_EQ(ctx().cursor->CommandBufferStart, buffer) << "The buffer was submitted on the way";
    const PacketLog log(std::span<const uint32_t>(start, ctx().cursor->CommandWritePointer));
    EXPECT_FALSE(log.Malformed());
    return log;
  }

  // The card runs what the current buffer holds beyond the state it began with.
  void SendToCard() {
    if (ctx().cursor->HoldsDrawing()) glFinish();
  }

  sim::Chip& chip() { return machine().adapter().chip(); }

  // Runs the loaded program on one vertex whose inputs are numbered in the order of the input-format word's bits;
  // answers the outputs by the bits of the output-format words: position, point size, colours, then units.
  struct Outputs {
    Vector position{}, pointSize{};
    std::array<Vector, 4> colours{};
    std::map<uint32_t, Vector> units;
  };
  Outputs RunVertex(const std::map<uint32_t, Vector>& byInputBit) {
    SendToCard();
    std::array<Vector, sim::g3::kInputs> inputs{};
    const uint32_t inputWord = chip().Stored(0x861);
    uint32_t next = 0;
    for (uint32_t bit = 0; bit < 32; ++bit) {
      if ((inputWord >> bit & 1) == 0) continue;
      const auto given = byInputBit.find(bit);
      inputs.at(next++) = given != byInputBit.end() ? given->second : Vector{0, 0, 0, 1};
    }
    return Run(inputs);
  }

  // With the inputs by register, as the streams of a draw fill them.
  Outputs Run(const std::array<Vector, sim::g3::kInputs>& inputs) {
    SendToCard();
    sim::g3::VertexOutputs outputs;
    const std::string fault = engine_->Run(inputs, outputs);
    EXPECT_EQ(fault, "");
    Outputs result;
    const uint32_t format = chip().Stored(0x824), coordinates = chip().Stored(0x825);
    uint32_t at = 0;
    if (format & 1) result.position = outputs.registers[at++];
    if (format & 1u << 16) result.pointSize = outputs.registers[at++];
    for (uint32_t c = 0; c < 4; ++c) {
      if (format & 1u << (1 + c)) result.colours[c] = outputs.registers[at++];
    }
    for (uint32_t u = 0; u < 8; ++u) {
      if (coordinates >> 3 * u & 7) result.units[u] = outputs.registers[at++];
    }
    return result;
  }

  static uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

 private:
  // Takes the vector ports over from the card's own engine, which this test does not draw with.
  std::optional<sim::g3::VertexEngine> engine_;
};

}  // namespace zrv::test
