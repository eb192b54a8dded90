// The callbacks through which the video port driver enters the miniport.
#pragma once

#include <video.h>

namespace zrv::mini {

VP_STATUS HwFindAdapter(void* extension, void* context, PWSTR arguments, VIDEO_PORT_CONFIG_INFO* config, UCHAR* again);
BOOLEAN HwInitialize(void* extension);
// Runs at the device's interrupt level, so it must not touch pageable memory or wait. FALSE tells
// the port driver that the interrupt came from another device on the line.
BOOLEAN HwInterrupt(void* extension);
BOOLEAN HwStartIO(void* extension, VIDEO_REQUEST_PACKET* packet);
BOOLEAN HwResetHw(void* extension, ULONG columns, ULONG rows);
void HwTimer(void* extension);
VP_STATUS HwGetPowerState(void* extension, ULONG id, VIDEO_POWER_MANAGEMENT* power);
VP_STATUS HwSetPowerState(void* extension, ULONG id, VIDEO_POWER_MANAGEMENT* power);
VP_STATUS HwGetVideoChildDescriptor(void* extension, VIDEO_CHILD_ENUM_INFO* child, VIDEO_CHILD_TYPE* type,
                                    UCHAR* descriptor, ULONG* uid, ULONG* unused);
VP_STATUS HwQueryInterface(void* extension, QUERY_INTERFACE* query);

// Runs while the system is going down, so it cannot wait for locks or page anything in; what it
// saves must fit in the `length` bytes at `buffer`.
void MpBugcheckCallback(void* extension, ULONG bugcheckCode, UCHAR* buffer, ULONG length);
inline constexpr ULONG kBugcheckThreadStuckInDriver = 0xEA;
inline constexpr ULONG kBugcheckDumpSize = 1168;

}  // namespace zrv::mini
