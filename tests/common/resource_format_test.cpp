#include "common/resource_format.h"

#include <gtest/gtest.h>

namespace zrv {
namespace {

// A translated or damaged string may hold any conversion; only the one blank that fits the value is filled.
TEST(ResourceFormat, FillsOnlyTheFirstBlankOfTheValuesKind) {
  const struct {
    const char* text;
    const char* filled;
  } kNumbers[] = {
      {"Up to %dx%d", "Up to 2048x%d"},
      {"%s pixels: %04X", "%s pixels: 0800"},
      {"%n%p%f %u", "%n%p%f 2048"},
      {"100%% at %-6d.", "100% at 2048  ."},
      {"%123d and %d", "%123d and 2048"},
      {"no blank %", "no blank %"},
      {"%l", "%l"},
      {"[%40d]", "[                                    2048]"},
  };
  for (const auto& each : kNumbers) EXPECT_EQ(FillNumberBlank(each.text, 2048), each.filled) << each.text;

  EXPECT_EQ(FillTextBlank("Install for %s?", "Tessel 6600"), "Install for Tessel 6600?");
  EXPECT_EQ(FillTextBlank("%d %s %s %n", "board"), "%d board %s %n");
  EXPECT_EQ(FillTextBlank("%12s|", "ab"), "          ab|");
  EXPECT_EQ(FillTextBlank("%s", "100%"), "100%");
}

}  // namespace
}  // namespace zrv
