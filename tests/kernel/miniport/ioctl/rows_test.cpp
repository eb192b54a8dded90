#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>

#include "common/ioctl_codes.h"
#include "kernel/miniport/ioctl/request.h"

namespace zrv::test {
namespace {

// An I/O control code's function number lies in its bits 2 to 13; from 0x800 on it is the vendor's own.
constexpr bool IsPrivate(uint32_t code) { return (code >> 2 & 0xFFF) >= 0x800; }

std::map<uint32_t, int> RowsByCode() {
  std::map<uint32_t, int> rows;
  for (const auto topic : mini::kRequestTopics) {
    for (const mini::RequestRow& row : topic()) ++rows[row.code];
  }
  return rows;
}

// The display driver sends every code of the shared list: each must reach one handler, and no two rows may compete
// for a code, as the dispatcher would serve only the first that it found.
TEST(RequestRows, EveryCodeHasExactlyOneRowAndEveryPrivateRowIsListed) {
  std::map<uint32_t, int> rows = RowsByCode();
  std::set<uint32_t> listed;
#define ZRV_PRIVATE_REQUEST_CODE(name, code) \
  EXPECT_EQ(rows[code], 1) << #name;         \
  EXPECT_TRUE(listed.insert(code).second) << #name " repeats a code";
  ZRV_PRIVATE_REQUESTS(ZRV_PRIVATE_REQUEST_CODE)
#undef ZRV_PRIVATE_REQUEST_CODE

  for (const auto& [code, count] : rows) {
    EXPECT_EQ(count, 1) << std::hex << code;
    if (IsPrivate(code)) {
      EXPECT_TRUE(listed.contains(code)) << std::hex << code << " is served but not listed";
    }
  }
  for (const uint32_t code : listed) EXPECT_TRUE(IsPrivate(code)) << std::hex << code;
}

}  // namespace
}  // namespace zrv::test
