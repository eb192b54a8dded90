// The fourth generation's packets of shader state: the surfaces, the register and code blocks that the engine loads
// from video memory, code written inline, and constants. The engine does not run them yet; it steps over each and
// keeps it, so that a test can read what a driver sent.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/adapter/engine/command_processor.h"

namespace sim::g4 {

struct StatePacket {
  uint32_t opcode;
  std::vector<uint32_t> data;
};

class ShaderState {
 public:
  explicit ShaderState(CommandProcessor& processor);

  const std::vector<StatePacket>& Packets() const { return packets_; }
  void Reset() { packets_.clear(); }

 private:
  std::vector<StatePacket> packets_;
};

}  // namespace sim::g4
