// The board's video BIOS: an image that holds its tables but no code, and the state in which its code leaves a chip.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/adapter/adapter_config.h"
#include "platform/adapter/board_model.h"

namespace sim {

class Chip;

namespace bios {
inline constexpr uint32_t kImageSize = 0x2000;
inline constexpr uint32_t kHeaderPointer = 0x48;
inline constexpr uint32_t kHeader = 0x100;

// The header's pointers to the tables.
inline constexpr uint32_t kFirstRegisterTable = 12;
inline constexpr uint32_t kReferenceClockTable = 16;
inline constexpr uint32_t kPanelOutputTable = 28;
inline constexpr uint32_t kPllTable = 36;
inline constexpr uint32_t kPllInformation = 48;
inline constexpr uint32_t kTvBlock = 50;
inline constexpr uint32_t kTmdsTable = 52;
inline constexpr uint32_t kHardwareTable = 54;
inline constexpr uint32_t kMultimediaTable = 56;
inline constexpr uint32_t kRegisterTablesEnd = 70;
inline constexpr uint32_t kMemoryTable = 72;
inline constexpr uint32_t kMemoryRegisterTable = 78;
inline constexpr uint32_t kConnectorTable = 80;
inline constexpr uint32_t kFurtherInitTable = 88;
inline constexpr uint32_t kTableDirectory = 94;
}  // namespace bios

std::vector<uint8_t> GenerateVideoBios(const AdapterConfig& config, const BoardModel& board);

// Leaves the chip as the BIOS does when the machine starts from it: clocks running, memory placed, a text mode.
void RunPowerOnSelfTest(Chip& chip);

}  // namespace sim
