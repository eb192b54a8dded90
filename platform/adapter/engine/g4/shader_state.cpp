#include "platform/adapter/engine/g4/shader_state.h"

#include <cstddef>

namespace sim::g4 {
namespace {

constexpr uint32_t kLoadBlocks = 0x25;  // The register and code blocks, by their addresses in video memory.
constexpr uint32_t kInlineCode = 0x2B;  // A code block's words, after the program it belongs to and its length.
constexpr uint32_t kConstants = 0x2D;   // Vectors from a constant address.
constexpr uint32_t kSurfaces = 0x2E;    // A surface's kind and address.

}  // namespace

ShaderState::ShaderState(CommandProcessor& processor) {
  for (uint32_t opcode : {kLoadBlocks, kInlineCode, kConstants, kSurfaces}) {
    processor.OnCommand(opcode, 1, SIZE_MAX, [this, opcode](CommandProcessor::Dwords data) {
      packets_.push_back({opcode, {data.begin(), data.end()}});
    });
  }
}

}  // namespace sim::g4
