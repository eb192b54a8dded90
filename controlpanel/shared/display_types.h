// The miniport numbers its displays in the order it made them (bit n of a display vector is display n), while the
// pages reason in display types (analogue monitor, built-in panel, TV, flat panel). A DisplayTypeMap asks the
// miniport what each display is and converts between the two.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>

namespace zrv::page {

class DisplayTypeMap {
 public:
  static constexpr int kDisplays = 32;

  // Asks for every display of the device context's adapter. A display that cannot be asked keeps its bit as its
  // type, which is what the two numberings agree on.
  explicit DisplayTypeMap(HDC dc);

  uint32_t TypesOf(uint32_t displays) const;
  // The displays of those types.
  uint32_t DisplaysOf(uint32_t types) const;

 private:
  std::array<uint32_t, kDisplays> typeOf_{};
};

}  // namespace zrv::page
