// The one table of PCI identifiers: which chips exist, which family and OpenGL generation each belongs to, and the
// quirks that single boards have. The miniport, the OpenGL driver and the simulated adapter all read it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace zrv {

inline constexpr std::uint16_t kPciVendorId = 0x7A52;

// Texts by which the video BIOS is recognised.
inline constexpr std::string_view kBiosSignature = "408215937";
inline constexpr std::string_view kBiosCompanyName = "Dentrova Inc.";

// A set of chip family numbers: `constexpr FamilySet kMobileFamilies{7, 23, 43, 48}`.
class FamilySet {
 public:
  constexpr FamilySet(std::initializer_list<std::uint32_t> families) {
    for (std::uint32_t family : families) bits_ |= std::uint64_t{1} << family;
  }
  constexpr bool Contains(std::uint32_t family) const { return family < 64 && (bits_ >> family & 1) != 0; }

 private:
  std::uint64_t bits_ = 0;
};

// PCI device identifiers. The high byte is the chip family; bit 7 marks the second function of a device.
namespace device_id {
inline constexpr std::uint16_t kVireo5100 = 0x0510;
inline constexpr std::uint16_t kVireo5200 = 0x0511;  // The first-generation board that the miniport starts.
inline constexpr std::uint16_t kVireo5300 = 0x0512;
inline constexpr std::uint16_t kVireo5100Pci = 0x0513;
inline constexpr std::uint16_t kVireo5300Video = 0x0514;
inline constexpr std::uint16_t kVireo4100 = 0x0610;
inline constexpr std::uint16_t kVireo4200 = 0x0611;
inline constexpr std::uint16_t kRoamer4100 = 0x0710;
inline constexpr std::uint16_t kRoamer4200 = 0x0711;
inline constexpr std::uint16_t kTessel6600 = 0x0810;  // The second-generation board that the miniport starts.
inline constexpr std::uint16_t kVireo6500 = 0x0811;
inline constexpr std::uint16_t kSolstra6600 = 0x0812;
inline constexpr std::uint16_t kSolstra6600Companion = 0x0813;
inline constexpr std::uint16_t kVireo3100 = 0x1610;
inline constexpr std::uint16_t kVireo3200 = 0x1611;
inline constexpr std::uint16_t kRoamer3100 = 0x1710;
inline constexpr std::uint16_t kRoamer3200 = 0x1711;
inline constexpr std::uint16_t kVireo5500 = 0x2A10;
inline constexpr std::uint16_t kVireo5600 = 0x2A11;
inline constexpr std::uint16_t kRoamer5500 = 0x2B10;
inline constexpr std::uint16_t kRoamerTessel5600 = 0x2B11;
inline constexpr std::uint16_t kQvl4500 = 0x2C10;
inline constexpr std::uint16_t kQvl4500Secondary = 0x2C90;
inline constexpr std::uint16_t kQvl4300 = 0x2C11;
inline constexpr std::uint16_t kQvl4300Secondary = 0x2C91;
inline constexpr std::uint16_t kQvl4700 = 0x2C12;
inline constexpr std::uint16_t kQvl4700Secondary = 0x2C92;
inline constexpr std::uint16_t kQvl4700B = 0x2C13;
inline constexpr std::uint16_t kQvl4700BSecondary = 0x2C93;
inline constexpr std::uint16_t kQvl4700C = 0x2C14;
inline constexpr std::uint16_t kQvl4700CSecondary = 0x2C94;
inline constexpr std::uint16_t kQvl5800 = 0x2C40;  // The fourth-generation board; the miniport drives it as family 44.
inline constexpr std::uint16_t kQvl4810 = 0x2D10;
inline constexpr std::uint16_t kQvl4810Secondary = 0x2D90;
inline constexpr std::uint16_t kQvl4820 = 0x2D11;
inline constexpr std::uint16_t kQvl4820Secondary = 0x2D91;
inline constexpr std::uint16_t kQvl4830 = 0x2D12;
inline constexpr std::uint16_t kQvl4830Secondary = 0x2D92;
inline constexpr std::uint16_t kQvl4840 = 0x2D13;
inline constexpr std::uint16_t kQvl4840Secondary = 0x2D93;
inline constexpr std::uint16_t kVireo7100 = 0x2F10;
inline constexpr std::uint16_t kVireo7200 = 0x2F11;
inline constexpr std::uint16_t kVireo7300 = 0x2F12;
inline constexpr std::uint16_t kVireo7400 = 0x2F13;
inline constexpr std::uint16_t kRoamer7100 = 0x3010;
inline constexpr std::uint16_t kRoamer7200 = 0x3011;
inline constexpr std::uint16_t kRoamer7300 = 0x3012;
inline constexpr std::uint16_t kRoamer7400 = 0x3013;
inline constexpr std::uint16_t kRoamerTessel4100 = 0x3014;
inline constexpr std::uint16_t kVireo7500 = 0x3110;
inline constexpr std::uint16_t kVireo7600 = 0x3111;
inline constexpr std::uint16_t kVireo7700 = 0x3112;
inline constexpr std::uint16_t kVireo7800 = 0x3113;

// Host bridges of our own integrated chipsets.
inline constexpr std::uint16_t kHostBridge3100 = 0xB010;
inline constexpr std::uint16_t kHostBridge3200 = 0xB011;
inline constexpr std::uint16_t kHostBridge3300 = 0xB012;

// The TV encoder chip that sits beside some chips of families 5 and 8.
inline constexpr std::uint16_t kTvCompanion = 0xC010;
}  // namespace device_id

// PCI subsystem identifiers of the workstation boards, which choose the name that the control panel shows.
namespace subsystem_id {
inline constexpr std::uint16_t kTesselQ9 = 0x0109;
inline constexpr std::uint16_t kTesselQ7 = 0x0107;
inline constexpr std::uint16_t kTesselQ7Plus = 0x0117;
inline constexpr std::uint16_t kPelionQ7 = 0x0207;
inline constexpr std::uint16_t kPelionQ7Le = 0x0217;
}  // namespace subsystem_id

enum BoardTrait : std::uint32_t {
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
  // OpenGL.
  kBoardMobile = 1u << 21,
  kBoardSingleController = 1u << 22,
  kBoardListedForDepthBits = 1u << 23,  // Reports 16 depth bits to the listed applications.
  kBoardTwoUnitsAtRevision1 = 1u << 24,
  kBoardPlainDepthTiling = 1u << 25,
};

struct Board {
  std::uint16_t deviceId;
  std::uint32_t family;
  int generation;  // The OpenGL driver's hardware layer, 1 to 4.
  std::string_view model;
  std::uint32_t traits;
};

namespace board_traits {
inline constexpr std::uint32_t kFamily5 = kBoardSingleController | kBoardListedForDepthBits | kBoardCompanionTv;
inline constexpr std::uint32_t kValue = kBoardBuiltInTv | kBoardPlainDepthTiling;
inline constexpr std::uint32_t kIntegrated = kValue | kBoardRestrictedMultimedia;
inline constexpr std::uint32_t kFamily8 = kBoardTwoUnitsAtRevision1;
inline constexpr std::uint32_t kSolstra = kFamily8 | kBoardAuxRegisters | kBoardNoFastWrite | kBoardScrambledTvI2c;
inline constexpr std::uint32_t kDual = kBoardBuiltInTv | kBoardDualFunction;
inline constexpr std::uint32_t kTessel = kDual | kBoardNamedBySubsystem;
inline constexpr std::uint32_t kRoamer = kBoardBuiltInTv | kBoardMobile;
}  // namespace board_traits

// clang-format off
inline constexpr Board kBoards[] = {
    {device_id::kVireo5100,             5, 1, "Vireo 5100", board_traits::kFamily5},
    {device_id::kVireo5200,             5, 1, "Vireo 5200", board_traits::kFamily5},
    {device_id::kVireo5300,             5, 1, "Vireo 5300", board_traits::kFamily5},
    {device_id::kVireo5100Pci,          5, 1, "Vireo 5100", board_traits::kFamily5},
    {device_id::kVireo5300Video,        5, 1, "Vireo 5300", kBoardSingleController | kBoardTvOnVip},
    {device_id::kVireo4100,             6, 1, "Vireo 4100", board_traits::kValue},
    {device_id::kVireo4200,             6, 1, "Vireo 4200", board_traits::kValue},
    {device_id::kRoamer4100,            7, 1, "ROAMER 4100", board_traits::kValue | kBoardMobile},
    {device_id::kRoamer4200,            7, 1, "ROAMER 4200", board_traits::kValue | kBoardMobile},
    {device_id::kTessel6600,            8, 2, "Tessel 6600", board_traits::kFamily8 | kBoardCompanionTv |
                                                             kBoardWorkstationBySwitch | kBoardNamedByMemory},
    {device_id::kVireo6500,             8, 2, "Vireo 6500", board_traits::kFamily8 | kBoardCompanionTv |
                                                            kBoardNoAgpWrites},
    {device_id::kSolstra6600,           8, 2, "Solstra 6600", board_traits::kSolstra | kBoardPrimaryChip},
    {device_id::kSolstra6600Companion,  8, 2, "Solstra 6600", board_traits::kSolstra},
    {device_id::kVireo3100,            22, 1, "Vireo 3100", board_traits::kIntegrated | kBoardSharedMemory |
                                                            kBoardSharedMemoryBridge},
    {device_id::kVireo3200,            22, 1, "Vireo 3200", board_traits::kIntegrated | kBoardSharedMemory},
    {device_id::kRoamer3100,           23, 1, "ROAMER 3100", board_traits::kIntegrated | kBoardMobile | kBoardPanel |
                                                             kBoardSharedMemory | kBoardSharedMemoryBridge},
    {device_id::kRoamer3200,           23, 1, "ROAMER 3200", board_traits::kIntegrated | kBoardMobile},
    {device_id::kVireo5500,            42, 1, "Vireo 5500", kBoardBuiltInTv},
    {device_id::kVireo5600,            42, 1, "Vireo 5600", kBoardBuiltInTv},
    {device_id::kRoamer5500,           43, 1, "ROAMER 5500", board_traits::kRoamer},
    {device_id::kRoamerTessel5600,     43, 1, "ROAMER TESSEL 5600", board_traits::kRoamer},
    {device_id::kQvl4500,              44, 3, "QVL 4500", board_traits::kTessel | kBoardWorkstationByStrap},
    {device_id::kQvl4500Secondary,     44, 3, "QVL 4500", kBoardBuiltInTv},
    {device_id::kQvl4300,              44, 3, "QVL 4300", board_traits::kTessel | kBoardWorkstationByStrap |
                                                          kBoardMemoryTimingFix},
    {device_id::kQvl4300Secondary,     44, 3, "QVL 4300", kBoardBuiltInTv},
    {device_id::kQvl4700,              44, 3, "QVL 4700", board_traits::kTessel | kBoardWorkstationByStrap},
    {device_id::kQvl4700Secondary,     44, 3, "QVL 4700", kBoardBuiltInTv},
    {device_id::kQvl4700B,             44, 3, "QVL 4700", board_traits::kTessel | kBoardWorkstation | kBoardPrimaryChip},
    {device_id::kQvl4700BSecondary,    44, 3, "QVL 4700", kBoardBuiltInTv},
    {device_id::kQvl4700C,             44, 3, "QVL 4700", board_traits::kTessel | kBoardWorkstation},
    {device_id::kQvl4700CSecondary,    44, 3, "QVL 4700", kBoardBuiltInTv},
    {device_id::kQvl5800,              44, 4, "QVL 5800", kBoardBuiltInTv | kBoardNamedBySubsystem},
    {device_id::kQvl4810,              45, 3, "QVL 4810", kBoardDualFunction},
    {device_id::kQvl4810Secondary,     45, 3, "QVL 4810", 0},
    {device_id::kQvl4820,              45, 3, "QVL 4820", kBoardDualFunction},
    {device_id::kQvl4820Secondary,     45, 3, "QVL 4820", 0},
    {device_id::kQvl4830,              45, 3, "QVL 4830", kBoardDualFunction},
    {device_id::kQvl4830Secondary,     45, 3, "QVL 4830", 0},
    {device_id::kQvl4840,              45, 3, "QVL 4840", kBoardDualFunction},
    {device_id::kQvl4840Secondary,     45, 3, "QVL 4840", 0},
    {device_id::kVireo7100,            47, 2, "Vireo 7100", board_traits::kDual | kBoardNoProSuffix},
    {device_id::kVireo7200,            47, 2, "Vireo 7200", board_traits::kDual | kBoardNoProSuffix},
    {device_id::kVireo7300,            47, 2, "Vireo 7300", board_traits::kDual},
    {device_id::kVireo7400,            47, 2, "Vireo 7400", board_traits::kDual},
    {device_id::kRoamer7100,           48, 2, "ROAMER 7100", board_traits::kRoamer | kBoardNoPowerLevels},
    {device_id::kRoamer7200,           48, 2, "ROAMER 7200", board_traits::kRoamer},
    {device_id::kRoamer7300,           48, 2, "ROAMER 7300", board_traits::kRoamer},
    {device_id::kRoamer7400,           48, 2, "ROAMER 7400", board_traits::kRoamer},
    {device_id::kRoamerTessel4100,     48, 2, "ROAMER TESSEL 4100", board_traits::kRoamer},
    {device_id::kVireo7500,            49, 2, "Vireo 7500", kBoardDualFunction},
    {device_id::kVireo7600,            49, 2, "Vireo 7600", kBoardDualFunction},
    {device_id::kVireo7700,            49, 2, "Vireo 7700", 0},
    {device_id::kVireo7800,            49, 2, "Vireo 7800", 0},
};
// clang-format on

// Null for a device that is not ours.
constexpr const Board* FindBoard(std::uint32_t deviceId) {
  for (const Board& board : kBoards) {
    if (board.deviceId == deviceId) return &board;
  }
  return nullptr;
}

constexpr bool BoardHas(std::uint32_t deviceId, BoardTrait trait) {
  const Board* board = FindBoard(deviceId);
  return board != nullptr && (board->traits & trait) != 0;
}

// 0 for a device that is not ours.
constexpr int BoardGeneration(std::uint32_t deviceId) {
  const Board* board = FindBoard(deviceId);
  return board != nullptr ? board->generation : 0;
}

// Whether two chips, in either order, make a two-chip board.
constexpr bool IsChipPair(std::uint32_t first, std::uint32_t second) {
  const auto is = [&](std::uint32_t a, std::uint32_t b) {
    return (first == a && second == b) || (first == b && second == a);
  };
  return is(device_id::kQvl4700B, device_id::kQvl4700C) ||
         is(device_id::kSolstra6600, device_id::kSolstra6600Companion);
}

constexpr bool IsIntegratedHostBridge(std::uint32_t vendorId, std::uint32_t deviceId) {
  return vendorId == kPciVendorId && deviceId >= device_id::kHostBridge3100 && deviceId <= device_id::kHostBridge3300;
}

}  // namespace zrv
