// The pages for a user whose language is written from right to left: the page is laid out mirrored, what the pages
// place and paint themselves lands on the other side, and their texts still read from left to right.
#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "common/boards.h"
#include "platform/win32/controls/picture.h"
#include "tests/controlpanel/pages/page_fixture.h"

namespace zrv::test {
namespace {

constexpr char kInfoKey[] = R"(SOFTWARE\DENTROVA\QVLZEINFO)";
constexpr char kMonitorSelect[] = R"(SOFTWARE\DENTROVA\QVLZEMonitorSelect)";

struct Look {
  bool mirrored = false;
  LONG width = 0;
  std::map<int, RECT> places;  // Each item's window rectangle, from the page's top-left corner on the screen.
  sim::Image picture;
};

RECT MirrorOf(const RECT& rect, LONG width) { return {width - rect.right, rect.top, width - rect.left, rect.bottom}; }

class RightToLeft : public PageTest {
 protected:
  using Adjust = std::function<void(sim::MachineConfig&)>;

  // Opens the library's page for a user of the language, notes where the items are and what the page shows, and
  // closes everything again.
  Look LookAt(const std::string& library, const std::string& language, const std::vector<int>& items,
              const Adjust& adjust = {}, const std::function<void()>& beforeOpen = {}) {
    Boot(withFlatPanel, true, [&](sim::MachineConfig& config) {
      if (adjust) adjust(config);
      config.language = language;
    });
    if (beforeOpen) beforeOpen();
    Look look;
    if (Open(library) == nullptr) {
      ADD_FAILURE() << library << " did not open";
      TearDown();
      return look;
    }
    RECT whole{};
    GetWindowRect(page, &whole);
    look.mirrored = (GetWindowLongA(page, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0;
    look.width = whole.right - whole.left;
    for (const int id : items) {
      RECT rect{};
      EXPECT_TRUE(GetWindowRect(GetDlgItem(page, id), &rect)) << library << " item " << id;
      OffsetRect(&rect, -whole.left, -whole.top);
      look.places[id] = rect;
    }
    look.picture = sim::PictureOf(page);
    TearDown();
    return look;
  }

  // The same page for an English and for an Arabic user.
  std::pair<Look, Look> BothWays(const std::string& library, const std::vector<int>& items, const Adjust& adjust = {},
                                 const std::function<void()>& beforeOpen = {}) {
    Look left = LookAt(library, "ENU", items, adjust, beforeOpen);
    Look right = LookAt(library, "ARA", items, adjust, beforeOpen);
    return {std::move(left), std::move(right)};
  }

  // Boots the second-generation board with a CRT and a flat panel.
  bool withFlatPanel = false;
};

// The positions, relative to the text's first column, of the pixels of the colour within the rectangle.
std::set<std::pair<LONG, LONG>> InkOf(const Look& look, const RECT& rect, uint32_t colour) {
  std::vector<std::pair<LONG, LONG>> found;
  LONG first = rect.right;
  for (LONG y = std::max<LONG>(rect.top, 0); y < std::min(rect.bottom, LONG(look.picture.height)); ++y) {
    for (LONG x = std::max<LONG>(rect.left, 0); x < std::min(rect.right, LONG(look.picture.width)); ++x) {
      if (look.picture.At(uint32_t(x), uint32_t(y)) != colour) continue;
      found.emplace_back(x, y - rect.top);
      first = std::min(first, x);
    }
  }
  std::set<std::pair<LONG, LONG>> ink;
  for (const auto& [x, y] : found) ink.emplace(x - first, y);
  return ink;
}

uint32_t PixelOf(COLORREF colour) {
  return uint32_t(GetRValue(colour)) << 16 | uint32_t(GetGValue(colour)) << 8 | GetBValue(colour);
}

TEST_F(RightToLeft, OnlyALanguageWrittenFromRightToLeftMirrorsThePage) {
  for (const auto& [language, mirrored] :
       std::vector<std::pair<std::string, bool>>{{"ENU", false}, {"DEU", false}, {"ARA", true}, {"HEB", true}}) {
    const Look look = LookAt("zrvpinf", language, {});
    EXPECT_EQ(look.mirrored, mirrored) << language;
  }
}

// The controls that the pages make or move themselves take the mirror image of their places on an English page, as
// the controls of the templates do.
TEST_F(RightToLeft, ControlsThePagesPlaceThemselvesLandOnTheOtherSide) {
  struct Case {
    std::string library;
    std::vector<int> items;
    Adjust adjust;
    std::function<void()> beforeOpen;
  };
  const std::vector<Case> cases = {
      // The gamma sliders, and a template control for comparison.
      {"zrvpadj", {1047, 1048, 1049, 1057}, {}, {}},
      // The extended visuals' slider.
      {"zrvpevis", {1064}, {}, {}},
      // The monitor page's gamma slider.
      {"zrvpmon", {49, 63}, {}, [this] { SetValue("ShowGamma", sim::RegistryValue::Dword(1), kMonitorSelect); }},
      // Adapter information with the chip-clock and memory-clock rows hidden: the rows below move up.
      {"zrvpinf",
       {1026, 1027, 1028, 1029, 1015, 1022, 1034, 1035},
       {},
       [this] { SetValue("Visibility", sim::RegistryValue::Dword(0), kInfoKey); }},
      // The skinned check boxes' captions on a consumer board.
      {"zrvpcfg",
       {1041, 1042, 1043, 1044},
       [](sim::MachineConfig& config) {
         config.consumerService = "ZRV2CONS";
         config.adapter.generation = sim::Generation::kG2;
         config.adapter.deviceId = device_id::kTessel6600;
       },
       {}},
  };
  for (const Case& each : cases) {
    const auto [left, right] = BothWays(each.library, each.items, each.adjust, each.beforeOpen);
    EXPECT_FALSE(left.mirrored);
    EXPECT_TRUE(right.mirrored);
    ASSERT_EQ(left.width, right.width);
    for (const int id : each.items) {
      const RECT expected = MirrorOf(left.places.at(id), left.width);
      const RECT& got = right.places.at(id);
      EXPECT_EQ(got.left, expected.left) << each.library << " item " << id;
      EXPECT_EQ(got.right, expected.right) << each.library << " item " << id;
      EXPECT_EQ(got.top, expected.top) << each.library << " item " << id;
      EXPECT_GT(got.right, got.left) << each.library << " item " << id;
    }
  }
}

// What a page paints at a control's place (colour fills, pictures, the logo) is drawn where the control is shown.
TEST_F(RightToLeft, WhatThePagesPaintAtAControlsPlaceIsMirroredWithIt) {
  const auto mirroredAt = [](const Look& left, const Look& right, LONG x, LONG y) {
    return right.picture.At(uint32_t(left.width - 1 - x), uint32_t(y)) == left.picture.At(uint32_t(x), uint32_t(y));
  };
  const auto middle = [](const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };

  {
    // The gamma page's three colour swatches.
    const auto [left, right] = BothWays("zrvpadj", {1044, 1045, 1046});
    const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF};
    for (int i = 0; i < 3; ++i) {
      const POINT at = middle(right.places.at(1044 + i));
      EXPECT_EQ(right.picture.At(uint32_t(at.x), uint32_t(at.y)), colours[i]) << "swatch " << i;
      const POINT was = middle(left.places.at(1044 + i));
      EXPECT_EQ(left.picture.At(uint32_t(was.x), uint32_t(was.y)), colours[i]) << "swatch " << i;
    }
  }
  {
    // The multiscreen pictures, laid out inside frame 1029 below check box 1064.
    withFlatPanel = true;
    const auto [left, right] = BothWays("zrvpmscr", {1029, 1064});
    const RECT frame = left.places.at(1029);
    const LONG d = (frame.right - frame.left - 332) / 3;
    const LONG top = left.places.at(1064).bottom + 20;
    int differing = 0;
    for (const LONG pictureLeft : {frame.left + d, frame.left + 2 * d + 166}) {
      for (LONG y = top; y < top + 153; y += 17) {
        for (LONG x = pictureLeft; x < pictureLeft + 166; x += 13) differing += mirroredAt(left, right, x, y) ? 0 : 1;
      }
    }
    EXPECT_EQ(differing, 0);
  }
  {
    // The information page's logo, one pixel below control 1007 from its left edge.
    const auto [left, right] = BothWays("zrvpinf", {1007});
    const RECT place = left.places.at(1007);
    int differing = 0;
    for (LONG y = place.bottom + 1; y < place.bottom + 25; y += 3) {
      for (LONG x = place.left; x < place.left + 40; x += 3) differing += mirroredAt(left, right, x, y) ? 0 : 1;
    }
    EXPECT_EQ(differing, 0);
  }
}

// The texts that the pages draw themselves read as they do on an English page, starting from the control's right
// edge instead of its left.
TEST_F(RightToLeft, TextsThePagesDrawStillReadFromLeftToRight) {
  const uint32_t ink = PixelOf(GetSysColor(COLOR_WINDOWTEXT));
  for (const auto& [library, item] : std::vector<std::pair<std::string, int>>{{"zrvpinf", 1020}, {"zrvpadj", 1050}}) {
    const auto [left, right] = BothWays(library, {item});
    const auto written = InkOf(left, left.places.at(item), ink);
    ASSERT_FALSE(written.empty()) << library;
    EXPECT_EQ(InkOf(right, right.places.at(item), ink), written) << library;
  }
}

}  // namespace
}  // namespace zrv::test
