// The recorded form of a vertex shader's instructions, which every back end compiles. Vertex programs share it.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <cstdint>

#include "opengl/base/limits.h"

namespace zrv::gl {

struct VsSymbolList;

// The driver's own opcodes, which follow those of the extension.
inline constexpr GLenum PROG_OP_SWIZZLE = 0x879A;
inline constexpr GLenum PROG_OP_WRITE_MASK = 0x879B;
inline constexpr GLenum PROG_OP_INSERT_COMPONENT = 0x879C;
inline constexpr GLenum PROG_OP_EXTRACT_COMPONENT = 0x879D;
inline constexpr GLenum PROG_OP_LIGHTING = 0x879E;
inline constexpr GLenum PROG_OP_DISTANCE = 0x879F;
inline constexpr GLenum PROG_OP_EXP_PARTIAL = 0x87A0;
inline constexpr GLenum PROG_OP_LOG_PARTIAL = 0x87A1;

// And its own outputs.
inline constexpr GLenum PROG_OUTPUT_POINT_SIZE = 0x610E;
inline constexpr GLenum PROG_OUTPUT_BACK_COLOR0 = 0x610F;
inline constexpr GLenum PROG_OUTPUT_BACK_COLOR1 = 0x6110;

constexpr bool IsTexCoordOutput(GLenum code) { return code - GL_OUTPUT_TEXTURE_COORD0_EXT < kTextureCoordSlots; }

enum VsOperandKind : uint32_t { VS_OPERAND_NONE, VS_OPERAND_OUTPUT, VS_OPERAND_SYMBOL };

struct VsOperand {
  bool IsSymbol() const { return kind == VS_OPERAND_SYMBOL; }
  bool IsOutput(GLenum code) const { return kind == VS_OPERAND_OUTPUT && index == code; }
  bool IsSame(const VsOperand& other) const { return kind == other.kind && index == other.index; }

  VsOperandKind kind = VS_OPERAND_NONE;
  uint32_t index = 0;  // an output's code, or a symbol's index (not its id) in the shader's list
};

using VsSelectors = std::array<GLenum, 4>;  // GL_X_EXT to GL_NEGATIVE_ONE_EXT
inline constexpr VsSelectors kIdentitySelectors{GL_X_EXT, GL_Y_EXT, GL_Z_EXT, GL_W_EXT};
inline constexpr uint32_t kAllComponents = 0xF;  // a component mask has x in bit 0

struct VsResult : VsOperand {
  uint32_t writeMask = kAllComponents;
};

struct VsSource : VsOperand {
  VsSelectors selectors = kIdentitySelectors;
};

struct VsRecordedInstruction {
  // The component, or matrix row, of an insertion or extraction: 0 to 3.
  uint32_t Component() const { return sources[1].index; }

  GLenum opcode = 0;
  VsResult result;
  std::array<VsSource, 3> sources;
};

// GL_SCALAR_EXT, GL_VECTOR_EXT or GL_MATRIX_EXT; 0 for an operand that is absent.
GLenum ProgGetOperandDataType(const VsSymbolList& symbols, const VsOperand& operand);

bool ProgCheckInstructionTypes(const VsSymbolList& symbols, const VsRecordedInstruction& instruction);

}  // namespace zrv::gl
