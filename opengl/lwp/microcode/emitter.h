// The last step of the shader compiler: the instructions of each basic block become words of clauses of at most nine,
// with the control-flow instructions that start the clauses, reserve the export buffers and run the loops, all laid
// out as one program image.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "opengl/lwp/containers/client_memory.h"
#include "opengl/lwp/microcode/instruction.h"

namespace zrv::gl::microcode {

enum class BlockKind : uint8_t {
  kEntry,
  kSimple,
  kExit,
  kPostLoopFooter,
  kIfHeader,
  kIfFooter,
  kBreak,
  kLoopHeader,
  kLoopFooter,
  kContinue,
};

// The comparison of an if header; the last two are written as the first two with their operands swapped.
enum class Relation : uint32_t { kEqual, kNotEqual, kGreater, kGreaterEqual, kLessEqual, kLess };

struct Block {
  BlockKind kind = BlockKind::kSimple;
  std::span<Instruction> instructions;
  // If header: the relation and the two operands of its condition, by register number and file.
  Relation relation = Relation::kEqual;
  std::array<Operand, 2> condition;
  // Loop header and loop footer: the register number of the loop's counter, its loop constant.
  uint32_t loopCounter = 0;
  bool startsElse = false;  // The first block of an if's else-branch.
};

// Where a literal load's values go: component `component` of literal vector `vector`.
struct LiteralSink {
  void* data = nullptr;
  void (*set)(void*, uint32_t vector, uint32_t component, uint32_t value) = nullptr;
};

inline constexpr uint32_t kGprSlots = 64;

struct Program {
  std::span<Block> blocks;
  std::array<bool, kGprSlots> gprFree{};
  uint32_t interpolantCount = 0;
  uint32_t positionExportCount = 0;
  std::span<const VertexStream> streams;
  LiteralSink literals;
  bool firstFetch = false;  // Set by the emitter when the program's first instruction is a fetch.
};

// The caller owns the bytes and frees them through the same memory.
struct MicrocodeImage {
  std::byte* bytes = nullptr;
  uint32_t slots = 0;
  uint32_t controlFlowSlots = 0;

  uint32_t Words() const;
};

// Nothing when memory runs out, when the program needs more than 400 slots of either kind, nests more than four
// loops or counts one by a loop constant above 31, or when a loop footer has no open loop. A program without
// instructions gives an image without bytes.
std::optional<MicrocodeImage> EmitProgram(Program& program, const LwpMemory& memory);

// Writes one block's instructions and the control flow that its kind needs.
struct MicrocodeEmitContext;
void EmitControlFlow(MicrocodeEmitContext& context, Block& block);

}  // namespace zrv::gl::microcode
