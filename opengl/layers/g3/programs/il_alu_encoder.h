// Turns one arithmetic instruction of an IL fragment shader into consecutive ALU slots of a pixel shader. Operations
// the chip has take one slot; the others expand into fixed sequences that use the scratch temporaries T1 and T2 and the
// internal constants K1-K3 that the translator reserved for them:
//   K1 = (0, log2 e, ln 2, 127.9999), K2 = (-1/48, -1/8, pi, 1/(2 pi)), K3 = (-1/645120, -1/46080, 1/384, 1/3840).
#pragma once

#include <array>
#include <cstdint>

#include "opengl/layers/g3/programs/il_fragment_tokens.h"
#include "opengl/layers/g3/programs/pixel_shader_record.h"

namespace zrv::gl {

// The last ALU slot that an IL shader may fill is 61.
inline constexpr uint32_t kIlAluSlotLimit = 62;
// Reserved by an opcode that the encoder does not have.
inline constexpr uint32_t kIlUnknownOpcodeSlots = 63;

// The values of K1, K2 and K3, as single-precision bits by component.
inline constexpr std::array<std::array<uint32_t, 4>, 3> kIlInternalConstants{{
    {0x00000000, 0x3FB8AA3B, 0x3F317218, 0x42FFFFF3},
    {0xBCAAAAAB, 0xBE000000, 0x40490FDB, 0x3E22F983},
    {0xB5D00D01, 0xB7B60B61, 0x3B2AAAAB, 0x39888889},
}};

struct IlLiteral {
  bool defined = false;
  std::array<uint32_t, 4> value{};  // single-precision bits
  uint32_t reg = 0;                 // the constant register it was placed in
};

// A source operand as decoded. Selectors are IlSelector codes; the divide component is 0 none, 1-3 y, z, w.
struct IlSourceOperand {
  uint32_t type = g3il::kIlNoRegister;
  uint32_t number = 0;
  std::array<uint32_t, 4> swizzle{0, 1, 2, 3};
  std::array<bool, 4> negate{};
  bool absolute = false, invert = false, bias = false, times2 = false, sign = false;
  uint32_t divide = 0;
};

// What the decoder of an IL shader has learnt: the instruction in hand, where each IL register lives in the pixel
// shader, and what the encoder and the finishing steps read.
struct IlDecodeState {
  uint32_t result = kIlSuccess;
  std::array<IlLiteral, kIlConstants> literals{};
  std::array<bool, 3> usesInternalConstant{};  // K1, K2, K3

  uint32_t opcode = 0;
  uint32_t opcodeToken = 0;
  uint32_t destType = g3il::kIlNoRegister;
  uint32_t destNumber = 0;
  std::array<uint32_t, 4> writeMask{};  // by component: 0 leave, 1 the result, 2 0.0, 3 1.0
  bool saturate = false;
  uint32_t shift = 0;
  uint32_t operandCount = 0;
  std::array<IlSourceOperand, 3> sources{};

  std::array<uint32_t, kIlConstants> constantRegister{};     // by IL number: 32 + its slot
  std::array<uint32_t, kIlTemporaries> temporaryRegister{};  // by IL number
  std::array<uint32_t, kIlInputs> texCoordSlot{}, inputASlot{}, inputBSlot{};
  uint32_t fogSlot = 0, positionSlot = 0;
  std::array<bool, kIlSamplers> rectangle{};  // the sampler's texture takes unnormalised coordinates
  std::array<uint32_t, kIlSamplers> rectangleIndex{};

  // The token stream and the place in it.
  const uint32_t* tokens = nullptr;
  const uint32_t* cursor = nullptr;
  const uint32_t* end = nullptr;
  uint32_t item = 0;  // items decoded: the language and version tokens, then instructions
  bool declaring = true;
  bool ended = false;

  // What the first pass found.
  std::array<int32_t, kIlSamplers> boundDimension{};  // of the texture bound to each unit, -1 for none
  uint32_t constantCount = 0, temporaryCount = 0;
  std::array<bool, kIlConstants> constantMapped{};
  std::array<bool, kIlTemporaries> temporaryMapped{};
  uint32_t texCoordUsed = 0, inputAUsed = 0, inputBUsed = 0;  // by number
  uint32_t declaredNumbers = 0;
  bool fogRead = false, positionRead = false, primaryRead = false, secondaryRead = false;
  bool colorWritten = false, depthWritten = false, kills = false, dataBlock = false;
  uint32_t samplersDeclared = 0, samplersUsed = 0;
  std::array<uint32_t, kIlSamplers> samplerKind{};  // 1 1D, 2 2D, 3 3D, 4 cube
  uint32_t rectangleCount = 0;
  bool needsT1 = false, needsT2 = false, needsDivide = false;
  uint32_t preparations = 0;
  uint32_t nodeCount = 1;
  uint32_t nodeCoordinates = 0, maxNodeCoordinates = 0;
  uint32_t nodeWritten = 0, nodeTouched = 0;  // by IL temporary number; bits 30 and 31 the colour and the depth
};

// Where the code of an IL shader is being written. Nodes count from 1, the first one executed.
struct IlEmitState {
  PixelShaderRecord* record = nullptr;
  uint32_t aluCount = 0;  // the next free ALU slot
  uint32_t texCount = 0;  // the next free texture slot
  uint32_t nodeCount = 1;
  uint32_t nodeTexStart = 0, nodeAluStart = 0;                       // where the current node began
  std::array<uint32_t, kPixelNodes> nodeTexCount{}, nodeAluCount{};  // by node - 1, filled when a node ends
  std::array<bool, 4> pendingColor{};  // colour components given by a texture instruction that no ALU slot wrote since
  bool depthCopy = false;              // the depth was last written in x alone
  uint32_t writtenSet = 0;             // temporaries written in the current node, by register
  uint32_t touchedSet = 0;             // registers that ALU instructions of the current node read or wrote
  uint32_t firstTexTemp = 0, nextTexTemp = 0;  // the coordinate and result temporaries of texture instructions
  uint32_t firstPrepTemp = 0;                  // where prepared ALU operands go, one after another
  uint32_t divideTemp = 0;
  uint32_t firstRectangleConstant = kPixelConstantBit;  // the scale of rectangle sampler k is in this + k
  uint32_t viewportScale = kPixelConstantBit, viewportOffset = kPixelConstantBit;
  bool positionPending = false;  // the position's conversion is in the current node's ALU part
  std::array<bool, 8> route{};   // interpolated set n carries a texture coordinate or a generic input
  uint32_t t1 = 0, t2 = 0;
  uint32_t k1 = kPixelConstantBit, k2 = kPixelConstantBit, k3 = kPixelConstantBit;
};

// An operand as the encoder takes it: already resolved to a register and free of the modifiers that no argument
// expresses.
struct IlAluOperand {
  uint32_t reg = 0;                             // temporary 0-31 or constant 32-63
  std::array<uint32_t, 4> swizzle{0, 1, 2, 3};  // IlSelector codes
  bool rgbNegate = false;
  bool alphaNegate = false;
  bool absolute = false;
};

struct IlAluInstruction {
  uint32_t opcode = g3il::IL_NOP;
  uint32_t opcodeToken = 0;  // its controls: the relation and the compare value
  uint32_t dest = 0;
  std::array<uint32_t, 4> writeMask{1, 1, 1, 1};  // a component is written where its entry is 1
  bool saturate = false;
  uint32_t shift = 0;  // 1-6 scale the result as the output scale codes do
  uint32_t operandCount = 0;
  std::array<IlAluOperand, 3> operands{};
  int presub = -1;  // a pre-subtract 0-3 on a move, or -1
};

// Writes the instruction from the emit state's next free slot on and advances it. Answers kIlSuccess, or
// kIlResourcesExceeded when the reserved slots pass the limit or the opcode is not one of these (then nothing is
// written), or kIlInvalidStream for a comparison whose relation or value has no meaning.
uint32_t G3EncodeAluInstruction(IlEmitState& emit, const IlDecodeState& decode, const IlAluInstruction& instruction);

// The RGB and alpha argument selects that read an operand with the swizzle at position 0-2.
uint32_t G3SelectRgbArgument(const std::array<uint32_t, 4>& swizzle, uint32_t position);
uint32_t G3SelectAlphaArgument(uint32_t component, uint32_t position);

// The slots that an opcode reserves before it is written.
uint32_t G3CountAluSlots(uint32_t opcode);

}  // namespace zrv::gl
