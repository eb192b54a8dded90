// The third generation's own hooks of the hardware-transform set: where lighting takes each material colour from,
// the directional lights' object-space vectors, and the vertex engine's code for curved patches. The upload of a
// program's code is in program_upload.h.
#pragma once

#include <cstdint>
#include <span>

namespace zrv::gl {

struct GlContext;
struct VertexEngineInstruction;

// The curved-patch code appended to a program; `instructions` is null when the program gets none.
struct G3CurvettaReservation {
  uint32_t extraInstructions = 0;
  VertexEngineInstruction* instructions = nullptr;  // the caller's to free with IcdFree
};

// The hooks UpdateCullStateTcl, UpdateFogStateTcl and UpdateTclLighting of the hardware-transform set.
void G3UpdateCullStateTcl(GlContext& ctx);
void G3UpdateFogStateTcl(GlContext& ctx);
void G3UpdateLightingStateTcl(GlContext& ctx);

void G3UpdateColorMaterialSelect(GlContext& ctx);
void G3CopyDirectionalLightVectors(GlContext& ctx);
// The UpdateCurvettaState hook.
void G3UpdateCurvettaState(GlContext& ctx);

// The vertex layout that the patch code reads: k streams, and which of them hold the position and the normal. The
// engine's input assignment gives it with each layout.
void G3SetCurvettaStreams(GlContext& ctx, uint32_t streams, uint32_t positionStream, uint32_t normalStream);
G3CurvettaReservation G3ReserveProgramConstants(GlContext& ctx, uint32_t programLength, uint32_t constantBase);
// Writes the reservation's instructions for the current layout into `out`, which holds extraInstructions.
void G3BuildCurvettaProgram(const GlContext& ctx, std::span<VertexEngineInstruction> out);
void G3ResetCurvettaProgramState(GlContext& ctx);
void G3FreeCurvettaRamps(GlContext& ctx);

}  // namespace zrv::gl
