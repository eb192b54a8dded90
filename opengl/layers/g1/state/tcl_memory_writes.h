// Writing words of the first generation's transform and lighting constant memories, each write with its own room
// check.
#pragma once

#include "opengl/layers/common/stream.h"
#include "opengl/layers/g1/registers.h"

namespace zrv::gl {

// Consecutive words of the constant memories, or words `step` entries apart.
template <PacketData... Data>
void G1WriteTclMemory(GlContext& ctx, Register index, uint32_t address, uint32_t step, const Data&... data) {
  using namespace g1::tcl_memory;
  PacketWriter out = ReservePackets(ctx, SingleRegisterWords(1) + PacketWords(kWordsOf<Data...>));
  out.Write(index, Address::Encode(address) | Step::Encode(step));
  out.WritePort(index == kVectorIndex ? kVectorData : kScalarData, data...);
}

template <PacketData... Data>
void G1WriteTclVectors(GlContext& ctx, uint32_t address, const Data&... data) {
  G1WriteTclMemory(ctx, g1::tcl_memory::kVectorIndex, address, 1, data...);
}

}  // namespace zrv::gl
