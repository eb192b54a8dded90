// Immediate dominators of the control-flow graph (Lengauer and Tarjan, with path compression), the dominator tree in
// each block's children and every block's dominance frontier. Blocks that the entry block does not reach are left
// out: they keep no dominator and stand in no tree or frontier.
#pragma once

#include <cstdint>

#include "opengl/lwp/compiler/ir_memory.h"

namespace zrv::gl {

struct IrBlock;
struct IrProgram;

// Arrays indexed by depth-first number; entry 0 is no block.
struct DominatorState {
  IrProgram* program;
  uint32_t blockCount;     // the blocks of the list
  uint32_t numberedCount;  // the blocks that the entry reaches
  uint32_t nextNumber;
  uint32_t* parent;
  uint32_t* semi;
  uint32_t* idom;
  uint32_t* ancestor;
  uint32_t* label;
  IrBlock** vertex;  // the program's block array
  IrArray<uint32_t>* bucket;
};

// Null when memory runs out.
DominatorState* CreateDominatorState(IrProgram& program);
void ReleaseDominatorState(DominatorState* state);
// False when memory runs out.
[[nodiscard]] bool ComputeDominators(DominatorState& state);
[[nodiscard]] bool NumberDepthFirst(DominatorState& state, IrBlock* root);
uint32_t EvalDominator(DominatorState& state, uint32_t v);
void CompressPath(DominatorState& state, uint32_t v);
[[nodiscard]] bool ComputeDominanceFrontiers(DominatorState& state, IrBlock* block);

}  // namespace zrv::gl
