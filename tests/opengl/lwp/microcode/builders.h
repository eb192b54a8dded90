// Instructions as the compiler hands them to the emitter, made in a line each, and memory for the emitter to take.
#pragma once

#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "opengl/lwp/containers/client_memory.h"
#include "opengl/lwp/microcode/instruction.h"
#include "opengl/lwp/microcode/opcode_map.h"

namespace zrv::test::microcode {

using namespace zrv::gl;
using namespace zrv::gl::microcode;

// Sets linked, which Dest leaves alone. The components name what each lane reads, so {3, 2, 1, 0}
// reverses a register.
inline Operand Source(int32_t number, IrFile file = kFileR, std::array<uint32_t, 4> components = kIdentity) {
  Operand operand;
  operand.number = number;
  operand.file = file;
  operand.components = components;
  operand.linked = true;
  return operand;
}

inline Operand Constant(int32_t number, IndexMode mode = IndexMode::kDirect) {
  Operand operand = Source(number, kFileC);
  operand.indexMode = mode;
  return operand;
}

// In a destination, 0 marks a lane as written and 1 leaves it out: {0, 1, 0, 1} gives the write
// mask 0b0101. Vertex fetches use further codes.
inline Operand Dest(int32_t number, IrFile file = kFileR,
                    std::array<uint32_t, 4> components = {kComponentWritten, kComponentWritten, kComponentWritten,
                                                          kComponentWritten}) {
  Operand operand;
  operand.number = number;
  operand.file = file;
  operand.components = components;
  return operand;
}

// The scalar flag follows from the opcode's place in the enum, so a scalar opcode has to stay
// between ADD and NOP. The sources must not outnumber the places that an instruction has for them.
inline Instruction Alu(IrOpcode opcode, Operand destination, std::vector<Operand> sources) {
  Instruction instruction;
  instruction.kind = InstructionKind::kAlu;
  instruction.opcode = static_cast<uint32_t>(opcode);
  instruction.scalar = opcode >= ADD && opcode <= NOP;
  instruction.sourceCount = static_cast<uint32_t>(sources.size());
  instruction.destination = destination;
  for (size_t k = 0; k < sources.size(); ++k) instruction.sources[k] = sources[k];
  return instruction;
}

inline Instruction Export(Operand destination, Operand source, bool scalar = false) {
  Instruction instruction;
  instruction.kind = InstructionKind::kExport;
  instruction.opcode = static_cast<uint32_t>(scalar ? EXPORT : EXPORT_V);
  instruction.scalar = scalar;
  instruction.sourceCount = 1;
  instruction.destination = destination;
  instruction.sources[0] = source;
  return instruction;
}

// Destination codes 4 to 7 take fetched components 0 to 3. The element counts words on top of the
// stream's byte offset.
inline Instruction VertexFetch(int32_t destination, uint32_t stream, uint32_t element = 0) {
  Instruction instruction;
  instruction.kind = InstructionKind::kVertexFetch;
  instruction.opcode = static_cast<uint32_t>(FETCHVERTEX);
  instruction.sourceCount = 1;
  instruction.destination = Dest(destination, kFileR, {4, 5, 6, 7});
  instruction.sources[0] = Source(0, kFilePVI);
  instruction.ownWords = {stream, element};
  return instruction;
}

// The sampler is stored 16 higher than the caller gives it: sampler 3 becomes 19 here and is
// encoded as fetch constant 3.
inline Instruction TextureFetch(IrOpcode opcode, int32_t destination, int32_t coordinates, uint32_t sampler) {
  Instruction instruction;
  instruction.kind = InstructionKind::kTextureFetch;
  instruction.opcode = static_cast<uint32_t>(opcode);
  instruction.sourceCount = 1;
  instruction.destination = Dest(destination);
  instruction.sources[0] = Source(coordinates);
  instruction.ownWords = {sampler + 16, 0};
  return instruction;
}

// Zero-filled host memory that counts what is still taken, and can be told to run out.
class HostMemory {
 public:
  // Holds the address of this object, so a copy would still allocate from the original.
  gl::LwpMemory memory{this, &HostMemory::Allocate, &HostMemory::Free};
  size_t failAfter = ~size_t{0};
  std::set<void*> live;

  // Releases what was not given back, so a leak check has to read the live set before this runs.
  ~HostMemory() {
    for (void* block : live) std::free(block);
  }

 private:
  static void* Allocate(void* self, size_t bytes) {
    auto& host = *static_cast<HostMemory*>(self);
    // Tested before the decrement, so the count stops at 0 instead of wrapping and later requests
    // keep failing. A failAfter of 1 lets one block through.
    if (host.failAfter == 0) return nullptr;
    --host.failAfter;
    // calloc may return null for zero bytes, which would look like running out.
    void* block = std::calloc(1, bytes == 0 ? 1 : bytes);
    host.live.insert(block);
    return block;
  }
  static gl::LwpStatus Free(void* self, void* block) {
    auto& host = *static_cast<HostMemory*>(self);
    host.live.erase(block);
    std::free(block);
    return gl::LWP_OK;
  }
};

}  // namespace zrv::test::microcode
