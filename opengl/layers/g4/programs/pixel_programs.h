// The texture environment as IL pixel programs: each unit's stage written from its environment, the programs cached by
// the state they came from, and the choice of the main set's pixel program when no fragment program is in force.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "opengl/layers/g4/g4_context.h"
#include "opengl/layers/g4/programs/il_writer.h"

namespace zrv::gl {

struct GlContext;
struct TextureObject;

namespace g4 {
inline constexpr uint32_t kPixelUnits = 8;  // Units that a generated pixel program may sample.
}

// One operand of a generated program: its register word and, when it has one, its modifier word.
struct PixelOperand {
  uint32_t registerWord = 0;
  std::optional<uint32_t> modifier;
};

// Frees every entry with its words and gives its block back to the library, then leaves the cache empty, with head 0
// naming entry 0 for the default program that comes next.
void G4ResetPixelProgramCache(GlContext& ctx);
// The default program into entry 0, which becomes current. Answers its word count, 0 for want of memory.
uint32_t G4BuildDefaultPixelProgram(GlContext& ctx);
uint32_t G4WriteDefaultPixelProgram(GlContext& ctx, PixelProgramEntry& entry);

// The building blocks, appended to a stream that has its version words. `first` is true while no stage has been
// written; `previous` is the last unit that had one.
void G4AppendPixelOutput(GlContext& ctx, IlWriter& out, bool first, uint32_t previous);
void G4AppendTextureSamples(GlContext& ctx, IlWriter& out, bool hasBump);
void G4AppendBumpMapping(GlContext& ctx, IlWriter& out, uint32_t unit);
void G4AppendCombineStage(GlContext& ctx, IlWriter& out, GLenum baseFormat, uint32_t unit, const TextureObject& texture,
                          bool first, uint32_t previous);
void G4AppendClassicStage(GlContext& ctx, IlWriter& out, GLenum baseFormat, GLenum mode, uint32_t unit,
                          const TextureObject& texture, bool first, uint32_t previous);
PixelOperand G4TranslateCombineSourceRgb(uint32_t unit, GLenum source, GLenum operand, bool first, uint32_t previous);
PixelOperand G4TranslateCombineSourceAlpha(uint32_t unit, GLenum source, GLenum operand, bool first, uint32_t previous);
void G4AppendCombineRgb(IlWriter& out, GLenum function, float scale, uint32_t unit, std::span<PixelOperand, 3> sources,
                        const PixelOperand& previousColor);
void G4AppendCombineAlpha(IlWriter& out, GLenum function, float scale, uint32_t unit,
                          std::span<PixelOperand, 3> sources, const PixelOperand& previousColor);

// The UpdateTclLighting hook of the processor's transform: a fragment program or shader compiled and made current, or
// the texture environment's program from the cache, built when missing; its constants are loaded on every choice.
void G4SelectPixelProgram(GlContext& ctx);

}  // namespace zrv::gl
