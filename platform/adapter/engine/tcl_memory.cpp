/*
 * Stores a data word, bit for bit as a float, where its port points and then moves that port on; a
 * refused write leaves memory and port as they were.
 */
#include "platform/adapter/engine/tcl_memory.h"

#include <bit>

namespace sim {

bool TclMemory::WriteVector(uint32_t value) {
  if (vectorPort.address >= vectorCount) return false;
  vectors[4 * vectorPort.address + vectorPort.word] = std::bit_cast<float>(value);
  if (++vectorPort.word == 4) {
    vectorPort.word = 0;
    vectorPort.address += vectorPort.step;
  }
  return true;
}

bool TclMemory::WriteScalar(uint32_t value) {
  if (scalarPort.address >= kScalars) return false;
  scalars[scalarPort.address] = std::bit_cast<float>(value);
  scalarPort.address += scalarPort.step;
  return true;
}

}  // namespace sim
