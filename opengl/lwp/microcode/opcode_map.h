// The compiler's instruction codes and the hardware opcode that each one is written as.
#pragma once

#include <array>
#include <cstdint>

namespace zrv::gl::microcode {

// Numbered as the compiler numbers them; the codes past the fetches are pseudo instructions that write no word.
enum class IrCode : uint32_t {
  kUnknown,
  kGpr,
  kPrg,
  kVer,
  kDef,
  kNopCf,
  kExec,
  kExecEnd,
  kCondExec,
  kCondExecEnd,
  kCondExecPred,
  kCondExecPredEnd,
  kLoop,
  kLoopEnd,
  kCondCall,
  kReturn,
  kCondJump,
  kAlloc,
  kAddV,
  kMulV,
  kMulAddV,
  kFloorV,
  kFractV,
  kMaxV,
  kMax4V,
  kMinV,
  kTruncV,
  kCubeV,
  kDot3V,
  kDot4V,
  kDot2AddV,
  kDstV,
  kMaskEV,
  kMaskGtV,
  kMaskGeV,
  kMaskNeV,
  kCndEV,
  kCndGeV,
  kCndGtV,
  kSetEV,
  kSetGtV,
  kSetGeV,
  kSetNeV,
  kMovaV,
  kPredSetEPushV,
  kPredSetNePushV,
  kPredSetGtPushV,
  kPredSetGePushV,
  kExportV,
  kMovV,
  kNopV,
  kAdd,
  kSub,
  kMul,
  kExp,
  kFloor,
  kFract,
  kLog,
  kMax,
  kMin,
  kRecip,
  kRecipFf,
  kRecipSqrt,
  kRecipSqrtFf,
  kSqrt,
  kTrunc,
  kMaskE,
  kMaskGt,
  kMaskGe,
  kMaskNe,
  kMaskOne,
  kPredSetE,
  kPredSetNe,
  kPredSetGt,
  kPredSetGe,
  kPredSetInv,
  kPredSetPop,
  kPredSetClr,
  kPredSetRestore,
  kSetE,
  kSetGt,
  kSetGe,
  kSetNe,
  kAddPrev,
  kMulPrev,
  kMulPrev2,
  kSubPrev,
  kLdb,
  kMova,
  kMovaFloor,
  kExport,
  kMov,
  kNop,
  kFetchVertex,
  kFetchTextureMap,
  kFetch3dNoiseMap,
  kFetchShadowMap,
  kFetchMultiSample,
  kGetBorderColorFraction,
  kGetCompTexLod,
  kGetGradients,
  kGetWeights,
  kSetTexLod,
  kGetWeightsH,
  kGetWeightsV,
  kSetFilter4Weights,
  kMapped,  // The first code that has no hardware opcode.
};

inline constexpr uint32_t kUnmappedOpcode = 255;

// In the order of IrCode. The codes above the width of an opcode field are cut to it when written.
inline constexpr std::array<uint8_t, static_cast<size_t>(IrCode::kMapped)> kHardwareOpcodes{
    255, 160, 161, 162, 163,                                              // no instruction
    0,   1,   2,   3,   4,   5,  6,   7,  8,  9,   10,  11,  12,          // control flow
    0,   1,   11,  10,  8,   2,  19,  3,  9,  18,  16,  15,  17, 28,      // vector
    24,  25,  26,  27,  12,  13, 14,  4,  5,  6,   7,   29,  20, 21,      //
    22,  23,  176, 177, 178,                                              //
    0,   25,  2,   14,  13,  11, 15,  5,  6,  19,  18,  22,  21, 40, 12,  // scalar
    35,  36,  37,  38,  39,  27, 28,  29, 30, 31,  32,  33,  34, 7,  8,   //
    9,   10,  1,   3,   4,   26, 179, 23, 24, 180, 181, 182,              //
    0,   1,   2,   3,   4,   16, 17,  18, 19, 24,  25,  26,  27,          // fetch
};

constexpr uint32_t HardwareOpcode(uint32_t code) {
  return code < kHardwareOpcodes.size() ? kHardwareOpcodes[code] : kUnmappedOpcode;
}
constexpr uint32_t HardwareOpcode(IrCode code) { return HardwareOpcode(static_cast<uint32_t>(code)); }

}  // namespace zrv::gl::microcode
