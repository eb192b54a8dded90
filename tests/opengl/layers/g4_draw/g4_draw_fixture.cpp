/*
 * Records each draw that the simulated card's engine reports, and reads draw packets back out of
 * the executed command buffers. Tests take new draws through Drawn, whose glFinish also brings the
 * buffers up to date for DrawPackets.
 */
#include "tests/opengl/layers/g4_draw/g4_draw_fixture.h"

#include "opengl/context/context.h"
#include "platform/adapter/adapter.h"

namespace zrv::test {
namespace {

using namespace gl;

constexpr uint32_t kDrawOpcode = 0x36;

}  // namespace

void G4Draw::SetUp() {
  Boot();
  machine().adapter().drawEngine().Watch([this](const sim::Draw& draw) { draws_.push_back(draw); });
  OpenBoardContext();
  ASSERT_EQ(ctx().generation, 4);
  // Drops the draws made while the context opened, so that a test's first Drawn returns only its
  // own.
  static_cast<void>(Drawn());
}

std::vector<sim::Draw> G4Draw::Drawn() {
  glFinish();
  std::vector<sim::Draw> fresh(draws_.begin() + static_cast<ptrdiff_t>(taken_), draws_.end());
  taken_ = draws_.size();
  return fresh;
}

std::vector<Words> G4Draw::DrawPackets() const {
  std::vector<Words> packets;
  for (const std::vector<uint32_t>& buffer : executed) {
    for (size_t at = 0; at < buffer.size();) {
      const uint32_t header = buffer[at];
      const uint32_t kind = header >> 30;
      // This kind is a single word with no payload, so its count bits must not be used to step.
      if (kind == 2) {
        ++at;
        continue;
      }
      // The field holds one less than the payload's words: 0xC0033600 gives 3 + 1, a packet of
      // five words with its header.
      const uint32_t count = ((header >> 16) & 0x3FFF) + 1;
      if (kind == 3 && ((header >> 8) & 0xFF) == kDrawOpcode && at + 1 + count <= buffer.size()) {
        packets.emplace_back(buffer.begin() + static_cast<ptrdiff_t>(at),
                             buffer.begin() + static_cast<ptrdiff_t>(at + 1 + count));
      }
      at += 1 + count;
    }
  }
  return packets;
}

std::vector<std::vector<Vector>> G4Draw::Primitives(const std::vector<sim::Draw>& draws) {
  std::vector<std::vector<Vector>> primitives;
  for (const sim::Draw& draw : draws) {
    for (const auto& primitive : draw.Primitives()) {
      std::vector<Vector>& positions = primitives.emplace_back();
      for (const sim::DrawVertex& vertex : primitive) positions.push_back(vertex.position);
    }
  }
  return primitives;
}

}  // namespace zrv::test
