// A compilation's memory that counts what is still taken, a program to build instructions and blocks in, and a small
// evaluator of the instructions that the tests use.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

#include "opengl/lwp/compiler/ir_block.h"
#include "opengl/lwp/compiler/ir_program.h"

namespace zrv::gl {

using Vec = std::array<float, 4>;

class CountingMemory {
 public:
  IrMemory Memory() { return {{this, &Allocate, &Release}}; }
  int outstanding = 0;
  int failAfter = -1;  // allocations left before they fail; -1 never

 private:
  static void* Allocate(void* data, size_t bytes) {
    auto* self = static_cast<CountingMemory*>(data);
    if (self->failAfter == 0) return nullptr;
    if (self->failAfter > 0) --self->failAfter;
    ++self->outstanding;
    return std::calloc(1, bytes == 0 ? 1 : bytes);
  }
  static LwpStatus Release(void* data, void* block) {
    --static_cast<CountingMemory*>(data)->outstanding;
    std::free(block);
    return LWP_OK;
  }
};

struct Operand {
  IrFile file;
  int32_t number;
  std::array<uint32_t, 4> select{0, 1, 2, 3};
};

class IrTest : public ::testing::Test {
 protected:
  void SetUp() override { Open(true); }
  void TearDown() override {
    DestroyProgram(program);
    EXPECT_EQ(memory.outstanding, 0) << "the program left memory behind";
  }
  void Open(bool vertex, const InterpolatorMap* linked = nullptr) {
    DestroyProgram(program);
    program = CreateProgram(memory.Memory(), vertex, linked);
    ASSERT_NE(program, nullptr);
  }

  const IrMemory& Mem() const { return program->memory; }
  IrRegister* Reg(IrFile file, int32_t number) {
    return program->registers.FindOrCreateRegister(Mem(), file, number, program->interpolators);
  }
  // A block placed before the exit block.
  IrBlock* Block(IrBlockKind kind = IrBlockKind::kSimple) {
    IrBlock* block = CreateBlock(*program, kind);
    program->blocks.ListInsertBefore(program->exit, block);
    return block;
  }
  void Edge(IrBlock* from, IrBlock* to) { ASSERT_TRUE(AddEdge(Mem(), from, to)); }

  // An instruction entered in the register table as the translator does: the destination is defined, each source
  // used, and a destination that leaves components unwritten is read as one more source.
  IrInstruction* Emit(IrBlock* block, uint32_t opcode, Operand destination, std::vector<Operand> sources,
                      std::array<bool, 4> writes = {true, true, true, true}) {
    IrInstruction* instruction = CreateInstruction(Mem(), program->counters, opcode);
    EXPECT_NE(instruction, nullptr);
    IrRegister* written = Reg(destination.file, destination.number);
    instruction->BindRegister(0, written);
    EXPECT_TRUE(AddDefinition(Mem(), written, instruction));
    for (uint32_t c = 0; c < 4; ++c) instruction->component[0][c] = writes[c] ? kWritten : kMasked;
    if (instruction->HasMaskedComponent(0)) sources.push_back({destination.file, destination.number});
    instruction->sourceCount = uint32_t(sources.size());
    for (uint32_t s = 1; s <= sources.size(); ++s) {
      IrRegister* read = Reg(sources[s - 1].file, sources[s - 1].number);
      instruction->BindRegister(s, read);
      instruction->component[s] = sources[s - 1].select;
      EXPECT_TRUE(AddUse(Mem(), read, instruction));
    }
    BlockAppend(block, instruction);
    return instruction;
  }
  IrInstruction* Export(IrBlock* block, Operand source) {
    IrRegister* output = Reg(kFileEP, 0);
    IrInstruction* instruction = CreateExport(Mem(), program->counters, output);
    IrRegister* read = Reg(source.file, source.number);
    instruction->BindRegister(1, read);
    EXPECT_TRUE(AddUse(Mem(), read, instruction));
    BlockAppend(block, instruction);
    return instruction;
  }

  // The front passes' rule: a temporary that some block reads before it defines it.
  void MarkGlobalTemporaries() {
    for (IrBlock* block : program->blocks) {
      std::vector<bool> defined(kMaxTemporaries);
      for (IrInstruction* instruction : block->instructions) {
        for (uint32_t s = instruction->SourceCount(); s >= 1; --s) {
          IrRegister* reg = instruction->registerObject[s];
          if (reg != nullptr && reg->IsTemporary() && !defined[reg->copyNumber]) {
            program->globalTemporaries[reg->copyNumber] = 1;
          }
        }
        IrRegister* reg = instruction->DestinationCount() ? instruction->registerObject[0] : nullptr;
        if (reg != nullptr && reg->IsTemporary()) defined[reg->copyNumber] = true;
      }
    }
  }

  std::vector<IrInstruction*> Instructions(IrBlock* block) {
    std::vector<IrInstruction*> list;
    for (IrInstruction* instruction : block->instructions) {
      if (!instruction->IsMarker()) list.push_back(instruction);
    }
    return list;
  }

  CountingMemory memory;
  IrProgram* program = nullptr;
};

// What an instruction computes from its selected sources; a masked component keeps the value of the last source,
// which is the destination's own value in a partial write.
inline Vec Compute(const IrInstruction& instruction, const std::vector<Vec>& sources) {
  auto select = [&](uint32_t s, uint32_t c) {
    uint32_t code = instruction.component[s][c];
    return code < 4 ? sources[s - 1][code] : code == kSelectZero ? 0.0f : 1.0f;
  };
  Vec result{};
  for (uint32_t c = 0; c < 4; ++c) {
    float a = sources.size() >= 1 ? select(1, c) : 0.0f;
    float b = sources.size() >= 2 ? select(2, c) : 0.0f;
    switch (instruction.opcode) {
      case ADD_V:
      case ADD: result[c] = a + b; break;
      case MUL_V:
      case MUL: result[c] = a * b; break;
      case MAX_V:
      case MAX: result[c] = std::max(a, b); break;
      case FETCHTEXTUREMAP: result[c] = 2.0f * a + 1.0f; break;
      default: result[c] = a; break;
    }
    if (instruction.DestinationCount() != 0 && instruction.component[0][c] == kMasked) {
      result[c] = sources.back()[c];
    }
  }
  return result;
}

// The value that a constant register holds, and a temporary that was never written.
inline Vec ConstantValue(int32_t number) { return {float(number) + 0.5f, float(number) * 2.0f, -float(number), 3.0f}; }
inline constexpr Vec kUnwritten{0.0f, 0.0f, 0.0f, 1.0f};

}  // namespace zrv::gl
