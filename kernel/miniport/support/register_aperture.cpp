/*
 * Adds a register's byte offset to the mapped base and passes the address to the port driver's
 * routine of the matching width. The handle must come from a live mapping, and the offset must lie
 * inside it, aligned to the width of the access.
 */
#include "kernel/miniport/support/register_aperture.h"

#include <video.h>

namespace zrv::mini {

uint32_t RegisterAperture::Read(ChipRegister reg) const {
  return VideoPortReadRegisterUlong(reinterpret_cast<ULONG*>(base_ + reg.offset));
}

uint16_t RegisterAperture::ReadWord(ChipRegister reg) const {
  return VideoPortReadRegisterUshort(reinterpret_cast<USHORT*>(base_ + reg.offset));
}

uint8_t RegisterAperture::ReadByte(ChipRegister reg) const { return VideoPortReadRegisterUchar(base_ + reg.offset); }

void RegisterAperture::Write(ChipRegister reg, uint32_t value) const {
  VideoPortWriteRegisterUlong(reinterpret_cast<ULONG*>(base_ + reg.offset), value);
}

void RegisterAperture::WriteWord(ChipRegister reg, uint16_t value) const {
  VideoPortWriteRegisterUshort(reinterpret_cast<USHORT*>(base_ + reg.offset), value);
}

void RegisterAperture::WriteByte(ChipRegister reg, uint8_t value) const {
  VideoPortWriteRegisterUchar(base_ + reg.offset, value);
}

}  // namespace zrv::mini
