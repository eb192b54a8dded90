// What one compilation's passes share: its memory and counters, the block list from the entry block to the exit
// block, the register table, the interpolator map, and the temporaries that some block reads before defining them.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/lwp/compiler/interpolator_map.h"
#include "opengl/lwp/compiler/ir_block.h"
#include "opengl/lwp/compiler/ir_list.h"
#include "opengl/lwp/compiler/ir_register.h"

namespace zrv::gl {

struct IrProgram {
  IrMemory memory;
  IrCounters counters;
  bool vertex = true;
  IrList<IrBlock> blocks;
  IrBlock* entry = nullptr;
  IrBlock* exit = nullptr;
  IrRegisterTable registers;
  InterpolatorMap interpolators;
  std::array<uint8_t, kMaxTemporaries> globalTemporaries{};
  IrBlock** blockArray = nullptr;  // by depth-first number, made on first request
  uint32_t blockArrayCount = 0;

  // Numbers of the blocks in the list, plus one; null when memory runs out.
  IrBlock** BlockArray();
};

// A program with only its entry and exit blocks; null when memory runs out. A linked map gives a pixel program the
// interpolator slots of its vertex program.
IrProgram* CreateProgram(const IrMemory& memory, bool vertex, const InterpolatorMap* linked);
// Releases every block, instruction and register of the program.
void DestroyProgram(IrProgram* program);

}  // namespace zrv::gl
