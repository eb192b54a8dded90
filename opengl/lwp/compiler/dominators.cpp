/*
 * Numbers the blocks depth first from the entry, finds semidominators in descending number order,
 * turns them into immediate dominators, and from these builds the tree and the frontiers. The
 * working arrays live in a DominatorState, which is created before and released after the
 * computation, while the results are stored in the blocks themselves. Numbers start at 1, so 0 can
 * mean no parent, no ancestor or no dominator.
 */
#include "opengl/lwp/compiler/dominators.h"

#include "opengl/lwp/compiler/ir_program.h"

namespace zrv::gl {
namespace {

bool Numbered(const IrBlock* block) { return block->depthFirstNumber != kUnnumbered; }

// Clears the results of an earlier run; a block that keeps kUnnumbered afterwards was not reached
// from the entry.
void ResetBlocks(IrProgram& program) {
  for (IrBlock* block : program.blocks) {
    block->visited = 0;
    block->depthFirstNumber = kUnnumbered;
    block->immediateDominator = nullptr;
    block->children.count = 0;
    block->frontier.count = 0;
  }
}

}  // namespace

DominatorState* CreateDominatorState(IrProgram& program) {
  const IrMemory& memory = program.memory;
  IrBlock** vertex = program.BlockArray();
  DominatorState* state = memory.New<DominatorState>();
  if (vertex == nullptr || state == nullptr) {
    memory.Release(state);
    return nullptr;
  }
  // The arrays have one entry more than there are blocks, because entry 0 is unused; five blocks
  // need size 6.
  uint32_t size = program.blockArrayCount;
  *state = {.program = &program, .blockCount = size - 1, .vertex = vertex};
  bool ok = true;
  for (uint32_t** array : {&state->parent, &state->semi, &state->idom, &state->ancestor, &state->label}) {
    *array = static_cast<uint32_t*>(memory.Allocate(size * sizeof(uint32_t)));
    ok = ok && *array != nullptr;
  }
  state->bucket = static_cast<IrArray<uint32_t>*>(memory.Allocate(size * sizeof(IrArray<uint32_t>)));
  if (!ok || state->bucket == nullptr) {
    ReleaseDominatorState(state);
    return nullptr;
  }
  for (uint32_t i = 0; i < size; ++i) {
    state->vertex[i] = nullptr;
    new (&state->bucket[i]) IrArray<uint32_t>();
  }
  return state;
}

void ReleaseDominatorState(DominatorState* state) {
  if (state == nullptr) return;
  const IrMemory& memory = state->program->memory;
  if (state->bucket != nullptr) {
    for (uint32_t i = 0; i <= state->blockCount; ++i) state->bucket[i].Release(memory);
    memory.Release(state->bucket);
  }
  // The vertex array is not released here, as it is the program's own.
  for (uint32_t* array : {state->parent, state->semi, state->idom, state->ancestor, state->label}) {
    memory.Release(array);
  }
  memory.Release(state);
}

// An explicit stack takes the place of recursion. A block stays on it until it has no unnumbered
// successor left, so the top is the tree parent of the next block numbered.
bool NumberDepthFirst(DominatorState& state, IrBlock* root) {
  const IrMemory& memory = state.program->memory;
  IrArray<IrBlock*> stack;
  auto number = [&](IrBlock* block, uint32_t parent) {
    // A block that the entry reaches but the program's list does not hold has no place in the arrays.
    if (state.nextNumber > state.blockCount) return false;
    uint32_t k = state.nextNumber++;
    block->depthFirstNumber = k;
    block->visited = 1;
    state.parent[k] = parent;
    state.semi[k] = k;
    state.label[k] = k;
    state.vertex[k] = block;
    return stack.Append(memory, block);
  };
  bool ok = number(root, 0);
  while (ok && !stack.Empty()) {
    IrBlock* top = stack[stack.count - 1];
    IrBlock* next = FirstUnnumberedSuccessor(top);
    if (next == nullptr) {
      --stack.count;
      continue;
    }
    ok = number(next, top->depthFirstNumber);
  }
  stack.Release(memory);
  state.numberedCount = state.nextNumber - 1;
  return ok;
}

// Points v straight at the top of its chain of ancestors and leaves in label[v] the vertex with
// the smallest semidominator met on the way. The ancestor is compressed first, so its label
// already covers the path above it.
void CompressPath(DominatorState& state, uint32_t v) {
  uint32_t a = state.ancestor[v];
  if (state.ancestor[a] == 0) return;
  CompressPath(state, a);
  if (state.semi[state.label[a]] < state.semi[state.label[v]]) state.label[v] = state.label[a];
  state.ancestor[v] = state.ancestor[a];
}

// A vertex not yet linked has ancestor 0 and answers with its own label.
uint32_t EvalDominator(DominatorState& state, uint32_t v) {
  if (state.ancestor[v] != 0) CompressPath(state, v);
  return state.label[v];
}

bool ComputeDominators(DominatorState& state) {
  IrProgram& program = *state.program;
  const IrMemory& memory = program.memory;
  ResetBlocks(program);
  state.nextNumber = 1;
  if (!NumberDepthFirst(state, program.entry)) return false;
  uint32_t n = state.numberedCount;
  // In descending order, vertices numbered above w are already linked to their parents, so Eval
  // sees paths through them, and lower ones answer for themselves. In a diamond numbered A=1, B=2,
  // D=3, C=4, D gets semidominator 2 through B, then 1 through C.
  for (uint32_t w = n; w >= 2; --w) {
    IrBlock* block = state.vertex[w];
    for (IrBlock* predecessor : block->predecessors) {
      if (!Numbered(predecessor)) continue;
      uint32_t u = EvalDominator(state, predecessor->depthFirstNumber);
      if (state.semi[u] < state.semi[w]) state.semi[w] = state.semi[u];
    }
    if (!state.bucket[state.semi[w]].Append(memory, w)) return false;
    uint32_t p = state.parent[w];
    state.ancestor[w] = p;
    for (uint32_t v : state.bucket[p]) {
      uint32_t u = EvalDominator(state, v);
      // If no vertex on the path has a smaller semidominator than v, p dominates v directly.
      // Otherwise v shares the dominator of u, which may not be known yet, so u is stored for the
      // loop below to resolve.
      state.idom[v] = state.semi[u] == state.semi[v] ? p : u;
    }
    state.bucket[p].count = 0;
  }
  state.idom[1] = 0;
  for (uint32_t w = 2; w <= n; ++w) {
    // Ascending order matters: idom[w] is less than w, so its own entry is already final.
    if (state.idom[w] != state.semi[w]) state.idom[w] = state.idom[state.idom[w]];
  }
  for (uint32_t j = 2; j <= n; ++j) {
    IrBlock* dominator = state.vertex[state.idom[j]];
    state.vertex[j]->immediateDominator = dominator;
    if (!dominator->AddToListC(memory, state.vertex[j])) return false;
  }
  return ComputeDominanceFrontiers(state, program.entry);
}

// The children go first, since a block inherits from their frontiers whatever it does not
// immediately dominate itself. In the diamond above, D is in the frontiers of B and C but not in
// that of A, its dominator.
bool ComputeDominanceFrontiers(DominatorState& state, IrBlock* block) {
  const IrMemory& memory = state.program->memory;
  uint32_t x = block->depthFirstNumber;
  for (IrBlock* child : block->children) {
    if (!ComputeDominanceFrontiers(state, child)) return false;
  }
  for (IrBlock* successor : block->successors) {
    if (state.idom[successor->depthFirstNumber] != x && !block->AddToListD(memory, successor)) return false;
  }
  for (IrBlock* child : block->children) {
    for (IrBlock* y : child->frontier) {
      if (state.idom[y->depthFirstNumber] != x && !block->AddToListD(memory, y)) return false;
    }
  }
  return true;
}

}  // namespace zrv::gl
