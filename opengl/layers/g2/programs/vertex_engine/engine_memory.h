// The vertex engine's program and constant memory, and the images of a compiled shader that go into it.
#pragma once

#include <cstdint>
#include <span>

#include "opengl/layers/g2/programs/vertex_engine/compile.h"

namespace zrv::gl {

// The engine's addresses, written to the index register with kG2EngineWrite set. Each bank holds 64 program or 96
// constant slots of four words.
inline constexpr uint32_t kG2ProgramBank0 = 0x080;
inline constexpr uint32_t kG2ProgramBank1 = 0x180;
inline constexpr uint32_t kG2ProgramBankSlots = 64;
inline constexpr uint32_t kG2ConstantBank0 = 0x000;
inline constexpr uint32_t kG2ConstantBank1 = 0x100;
inline constexpr uint32_t kG2ConstantBankSlots = 96;
inline constexpr uint32_t kG2EngineWrite = 0x10000;

// Gives the record its program and constant slots from the memory's next free ones. When they do not fit, the memory
// starts again from the beginning and every record of the context must be uploaded anew: the answer is then true.
bool G2PlaceVertexShader(G2VsMemoryRecord& memory, G2CompiledVertexShader& compiled);

// The packets that put the program into the engine, one or two of them by the banks that it spans, or the constant
// image likewise. Answers the number of words written, or the number needed when `words` is too small.
uint32_t G2WriteProgramPackets(const G2CompiledVertexShader& compiled, std::span<uint32_t> words);
uint32_t G2WriteConstantPackets(const G2CompiledVertexShader& compiled, std::span<uint32_t> words);

// The value procedures. Into the constant image, for invariants and local constants; the upload follows at the next
// draw. A matrix goes in by rows.
void G2StoreInvariantValue1(GlContext& ctx, VertexShaderRecord& shader, const VsSymbol& symbol);
void G2StoreInvariantValue4(GlContext& ctx, VertexShaderRecord& shader, const VsSymbol& symbol);
void G2StoreInvariantValue16(GlContext& ctx, VertexShaderRecord& shader, const VsSymbol& symbol);
// Into the input map, for variants on the software path.
void G2StoreVariantValue1(GlContext& ctx, VertexShaderRecord& shader, const VsSymbol& symbol);
void G2StoreVariantValue4(GlContext& ctx, VertexShaderRecord& shader, const VsSymbol& symbol);
void G2StoreVariantValue16(GlContext& ctx, VertexShaderRecord& shader, const VsSymbol& symbol);
void G2IgnoreVertexShaderValue(GlContext& ctx, VertexShaderRecord& shader, const VsSymbol& symbol);

// Copies the values of the unbound invariants and local constants into the constant image, as a bind does.
void G2LoadConstantImage(const VertexShaderRecord& shader, G2CompiledVertexShader& compiled);
// Fetches the state that the bound invariants of a shader, or the state parameters of a vertex program's shader,
// follow into the image. State must have been validated.
void G2RefreshBoundConstants(const GlContext& ctx, const VertexShaderRecord& shader, G2CompiledVertexShader& compiled);
void G2FetchProgramStateParameters(const GlContext& ctx, const VertexShaderRecord& shader,
                                   G2CompiledVertexShader& compiled);

}  // namespace zrv::gl
