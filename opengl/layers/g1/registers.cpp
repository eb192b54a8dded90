/*
 * Expands the shared register list into a table of rows, which turns a register write into
 * readable text.
 */
#include "opengl/layers/g1/registers.h"

#include <array>

namespace zrv::gl::g1 {
namespace {

#define ZRV_REGISTER_LIST "opengl/layers/g1/registers.inc"
#include "opengl/layers/common/register_rows.inc"

}  // namespace

RegisterText Describe(RegisterWrite write) { return DescribeRegisterWrite(kRegisterRows, write); }

}  // namespace zrv::gl::g1
