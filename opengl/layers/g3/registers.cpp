#include "opengl/layers/g3/registers.h"

#include <algorithm>
#include <array>

namespace zrv::gl::g3 {
namespace {

namespace state_registers {
#define ZRV_REGISTER_LIST "opengl/layers/g3/registers.inc"
#include "opengl/layers/common/register_rows.inc"
}  // namespace state_registers

namespace input_registers {
#define ZRV_REGISTER_LIST "opengl/layers/g3/input_regs.inc"
#include "opengl/layers/common/register_rows.inc"
}  // namespace input_registers

// Both lists as one: a register's fields follow it in either.
constexpr auto kRows = [] {
  std::array<RegisterListRow, state_registers::kRegisterRowCount + input_registers::kRegisterRowCount> rows{};
  const auto end = std::ranges::copy(state_registers::kRegisterRows, rows.begin()).out;
  std::ranges::copy(input_registers::kRegisterRows, end);
  return rows;
}();

}  // namespace

RegisterText Describe(RegisterWrite write) { return DescribeRegisterWrite(kRows, write); }

}  // namespace zrv::gl::g3
