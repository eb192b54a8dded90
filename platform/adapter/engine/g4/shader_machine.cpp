/*
 * Runs a program image against the machine's public members, which serve as both inputs and
 * results. Run decodes the image when its bytes differ from the last one, loads the registers into
 * the lane, executes with fetches routed to the machine's callbacks, and copies the lane's results
 * back out.
 */
#include "platform/adapter/engine/g4/shader_machine.h"

#include <algorithm>

namespace sim::g4 {
namespace {

// Reads through the machine's callbacks.
struct CallbackReads {
  const ShaderMachine& machine;

  // FetchWord calls the callback unchecked, so this has to hold first.
  bool HasStreams() const { return static_cast<bool>(machine.fetchWord); }
  std::optional<uint32_t> FetchWord(uint32_t constant, uint32_t dword) const {
    return machine.fetchWord(constant, dword);
  }
  bool Samples(FetchSlot::Kind kind) const {
    return static_cast<bool>(kind == FetchSlot::Kind::kBorderShare ? machine.borderShare : machine.sample);
  }
  Vector Sample(FetchSlot::Kind kind, uint32_t constant, const Vector& at, const FetchGradient& change,
                std::optional<float> lod) const {
    return (kind == FetchSlot::Kind::kBorderShare ? machine.borderShare : machine.sample)(constant, at, change, lod);
  }
  // Null when that neighbour has no list or made too few fetches: with three recorded, nth 2 is
  // the last found.
  const FetchCoordinates* Neighbour(uint32_t axis, size_t nth) const {
    const std::vector<FetchCoordinates>* there = machine.neighbourFetches[axis];
    return there != nullptr && nth < there->size() ? &(*there)[nth] : nullptr;
  }
};

}  // namespace

bool ShaderMachine::Run(std::span<const std::byte> image) {
  // Lengths count too, so a program that merely begins like the last one is decoded again.
  if (!std::equal(image.begin(), image.end(), image_.begin(), image_.end())) {
    image_.assign(image.begin(), image.end());
    code_ = DecodeProgram(image_);
  }
  lane_.registers = registers;
  CallbackReads reads{*this};
  const bool ran = RunProgram(code_, {constants, literals, loopConstants}, lane_, reads);
  // Results are copied out even when the run fails, so the caller sees how far it got.
  registers = lane_.registers;
  exports.clear();
  lane_.exports.ForEach([&](uint32_t number, const Vector& value) { exports[number] = value; });
  fogShare = lane_.fogShare;
  allocations.clear();
  for (uint32_t buffer = 0; buffer < lane_.allocations.size(); ++buffer) {
    // Buffers with a zero count get no entry: counts 0, 4, 0 leave only buffer 1.
    if (lane_.allocations[buffer] != 0) allocations[buffer] = lane_.allocations[buffer];
  }
  killed = lane_.killed;
  fault = std::string(lane_.fault);
  fetchedCoordinates = lane_.fetchedCoordinates;
  return ran;
}

}  // namespace sim::g4
