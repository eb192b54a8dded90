// The optimiser of vertex-engine programs: it drops what nobody reads, orders the rest to hide the latency of
// results and to finish the position early, and packs the temporaries into few registers.
#pragma once

#include <cstdint>
#include <span>

#include "opengl/shading/fixed/engine_instruction.h"

namespace zrv::gl {

struct FixedFunctionCacheEntry;

inline constexpr uint32_t VPO_FLAG_TWO_CLOCK = 0x2;  // every multiply-add becomes its macro
inline constexpr uint32_t VPO_FLAG_VERIFY = 0x20;
inline constexpr uint32_t VPO_FLAG_VERTEX_ENGINE = 0x40;  // the third generation's, and not the second's
inline constexpr uint32_t VPO_FLAG_FRACTIONS = 0x80;      // a partial exponent read only in y becomes VE_FRACTION
inline constexpr uint32_t VPO_FLAG_ANALYSE_ONLY = 0x100;

enum class VepResult : uint32_t {
  kSuccess = 0,
  kEmpty = 1,
  kNothingToSchedule = 2,
  kNoRegister = 3,
  kInconsistent = 6,
  kOutOfMemory = 7,
  kThreeTemporaries = 8,  // in an operation that has no two-clock form
  kBrokenDependency = 9,
  kTooLong = 10,
};

// The results are written on success only.
struct VepOptimizerRequest {
  uint32_t flags = 0;
  std::span<const VertexEngineInstruction> input;
  uint32_t temporaryLimit = kVeTemporaryLimit;

  // Each has room for the input, and the first may be the input itself.
  std::span<VertexEngineInstruction> output;
  std::span<VertexEngineInstruction> positionProgram;  // optional: just what the position depends on

  uint32_t outputCount = 0;
  uint32_t positionProgramCount = 0;
  uint32_t positionDoneInstruction = 0;
  uint32_t temporariesUsed = 0;
};

VepResult ProgOptimizeVertexProgram(VepOptimizerRequest& request);

// On failure the program stays as it was generated, and counts as finishing its position last.
VepResult ProgOptimizeFixedFunctionProgram(FixedFunctionCacheEntry& entry);

}  // namespace zrv::gl
