// The ALU slots of recorded fragment shaders: a colour operation and the alpha operation issued with it share a slot
// where the chip allows, argument modifiers that the selects cannot express take fix-up slots in front, and the
// texture-coordinate moves and rectangle scales have fixed forms.
//
// Registers: 0 and 1 the primary and secondary colour, 10 + k register k of the shader, 16-23 the encoder's scratch,
// 32 + n constant n, where constant 0 holds 2.0 and the shader's constants start at `paramBase`.
#pragma once

#include <cstdint>

#include "opengl/layers/g3/programs/pixel_shader_record.h"
#include "opengl/state/fragment_shader_state.h"

namespace zrv::gl {

inline constexpr uint32_t kFsPrimaryColorRegister = 0;
inline constexpr uint32_t kFsSecondaryColorRegister = 1;
inline constexpr uint32_t kFsFirstRegister = 10;       // GL_REG_0_ZRV, the colour result
inline constexpr uint32_t kFsFixupScratch = 18;        // less the operand: arguments fixed up in their own half
inline constexpr uint32_t kFsCrossFixupScratch = 21;   // less the operand: arguments fixed up in the other half
inline constexpr uint32_t kFsLerpScratch = 22;         // the intermediate of a two-slot interpolation
inline constexpr uint32_t kFsProtectedCopy = 23;       // a register that the colour half overwrites before it is read
inline constexpr uint32_t kFsTwoConstant = 0;          // constant 0 = (2, 2, 2, 2)
inline constexpr uint32_t kFsNoRegister = UINT32_MAX;  // an argument that is a constant select

// The register of a shader argument; kFsNoRegister for GL_ZERO and GL_ONE.
uint32_t G3FragmentShaderRegister(const PixelShaderRecord& record, GLenum source);

// An argument as one half reads it: a select of that half, its negation and the register behind it.
struct FsEncodedArgument {
  uint32_t select = 0;
  bool negate = false;
  uint32_t reg = kFsNoRegister;
};

// Encodes a colour operation, an alpha operation or both (null for none) from `slot` on; answers the next free slot.
// An answer at or above kPixelAluSlots means that the code did not fit; slots past the end are not written.
uint32_t G3EncodeFragmentShaderSlot(PixelShaderRecord& record, uint32_t slot, const FragmentShaderInstruction* color,
                                    const FragmentShaderInstruction* alpha);

// Moves the coordinates in temporary `source` into `dest` with a routing swizzle: one slot, or two for the divided
// forms, which give (s / r, t / r, 1 / r) from (s, t, r).
uint32_t G3EncodePassTexCoord(PixelShaderRecord& record, uint32_t source, uint32_t dest, GLenum swizzle, uint32_t slot);

// dest = (s * c.x, t * c.y, r * c.z, q) for the coordinates s in `source` and constant `constant`: one slot.
uint32_t G3EncodeRectangleScale(PixelShaderRecord& record, uint32_t source, uint32_t dest, uint32_t constant,
                                uint32_t slot);

// w of temporary `reg` := its z, for a projective sample of coordinates whose third component is q: one slot.
uint32_t G3EncodeCopyRToQ(PixelShaderRecord& record, uint32_t reg, uint32_t slot);

// A slot that computes nothing, for a node that has no arithmetic of its own.
uint32_t G3EncodeIdleSlot(PixelShaderRecord& record, uint32_t slot);

}  // namespace zrv::gl
