// Access to device registers and I/O ports through a mapping, from kernel or user mode. A mapped register aperture is
// not memory: it can be reached only through these functions.
#pragma once

#include <windef.h>

extern "C" {
UCHAR READ_REGISTER_UCHAR(const volatile UCHAR* address);
USHORT READ_REGISTER_USHORT(const volatile USHORT* address);
ULONG READ_REGISTER_ULONG(const volatile ULONG* address);
void WRITE_REGISTER_UCHAR(volatile UCHAR* address, UCHAR value);
void WRITE_REGISTER_USHORT(volatile USHORT* address, USHORT value);
void WRITE_REGISTER_ULONG(volatile ULONG* address, ULONG value);
}
