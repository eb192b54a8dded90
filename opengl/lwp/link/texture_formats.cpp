#include "opengl/lwp/link/texture_formats.h"

#include "opengl/lwp/microcode/format.h"

namespace zrv::gl::link {
namespace {

using microcode::DataFormat;

struct Row {
  uint32_t code;
  DataFormat format;
  uint32_t bits;
  std::array<uint8_t, 4> swizzle = {0, 1, 2, 3};
  std::array<uint8_t, 4> modes = {};
  uint8_t flag = 0;
};

constexpr std::array<uint8_t, 4> kSwapRedBlue{2, 1, 0, 3};
constexpr std::array<uint8_t, 4> kSwapRedBlueOpaque{2, 1, 0, 5};
constexpr std::array<uint8_t, 4> kOpaque{0, 1, 2, 5};
constexpr std::array<uint8_t, 4> kTwoOpaque{0, 1, 5, 5};
constexpr std::array<uint8_t, 4> kFirstTwoOpaqueAlpha{0, 1, 5, 3};
constexpr std::array<uint8_t, 4> kAlphaOnly{4, 4, 4, 3};
constexpr std::array<uint8_t, 4> kBroadcast{0, 0, 0, 0};
constexpr std::array<uint8_t, 4> kLuminance{0, 0, 0, 5};
constexpr std::array<uint8_t, 4> kLuminanceAlpha{0, 0, 0, 3};
constexpr std::array<uint8_t, 4> kAll{0, 1, 2, 3};
constexpr std::array<uint8_t, 4> kSigned2{1, 1, 0, 0};
constexpr std::array<uint8_t, 4> kSigned3{1, 1, 1, 0};
constexpr std::array<uint8_t, 4> kSigned4{1, 1, 1, 1};

constexpr Row kRows[] = {
    {0x1000, DataFormat::k8, 8},
    {0x1001, DataFormat::k88, 16},
    {0x1002, DataFormat::k88, 16, {1, 0, 2, 3}},
    {0x1003, DataFormat::k8, 8, kAll, {}, 1},
    {0x1004, DataFormat::k88, 16, kAll, {}, 1},
    {0x1005, DataFormat::k88, 16, {1, 0, 2, 3}, {}, 1},
    {0x1006, DataFormat::k565, 16, kSwapRedBlueOpaque},
    {0x1007, DataFormat::k1555, 16, kSwapRedBlue},
    {0x1008, DataFormat::k1555, 16, kSwapRedBlueOpaque},
    {0x1009, DataFormat::k4444, 16, kSwapRedBlue},
    {0x100A, DataFormat::k4444, 16, kSwapRedBlueOpaque},
    {0x100B, DataFormat::k8888, 32},
    {0x100C, DataFormat::k8888, 32, kOpaque},
    {0x100D, DataFormat::k8888, 32, kSwapRedBlue},
    {0x100E, DataFormat::k8888, 32, kSwapRedBlueOpaque},
    {0x100F, DataFormat::k1616, 32, kTwoOpaque},
    {0x1010, DataFormat::k16161616, 64},
    {0x1011, DataFormat::k16161616, 64, kFirstTwoOpaqueAlpha},
    {0x1012, DataFormat::k16161616, 64, kSwapRedBlue},
    {0x1013, DataFormat::k16161616, 64, kSwapRedBlueOpaque},
    {0x1014, DataFormat::k32323232, 128},
    {0x1015, DataFormat::k32323232, 128, kFirstTwoOpaqueAlpha},
    {0x1016, DataFormat::k32323232, 128, kSwapRedBlue},
    {0x1017, DataFormat::k32323232, 128, kSwapRedBlueOpaque},
    {0x1018, DataFormat::k2101010, 32},
    {0x1019, DataFormat::k2101010, 32, kSwapRedBlue},
    {0x101A, DataFormat::k8, 8, kAlphaOnly},
    {0x101B, DataFormat::k16, 16, kAlphaOnly},
    {0x101C, DataFormat::k32, 32, kAlphaOnly},
    {0x101D, DataFormat::k8, 8, kBroadcast},
    {0x101E, DataFormat::k16, 16, kBroadcast},
    {0x101F, DataFormat::k32, 32, kBroadcast},
    {0x1020, DataFormat::k8, 8, kLuminance},
    {0x1021, DataFormat::k16, 16, kLuminance},
    {0x1022, DataFormat::k32, 32, kLuminance},
    {0x1023, DataFormat::k88, 16, kLuminanceAlpha},
    {0x1024, DataFormat::k1616, 32, kLuminanceAlpha},
    {0x1025, DataFormat::k3232, 64, kLuminanceAlpha},
    {0x1026, DataFormat::k88, 16, kTwoOpaque, kSigned2},
    {0x1027, DataFormat::k1616, 32, kTwoOpaque, kSigned2},
    {0x1028, DataFormat::k8888, 32, kAll, kSigned4},
    {0x1029, DataFormat::k16161616, 64, kAll, kSigned4},
    {0x102A, DataFormat::k2101010, 32, kAll, kSigned3},
    {0x102B, DataFormat::k101111, 32, kOpaque, kSigned3},
    {0x102C, DataFormat::k111110, 32, kOpaque, kSigned3},
    {0x102D, DataFormat::k655, 16, kOpaque, kSigned2},
    {0x102E, DataFormat::k8888, 32, kOpaque, kSigned2},
    {0x102F, DataFormat::k16Float, 16},
    {0x1030, DataFormat::k1616Float, 32},
    {0x1031, DataFormat::k16161616Float, 64},
    {0x1032, DataFormat::k32Float, 32},
    {0x1033, DataFormat::k3232Float, 64},
    {0x1034, DataFormat::k32323232Float, 128},
    {0x1035, DataFormat::kDxt1, 64},
    {0x1036, DataFormat::kDxt23, 128},
    {0x1037, DataFormat::kDxt23, 128},
    {0x1038, DataFormat::k45, 128},
    {0x1039, DataFormat::k45, 128},
    {0x103A, DataFormat::kCr, 32, kAll, {}, 1},
    {0x103B, DataFormat::kY1, 32, kAll, {}, 1},
    {0x1046, DataFormat::k16Mpeg, 16, kAll, kSigned4},
    {0x1047, DataFormat::k1616Mpeg, 32, kAll, kSigned4},
    {0x1048, DataFormat::k16MpegInterlaced, 16, kAll, kSigned4},
    {0x1049, DataFormat::k1616Interlaced, 32, kAll, kSigned4},
};

constexpr auto kDescriptors = [] {
  std::array<TextureDescriptor, kTextureFormatCodes + 1> table{};  // The last row stands for every other code.
  for (const Row& row : kRows) {
    table[row.code - kFirstTextureFormat] = {static_cast<uint32_t>(row.format), row.bits, row.modes, row.flag,
                                             row.swizzle};
  }
  return table;
}();

struct SurfaceRow {
  uint32_t first;
  uint32_t last;
  DataFormat format;
};

constexpr SurfaceRow kSurfaceRows[] = {
    {0x2000, 0x2000, DataFormat::k565},
    {0x2001, 0x2002, DataFormat::k1555},
    {0x2003, 0x2004, DataFormat::k4444},
    {0x2005, 0x2008, DataFormat::k8888},
    {0x2009, 0x2009, DataFormat::k1616},
    {0x200A, 0x200D, DataFormat::k16161616},
    {0x200E, 0x200F, DataFormat::k2101010},
    {0x2010, 0x2010, DataFormat::k8},
    {0x2011, 0x2011, DataFormat::k16},
    {0x2012, 0x2012, DataFormat::k8},
    {0x2013, 0x2013, DataFormat::k16},
    {0x2014, 0x2014, DataFormat::k8},
    {0x2015, 0x2015, DataFormat::k16},
    {0x2016, 0x2016, DataFormat::k88},
    {0x2017, 0x2017, DataFormat::k1616},
    {0x2018, 0x2018, DataFormat::k88},
    {0x2019, 0x2019, DataFormat::k1616},
    {0x201A, 0x201A, DataFormat::k8888},
    {0x201B, 0x201B, DataFormat::k16161616},
    {0x201C, 0x201C, DataFormat::k2101010},
    {0x201D, 0x201D, DataFormat::k101111},
    {0x201E, 0x201E, DataFormat::k111110},
    {0x201F, 0x201F, DataFormat::k655},
    {0x2020, 0x2020, DataFormat::k8888},
    {0x2021, 0x2021, DataFormat::k16Float},
    {0x2022, 0x2022, DataFormat::k1616Float},
    {0x2023, 0x2023, DataFormat::k16161616Float},
    {0x2024, 0x2024, DataFormat::k32Float},
    {0x2025, 0x2025, DataFormat::k3232Float},
    {0x2026, 0x2026, DataFormat::k32323232Float},
};

constexpr auto kSurfaceFormats = [] {
  std::array<uint8_t, kSurfaceFormatCodes> table{};
  for (const SurfaceRow& row : kSurfaceRows) {
    for (uint32_t code = row.first; code <= row.last; ++code)
      table[code - kFirstSurfaceFormat] = static_cast<uint8_t>(row.format);
  }
  return table;
}();
static_assert([] {
  for (uint8_t format : kSurfaceFormats)
    if (format == 0) return false;
  return true;
}());

}  // namespace

const TextureDescriptor& DescribeTexture(uint32_t code) {
  uint32_t index = code - kFirstTextureFormat;
  return kDescriptors[index < kTextureFormatCodes ? index : kTextureFormatCodes];
}

uint32_t TextureDataFormat(uint32_t code) { return DescribeTexture(code).format; }

bool SurfaceDataFormat(uint32_t code, uint32_t& format) {
  uint32_t index = code - kFirstSurfaceFormat;
  if (index >= kSurfaceFormatCodes) return false;
  format = kSurfaceFormats[index];
  return true;
}

}  // namespace zrv::gl::link
