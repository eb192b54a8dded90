// Fixed-function state as a generated program on the third generation's vertex engine: the program for the current
// key, taken from the process's cache or generated, finished, bound and loaded with its constants; the program and
// vertex format of vertices that the processor transformed; and the two-instruction program of internal operations.
#pragma once

#include <cstdint>
#include <span>

namespace zrv::gl {

struct FixedFunctionCacheEntry;
struct GlContext;
struct VertexEngineInstruction;
struct VertexProgramBuilder;

// Selects, finishes, binds and uploads the program of the current key; moves transform and lighting to the
// processor when the key cannot run on the engine.
void G3SelectFixedFunctionVertexProgram(GlContext& ctx);
// The hardware path's validation: the layer's, then the program of the state it leaves.
void G3ValidateAndSelectFixedFunctionProgram(GlContext& ctx);

void G3UploadVertexProgram(GlContext& ctx, FixedFunctionCacheEntry& entry);
void G3UploadVertexProgramConstants(GlContext& ctx, FixedFunctionCacheEntry& entry);
// The pair in force while the curved-patch code runs ahead of the program.
void G3UploadCurvettaVertexProgram(GlContext& ctx, FixedFunctionCacheEntry& entry);
void G3UploadCurvettaVertexProgramConstants(GlContext& ctx, FixedFunctionCacheEntry& entry);

// Hands out the output registers in the order of the output-format words, and the inputs in the order in which the
// engine takes a vertex's attributes. Answers the number of outputs.
uint32_t G3AssignVertexProgramOutputs(GlContext& ctx, VertexProgramBuilder& builder);
// The input and output words of the state, into the vertex-format shadow.
void G3AssignVertexInputSlots(GlContext& ctx);

// The generator's colour inputs that a lit vertex's front material takes, and the material-source map of a program
// that lights from them: the front's ambient, diffuse and specular colours from its vertices, its emission and the
// back's colours from constants.
inline constexpr uint32_t kG3FrontAmbientInput = 4;
inline constexpr uint32_t kG3FrontDiffuseInput = 5;
inline constexpr uint32_t kG3FrontSpecularInput = 6;
inline constexpr uint32_t kG3VertexMaterialMap =
    0x99990008 | kG3FrontAmbientInput << 4 | kG3FrontDiffuseInput << 8 | kG3FrontSpecularInput << 12;

// Writes the copy program of a blit, fill or clear at `out` and answers the word after it. With a context whose
// vertex shader is in force, also has the shader placed and loaded again before the next primitive.
uint32_t* G3EmitBlitVertexProgram(GlContext* ctx, uint32_t* out);
inline constexpr uint32_t kBlitVertexProgramWords = 17;
// Another program has been written over the engine's code: what a draw runs is sent again.
void G3VertexEngineOverwritten(GlContext& ctx);

// The index of the last instruction that writes the position (0 without one), and of the last that reads an input.
uint32_t G3LastPositionWrite(std::span<const VertexEngineInstruction> code);
uint32_t G3LastInputRead(std::span<const VertexEngineInstruction> code);
// A multiply-add of the vector unit that reads three different temporaries takes its two-clock form.
void G3UseTwoClockForms(std::span<VertexEngineInstruction> code);

}  // namespace zrv::gl
