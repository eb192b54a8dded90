// The one table of PCI identifiers: which chips exist, which family and OpenGL generation each belongs to, and the
// quirks that single boards have. The miniport and the OpenGL driver read it; the simulated card has a table of its
// own.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/chip_family.h"

namespace zrv {

inline constexpr uint16_t kPciVendorId = 0x7A52;

// Texts by which the video BIOS is recognised.
inline constexpr std::string_view kBiosSignature = "408215937";
inline constexpr std::string_view kBiosCompanyName = "Dentrova Inc.";

// PCI device identifiers. The high byte is the chip family; bit 7 marks the second function of a device.
namespace device_id {
inline constexpr uint16_t kVireo5100 = 0x0510;
inline constexpr uint16_t kVireo5200 = 0x0511;  // The first-generation board that the miniport starts.
inline constexpr uint16_t kVireo5300 = 0x0512;
inline constexpr uint16_t kVireo5100Pci = 0x0513;
inline constexpr uint16_t kVireo5300Video = 0x0514;
inline constexpr uint16_t kVireo4100 = 0x0610;
inline constexpr uint16_t kVireo4200 = 0x0611;
inline constexpr uint16_t kRoamer4100 = 0x0710;
inline constexpr uint16_t kRoamer4200 = 0x0711;
inline constexpr uint16_t kTessel6600 = 0x0810;  // The second-generation board that the miniport starts.
inline constexpr uint16_t kVireo6500 = 0x0811;
inline constexpr uint16_t kSolstra6600 = 0x0812;
inline constexpr uint16_t kSolstra6600Companion = 0x0813;
inline constexpr uint16_t kVireo3100 = 0x1610;
inline constexpr uint16_t kVireo3200 = 0x1611;
inline constexpr uint16_t kRoamer3100 = 0x1710;
inline constexpr uint16_t kRoamer3200 = 0x1711;
inline constexpr uint16_t kVireo5500 = 0x2A10;
inline constexpr uint16_t kVireo5600 = 0x2A11;
inline constexpr uint16_t kRoamer5500 = 0x2B10;
inline constexpr uint16_t kRoamerTessel5600 = 0x2B11;
inline constexpr uint16_t kQvl4500 = 0x2C10;
inline constexpr uint16_t kQvl4500Secondary = 0x2C90;
inline constexpr uint16_t kQvl4300 = 0x2C11;
inline constexpr uint16_t kQvl4300Secondary = 0x2C91;
inline constexpr uint16_t kQvl4700 = 0x2C12;
inline constexpr uint16_t kQvl4700Secondary = 0x2C92;
inline constexpr uint16_t kQvl4700B = 0x2C13;
inline constexpr uint16_t kQvl4700BSecondary = 0x2C93;
inline constexpr uint16_t kQvl4700C = 0x2C14;
inline constexpr uint16_t kQvl4700CSecondary = 0x2C94;
inline constexpr uint16_t kQvl5800 = 0x2C40;  // The fourth-generation board; the miniport drives it as family 44.
inline constexpr uint16_t kQvl4810 = 0x2D10;
inline constexpr uint16_t kQvl4810Secondary = 0x2D90;
inline constexpr uint16_t kQvl4820 = 0x2D11;
inline constexpr uint16_t kQvl4820Secondary = 0x2D91;
inline constexpr uint16_t kQvl4830 = 0x2D12;
inline constexpr uint16_t kQvl4830Secondary = 0x2D92;
inline constexpr uint16_t kQvl4840 = 0x2D13;
inline constexpr uint16_t kQvl4840Secondary = 0x2D93;
inline constexpr uint16_t kVireo7100 = 0x2F10;
inline constexpr uint16_t kVireo7200 = 0x2F11;
inline constexpr uint16_t kVireo7300 = 0x2F12;
inline constexpr uint16_t kVireo7400 = 0x2F13;
inline constexpr uint16_t kRoamer7100 = 0x3010;
inline constexpr uint16_t kRoamer7200 = 0x3011;
inline constexpr uint16_t kRoamer7300 = 0x3012;
inline constexpr uint16_t kRoamer7400 = 0x3013;
inline constexpr uint16_t kRoamerTessel4100 = 0x3014;
inline constexpr uint16_t kVireo7500 = 0x3110;
inline constexpr uint16_t kVireo7600 = 0x3111;
inline constexpr uint16_t kVireo7700 = 0x3112;
inline constexpr uint16_t kVireo7800 = 0x3113;

// Host bridges of our own integrated chipsets.
inline constexpr uint16_t kHostBridge3100 = 0xB010;
inline constexpr uint16_t kHostBridge3200 = 0xB011;
inline constexpr uint16_t kHostBridge3300 = 0xB012;

// The TV encoder chip that sits beside some chips of families 5 and 8.
inline constexpr uint16_t kTvCompanion = 0xC010;
}  // namespace device_id

// PCI subsystem identifiers of the workstation boards, which choose the name that the control panel shows.
namespace subsystem_id {
inline constexpr uint16_t kTesselQ9 = 0x0109;
inline constexpr uint16_t kTesselQ7 = 0x0107;
inline constexpr uint16_t kTesselQ7Plus = 0x0117;
inline constexpr uint16_t kPelionQ7 = 0x0207;
inline constexpr uint16_t kPelionQ7Le = 0x0217;
}  // namespace subsystem_id

enum BoardTrait : uint32_t {
  // Bus and discovery.
  kBoardDualFunction = 1u << 0,     // The first function of a device that may have a second one.
  kBoardAuxRegisters = 1u << 1,     // Has a fourth PCI range.
  kBoardPrimaryChip = 1u << 2,      // Leads a two-chip board.
  kBoardNoFastWrite = 1u << 3,      // AGP fast write is unreliable.
  kBoardNoAgpWrites = 1u << 4,      // AGP writes are unreliable.
  kBoardMemoryTimingFix = 1u << 5,  // Early video BIOSes program a memory timing that is too tight.
  // Adapter flags and names.
  kBoardSharedMemory = 1u << 6,         // Integrated chip: adapter flag 0x400000.
  kBoardSharedMemoryBridge = 1u << 7,   // Integrated chip that also sets adapter flag 0x10000.
  kBoardWorkstationBySwitch = 1u << 8,  // A workstation board unless the registry says otherwise.
  kBoardWorkstationByStrap = 1u << 9,   // A workstation board when its revision and straps say so.
  kBoardWorkstation = 1u << 10,         // Always a workstation board.
  kBoardNamedBySubsystem = 1u << 11,    // The adapter string follows the subsystem identifier.
  kBoardNamedByMemory = 1u << 12,       // The adapter string follows the memory size.
  kBoardNoProSuffix = 1u << 13,
  // Outputs and multimedia.
  kBoardRestrictedMultimedia = 1u << 14,  // No VIP host port.
  kBoardPanel = 1u << 15,                 // The one chip of family 23 with a built-in panel.
  kBoardNoPowerLevels = 1u << 16,
  kBoardBuiltInTv = 1u << 17,
  kBoardCompanionTv = 1u << 18,
  kBoardTvOnVip = 1u << 19,
  kBoardScrambledTvI2c = 1u << 20,
  kBoardNoRotation = 1u << 26,
  // OpenGL.
  kBoardMobile = 1u << 21,
  kBoardSingleController = 1u << 22,
  kBoardListedForDepthBits = 1u << 23,  // Reports 16 depth bits to the listed applications.
  kBoardTwoUnitsAtRevision1 = 1u << 24,
  kBoardPlainDepthTiling = 1u << 25,
};

struct Board {
  uint16_t deviceId;
  Family family;
  int generation;  // The OpenGL driver's hardware layer, 1 to 4.
  std::string_view model;
  uint32_t traits;
};

// Traits that several boards have in common.
namespace typical {
inline constexpr uint32_t kFamily5 = kBoardSingleController | kBoardListedForDepthBits | kBoardCompanionTv;
inline constexpr uint32_t kValue = kBoardBuiltInTv | kBoardPlainDepthTiling;
inline constexpr uint32_t kIntegrated = kValue | kBoardRestrictedMultimedia;
inline constexpr uint32_t kFamily8 = kBoardTwoUnitsAtRevision1;
inline constexpr uint32_t kSolstra = kFamily8 | kBoardAuxRegisters | kBoardNoFastWrite | kBoardScrambledTvI2c;
inline constexpr uint32_t kDual = kBoardBuiltInTv | kBoardDualFunction;
inline constexpr uint32_t kTessel = kDual | kBoardNamedBySubsystem;
inline constexpr uint32_t kRoamer = kBoardBuiltInTv | kBoardMobile;
}  // namespace typical

inline constexpr Board kBoards[] = {
    {device_id::kVireo5100, Family::k5, 1, "Vireo 5100", typical::kFamily5},
    {device_id::kVireo5200, Family::k5, 1, "Vireo 5200", typical::kFamily5},
    {device_id::kVireo5300, Family::k5, 1, "Vireo 5300", typical::kFamily5},
    {device_id::kVireo5100Pci, Family::k5, 1, "Vireo 5100", typical::kFamily5 | kBoardNoRotation},
    {device_id::kVireo5300Video, Family::k5, 1, "Vireo 5300",
     kBoardSingleController | kBoardTvOnVip | kBoardNoRotation},
    {device_id::kVireo4100, Family::k6, 1, "Vireo 4100", typical::kValue},
    {device_id::kVireo4200, Family::k6, 1, "Vireo 4200", typical::kValue},
    {device_id::kRoamer4100, Family::k7, 1, "ROAMER 4100", typical::kValue | kBoardMobile},
    {device_id::kRoamer4200, Family::k7, 1, "ROAMER 4200", typical::kValue | kBoardMobile},
    {device_id::kTessel6600, Family::k8, 2, "Tessel 6600",
     typical::kFamily8 | kBoardCompanionTv | kBoardWorkstationBySwitch | kBoardNamedByMemory},
    {device_id::kVireo6500, Family::k8, 2, "Vireo 6500", typical::kFamily8 | kBoardCompanionTv | kBoardNoAgpWrites},
    {device_id::kSolstra6600, Family::k8, 2, "Solstra 6600", typical::kSolstra | kBoardPrimaryChip},
    {device_id::kSolstra6600Companion, Family::k8, 2, "Solstra 6600", typical::kSolstra},
    {device_id::kVireo3100, Family::k22, 1, "Vireo 3100",
     typical::kIntegrated | kBoardSharedMemory | kBoardSharedMemoryBridge},
    {device_id::kVireo3200, Family::k22, 1, "Vireo 3200", typical::kIntegrated | kBoardSharedMemory},
    {device_id::kRoamer3100, Family::k23, 1, "ROAMER 3100",
     typical::kIntegrated | kBoardMobile | kBoardPanel | kBoardSharedMemory | kBoardSharedMemoryBridge},
    {device_id::kRoamer3200, Family::k23, 1, "ROAMER 3200", typical::kIntegrated | kBoardMobile},
    {device_id::kVireo5500, Family::k42, 1, "Vireo 5500", kBoardBuiltInTv},
    {device_id::kVireo5600, Family::k42, 1, "Vireo 5600", kBoardBuiltInTv},
    {device_id::kRoamer5500, Family::k43, 1, "ROAMER 5500", typical::kRoamer},
    {device_id::kRoamerTessel5600, Family::k43, 1, "ROAMER TESSEL 5600", typical::kRoamer},
    {device_id::kQvl4500, Family::k44, 3, "QVL 4500", typical::kTessel | kBoardWorkstationByStrap},
    {device_id::kQvl4500Secondary, Family::k44, 3, "QVL 4500", kBoardBuiltInTv},
    {device_id::kQvl4300, Family::k44, 3, "QVL 4300",
     typical::kTessel | kBoardWorkstationByStrap | kBoardMemoryTimingFix},
    {device_id::kQvl4300Secondary, Family::k44, 3, "QVL 4300", kBoardBuiltInTv},
    {device_id::kQvl4700, Family::k44, 3, "QVL 4700", typical::kTessel | kBoardWorkstationByStrap},
    {device_id::kQvl4700Secondary, Family::k44, 3, "QVL 4700", kBoardBuiltInTv},
    {device_id::kQvl4700B, Family::k44, 3, "QVL 4700", typical::kTessel | kBoardWorkstation | kBoardPrimaryChip},
    {device_id::kQvl4700BSecondary, Family::k44, 3, "QVL 4700", kBoardBuiltInTv},
    {device_id::kQvl4700C, Family::k44, 3, "QVL 4700", typical::kTessel | kBoardWorkstation},
    {device_id::kQvl4700CSecondary, Family::k44, 3, "QVL 4700", kBoardBuiltInTv},
    {device_id::kQvl5800, Family::k44, 4, "QVL 5800", kBoardBuiltInTv | kBoardNamedBySubsystem},
    {device_id::kQvl4810, Family::k45, 3, "QVL 4810", kBoardDualFunction},
    {device_id::kQvl4810Secondary, Family::k45, 3, "QVL 4810", 0},
    {device_id::kQvl4820, Family::k45, 3, "QVL 4820", kBoardDualFunction},
    {device_id::kQvl4820Secondary, Family::k45, 3, "QVL 4820", 0},
    {device_id::kQvl4830, Family::k45, 3, "QVL 4830", kBoardDualFunction},
    {device_id::kQvl4830Secondary, Family::k45, 3, "QVL 4830", 0},
    {device_id::kQvl4840, Family::k45, 3, "QVL 4840", kBoardDualFunction},
    {device_id::kQvl4840Secondary, Family::k45, 3, "QVL 4840", 0},
    {device_id::kVireo7100, Family::k47, 2, "Vireo 7100", typical::kDual | kBoardNoProSuffix},
    {device_id::kVireo7200, Family::k47, 2, "Vireo 7200", typical::kDual | kBoardNoProSuffix},
    {device_id::kVireo7300, Family::k47, 2, "Vireo 7300", typical::kDual},
    {device_id::kVireo7400, Family::k47, 2, "Vireo 7400", typical::kDual},
    {device_id::kRoamer7100, Family::k48, 2, "ROAMER 7100", typical::kRoamer | kBoardNoPowerLevels},
    {device_id::kRoamer7200, Family::k48, 2, "ROAMER 7200", typical::kRoamer},
    {device_id::kRoamer7300, Family::k48, 2, "ROAMER 7300", typical::kRoamer},
    {device_id::kRoamer7400, Family::k48, 2, "ROAMER 7400", typical::kRoamer},
    {device_id::kRoamerTessel4100, Family::k48, 2, "ROAMER TESSEL 4100", typical::kRoamer},
    {device_id::kVireo7500, Family::k49, 2, "Vireo 7500", kBoardDualFunction},
    {device_id::kVireo7600, Family::k49, 2, "Vireo 7600", kBoardDualFunction},
    {device_id::kVireo7700, Family::k49, 2, "Vireo 7700", 0},
    {device_id::kVireo7800, Family::k49, 2, "Vireo 7800", 0},
};

// Null for a device that is not ours.
constexpr const Board* FindBoard(uint32_t deviceId) {
  for (const Board& board : kBoards) {
    if (board.deviceId == deviceId) return &board;
  }
  return nullptr;
}

constexpr bool BoardHas(uint32_t deviceId, BoardTrait trait) {
  const Board* board = FindBoard(deviceId);
  return board != nullptr && (board->traits & trait) != 0;
}

// 0 for a device that is not ours.
constexpr int BoardGeneration(uint32_t deviceId) {
  const Board* board = FindBoard(deviceId);
  return board != nullptr ? board->generation : 0;
}

// Whether two chips, in either order, make a two-chip board.
constexpr bool IsChipPair(uint32_t first, uint32_t second) {
  const auto is = [&](uint32_t a, uint32_t b) { return (first == a && second == b) || (first == b && second == a); };
  return is(device_id::kQvl4700B, device_id::kQvl4700C) ||
         is(device_id::kSolstra6600, device_id::kSolstra6600Companion);
}

constexpr bool IsIntegratedHostBridge(uint32_t vendorId, uint32_t deviceId) {
  return vendorId == kPciVendorId && deviceId >= device_id::kHostBridge3100 && deviceId <= device_id::kHostBridge3300;
}

}  // namespace zrv
