// The miniport's private I/O control codes. The display driver is their only sender; the records that they carry are
// in miniport_requests.h and miniport_memory.h.
#pragma once

#include <cstdint>

namespace zrv {

// Every private request, one row each: its name and its code. The codes below and the fuzzer's list of them are made
// from this list. The miniport keeps each request's row (its handler and the lengths that the handler may rely on)
// beside the handler, in the topic's file; its tests check that every code here has exactly one row there.
// clang-format off
#define ZRV_PRIVATE_REQUESTS(X) \
  /* Displays and modes */                                                                                            \
  X(IOCTL_ZRV_SET_GAMMA_RAMP, 0x23206C)                                                                               \
  X(IOCTL_ZRV_VOX_ESCAPE, 0x2320DC)                                                                                   \
  X(IOCTL_ZRV_GET_CONTROLLER_STATE, 0x2320E0)                                                                         \
  X(IOCTL_ZRV_GET_MODE_TABLE, 0x2320E4)                                                                               \
  X(IOCTL_ZRV_GET_MODE_COUNT, 0x2320E8)                                                                               \
  X(IOCTL_ZRV_SET_MODE, 0x2320EC)                                                                                     \
  X(IOCTL_ZRV_GET_CURRENT_MODE, 0x2320F0)                                                                             \
  X(IOCTL_ZRV_ACTIVATE_VIEW_MODE, 0x2320F4)                                                                           \
  X(IOCTL_ZRV_GET_GAME_GAMMA, 0x2320F8)                                                                               \
  X(IOCTL_ZRV_SET_GAME_GAMMA, 0x2320FC)                                                                               \
  X(IOCTL_ZRV_ALLOCATE_OVERLAY, 0x232100)                                                                             \
  X(IOCTL_ZRV_FREE_OVERLAY, 0x232104)                                                                                 \
  X(IOCTL_ZRV_IS_OVERLAY_ALLOCATED, 0x232108)                                                                         \
  X(IOCTL_ZRV_ASSERT_MODE_NOTIFY, 0x232110)                                                                           \
  X(IOCTL_ZRV_SET_VIEW_POWER_STATE, 0x232114)                                                                         \
  X(IOCTL_ZRV_GET_SUPPORTED_ROTATIONS, 0x232188)                                                                      \
  X(IOCTL_ZRV_SET_ROTATION_STATE, 0x23218C)                                                                           \
  X(IOCTL_ZRV_SET_TRACK_ROTATION, 0x2321A8)                                                                           \
  X(IOCTL_ZRV_GET_ROTATION, 0x2321AC)                                                                                 \
  X(IOCTL_ZRV_GET_GAMMA_RAMP, 0x2321C8)                                                                               \
  X(IOCTL_ZRV_GET_MARQUEE_MODE, 0x2321CC)                                                                             \
  X(IOCTL_ZRV_SET_MARQUEE_MODE, 0x2321D0)                                                                             \
  X(IOCTL_ZRV_SET_EXCLUSIVE_MODE, 0x2321D4)                                                                           \
  X(IOCTL_ZRV_SET_ROTATION_ANGLE, 0x2321DC)                                                                           \
  /* Memory */                                                                                                        \
  X(IOCTL_ZRV_GET_VIDEO_MEMORY_INFO, 0x232074)                                                                        \
  X(IOCTL_ZRV_GET_MEMORY_ALIGNMENT, 0x23210C)                                                                         \
  X(IOCTL_ZRV_ALLOCATE_POOL, 0x232210)                                                                                \
  X(IOCTL_ZRV_FREE_POOL, 0x232214)                                                                                    \
  X(IOCTL_ZRV_GET_MULTIMEDIA_POOLS, 0x23221C)                                                                         \
  X(IOCTL_ZRV_SET_MULTIMEDIA_POOLS, 0x232220)                                                                         \
  X(IOCTL_ZRV_AGP_COMMIT, 0x233E80)                                                                                   \
  X(IOCTL_ZRV_GET_MEMORY_MANAGER, 0x233E84)                                                                           \
  X(IOCTL_ZRV_SET_ESCAPE_BUFFER, 0x233E90)                                                                            \
  X(IOCTL_ZRV_AGP_FREE, 0x233E94)                                                                                     \
  X(IOCTL_ZRV_RESERVED_E98, 0x233E98)                                                                                 \
  X(IOCTL_ZRV_RESERVED_E9C, 0x233E9C)                                                                                 \
  X(IOCTL_ZRV_RESERVED_EA0, 0x233EA0)                                                                                 \
  X(IOCTL_ZRV_MAP_POOL_TO_PROCESS, 0x233EA4)                                                                          \
  X(IOCTL_ZRV_UNMAP_POOL_FROM_PROCESS, 0x233EA8)                                                                      \
  X(IOCTL_ZRV_LOCK_PAGES, 0x233EAC)                                                                                   \
  X(IOCTL_ZRV_UNLOCK_PAGES, 0x233EB0)                                                                                 \
  X(IOCTL_ZRV_MAP_MEMORY_POOL, 0x233EB4)                                                                              \
  X(IOCTL_ZRV_UNMAP_MEMORY_POOL, 0x233EB8)                                                                            \
  X(IOCTL_ZRV_MAP_PEER_FRAME_BUFFER, 0x233EC4)                                                                        \
  X(IOCTL_ZRV_RELEASE_MEMORY_POOL, 0x233EC8)                                                                          \
  X(IOCTL_ZRV_FREE_BLOCK_LIST, 0x233ECC)                                                                              \
  X(IOCTL_ZRV_PROGRAM_PCI_GART, 0x233ED0)                                                                             \
  X(IOCTL_ZRV_CHECK_ADDRESSES, 0x233ED4)                                                                              \
  X(IOCTL_ZRV_ALLOCATE_LEGACY_POOL, 0x233ED8)                                                                         \
  X(IOCTL_ZRV_FREE_LEGACY_POOL, 0x233EDC)                                                                             \
  X(IOCTL_ZRV_GET_MEMORY_MANAGER_VIEW, 0x233EE0)                                                                      \
  X(IOCTL_ZRV_ALLOCATE_GART_MEMORY, 0x233EEC)                                                                         \
  X(IOCTL_ZRV_FREE_GART_MEMORY, 0x233EF0)                                                                             \
  X(IOCTL_ZRV_LOCK_USER_BUFFER, 0x233EF4)                                                                             \
  X(IOCTL_ZRV_UNLOCK_USER_BUFFER, 0x233EF8)                                                                           \
  X(IOCTL_ZRV_MAP_FRAME_BUFFER, 0x233F20)                                                                             \
  X(IOCTL_ZRV_UNMAP_FRAME_BUFFER, 0x233F24)                                                                           \
  /* Events, interrupts, the timer and messages */                                                                    \
  X(IOCTL_ZRV_START_TIMER, 0x232174)                                                                                  \
  X(IOCTL_ZRV_CANCEL_TIMER, 0x232178)                                                                                 \
  X(IOCTL_ZRV_GET_TIMER_STATUS, 0x232190)                                                                             \
  X(IOCTL_ZRV_REGISTER_ROTATION_EVENT, 0x2321A4)                                                                      \
  X(IOCTL_ZRV_SIGNAL_ROTATION_EVENT, 0x2321B0)                                                                        \
  X(IOCTL_ZRV_REGISTER_INTERRUPT_EVENT, 0x2321B8)                                                                     \
  X(IOCTL_ZRV_REGISTER_MESSAGE_EVENT, 0x2321C0)                                                                       \
  X(IOCTL_ZRV_READ_MESSAGE, 0x2321C4)                                                                                 \
  X(IOCTL_ZRV_REFERENCE_EVENT, 0x2321F4)                                                                              \
  X(IOCTL_ZRV_QBX_REFERENCE_EVENT, 0x233F28)                                                                          \
  X(IOCTL_ZRV_DEREFERENCE_EVENT, 0x2321F8)                                                                            \
  X(IOCTL_ZRV_QBX_DEREFERENCE_EVENT, 0x233F2C)                                                                        \
  X(IOCTL_ZRV_SET_EVENT, 0x2321FC)                                                                                    \
  X(IOCTL_ZRV_QBX_SET_EVENT, 0x233F34)                                                                                \
  X(IOCTL_ZRV_QUEUE_MESSAGE, 0x232204)                                                                                \
  X(IOCTL_ZRV_REGISTER_DISPLAY_EVENT, 0x232218)                                                                       \
  X(IOCTL_ZRV_SET_INTERRUPT_EVENT, 0x233F14)                                                                          \
  X(IOCTL_ZRV_QBX_WAIT_EVENT, 0x233F30)                                                                               \
  /* Adapter information, settings and services */                                                                    \
  X(IOCTL_ZRV_GET_ADAPTER_RECORD, 0x232000)                                                                           \
  X(IOCTL_ZRV_GET_ACCELERATION_SWITCHES, 0x232060)                                                                    \
  X(IOCTL_ZRV_GET_SUBMISSION_PARAMETERS, 0x232064)                                                                    \
  X(IOCTL_ZRV_READ_DRIVER_PARAMETERS, 0x232084)                                                                       \
  X(IOCTL_ZRV_CALL_VIDEO_BIOS, 0x2320C4)                                                                              \
  X(IOCTL_ZRV_MULTIMEDIA_REQUEST, 0x23212C)                                                                           \
  X(IOCTL_ZRV_GET_CHIPSET_INFO, 0x232164)                                                                             \
  X(IOCTL_ZRV_WRITE_REGISTRY, 0x2321A0)                                                                               \
  X(IOCTL_ZRV_READ_REGISTRY, 0x2321D8)                                                                                \
  X(IOCTL_ZRV_GET_MULTIMEDIA_MEMORY_INFO, 0x2321EC)                                                                   \
  X(IOCTL_ZRV_SET_BUS_CAPS, 0x2321F0)                                                                                 \
  X(IOCTL_ZRV_GET_BUS_STATE, 0x232200)                                                                                \
  X(IOCTL_ZRV_AGP8X_CALIBRATION, 0x232224)                                                                            \
  X(IOCTL_ZRV_GET_PROCESS_ID, 0x233EBC)                                                                               \
  X(IOCTL_ZRV_PORT_BUFFER_IO, 0x233EE4)                                                                               \
  X(IOCTL_ZRV_GET_RING_INFO, 0x233EFC)                                                                                \
  X(IOCTL_ZRV_RESET_ENGINE, 0x233F08)                                                                                 \
  X(IOCTL_ZRV_GET_PARAMETER_BLOCK, 0x233F0C)
// clang-format on

#define ZRV_PRIVATE_REQUEST_CODE(name, code) inline constexpr uint32_t name = code;
ZRV_PRIVATE_REQUESTS(ZRV_PRIVATE_REQUEST_CODE)
#undef ZRV_PRIVATE_REQUEST_CODE

}  // namespace zrv
