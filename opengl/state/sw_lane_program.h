// A fragment program as the software road's lane machine runs it. Every component of an operand names a row of the
// machine's register file, which holds that component for each fragment of a run, so that a swizzle costs nothing
// when the program runs. The software road makes it from the parsed program at the program's first span, and again
// when the parsed program changes or the fragment stages are picked again.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/state/fragment_program_slots.h"

namespace zrv::gl {

// Each row holds one component for the fragments of a run of a span.
inline constexpr uint32_t kSwLanes = 32;
inline constexpr uint32_t kSwLaneRows = 352;
using SwLaneRow = std::array<float, kSwLanes>;

struct SwLaneOperand {
  std::array<uint16_t, 4> rows{};
  uint8_t negated = 0;  // a bit for each component that is read negated, x in bit 0
};

struct SwLaneInstruction {
  uint8_t opcode = 0;  // the plain form
  bool saturates = false;
  uint8_t writeMask = 0;
  uint16_t destination = 0;  // the first of the destination's four rows
  uint32_t unit = 0;         // of a sample
  std::array<SwLaneOperand, 3> sources{};
};

// What a run does, in order: one component of a componentwise instruction, or a copy of a component, or the whole of
// any other instruction.
struct SwLaneStep {
  uint8_t kind = 0;     // the machine's procedure
  uint8_t negated = 0;  // a bit for each source read negated, the first in bit 0
  uint16_t to = 0;
  std::array<uint16_t, 3> from{};
  uint16_t instruction = 0;  // of a step that runs a whole instruction
  bool whole = false;        // runs every component of its componentwise instruction
};

struct SwLaneProgram {
  // What it was made from; null until it is made.
  const void* parsed = nullptr;
  const void* instructions = nullptr;
  uint32_t count = 0;
  uint32_t constantMask = 0;      // a bit for each parameter slot read that holds a constant of the text
  uint32_t stateMask = 0;         // and for each that the state gives, fetched again for each span
  uint32_t zeroTemporaries = 0;   // a bit for each temporary that a component is read of before it is written
  uint32_t unwrittenOutputs = 0;  // a bit for each output row (the colours', then the depth's) that nothing writes
  std::array<SwLaneInstruction, kFpInstructionSlots> code{};
  uint32_t stepCount = 0;
  std::array<SwLaneStep, 8 * kFpInstructionSlots> steps{};
  // The register file of the context's spans, which keeps the constants from one span to the next.
  alignas(16) std::array<SwLaneRow, kSwLaneRows> rows{};
};

}  // namespace zrv::gl
