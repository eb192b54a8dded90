// The third generation's texel formats that the units read through a format of their own: every format, sign and
// swizzle that is so read must give each texel the colour that its own decode gives it.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>

#include "platform/adapter/engine/g3/texture_units.h"

namespace sim::g3 {
namespace {

TEST(TexelFormats, ThoseReadAsTheUnitsOwnReadAsTheirOwnDecodeDoes) {
  std::mt19937 random(57);
  std::array<std::array<uint8_t, 16>, 64> elements{};
  for (auto& element : elements) {
    for (uint8_t& byte : element) byte = static_cast<uint8_t>(random());
  }
  elements[0].fill(0x00);
  elements[1].fill(0xFF);

  uint32_t matched = 0;
  for (uint32_t code = 0; code < 32; ++code) {
    for (const uint32_t signs : {0u, 1u, 8u, 0xFu}) {
      for (uint32_t swizzle = 0; swizzle < 1u << 12; ++swizzle) {
        const TexelFormat format{.code = code, .signs = signs, .swizzle = swizzle};
        const std::optional<texture::TexelCode> own = format.UnitsOwnCode();
        if (!own) continue;
        ++matched;
        ASSERT_EQ(texture::BytesPerElement(*own), format.ElementBytes()) << code << " " << swizzle;
        for (const auto& element : elements) {
          const texture::Rgba mine = format.Decode(element);
          const texture::Rgba theirs = texture::DecodeTexel(*own, element);
          ASSERT_EQ(mine, theirs) << "code " << code << " signs " << signs << " swizzle " << swizzle;
        }
      }
    }
  }
  // The common layouts are among them, each in more than one spelling of its swizzle.
  EXPECT_GT(matched, 8u);
  EXPECT_EQ(TexelFormat::Of(0x0C | (3u | 2u << 3 | 1u << 6 | 0u << 9) << 9).UnitsOwnCode(),
            texture::TexelCode::kArgb8888);
  // A signed component, or a swizzle that no format of the units has, is left to the general decode.
  EXPECT_EQ(TexelFormat::Of(0x0C | 1u << 5 | (3u | 2u << 3 | 1u << 6 | 0u << 9) << 9).UnitsOwnCode(), std::nullopt);
  EXPECT_EQ(TexelFormat::Of(0x0C | (3u | 1u << 3 | 1u << 6 | 0u << 9) << 9).UnitsOwnCode(), std::nullopt);
}

}  // namespace
}  // namespace sim::g3
