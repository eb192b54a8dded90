// What the component-video object adds to the CRT library: an encoder from RGB to Y, Pb and Pr, and a dongle whose
// switches say which formats the television takes.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "common/bit_field.h"
#include "kernel/miniport/outputs/crt/crt_object.h"

namespace zrv::mini {

namespace cv_signal_format {
inline constexpr uint32_t kComponent = 1;
inline constexpr uint32_t kRgb = 2;
inline constexpr AdjustmentRange kRange{kComponent, 0, kRgb, 1};
}  // namespace cv_signal_format

// ComponentVideoState::formats
namespace cv_format {
inline constexpr uint8_t k1080 = 0x01;
inline constexpr uint8_t k720 = 0x02;
inline constexpr uint8_t k540 = 0x04;
inline constexpr uint8_t k480Progressive = 0x08;
inline constexpr uint8_t k480Interlaced = 0x10;
inline constexpr uint8_t kWidescreen = 0x20;
}  // namespace cv_format

// Two coefficients in each register, and two registers for each of Pr, Y and Pb. The first matrix converts the
// desktop, the second the overlay.
using MatrixRegisters = std::array<ChipRegister, 6>;
inline constexpr MatrixRegisters kComponentMatrix{{{0xD80}, {0xD84}, {0xD88}, {0xD8C}, {0xD90}, {0xD94}}};
inline constexpr MatrixRegisters kOverlayMatrix{{{0xD98}, {0xD9C}, {0xDA0}, {0xDA4}, {0xDA8}, {0xDAC}}};

// Where a register of either matrix holds its two coefficients. A weight on the diagonal, and an offset, has one bit
// more than the other weights.
namespace matrix_coefficient {
using FirstWide = BitField<31, 19>;
using First = BitField<30, 19>;
using SecondWide = BitField<15, 3>;
using Second = BitField<14, 3>;
using Offset = BitField<12, 0>;
}  // namespace matrix_coefficient

constexpr bool IsStandardDefinition(const VoxModeRecord& mode) { return mode.height == 480 || mode.height == 432; }

// ---- The encoder ----

void CvEnableOutput(CrtObjectData& crt, uint32_t controller);
void CvDisableOutput(CrtObjectData& crt, uint32_t controller);
void CvSetPowerState(CrtObjectData& crt, uint32_t state);
void CvSetSignalFormat(CrtObjectData& crt, int32_t format);

// A value outside its range counts as the default.
void CvSetBrightness(CrtObjectData& crt, int32_t value);
void CvSetSaturation(CrtObjectData& crt, int32_t value);
void CvSetContrast(CrtObjectData& crt, int32_t value);

// ---- The television and the dongle ----

bool CvIsPresent(const CrtObjectData& crt);
ConnectorKind CvConnectorKind(const CrtObjectData& crt);
bool CvIsModeSupported(const CrtObjectData& crt, const VoxModeRecord& mode);
void CvTakeMode(CrtObjectData& crt, VoxModeRecord& mode);
uint32_t CvGetNativeModes(const CrtObjectData& crt, std::span<VoxModeRecord> modes);
bool CvGetNativeTiming(const CrtObjectData& crt, const VoxModeRecord& mode, ControllerTiming& timing);
uint32_t CvAccessProperty(CrtObjectData& crt, std::span<uint8_t> buffer, DongleProperty operation);

}  // namespace zrv::mini
