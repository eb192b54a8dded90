#include "opengl/lwp/link/register_fields.h"

#include "opengl/lwp/library/state_layout.h"
#include "opengl/lwp/link/word_bits.h"

namespace zrv::gl {
namespace {

// A field's place: block, word after the block's header, lowest bit and width.
struct Place {
  uint32_t field;
  uint32_t block;
  uint32_t word;
  uint32_t low;
  uint32_t width;
};

// Each state word that is copied unchanged has the width of the values the layer writes into it: 32 bits for
// addresses and floats, 16 for coordinates, sizes, stencil values and masks, the width of the code for a switch or an
// enumerant. A word the layer never writes takes its siblings' width when it has some (the colour masks of the third
// and fourth targets, the back faces' stencil), else 16 bits. Block 1 is never loaded and word 7 of block 0 is not
// written inline, so neither holds a field; neither do the bits that the translation computes.
constexpr Place kPlaces[] = {
    // Block 0: colour, depth and auxiliary surfaces.
    {1010, 0, 2, 0, 1},
    {1012, 0, 2, 1, 1},
    {1008, 0, 2, 3, 1},
    {1013, 0, 3, 0, 32},
    {18, 0, 4, 0, 1},
    {19, 0, 4, 1, 1},
    {20, 0, 4, 2, 3},
    {28, 0, 4, 16, 16},
    {29, 0, 5, 0, 32},
    {32, 0, 6, 27, 1},
    {34, 0, 6, 28, 1},
    {53, 0, 6, 29, 1},
    {35, 0, 6, 30, 1},
    {57, 0, 6, 31, 1},
    {1041, 0, 10, 0, 16},
    {1042, 0, 10, 16, 16},
    {33, 0, 12, 0, 32},
    {54, 0, 14, 0, 32},
    {1020, 0, 16, 0, 32},
    {1044, 0, 18, 0, 32},
    // Block 2: stencil, colour masks, blend colour, alpha reference, fog colour.
    {37, 2, 1, 0, 1},
    {41, 2, 1, 4, 3},
    {38, 2, 1, 8, 3},
    {39, 2, 1, 12, 3},
    {40, 2, 1, 16, 3},
    {45, 2, 2, 0, 1},
    {49, 2, 2, 4, 3},
    {46, 2, 2, 8, 3},
    {47, 2, 2, 12, 3},
    {48, 2, 2, 16, 3},
    {42, 2, 3, 0, 16},
    {43, 2, 3, 16, 16},
    {992, 2, 4, 0, 1},
    {993, 2, 4, 1, 1},
    {994, 2, 4, 2, 1},
    {995, 2, 4, 3, 1},
    {996, 2, 4, 4, 1},
    {997, 2, 4, 5, 1},
    {998, 2, 4, 6, 1},
    {999, 2, 4, 7, 1},
    {1000, 2, 4, 8, 1},
    {1001, 2, 4, 9, 1},
    {1002, 2, 4, 10, 1},
    {1003, 2, 4, 11, 1},
    {1004, 2, 4, 12, 1},
    {1005, 2, 4, 13, 1},
    {1006, 2, 4, 14, 1},
    {1007, 2, 4, 15, 1},
    {9, 2, 5, 0, 32},
    {10, 2, 6, 0, 32},
    {11, 2, 7, 0, 32},
    {12, 2, 8, 0, 32},
    {44, 2, 9, 0, 16},
    {52, 2, 9, 16, 16},
    {50, 2, 10, 0, 16},
    {51, 2, 10, 16, 16},
    {14, 2, 11, 0, 32},
    {130, 2, 12, 0, 32},
    {131, 2, 13, 0, 32},
    {132, 2, 14, 0, 32},
    {128, 2, 15, 0, 1},
    {16, 2, 15, 16, 16},
    {124, 2, 16, 0, 32},
    {125, 2, 17, 0, 32},
    {126, 2, 18, 0, 32},
    {127, 2, 19, 0, 32},
    {55, 2, 20, 0, 16},
    {56, 2, 20, 16, 16},
    // Block 3: beside the programs' words.
    {1054, 3, 3, 0, 1},
    {1055, 3, 3, 1, 1},
    {1324, 3, 3, 16, 16},
    {98, 3, 4, 0, 16},
    {107, 3, 4, 16, 16},
    // Block 4: blending, alpha test, raster operation.
    {3, 4, 1, 0, 4},
    {7, 4, 1, 4, 3},
    {5, 4, 1, 8, 4},
    {4, 4, 1, 16, 4},
    {8, 4, 1, 20, 3},
    {6, 4, 1, 24, 4},
    {15, 4, 2, 0, 3},
    {13, 4, 2, 3, 1},
    {17, 4, 2, 16, 8},
    {58, 4, 0, 0, 16},
    {36, 4, 0, 16, 16},
    {27, 4, 3, 0, 16},
    {1009, 4, 3, 16, 16},
    {101, 4, 6, 0, 16},
    {102, 4, 6, 16, 16},
    // Block 5: primitive set-up, viewport, scissor, polygon offset, stipple.
    {114, 5, 1, 0, 1},
    {115, 5, 1, 1, 1},
    {116, 5, 1, 2, 1},
    {117, 5, 1, 3, 1},
    {118, 5, 1, 4, 1},
    {119, 5, 1, 5, 1},
    {120, 5, 1, 6, 1},
    {121, 5, 1, 7, 1},
    {122, 5, 1, 8, 1},
    {64, 5, 1, 9, 1},
    {65, 5, 1, 10, 1},
    {66, 5, 1, 11, 1},
    {67, 5, 1, 12, 1},
    {946, 5, 1, 13, 1},
    {947, 5, 1, 14, 2},
    {948, 5, 1, 16, 2},
    {951, 5, 1, 18, 1},
    {957, 5, 1, 19, 1},
    {21, 5, 1, 20, 1},
    {24, 5, 1, 21, 1},
    {953, 5, 1, 24, 8},
    {952, 5, 2, 16, 16},
    {108, 5, 3, 0, 32},
    {109, 5, 4, 0, 32},
    {110, 5, 5, 0, 32},
    {111, 5, 6, 0, 32},
    {112, 5, 7, 0, 32},
    {113, 5, 8, 0, 32},
    {60, 5, 9, 0, 16},
    {61, 5, 9, 16, 16},
    {62, 5, 10, 0, 16},
    {63, 5, 10, 16, 16},
    {22, 5, 11, 0, 32},
    {23, 5, 12, 0, 32},
    {25, 5, 13, 0, 32},
    {26, 5, 14, 0, 32},
    {954, 5, 15, 0, 32},
    {955, 5, 16, 0, 32},
    {956, 5, 17, 0, 16},
    {103, 5, 17, 16, 16},
    {104, 5, 18, 0, 16},
    {105, 5, 18, 16, 16},
    {106, 5, 19, 0, 16},
    // Block 6: multisampling and the words of the surfaces beside the sampled one.
    {1319, 6, 1, 3, 1},
    {1011, 6, 0, 0, 32},
    {1015, 6, 2, 0, 32},
    {31, 6, 3, 0, 32},
    {138, 6, 4, 0, 16},
    {139, 6, 4, 16, 16},
    {140, 6, 5, 0, 16},
    {141, 6, 5, 16, 16},
    {142, 6, 6, 0, 16},
    {143, 6, 6, 16, 16},
    {144, 6, 9, 0, 16},
    {145, 6, 9, 16, 16},
    {146, 6, 10, 0, 16},
    {147, 6, 10, 16, 16},
    {148, 6, 12, 0, 16},
    {149, 6, 12, 16, 16},
    {150, 6, 13, 0, 16},
    {151, 6, 13, 16, 16},
    {152, 6, 14, 0, 16},
    {153, 6, 14, 16, 16},
    {1299, 6, 15, 0, 16},
    {1300, 6, 15, 16, 16},
    {1301, 6, 16, 0, 16},
    {1302, 6, 16, 16, 16},
    {1303, 6, 17, 0, 16},
    {1304, 6, 17, 16, 16},
    {1305, 6, 19, 0, 16},
    {1306, 6, 19, 16, 16},
    {1307, 6, 20, 0, 16},
    {1308, 6, 20, 16, 16},
    {1309, 6, 21, 0, 16},
    {1310, 6, 21, 16, 16},
    {1311, 6, 25, 0, 16},
    {1312, 6, 25, 16, 16},
    // Block 7: the enables of the six clip planes, their equations (four floats each), then the rest of the words
    // above.
    {68, 7, 0, 0, 1},
    {73, 7, 0, 1, 1},
    {78, 7, 0, 2, 1},
    {83, 7, 0, 3, 1},
    {88, 7, 0, 4, 1},
    {93, 7, 0, 5, 1},
    {69, 7, 1, 0, 32},
    {70, 7, 2, 0, 32},
    {71, 7, 3, 0, 32},
    {72, 7, 4, 0, 32},
    {74, 7, 5, 0, 32},
    {75, 7, 6, 0, 32},
    {76, 7, 7, 0, 32},
    {77, 7, 8, 0, 32},
    {79, 7, 9, 0, 32},
    {80, 7, 10, 0, 32},
    {81, 7, 11, 0, 32},
    {82, 7, 12, 0, 32},
    {84, 7, 13, 0, 32},
    {85, 7, 14, 0, 32},
    {86, 7, 15, 0, 32},
    {87, 7, 16, 0, 32},
    {89, 7, 17, 0, 32},
    {90, 7, 18, 0, 32},
    {91, 7, 19, 0, 32},
    {92, 7, 20, 0, 32},
    {94, 7, 21, 0, 32},
    {95, 7, 22, 0, 32},
    {96, 7, 23, 0, 32},
    {97, 7, 24, 0, 32},
    {1313, 7, 25, 0, 16},
    {1314, 7, 25, 16, 16},
    {1315, 7, 26, 0, 16},
    {1316, 7, 26, 16, 16},
    {1317, 7, 27, 0, 16},
    // Fields the link computes: block 3's program words.
    {1357, 3, 0, 0, 6},
    {1358, 3, 0, 8, 5},
    {1359, 3, 0, 16, 1},
    {1360, 3, 0, 17, 1},
    {1361, 3, 0, 18, 1},
    {1362, 3, 0, 19, 1},
    {1363, 3, 0, 20, 4},
    {1364, 3, 0, 24, 3},
    {1365, 3, 0, 27, 4},
    {1366, 3, 0, 31, 1},
    {1367, 3, 1, 0, 1},
    {1368, 3, 1, 1, 1},
    {1369, 3, 1, 2, 2},
    {1370, 3, 1, 8, 8},
    {1371, 3, 2, 0, 16},
    {1372, 3, 2, 16, 16},
};

// Bits that the translation computes from several words or in a form of the chip's own.
struct Computed {
  uint32_t block;
  uint32_t word;
  uint32_t mask;
};
constexpr Computed kComputed[] = {
    {0, 2, 0x00083F00},  {0, 15, 0x00083F00}, {0, 17, 0x00083F00}, {0, 19, 0x00083F00}, {0, 4, 0x00003F00},
    {0, 6, 0x07FFFFFF},  {0, 8, 0xFFFFFFFF},  {0, 9, 0xFFFFFFFF},  {0, 11, 0xFFFFFFFF}, {3, 2, 0xFFFF0000},
    {4, 1, 0x20002000},  {4, 2, 0x000000C0},  {5, 0, 0xFFFFFFFF},  {5, 2, 0x0000FFFF},  {6, 1, 0x00000007},
    {6, 24, 0x3FFF3FFF}, {6, 26, 0xFFFFFFFF}, {6, 27, 0xFF177F03}, {6, 28, 0xFFFFFFFF}, {6, 29, 0xFFFFFFFF},
    {6, 30, 0x07FFFFFF}, {6, 31, 0x00073F00},
};

constexpr bool IsPartOfTheLink(uint32_t field) { return field >= LWP_STATE_WORD_COUNT; }

constexpr bool PlacesAreSound() {
  for (const Place& p : kPlaces) {
    if (p.field >= kLwpRegisterFields || p.width == 0 || p.low + p.width > 32) return false;
    if (p.block >= kLwpRegisterBlocks || p.word >= kLwpRegisterBlockLengths[p.block]) return false;
    if (IsPartOfTheLink(p.field)) continue;
    if (p.block == 1 || (p.block == 0 && p.word == 7)) return false;
    uint32_t mask = link::FieldMask(p.low, p.width);
    for (const Computed& c : kComputed) {
      if (c.block == p.block && c.word == p.word && (c.mask & mask) != 0) return false;
    }
  }
  for (const Place& p : kPlaces) {
    for (const Place& q : kPlaces) {
      if (&p == &q) continue;
      if (p.field == q.field) return false;
      if (p.block != q.block || p.word != q.word) continue;
      if ((link::FieldMask(p.low, p.width) & link::FieldMask(q.low, q.width)) != 0) return false;
    }
  }
  return true;
}
static_assert(PlacesAreSound());

constexpr auto kTable = [] {
  std::array<LwpRegisterField, kLwpRegisterFields> table{};
  for (const Place& p : kPlaces) table[p.field] = {p.block, p.word, link::FieldMask(p.low, p.width), p.low};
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
