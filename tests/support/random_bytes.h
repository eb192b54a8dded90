// Client memory of an exact size, for tests of code that must stay inside what it was given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zrv::test {

// Bytes that repeat for one seed. They fill their allocation, so AddressSanitizer reports the first byte past them.
std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed);

}  // namespace zrv::test
