// What multimedia hardware the board carries, from two tables of the video BIOS, and the child devices that follow.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "common/bit_field.h"
#include "kernel/miniport/mm/client_interfaces.h"

namespace zrv::mini::mm {

struct BoardTable {
  uint32_t revision = 0;
  uint32_t length = 0;
  std::array<uint8_t, 40> data{};  // Zero beyond the length.

  std::span<const uint8_t> Bytes() const { return std::span(data).first(length); }
};

enum class Detected : uint32_t {
  kTuner = 0x2,
  kDecoder = 0x4,
  kVipDecoder = 0x20,
  kVipDecoderAudio = 0x40,
  kClosedCaptions = 0x80,
  kAudio = 0x100,
  kListedTunerExtra = 0x200,
  kUnlistedTuner = 0x400,
};

struct CaptureHardware {
  Flags<Detected> bits;
  uint16_t decoderType = 0;
};

struct Board {
  bool HasTable() const { return hardware.length != 0 || multimedia.length != 0; }
  uint32_t I2cType() const { return BitField<3, 0>::Get(hardware.data[0]); }
  bool BitBangsI2c() const { return Bit<7>::Get(hardware.data[0]); }
  uint8_t CapturePortWiring() const { return hardware.data[2]; }
  uint8_t VipClass() const { return hardware.data[3]; }

  BoardTable hardware;
  BoardTable multimedia;
  uint32_t coreClockKhz = 0;  // 0 when it is not known.
  CaptureHardware detected;
};

// Also finds the clocks, and publishes all of it in the registry for the capture drivers.
void ReadBoardTables(MmInstance& mm);

NTSTATUS MmGetTable(void* instance, MmTableType type, void* buffer, uint32_t* length);
NTSTATUS MmGetMultimediaTable(void* instance, void* buffer, uint32_t* length);
NTSTATUS MmGetHardwareInfoTable(void* instance, void* buffer, uint32_t* length);
NTSTATUS GetMultimediaTableOfDevice(void* deviceObject, void* buffer, uint32_t* length);
NTSTATUS MmGetBoardValue(void* instance, MmTableType type, uint32_t* revision);

// Nothing without a decoder of a known type.
std::optional<CaptureHardware> ClassifyCaptureHardware(uint8_t decoderId, uint8_t probeByte, const BoardTable& table);
void DetectCaptureHardware(MmInstance& mm);

MmChildRoutine MmGetChildDescriptor;

}  // namespace zrv::mini::mm
