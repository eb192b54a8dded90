// Where each numbered register field of a link record lives: the state words 0-1332 are fields of the same number, and
// the numbers from 1333 up name fields that the link computes itself. A row whose mask is 0 names no field.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/lwp/library/link_record.h"

namespace zrv::gl {

inline constexpr uint32_t kLwpRegisterFields = 1488;

// Block 0-7, word counted after the block's header, the field's bits and the number of its lowest bit.
struct LwpRegisterField {
  uint32_t block;
  uint32_t word;
  uint32_t mask;
  uint32_t shift;
};

extern const std::array<LwpRegisterField, kLwpRegisterFields> LwpRegisterFieldTable;

}  // namespace zrv::gl

namespace zrv::gl::link {

// The field's bits of its word become the low bits of value; a number past the table or a row without a field
// changes nothing.
void SetRegisterField(LwpLinkRecord& record, uint32_t field, uint32_t value);

}  // namespace zrv::gl::link
