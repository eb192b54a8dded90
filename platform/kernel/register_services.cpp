// Register and port access, for the miniport and for whoever else has the registers mapped.

#include <ioaccess.h>
#include <video.h>

#include "platform/kernel/kernel.h"

namespace {

// Forwards register and port access to the DeviceSpace of the current Kernel. The routines differ
// in name and width only: they all end in Read or Write, and the pointer's type tells how many
// bytes to move. The kernel is looked up anew on each call, so nothing is kept here between
// accesses.
const sim::DeviceSpace& Devices() { return sim::Kernel::Current().devices; }

}  // namespace

UCHAR READ_REGISTER_UCHAR(const volatile UCHAR* address) { return Devices().Read(address); }
USHORT READ_REGISTER_USHORT(const volatile USHORT* address) { return Devices().Read(address); }
ULONG READ_REGISTER_ULONG(const volatile ULONG* address) { return Devices().Read(address); }
void WRITE_REGISTER_UCHAR(volatile UCHAR* address, UCHAR value) { Devices().Write(address, value); }
void WRITE_REGISTER_USHORT(volatile USHORT* address, USHORT value) { Devices().Write(address, value); }
void WRITE_REGISTER_ULONG(volatile ULONG* address, ULONG value) { Devices().Write(address, value); }

UCHAR VideoPortReadRegisterUchar(const UCHAR* address) { return Devices().Read(address); }
USHORT VideoPortReadRegisterUshort(const USHORT* address) { return Devices().Read(address); }
ULONG VideoPortReadRegisterUlong(const ULONG* address) { return Devices().Read(address); }
void VideoPortWriteRegisterUchar(PUCHAR address, UCHAR value) { Devices().Write(address, value); }
void VideoPortWriteRegisterUshort(PUSHORT address, USHORT value) { Devices().Write(address, value); }
void VideoPortWriteRegisterUlong(PULONG address, ULONG value) { Devices().Write(address, value); }

// A port arrives as a pointer and takes the same path as a register. Nothing marks the access as a
// port access, so DeviceSpace has only the address to go by.
UCHAR VideoPortReadPortUchar(const UCHAR* port) { return Devices().Read(port); }
ULONG VideoPortReadPortUlong(const ULONG* port) { return Devices().Read(port); }
void VideoPortWritePortUchar(PUCHAR port, UCHAR value) { Devices().Write(port, value); }
void VideoPortWritePortUshort(PUSHORT port, USHORT value) { Devices().Write(port, value); }
void VideoPortWritePortUlong(PULONG port, ULONG value) { Devices().Write(port, value); }
