// A fourth-generation context of the layer on a machine with the kernel drivers and a card of its generation: every
// buffer that it submits runs on the card, and the test sees each draw the card decoded, with what the vertex
// program exported for each vertex.
#pragma once

#include <gmock/gmock.h>

#include <array>
#include <bit>
#include <optional>
#include <vector>

#include "opengl/frontend/services/context_lifecycle.h"
#include "platform/adapter/engine/draw.h"
#include "tests/opengl/kernel/internals/driver_fixture.h"
#include "tests/support/gl_fixture.h"

namespace zrv::test {

using Words = std::vector<uint32_t>;
using Vector = std::array<float, 4>;

inline uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

class G4Draw : public DriverTest {
 protected:
  G4Draw() { config.adapter.generation = sim::Generation::kG4; }
  void SetUp() override;
  void TearDown() override;

  gl::GlContext& ctx() { return *context_; }
  GLenum TakeError() { return std::exchange(ctx().PendingGlError, GL_NO_ERROR); }

  // Submits what is written and lets the card run it; answers the draws that it decoded since the last call.
  std::vector<sim::Draw> Drawn();
  // The draw packets (header, control word and the words they carry) of the buffers the card ran since the test began.
  std::vector<Words> DrawPackets() const;

  // The positions of every primitive of the draws, as the vertex program exported them.
  static std::vector<std::vector<Vector>> Primitives(const std::vector<sim::Draw>& draws);

 private:
  std::optional<BareContext> host_;  // Only for its drawable, whose buffers lie in host memory.
  gl::OwnedContext context_;
  std::vector<sim::Draw> draws_;
  size_t taken_ = 0;
};

}  // namespace zrv::test
