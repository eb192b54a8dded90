// Turns a transfer into the list of descriptors that the bus-master engine walks.
#pragma once

#include <cstdint>
#include <span>

namespace zrv::mini::mm {

inline constexpr uint32_t kMaxDescriptors = 1000;

struct Descriptor {
  static constexpr uint32_t kVipRead = 0x4000000;
  static constexpr uint32_t kVipWrite = 0x8000000;
  static constexpr uint32_t kLast = 0x80000000;
  static constexpr uint32_t kMaxLength = kVipRead - 1;

  uint32_t firstAddress;  // In video memory; a VIP transfer repeats the next.
  uint32_t memoryAddress;
  uint32_t command;  // The length, with the flags above.
  uint32_t reserved;
};
static_assert(sizeof(Descriptor) == 16);

struct PhysicalRun {
  uint32_t address;
  uint32_t length;
};

// A plain transfer is a single line.
struct TransferShape {
  uint8_t* memory;
  uint32_t videoOffset;
  uint32_t byteCount;
  uint32_t lineWidth;
  uint32_t videoPitch;
  uint32_t memoryPitch;
  bool contiguous;        // Whether the memory is known to be physically in one piece.
  uint32_t vipDirection;  // A flag of Descriptor, or 0 for video memory.

  // From the first byte to the last, on the side that has this pitch.
  uint64_t Extent(uint32_t pitch) const {
    const uint32_t fullLines = (byteCount - 1) / lineWidth;
    return uint64_t{fullLines} * pitch + (byteCount - fullLines * lineWidth);
  }
};

// False when the memory is in too many pieces, or one of them is out of the chip's reach.
bool FitsDescriptorList(const TransferShape& shape);

// Both areas have room for kMaxDescriptors, and the shape fits.
std::span<PhysicalRun> ListPhysicalRuns(const TransferShape& shape, PhysicalRun* runs);
void WriteDescriptors(const TransferShape& shape, std::span<const PhysicalRun> runs, uint32_t videoBase,
                      Descriptor* descriptors);

// Does with the processor what the chip would do: `video` is the start of video memory.
void CopyLines(const TransferShape& shape, const uint8_t* video);

}  // namespace zrv::mini::mm
