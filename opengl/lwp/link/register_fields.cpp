#include "opengl/lwp/link/register_fields.h"

#include <bit>

namespace zrv::gl {
namespace {

struct Known {
  uint32_t field;
  uint32_t block;
  uint32_t word;
  uint32_t mask;
};

// The fields whose place is known here; every other row names no field until its register is defined.
constexpr Known kKnownFields[] = {
    {3, 4, 1, 0x0000000F},    {4, 4, 1, 0x000F0000},    {9, 2, 5, 0xFFFFFFFF},    {1357, 3, 0, 0x0000003F},
    {1358, 3, 0, 0x00001F00}, {1359, 3, 0, 0x00010000}, {1360, 3, 0, 0x00020000}, {1361, 3, 0, 0x00040000},
    {1362, 3, 0, 0x00080000}, {1363, 3, 0, 0x00F00000}, {1364, 3, 0, 0x07000000}, {1365, 3, 0, 0x78000000},
    {1366, 3, 0, 0x80000000}, {1367, 3, 1, 0x00000001}, {1368, 3, 1, 0x00000002}, {1369, 3, 1, 0x0000000C},
    {1370, 3, 1, 0x0000FF00}, {1371, 3, 2, 0x0000FFFF}, {1372, 3, 2, 0xFFFF0000},
};

constexpr auto kTable = [] {
  std::array<LwpRegisterField, kLwpRegisterFields> table{};
  for (const Known& k : kKnownFields) {
    table[k.field] = {k.block, k.word, k.mask, static_cast<uint32_t>(std::countr_zero(k.mask))};
  }
  return table;
}();

}  // namespace

const std::array<LwpRegisterField, kLwpRegisterFields> LwpRegisterFieldTable = kTable;

}  // namespace zrv::gl

namespace zrv::gl::link {

void SetRegisterField(LwpLinkRecord& record, uint32_t field, uint32_t value) {
  if (field >= kLwpRegisterFields) return;
  const LwpRegisterField& row = LwpRegisterFieldTable[field];
  if (row.mask == 0 || row.block >= kLwpRegisterBlocks || row.word >= kLwpRegisterBlockLengths[row.block]) return;
  uint32_t& word = record.blocks[row.block][1 + row.word];
  word = (word & ~row.mask) | ((value << row.shift) & row.mask);
}

}  // namespace zrv::gl::link
