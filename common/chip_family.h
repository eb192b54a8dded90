// The chip families that the package knows, and constant sets of them.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace zrv {

// A family has no name but its number, which also crosses to the display driver in the adapter record.
enum class Family : uint32_t {
  kUnknown = 0,
  k5 = 5,
  k6 = 6,
  k7 = 7,
  k8 = 8,
  k22 = 22,
  k23 = 23,
  k24 = 24,
  k42 = 42,
  k43 = 43,
  k44 = 44,
  k45 = 45,
  k46 = 46,
  k47 = 47,
  k48 = 48,
  k49 = 49,
  k50 = 50,
  k51 = 51,
};

// The families that share a trait: `constexpr FamilySet kIntegratedFamilies{22, 23};`
class FamilySet {
 public:
  consteval FamilySet(std::initializer_list<unsigned> numbers) {
    for (unsigned number : numbers) members_ |= uint64_t{1} << number;
  }

  constexpr bool Contains(Family family) const {
    const auto number = static_cast<uint32_t>(family);
    return number < 64 && (members_ >> number & 1) != 0;
  }

 private:
  uint64_t members_ = 0;
};

}  // namespace zrv
