// How the pages are laid out, as the person at the screen finds them: no frame runs through a text, and every tab of
// the sheet can be reached and shows whole.
#include <gmock/gmock.h>

#include <commctrl.h>
#include <prsht.h>

#include <string>
#include <vector>

#include "common/boards.h"
#include "platform/win32/controls/person.h"
#include "platform/win32/controls/picture.h"
#include "tests/controlpanel/pages/page_fixture.h"

namespace zrv::test {
namespace {

// A line of the pages' font.
constexpr LONG kTextHeight = 12;

std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

std::string TextOf(HWND window) {
  char text[256] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

RECT PlaceOf(HWND window, HWND page) {
  RECT rect{};
  GetWindowRect(window, &rect);
  RECT whole{};
  GetWindowRect(page, &whole);
  OffsetRect(&rect, -whole.left, -whole.top);
  return rect;
}

class Layout : public PageTest {
 protected:
  // The texts of the page that a frame line crosses: a text is the first line of a captioned control, shown or drawn
  // by the page at a hidden static's place; a frame is the border of a tab control's display area.
  std::vector<std::string> TextsCrossedByFrames() const {
    std::vector<std::pair<std::string, RECT>> texts;
    std::vector<std::pair<int, RECT>> frames;
    for (HWND child = GetWindow(page, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
      const std::string kind = ClassOf(child);
      const bool shown = IsWindowVisible(child) != FALSE;
      const RECT place = PlaceOf(child, page);
      if (lstrcmpiA(kind.c_str(), WC_TABCONTROLA) == 0 && shown) {
        RECT area = place;
        SendMessageA(child, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
        frames.emplace_back(GetDlgCtrlID(child), RECT{place.left, area.top, place.right, place.bottom});
      } else if (const std::string text = TextOf(child); !text.empty()) {
        const bool painted = lstrcmpiA(kind.c_str(), WC_STATICA) == 0;
        if (shown || painted) {
          texts.emplace_back(std::to_string(GetDlgCtrlID(child)) + " \"" + text + "\"",
                             RECT{place.left, place.top, place.right, place.top + kTextHeight});
        }
      }
    }
    std::vector<std::string> crossed;
    for (const auto& [frame, border] : frames) {
      for (const auto& [text, line] : texts) {
        const bool across = line.left < border.right && line.right > border.left;
        const auto through = [&](LONG y) { return y > line.top && y < line.bottom; };
        if (across && (through(border.top) || through(border.bottom - 1))) {
          crossed.push_back(text + " by frame " + std::to_string(frame));
        }
      }
    }
    return crossed;
  }

  HWND Sheet() const { return GetParent(page); }
  HWND SheetTabs() const { return reinterpret_cast<HWND>(SendMessageA(Sheet(), PSM_GETTABCONTROL, 0, 0)); }
};

TEST_F(Layout, NoFrameRunsThroughAText) {
  const struct {
    const char* library;
    bool twoHeads;
    bool consumer;
  } kPages[] = {
      {"zrvpadj", false, false},  {"zrvpcfg", false, false}, {"zrvpcfg", true, true},
      {"zrvpevis", false, false}, {"zrvpinf", false, false}, {"zrvpmon", false, false},
      {"zrvpmon", true, false},   {"zrvp3d", false, false},  {"zrvpmscr", true, false},
  };
  for (const auto& each : kPages) {
    SCOPED_TRACE(std::string(each.library) + (each.consumer ? " on a consumer board" : ""));
    Boot(each.twoHeads, true, [&](sim::MachineConfig& config) {
      if (!each.consumer) return;
      config.consumerService = "ZRV2CONS";
      config.adapter.deviceId = device_id::kTessel6600;
    });
    ASSERT_NE(Open(each.library), nullptr);
    EXPECT_THAT(TextsCrossedByFrames(), testing::IsEmpty());
    TearDown();
  }
}

// The first display of a board with two heads has seven pages, more than the row has room for: the row scrolls, with
// its arrows, so that the chosen tab is always shown whole; from right to left the row starts on the right.
TEST_F(Layout, EveryTabOfASheetOfSevenPagesCanBeChosenAndShowsWhole) {
  for (const std::string language : {"ENU", "ARA"}) {
    SCOPED_TRACE(language);
    Boot(true, true, [&](sim::MachineConfig& config) { config.language = language; });
    ASSERT_NE(Open("zrvpmscr"), nullptr);
    const HWND tabs = SheetTabs();
    const int count = static_cast<int>(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0));
    ASSERT_EQ(count, 7);
    RECT client{};
    GetClientRect(tabs, &client);
    for (int index = 0; index < count; ++index) {
      sim::ChooseTab(tabs, index);
      Pump();
      const sim::TabRow row = sim::TabRowOf(tabs);
      ASSERT_EQ(row.tabs.size(), size_t(count));
      ASSERT_TRUE(row.back && row.forward);
      const RECT& chosen = row.tabs[size_t(index)];
      EXPECT_GT(chosen.right - chosen.left, 40) << "tab " << index;
      EXPECT_GE(chosen.left, client.left) << "tab " << index;
      EXPECT_LE(chosen.right, client.right) << "tab " << index;
      // The tab does not lie under the arrows.
      EXPECT_TRUE(chosen.right <= std::min(row.back->left, row.forward->left) ||
                  chosen.left >= std::max(row.back->right, row.forward->right))
          << "tab " << index;
      const auto shown = reinterpret_cast<HWND>(SendMessageA(Sheet(), PSM_GETCURRENTPAGEHWND, 0, 0));
      EXPECT_TRUE(shown != nullptr && IsWindowVisible(shown)) << "tab " << index;
    }
    sim::ChooseTab(tabs, 0);
    const sim::TabRow row = sim::TabRowOf(tabs);
    const bool startsOnTheRight = row.tabs[0].left > row.tabs[1].left;
    EXPECT_EQ(startsOnTheRight, language == "ARA");
    TearDown();
  }
}

// The adjustment page's arrows move and size the picture on the screen, which no language mirrors: from right to
// left, as from left to right, the arrow that moves the picture left is on the left.
TEST_F(Layout, TheAdjustmentArrowsKeepTheirScreenSidesFromRightToLeft) {
  enum : int { kLeft = 1060, kRight = 1061, kNarrower = 1066, kWider = 1065, kUp = 1058 };
  for (const std::string language : {"ENU", "ARA"}) {
    SCOPED_TRACE(language);
    Boot(false, true, [&](sim::MachineConfig& config) { config.language = language; });
    ASSERT_NE(Open("zrvpadj"), nullptr);
    const auto left = [&](int id) { return PlaceOf(GetDlgItem(page, id), page).left; };
    EXPECT_LT(left(kLeft), left(kUp));
    EXPECT_GT(left(kRight), left(kUp));
    EXPECT_LT(left(kNarrower), left(kWider));
    TearDown();
  }
}

}  // namespace
}  // namespace zrv::test
