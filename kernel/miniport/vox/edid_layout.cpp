/*
 * Answers what can be told about an EDID from a few of its bytes: its length, the kind of display
 * and whether two copies agree. VoxGetEdidLength starts from VoxGetEdidSize, so both recognise the
 * same openings, and VoxFixEdidVersion changes only the recorded version, never the bytes.
 */
#include "kernel/miniport/vox/edid_layout.h"

#include <algorithm>

namespace zrv::mini {

uint32_t VoxGetEdidSize(std::span<const uint8_t> data) {
  if (data.size() < edid::kHeader.size()) return 0;
  if (std::ranges::equal(data.first(edid::kHeader.size()), edid::kHeader)) return edid::kBlockSize;
  return data[0] == edid2::kFirstByte ? edid2::kSize : 0;
}

uint32_t VoxGetEdidLength(std::span<const uint8_t> data) {
  const uint32_t size = VoxGetEdidSize(data);
  if (size != edid::kBlockSize || data.size() <= edid::kExtensionCount) return std::min<size_t>(size, data.size());
  // 300 bytes that announce 3 extensions have room for 2 whole blocks, so the length is 256.
  const size_t blocks = size_t{1} + data[edid::kExtensionCount];
  return static_cast<uint32_t>(std::min(data.size() / edid::kBlockSize, blocks) * edid::kBlockSize);
}

uint32_t VoxGetEdidDisplayKind(const EdidBuffer& buffer) {
  constexpr uint32_t kMajorVersionMask = 0xFF00;
  constexpr uint8_t kDigitalInput = 0x80;
  constexpr uint8_t kDigitalInterfaces = 0xF0;

  const auto kindFrom = [&](size_t offset, uint8_t digitalBits) -> uint32_t {
    if (buffer.size <= offset) return 0;
    return buffer.data[offset] & digitalBits ? kDigitalDisplays : kAnalogDisplays;
  };
  // The mask admits each minor version of 1, whereas version 2 has to match exactly.
  if ((buffer.version & kMajorVersionMask) == edid::kVersion1) return kindFrom(edid::kVideoInput, kDigitalInput);
  return buffer.version == edid2::kVersion ? kindFrom(edid2::kInterfaceType, kDigitalInterfaces) : 0;
}

void VoxFixEdidVersion(EdidBuffer& buffer) {
  constexpr uint32_t kClaimedVersion = 0x201;
  constexpr uint32_t kManufacturer = 0xF022;
  constexpr uint32_t kProduct = 0x0486;
  constexpr uint8_t kProductSeries = 0xEA;

  if (buffer.size == edid::kBlockSize && buffer.version == kClaimedVersion &&
      EdidWord(buffer, edid::kManufacturer) == kManufacturer &&
      (EdidWord(buffer, edid::kProduct) == kProduct || buffer.data[edid::kProduct] == kProductSeries)) {
    buffer.version = edid::kVersion1_2;
  }
}

bool VoxEdidEqual(const EdidBuffer& a, const EdidBuffer& b) {
  // An empty buffer equals nothing, not even another empty one. The size is checked against the
  // array before the bytes are compared.
  return a.size != 0 && a.size <= a.data.size() && a.size == b.size && a.version == b.version &&
         std::equal(a.data.begin(), a.data.begin() + a.size, b.data.begin());
}

}  // namespace zrv::mini
