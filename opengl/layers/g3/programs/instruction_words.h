// The words of the third generation's pixel-shader programs: one texture instruction word per texture slot and, per ALU
// slot, an RGB and an alpha address word and an RGB and an alpha instruction word. Every builder of pixel shaders
// writes these, and the emission copies them to the chip unchanged.
#pragma once

#include <cstdint>

#include "common/bit_field.h"

namespace zrv::gl {

inline constexpr uint32_t kPixelTexSlots = 32;
inline constexpr uint32_t kPixelAluSlots = 64;

// Write masks of the components, x in the lowest bit.
namespace component_mask {
inline constexpr uint32_t kX = 0x1, kY = 0x2, kZ = 0x4, kW = 0x8;
inline constexpr uint32_t kXy = kX | kY, kXyz = kXy | kZ, kAll = kXyz | kW;
}  // namespace component_mask

// Address fields name 0-31 for temporaries and 32-63 for constants 0-31; destinations are temporaries.
inline constexpr uint32_t kPixelConstantBit = 32;
inline constexpr uint32_t kPixelTemporaries = 32;

namespace pixel_tex_inst {
enum class Op : uint32_t { kSample = 1, kKill = 2, kProjective = 3, kBias = 4 };
using SrcAddr = BitField<4, 0>;       // TEX_SRC_ADDR: the temporary that holds the coordinates
using DestAddr = BitField<10, 6>;     // TEX_DEST_ADDR: 0 for a kill
using Unit = BitField<14, 11>;        // TEX_UNIT
using Opcode = BitField<17, 15, Op>;  // TEX_OP
using Reserved18 = Bit<18>;           // written 0
// Bit 5 and bits 19-31 are left as they are found.
inline constexpr uint32_t kWrittenBits =
    SrcAddr::kMask | DestAddr::kMask | Unit::kMask | Opcode::kMask | Reserved18::kMask;
}  // namespace pixel_tex_inst

// The RGB and alpha address words share the source and destination fields.
namespace pixel_addr {
using Src0 = BitField<5, 0>;    // SRC0_ADDR
using Src1 = BitField<11, 6>;   // SRC1_ADDR
using Src2 = BitField<17, 12>;  // SRC2_ADDR
using Dest = BitField<22, 18>;  // DEST_ADDR
}  // namespace pixel_addr

namespace pixel_rgb_addr {
using WriteMask = BitField<25, 23>;     // RGB_WRITE_MASK: x in the lowest bit
using OutputMask = BitField<28, 26>;    // RGB_OUTPUT_MASK
using OutputTarget = BitField<30, 29>;  // OUTPUT_TARGET
using Reserved31 = Bit<31>;             // no writer sets it
}  // namespace pixel_rgb_addr

namespace pixel_alpha_addr {
using Write = Bit<23>;                  // ALPHA_WRITE
using Output = Bit<24>;                 // ALPHA_OUTPUT
using OutputTarget = BitField<26, 25>;  // ALPHA_OUTPUT_TARGET
using DepthOutput = Bit<27>;            // DEPTH_OUTPUT
}  // namespace pixel_alpha_addr

// The RGB and alpha instruction words have one layout; the operation and the selects differ in meaning.
namespace pixel_inst {
enum class Modifier : uint32_t { kNone, kNegate, kAbsolute, kNegatedAbsolute };
enum class Presub : uint32_t { kOneMinusTwice0, kOneMinus0Of1, kSum, kOneMinus0 };
enum class Scale : uint32_t { k1, k2, k4, k8, kHalf, kQuarter, kEighth };

using ArgASel = BitField<4, 0>;               // ARG_A_SEL
using ArgAMod = BitField<6, 5, Modifier>;     // ARG_A_MOD
using ArgBSel = BitField<11, 7>;              // ARG_B_SEL
using ArgBMod = BitField<13, 12, Modifier>;   // ARG_B_MOD
using ArgCSel = BitField<18, 14>;             // ARG_C_SEL
using ArgCMod = BitField<20, 19, Modifier>;   // ARG_C_MOD
using PresubOp = BitField<22, 21, Presub>;    // PRESUB_OP: P = operand 1 - operand 0 is kOneMinus0Of1
using Operation = BitField<26, 23>;           // RGB_OP or ALPHA_OP
using OutputScale = BitField<29, 27, Scale>;  // OUTPUT_SCALE
using Clamp = Bit<30>;                        // CLAMP, after the scale
using NopAfter = Bit<31>;                     // NOP_AFTER: of the RGB word; the alpha word's bit is left as found
}  // namespace pixel_inst

enum class PixelRgbOp : uint32_t { kMad, kDp3, kDp4, kD2a, kMin, kMax, kCnd = 7, kCmp, kFrc, kRepl };
enum class PixelAlphaOp : uint32_t { kMad, kDp, kMin, kMax, kCnd = 5, kCmp, kFrc, kEx2, kLn2, kRcp, kRsq };

// The value of pixel_inst::Operation for an operation of either half.
constexpr uint32_t OperationCode(PixelRgbOp op) { return static_cast<uint32_t>(op); }
constexpr uint32_t OperationCode(PixelAlphaOp op) { return static_cast<uint32_t>(op); }

// Argument selects of the RGB half. Operand n's selects are the base plus n, or plus 4n for the first four.
namespace pixel_rgb_sel {
inline constexpr uint32_t kXyz = 0, kXxx = 1, kYyy = 2, kZzz = 3;  // + 4n
inline constexpr uint32_t kWww = 12;                               // + n
inline constexpr uint32_t kPresubXyz = 15, kPresubXxx = 16, kPresubYyy = 17, kPresubZzz = 18, kPresubWww = 19;
inline constexpr uint32_t kZero = 20, kOne = 21, kHalf = 22;
inline constexpr uint32_t kYzx = 23, kZxy = 26, kWzy = 29;  // + n
constexpr uint32_t Operand(uint32_t n, uint32_t select) { return select + (select <= kZzz ? 4 * n : n); }
}  // namespace pixel_rgb_sel

// Argument selects of the alpha half.
namespace pixel_alpha_sel {
inline constexpr uint32_t kX = 0, kY = 1, kZ = 2;  // + 3n
inline constexpr uint32_t kW = 9;                  // + n
inline constexpr uint32_t kPresubX = 12, kPresubY = 13, kPresubZ = 14, kPresubW = 15;
inline constexpr uint32_t kZero = 16, kOne = 17, kHalf = 18;
constexpr uint32_t Operand(uint32_t n, uint32_t component) { return component < 3 ? 3 * n + component : kW + n; }
}  // namespace pixel_alpha_sel

// One argument as both halves of a slot read it; the modifiers hold a pixel_inst::Modifier.
struct PixelArg {
  uint32_t rgbSelect = pixel_rgb_sel::kZero;
  uint32_t rgbModifier = 0;
  uint32_t alphaSelect = pixel_alpha_sel::kZero;
  uint32_t alphaModifier = 0;
};

// Whether the argument reads operand n whole (.xyz and .w) and unmodified.
constexpr bool ReadsWhole(const PixelArg& arg, uint32_t n) {
  return arg.rgbSelect == pixel_rgb_sel::Operand(n, pixel_rgb_sel::kXyz) &&
         arg.alphaSelect == pixel_alpha_sel::Operand(n, 3) && arg.rgbModifier == 0 && arg.alphaModifier == 0;
}

// LRP a, b, c fits one slot, as a x (b - c) + c through the pre-subtract, when it reads b and c whole and unmodified.
constexpr bool LerpFitsOneSlot(const PixelArg& b, const PixelArg& c) { return ReadsWhole(b, 1) && ReadsWhole(c, 2); }

}  // namespace zrv::gl
