#include "platform/adapter/engine/g4/engine.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <utility>

namespace sim::g4 {
namespace {

using Dwords = CommandProcessor::Dwords;

constexpr uint32_t kDraw = 0x36;

// The control word: the primitive in the low six bits, how the vertices come, and their number in the high half.
constexpr uint32_t kPrimitiveBits = 0x3F;
constexpr uint32_t kCarriedIndices = 0x40;
constexpr uint32_t kStreamedVertices = 0x80;
constexpr uint32_t kCountShift = 16;

bool Assembles(uint32_t code) { return (code >= 1 && code <= 6) || (code >= 0xC && code <= 0xF); }

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

}  // namespace

Engine::Engine(Chip& chip, CommandProcessor& processor, Report report)
    : chip_(chip), report_(std::move(report)), state_(processor) {
  processor.OnCommand(kDraw, 1, SIZE_MAX, [this](Dwords data) { ExecuteDraw(data); });
}

void Engine::ExecuteDraw(Dwords data) {
  const uint32_t control = data[0];
  const uint32_t code = control & kPrimitiveBits, count = control >> kCountShift;
  const uint32_t how = control & (kCarriedIndices | kStreamedVertices);
  const Dwords rest = data.subspan(1);
  const auto fail = [&](const std::string& why) { chip_.Fault("malformed draw: control " + Hex(control) + ", " + why); };
  if (!Assembles(code)) return fail("no primitive has the code " + Hex(code));
  if (count == 0) return fail("no vertices");
  if (how == (kCarriedIndices | kStreamedVertices) || how == 0) return fail("vertices that come neither way or both");
  if ((control & ~(kPrimitiveBits | kCarriedIndices | kStreamedVertices | 0xFFFFu << kCountShift)) != 0) {
    return fail("bits that have no meaning");
  }

  Draw draw{.primitive = Primitive{code}, .format = 0, .fromArrays = true, .control = control};
  if (how == kStreamedVertices) {
    if (!rest.empty()) return fail(std::to_string(rest.size()) + " words after a draw from the streams");
  } else {
    const size_t words = (count + 1) / 2;
    if (rest.size() != words) {
      return fail(std::to_string(count) + " indices in " + std::to_string(rest.size()) + " words");
    }
    draw.indices.resize(count);
    for (uint32_t i = 0; i < count; ++i) draw.indices[i] = static_cast<uint16_t>(rest[i / 2] >> i % 2 * 16);
  }
  report_(draw, true);
}

}  // namespace sim::g4
