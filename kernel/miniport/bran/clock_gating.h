// Whether the chip may stop the clocks of its idle blocks.
#pragma once

#include <cstdint>

#include "kernel/miniport/bran/chip.h"

namespace zrv::mini::bran {

// The levels after kDynamic stop clocks ever sooner.
enum class ClockGating : uint32_t { kAllOn, kDynamic, kLevel2, kLevel3, kLevel4, kLevel5 };

// The words of the clock registers that gating changes.
inline constexpr uint32_t kMoreEngineClocksForced = 0x700;  // Of power_save::kEngineControl
inline constexpr uint32_t kDisplayRegisterClockForced = 1u << 8;
inline constexpr uint32_t kDisplayClockForced = 1u << 9;
inline constexpr uint32_t kHostClockForced = 1u << 10;
inline constexpr uint32_t kPixelClockMayStop = 0xC0;       // Of first_pixel_clock::kSource
inline constexpr uint32_t kDisplayClocksMayStop = 0xF8C0;  // Of second_pixel_clock::kSource
inline constexpr uint32_t kEngineClock2Forced = 0xE000;    // Of engine_clock_gating::kRegister
// Of engine_clock::kRegister
inline constexpr uint32_t kProcessorClockForced = 1u << 16;
inline constexpr uint32_t kEngineClockSource = 0x7;
inline constexpr uint32_t kStaticClocksForced = 0x1FFF0000;
inline constexpr uint32_t kThirdGenerationClocksForced = 0xFF8000;
inline constexpr uint32_t kEngineClocksForced = 0x310000;
inline constexpr uint32_t kReleasedByStaticGating = 0xF091FFFF;  // The bits that a release keeps
inline constexpr uint32_t kReleasedAtLaterSteps = 0xEFFEFFFF;
inline constexpr uint32_t kKeptByThirdGeneration = 0xFFDFFFFF;
inline constexpr uint32_t kMemoryClocksStopped = 0x50000;  // Of memory_clock::kRegister
inline constexpr uint32_t kDynamicControl = 0x8000;        // Of clock_pins::kRegister
// Of clock_power::kRegister: the gating delays that the dynamic level keeps and sets.
inline constexpr uint32_t kGatingDelaysKept = 0xFF1F3FFF;
inline constexpr uint32_t kDefaultGatingDelays = 0x3000;
inline constexpr uint32_t kIdleClocksStop = 0x100000;  // Of pll_power::kRegister

// kFailed for a value that is no level.
BranStatus SetClockGating(const Chip& chip, ClockGating gating);

}  // namespace zrv::mini::bran
