// A third-generation context whose packets go into a stream of its own, and the card's vertex engine, which is given
// the register writes of that stream and runs what they loaded on a vertex.
#pragma once

#include <gmock/gmock.h>

#include <bit>
#include <map>
#include <vector>

#include "opengl/frontend/hardware_layers.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/state/attach.h"
#include "opengl/shading/fixed/cache.h"
#include "opengl/state/command_buffer.h"
#include "platform/adapter/adapter.h"
#include "platform/adapter/engine/g3/vertex_engine.h"
#include "platform/machine/machine.h"
#include "tests/opengl/layers/g3_pixel/packet_reader.h"
#include "tests/support/gl_fixture.h"

namespace zrv::test {

class G3VertexTest : public GlTest {
 protected:
  // The cache is held as the context's drawable would hold it.
  G3VertexTest() : GlTest(sim::Generation::kG3) { gl::ProgRetainFixedFunctionCache(); }
  ~G3VertexTest() override { gl::ProgReleaseFixedFunctionCache(); }

  using Vector = sim::g3::Vector;

  static constexpr gl::HardwareLayer kThirdGeneration{gl::G3GetContextSize, gl::G3GetTextureDataSize,
                                                      gl::G3AttachContext, gl::G3InitDrawable};

  void SetUp() override {
    gl::ContextDescription description = BareContext::UsualDescription();
    description.generation = 3;
    description.layer = &kThirdGeneration;
    Recreate(description);
    ASSERT_EQ(ctx().generation, 3);
    UseOwnStream();
  }

  gl::G3ContextState& Layer() { return gl::G3(ctx()); }

  // The packets go into a buffer that is never submitted, large enough that nothing flushes it.
  void UseOwnStream() {
    gl::CommandBufferState& commands = *ctx().commands;
    stream_.assign(1 << 18, 0);
    commands.CommandBufferStart = commands.CommandStateMark = commands.CommandWritePointer = stream_.data();
    commands.CommandBufferLimit = stream_.data() + stream_.size();
    commands.KernelCommandBuffer = commands.LayerBufferInKernel = commands.BufferSurfaceValid = true;
  }

  // What `emit` wrote, which the card is also given.
  template <typename Emit>
  PacketLog Emitted(Emit emit) {
    const uint32_t* start = ctx().commands->CommandWritePointer;
    emit();
    PacketLog log(std::span<const uint32_t>(start, static_cast<const uint32_t*>(ctx().commands->CommandWritePointer)));
    EXPECT_FALSE(log.Malformed());
    for (const PacketLog::Write& write : log.Writes()) chip().Write(write.reg, write.value);
    return log;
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
    sim::g3::VertexOutputs outputs;
    const std::string fault = engine_.Run(inputs, outputs);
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
  std::vector<uint32_t> stream_;
  // Takes the vector ports over from the card's own engine, which this test does not draw with.
  sim::g3::VertexEngine engine_{chip()};
};

}  // namespace zrv::test
