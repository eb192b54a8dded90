/*
 * Bounds-checked access to a BIOS image, in which every byte, including those compared by Matches
 * and Find, is fetched through Read.
 */
#include "kernel/miniport/support/bios_reader.h"

#include <video.h>

#include <algorithm>

namespace zrv::mini {

BiosReader BiosReader::At(uint32_t offset) const {
  // Refusing an offset equal to the remainder keeps position_ below the length, so remaining()
  // cannot wrap.
  if (offset >= remaining()) return {};
  BiosReader moved = *this;
  moved.position_ += offset;
  return moved;
}

BiosReader BiosReader::Table(uint32_t imageOffset) const {
  if (imageOffset == 0) return {};
  return BiosReader(image_, length_, storage_).At(imageOffset);
}

bool BiosReader::Read(uint32_t offset, std::span<uint8_t> out) const {
  // Subtracting, rather than adding offset and size, avoids overflow with huge offsets.
  if (offset >= remaining() || out.size() > remaining() - offset) return false;
  const uint8_t* source = image_ + position_ + offset;
  if (storage_ == Storage::kMemoryCopy) {
    std::copy_n(source, out.size(), out.begin());
  } else {
    for (uint8_t& byte : out) byte = VideoPortReadRegisterUchar(const_cast<uint8_t*>(source++));
  }
  return true;
}

bool BiosReader::Matches(uint32_t offset, std::string_view text) const {
  return std::ranges::all_of(text, [&](char letter) { return Byte(offset++) == static_cast<uint8_t>(letter); });
}

std::optional<uint32_t> BiosReader::Find(std::string_view text, uint32_t limit) const {
  limit = std::min(limit, remaining());
  // Empty text is found at 0, even by an empty reader.
  for (uint32_t offset = 0; offset + text.size() <= limit; ++offset) {
    if (Matches(offset, text)) return offset;
  }
  return std::nullopt;
}

}  // namespace zrv::mini
