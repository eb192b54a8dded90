// A picture of the card is worth comparing only when the card knew what every field of its draws means: a draw that
// met a field the card does not model may match the processor's by luck.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/adapter/engine/draw_engine.h"

namespace zrv::test {

// The cells that still meet such a field, with the field that they meet and why. Each is held to it, so that a
// mended cell shows.
struct CellWithUnknownFields {
  std::string_view cell;   // A test's full name, or the start of it.
  std::string_view field;  // The first field that its draws meet, as the card names it.
  std::string_view reason;
};
inline constexpr CellWithUnknownFields kCellsWithUnknownFields[] = {
    {"Samples/FourthGenerationSampled.ASwapShowsWhatTheSoftwareDraws/", "fetch constant: several samples",
     "with the window keeping samples, the swap's copy samples the window's surface of several samples (the sample "
     "count less one in bits 28-30 of the constant's fourth word, which no filter field claims); nothing says how the "
     "card resolves them, so it reads one sample of each pixel"},
};

inline std::string UnknownFieldsOf(const sim::DrawEngine::Totals& totals) {
  std::string text;
  for (const auto& [field, draws] : totals.unknownFields) {
    text += (text.empty() ? "" : "; ") + std::string(field) + " (" + std::to_string(draws) + " draws)";
  }
  return text;
}

// What the card counted between two readings of its totals.
inline sim::DrawEngine::Totals TotalsBetween(const sim::DrawEngine::Totals& before,
                                             const sim::DrawEngine::Totals& after) {
  sim::DrawEngine::Totals between{.draws = after.draws - before.draws,
                                  .vertices = after.vertices - before.vertices,
                                  .rectangles = after.rectangles - before.rectangles,
                                  .unknownState = after.unknownState - before.unknownState};
  for (const auto& [field, draws] : after.unknownFields) {
    const auto earlier = before.unknownFields.find(field);
    const uint64_t more = draws - (earlier != before.unknownFields.end() ? earlier->second : 0);
    if (more != 0) between.unknownFields[field] = more;
  }
  return between;
}

// Expects of the card's draws in the running test that they met no field whose effect the card does not know, or
// for a listed cell, only the listed field.
inline void ExpectKnownFields(const sim::DrawEngine::Totals& totals) {
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  const std::string cell = std::string(info->test_suite_name()) + "." + info->name();
  const auto listed = std::ranges::find_if(
      kCellsWithUnknownFields, [&](const CellWithUnknownFields& listed) { return cell.starts_with(listed.cell); });
  if (listed == std::end(kCellsWithUnknownFields)) {
    EXPECT_EQ(totals.unknownState, 0u) << "the card met a field whose effect it does not know, in " << cell << ": "
                                       << UnknownFieldsOf(totals);
    return;
  }
  EXPECT_GT(totals.unknownState, 0u) << cell << " no longer meets an unknown field: take it off the list";
  for (const auto& [field, draws] : totals.unknownFields) {
    EXPECT_EQ(field, listed->field) << cell << " meets another field than the listed one";
  }
}

}  // namespace zrv::test
