#include "kernel/miniport/vox/mode_list.h"

#include "kernel/miniport/vox/registry.h"

namespace zrv::mini {
namespace {

template <typename List>
List ReadList(VoxInstance& vox, const char* name, bool bcd) {
  List list{.bcd = bcd};
  list.length = VoxReadMultipartList(*vox.service, name, BytesOf(list.bytes));
  return list;
}

}  // namespace

uint32_t VoxDecodeBcd(std::span<const uint8_t> digits) {
  uint32_t value = 0;
  for (uint8_t pair : digits) value = value * 100 + (pair >> 4) * 10 + (pair & 0xF);
  return value;
}

VoxModeRecord VoxDecodeModeListEntry(const ModeListEntry& entry, bool bcd) {
  const auto field = [&](size_t index) -> uint32_t {
    const std::span<const uint8_t> bytes = std::span(entry).subspan(index * sizeof(uint16_t), sizeof(uint16_t));
    return bcd ? VoxDecodeBcd(bytes) : LoadUnaligned<uint16_t>(bytes.data());
  };
  return {.width = field(0), .height = field(1), .bitsPerPixel = field(2), .refresh = field(3)};
}

bool VoxModeMatches(const VoxModeRecord& a, const VoxModeRecord& b) {
  const auto matches = [](uint32_t x, uint32_t y) { return x == y || x == 0 || y == 0; };
  return matches(a.width, b.width) && matches(a.height, b.height) && matches(a.bitsPerPixel, b.bitsPerPixel) &&
         matches(a.refresh, b.refresh);
}

ModeList VoxReadModeList(VoxInstance& vox, const char* name) {
  const ModeList decimal = VoxReadBcdModeList(vox, ValueName(name, "BCD").Text());
  return decimal.length != 0 ? decimal : ReadList<ModeList>(vox, name, /*bcd=*/false);
}

ModeList VoxReadBcdModeList(VoxInstance& vox, const char* name) { return ReadList<ModeList>(vox, name, /*bcd=*/true); }

void VoxReadDisplayRestrictedModes(VoxInstance& vox, VoxDisplayRecord& display) {
  if (const std::optional<ValueName> name = VoxBuildTypeKeyName(display.Type(), "RestrictedModesBCD")) {
    display.restrictedModes = ReadList<DisplayModeList>(vox, name->Text(), /*bcd=*/true);
  }
}

std::optional<VoxModeRecord> VoxReadBcdMode(VoxInstance& vox, const char* name) {
  const auto entry = VoxReadRecord<ModeListEntry>(*vox.service, name);
  if (!entry) return std::nullopt;
  return VoxDecodeModeListEntry(*entry, /*bcd=*/true);
}

}  // namespace zrv::mini
