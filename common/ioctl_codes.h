// The miniport's private I/O control codes. The display driver is their only sender; the records that they carry are
// in miniport_requests.h and miniport_memory.h.
#pragma once

#include <cstdint>

namespace zrv {

// Displays and modes
inline constexpr uint32_t IOCTL_ZRV_SET_GAMMA_RAMP = 0x23206C;
inline constexpr uint32_t IOCTL_ZRV_VOX_ESCAPE = 0x2320DC;
inline constexpr uint32_t IOCTL_ZRV_GET_CONTROLLER_STATE = 0x2320E0;
inline constexpr uint32_t IOCTL_ZRV_GET_MODE_TABLE = 0x2320E4;
inline constexpr uint32_t IOCTL_ZRV_GET_MODE_COUNT = 0x2320E8;
inline constexpr uint32_t IOCTL_ZRV_SET_MODE = 0x2320EC;
inline constexpr uint32_t IOCTL_ZRV_GET_CURRENT_MODE = 0x2320F0;
inline constexpr uint32_t IOCTL_ZRV_ACTIVATE_VIEW_MODE = 0x2320F4;
inline constexpr uint32_t IOCTL_ZRV_GET_GAME_GAMMA = 0x2320F8;
inline constexpr uint32_t IOCTL_ZRV_SET_GAME_GAMMA = 0x2320FC;
inline constexpr uint32_t IOCTL_ZRV_ALLOCATE_OVERLAY = 0x232100;
inline constexpr uint32_t IOCTL_ZRV_FREE_OVERLAY = 0x232104;
inline constexpr uint32_t IOCTL_ZRV_IS_OVERLAY_ALLOCATED = 0x232108;
inline constexpr uint32_t IOCTL_ZRV_ASSERT_MODE_NOTIFY = 0x232110;
inline constexpr uint32_t IOCTL_ZRV_SET_VIEW_POWER_STATE = 0x232114;
inline constexpr uint32_t IOCTL_ZRV_GET_SUPPORTED_ROTATIONS = 0x232188;
inline constexpr uint32_t IOCTL_ZRV_SET_ROTATION_STATE = 0x23218C;
inline constexpr uint32_t IOCTL_ZRV_SET_TRACK_ROTATION = 0x2321A8;
inline constexpr uint32_t IOCTL_ZRV_GET_ROTATION = 0x2321AC;
inline constexpr uint32_t IOCTL_ZRV_GET_GAMMA_RAMP = 0x2321C8;
inline constexpr uint32_t IOCTL_ZRV_GET_MARQUEE_MODE = 0x2321CC;
inline constexpr uint32_t IOCTL_ZRV_SET_MARQUEE_MODE = 0x2321D0;
inline constexpr uint32_t IOCTL_ZRV_SET_EXCLUSIVE_MODE = 0x2321D4;
inline constexpr uint32_t IOCTL_ZRV_SET_ROTATION_ANGLE = 0x2321DC;

// Memory
inline constexpr uint32_t IOCTL_ZRV_GET_VIDEO_MEMORY_INFO = 0x232074;
inline constexpr uint32_t IOCTL_ZRV_GET_MEMORY_ALIGNMENT = 0x23210C;
inline constexpr uint32_t IOCTL_ZRV_ALLOCATE_POOL = 0x232210;
inline constexpr uint32_t IOCTL_ZRV_FREE_POOL = 0x232214;
inline constexpr uint32_t IOCTL_ZRV_GET_MULTIMEDIA_POOLS = 0x23221C;
inline constexpr uint32_t IOCTL_ZRV_SET_MULTIMEDIA_POOLS = 0x232220;
inline constexpr uint32_t IOCTL_ZRV_AGP_COMMIT = 0x233E80;
inline constexpr uint32_t IOCTL_ZRV_GET_MEMORY_MANAGER = 0x233E84;
inline constexpr uint32_t IOCTL_ZRV_SET_ESCAPE_BUFFER = 0x233E90;
inline constexpr uint32_t IOCTL_ZRV_AGP_FREE = 0x233E94;
inline constexpr uint32_t IOCTL_ZRV_RESERVED_E98 = 0x233E98;
inline constexpr uint32_t IOCTL_ZRV_RESERVED_E9C = 0x233E9C;
inline constexpr uint32_t IOCTL_ZRV_RESERVED_EA0 = 0x233EA0;
inline constexpr uint32_t IOCTL_ZRV_MAP_POOL_TO_PROCESS = 0x233EA4;
inline constexpr uint32_t IOCTL_ZRV_UNMAP_POOL_FROM_PROCESS = 0x233EA8;
inline constexpr uint32_t IOCTL_ZRV_LOCK_PAGES = 0x233EAC;
inline constexpr uint32_t IOCTL_ZRV_UNLOCK_PAGES = 0x233EB0;
inline constexpr uint32_t IOCTL_ZRV_MAP_MEMORY_POOL = 0x233EB4;
inline constexpr uint32_t IOCTL_ZRV_UNMAP_MEMORY_POOL = 0x233EB8;
inline constexpr uint32_t IOCTL_ZRV_MAP_PEER_FRAME_BUFFER = 0x233EC4;
inline constexpr uint32_t IOCTL_ZRV_RELEASE_MEMORY_POOL = 0x233EC8;
inline constexpr uint32_t IOCTL_ZRV_FREE_BLOCK_LIST = 0x233ECC;
inline constexpr uint32_t IOCTL_ZRV_PROGRAM_PCI_GART = 0x233ED0;
inline constexpr uint32_t IOCTL_ZRV_CHECK_ADDRESSES = 0x233ED4;
inline constexpr uint32_t IOCTL_ZRV_ALLOCATE_LEGACY_POOL = 0x233ED8;
inline constexpr uint32_t IOCTL_ZRV_FREE_LEGACY_POOL = 0x233EDC;
inline constexpr uint32_t IOCTL_ZRV_GET_MEMORY_MANAGER_VIEW = 0x233EE0;
inline constexpr uint32_t IOCTL_ZRV_ALLOCATE_GART_MEMORY = 0x233EEC;
inline constexpr uint32_t IOCTL_ZRV_FREE_GART_MEMORY = 0x233EF0;
inline constexpr uint32_t IOCTL_ZRV_LOCK_USER_BUFFER = 0x233EF4;
inline constexpr uint32_t IOCTL_ZRV_UNLOCK_USER_BUFFER = 0x233EF8;
inline constexpr uint32_t IOCTL_ZRV_MAP_FRAME_BUFFER = 0x233F20;
inline constexpr uint32_t IOCTL_ZRV_UNMAP_FRAME_BUFFER = 0x233F24;

// Events, interrupts, the timer and messages
inline constexpr uint32_t IOCTL_ZRV_START_TIMER = 0x232174;
inline constexpr uint32_t IOCTL_ZRV_CANCEL_TIMER = 0x232178;
inline constexpr uint32_t IOCTL_ZRV_GET_TIMER_STATUS = 0x232190;
inline constexpr uint32_t IOCTL_ZRV_REGISTER_ROTATION_EVENT = 0x2321A4;
inline constexpr uint32_t IOCTL_ZRV_SIGNAL_ROTATION_EVENT = 0x2321B0;
inline constexpr uint32_t IOCTL_ZRV_REGISTER_INTERRUPT_EVENT = 0x2321B8;
inline constexpr uint32_t IOCTL_ZRV_REGISTER_MESSAGE_EVENT = 0x2321C0;
inline constexpr uint32_t IOCTL_ZRV_READ_MESSAGE = 0x2321C4;
inline constexpr uint32_t IOCTL_ZRV_REFERENCE_EVENT = 0x2321F4;
inline constexpr uint32_t IOCTL_ZRV_QBX_REFERENCE_EVENT = 0x233F28;
inline constexpr uint32_t IOCTL_ZRV_DEREFERENCE_EVENT = 0x2321F8;
inline constexpr uint32_t IOCTL_ZRV_QBX_DEREFERENCE_EVENT = 0x233F2C;
inline constexpr uint32_t IOCTL_ZRV_SET_EVENT = 0x2321FC;
inline constexpr uint32_t IOCTL_ZRV_QBX_SET_EVENT = 0x233F34;
inline constexpr uint32_t IOCTL_ZRV_QUEUE_MESSAGE = 0x232204;
inline constexpr uint32_t IOCTL_ZRV_REGISTER_DISPLAY_EVENT = 0x232218;
inline constexpr uint32_t IOCTL_ZRV_SET_INTERRUPT_EVENT = 0x233F14;
inline constexpr uint32_t IOCTL_ZRV_QBX_WAIT_EVENT = 0x233F30;

// Adapter information, settings and services
inline constexpr uint32_t IOCTL_ZRV_GET_ADAPTER_RECORD = 0x232000;
inline constexpr uint32_t IOCTL_ZRV_GET_ACCELERATION_SWITCHES = 0x232060;
inline constexpr uint32_t IOCTL_ZRV_GET_SUBMISSION_PARAMETERS = 0x232064;
inline constexpr uint32_t IOCTL_ZRV_READ_DRIVER_PARAMETERS = 0x232084;
inline constexpr uint32_t IOCTL_ZRV_CALL_VIDEO_BIOS = 0x2320C4;
inline constexpr uint32_t IOCTL_ZRV_MULTIMEDIA_REQUEST = 0x23212C;
inline constexpr uint32_t IOCTL_ZRV_GET_CHIPSET_INFO = 0x232164;
inline constexpr uint32_t IOCTL_ZRV_WRITE_REGISTRY = 0x2321A0;
inline constexpr uint32_t IOCTL_ZRV_READ_REGISTRY = 0x2321D8;
inline constexpr uint32_t IOCTL_ZRV_GET_MULTIMEDIA_MEMORY_INFO = 0x2321EC;
inline constexpr uint32_t IOCTL_ZRV_SET_BUS_CAPS = 0x2321F0;
inline constexpr uint32_t IOCTL_ZRV_GET_BUS_STATE = 0x232200;
inline constexpr uint32_t IOCTL_ZRV_AGP8X_CALIBRATION = 0x232224;
inline constexpr uint32_t IOCTL_ZRV_GET_PROCESS_ID = 0x233EBC;
inline constexpr uint32_t IOCTL_ZRV_PORT_BUFFER_IO = 0x233EE4;
inline constexpr uint32_t IOCTL_ZRV_GET_RING_INFO = 0x233EFC;
inline constexpr uint32_t IOCTL_ZRV_RESET_ENGINE = 0x233F08;
inline constexpr uint32_t IOCTL_ZRV_GET_PARAMETER_BLOCK = 0x233F0C;

}  // namespace zrv
