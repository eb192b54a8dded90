// Loading the first generation's transform and lighting engine. All of these write packets at once.
#pragma once

#include "opengl/core/transform/matrix.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g1/registers.h"

namespace zrv::gl {

// State hooks.
void G1FlushTclState(GlContext& ctx);
void G1UpdateVertexBlendState(GlContext& ctx);
void G1UpdateLightingStateTcl(GlContext& ctx);
void G1UpdateFogStateTcl(GlContext& ctx);
void G1UpdateCullStateTcl(GlContext& ctx);
void G1UpdateClipPlanes(GlContext& ctx);

// What a new stream has to be told again.
void G1UploadTclMatrices(GlContext& ctx);
void G1UploadTclLighting(GlContext& ctx);
void G1UploadTclFogVector(GlContext& ctx);
void G1EmitClipPlanes(GlContext& ctx);

void G1EmitTclMatrix(GlContext& ctx, const MatrixRecord& matrix, uint32_t slot);

// Whether the engine multiplies the unit's coordinates by a matrix.
bool G1TransformsCoordinates(const GlContext& ctx, uint32_t unit);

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
