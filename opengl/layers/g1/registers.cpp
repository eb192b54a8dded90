#include "opengl/layers/g1/registers.h"

#include <array>

namespace zrv::gl::g1 {
namespace {

#define ZRV_WORD(name, index) ++count
#define ZRV_REGISTER(name, index) ++count
#define ZRV_FIELD(name, high, low, Type) ++count
#define ZRV_END_REGISTER() (void)0
constexpr size_t kRowCount = [] {
  size_t count = 0;
#include "opengl/layers/g1/registers.inc"
  return count;
}();
#undef ZRV_WORD
#undef ZRV_REGISTER
#undef ZRV_FIELD

#define ZRV_WORD(name, index) rows[count++] = {#name, index}
#define ZRV_REGISTER(name, index) rows[count++] = {#name, index}
#define ZRV_FIELD(name, high, low, Type) rows[count++] = {#name, 0, high, low, true}
constexpr std::array<RegisterListRow, kRowCount> kRows = [] {
  std::array<RegisterListRow, kRowCount> rows{};
  size_t count = 0;
#include "opengl/layers/g1/registers.inc"
  return rows;
}();
#undef ZRV_WORD
#undef ZRV_REGISTER
#undef ZRV_FIELD
#undef ZRV_END_REGISTER

}  // namespace

RegisterText Describe(RegisterWrite write) { return DescribeRegisterWrite(kRows, write); }

}  // namespace zrv::gl::g1
