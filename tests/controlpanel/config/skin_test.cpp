/*
 * Drives the skinned controls and their pictures on a bare host window, without a configuration
 * page. The fixture makes plain buttons, the tests attach them to the control set, and mouse and
 * key messages are then sent to them. What the controls report reaches the host's window
 * procedure, which notes it in a list shared by the whole file. The picture strip is also tested
 * alone, for its colours and the regions cut from its pictures.
 */
#include <gmock/gmock.h>

#include <commctrl.h>
#include <wingdi_paint.h>
#include <wingdi_shapes.h>

#include <vector>

#include "controlpanel/config/skin_controls.h"
#include "controlpanel/config/skin_images.h"
#include "tests/controlpanel/pages/page_fixture.h"

namespace zrv::test {
namespace {

using page::SkinControlSet;
using page::SkinImageStrip;

// RGBQUAD keeps blue in its first byte and COLORREF keeps red there, so the parts are moved by
// name and not copied as one word.
COLORREF ColourOf(const RGBQUAD& entry) { return RGB(entry.rgbRed, entry.rgbGreen, entry.rgbBlue); }

RECT BoxOf(HRGN region) {
  RECT box{};
  GetRgnBox(region, &box);
  return box;
}

// The first GetRegionData call, without a buffer, returns the size needed. The data is a header
// followed by nCount rectangles, so an empty region gives an empty vector.
std::vector<RECT> RectanglesOf(HRGN region) {
  const DWORD size = GetRegionData(region, 0, nullptr);
  std::vector<char> data(size);
  GetRegionData(region, size, reinterpret_cast<RGNDATA*>(data.data()));
  const auto* header = reinterpret_cast<const RGNDATAHEADER*>(data.data());
  const auto* first = reinterpret_cast<const RECT*>(header + 1);
  return {first, first + header->nCount};
}

// The commands that the host window of the skinned controls hears, by control.
std::vector<int> commands;

// Notes the control's id from the low word and ignores the notification code in the high word, so
// any WM_COMMAND counts as a command.
LRESULT HostProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) commands.push_back(LOWORD(wParam));
  return DefWindowProcA(window, message, wParam, lParam);
}

class Skin : public PageTest {
 protected:
  enum : int { kButton = 101, kOtherButton = 102, kBox = 103 };

  void SetUp() override {
    Boot();
    // The pictures are resources of the configuration page's module, not of the test program.
    strip.SetResourceModule(LoadLibraryA("zrvpcfg"));
    WNDCLASSA host{};
    host.lpfnWndProc = HostProcedure;
    host.lpszClassName = "SkinHost";
    RegisterClassA(&host);
    dialog = CreateWindowExA(0, "SkinHost", "Skin", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                             nullptr, nullptr);
    Add(kButton, "Go", BS_PUSHBUTTON, 10, 10, 60, 20);
    Add(kOtherButton, "Stop", BS_PUSHBUTTON, 10, 40, 60, 20);
    Add(kBox, "Tick", BS_AUTOCHECKBOX, 10, 80, 100, 14);
    // The list outlives each fixture, so what an earlier test left in it must go.
    commands.clear();
    ASSERT_TRUE(set.Init(dialog, &strip));
  }
  // The set lets go of its controls before the base fixture's own teardown. A test may have
  // released it already, so Release must bear a second call.
  void TearDown() override {
    set.Release();
    PageTest::TearDown();
  }

  HWND Add(int id, const char* text, DWORD style, int x, int y, int width, int height) {
    // For a child window the menu argument carries the control's id, which GetDlgItem and
    // WM_COMMAND use later.
    return CreateWindowExA(0, WC_BUTTONA, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height, dialog,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
  HWND Item(int id) const { return GetDlgItem(dialog, id); }
  void Press(int id, POINT at) {
    SendMessageA(Item(id), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    Pump();
  }
  void MoveTo(int id, POINT at) {
    SendMessageA(Item(id), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    Pump();
  }
  void Release(int id, POINT at) {
    SendMessageA(Item(id), WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    Pump();
  }
  void ClickAt(int id, POINT at) {
    Press(id, at);
    Release(id, at);
  }
  // A skinned box answers 4 when ticked and 0 when cleared, not the BST_CHECKED (1) that a plain
  // check box gives.
  int State(int id) const { return static_cast<int>(SendMessageA(Item(id), BM_GETSTATE, 0, 0)); }
  SIZE SizeOf(int id) const {
    RECT rect{};
    GetWindowRect(Item(id), &rect);
    return {rect.right - rect.left, rect.bottom - rect.top};
  }

  // The set is given a pointer to the strip, so the strip is declared first and thereby destroyed
  // last.
  SkinImageStrip strip;
  SkinControlSet set;
  HWND dialog = nullptr;
};

TEST_F(Skin, BackgroundShadesFollowTheButtonFaceAndTheRampTheControlsColour) {
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const auto shifted = [&](int by) {
    const auto clamp = [](int v) { return std::clamp(v, 0, 255); };
    return RGB(clamp(GetRValue(face) + by), clamp(GetGValue(face) + by), clamp(GetBValue(face) + by));
  };
  const page::SkinImage* frame = strip.Load(54);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(ColourOf(frame->info.palette[217]), face);
  // Each palette entry away from 217 shifts the face colour by 8: (200 - 217) * 8 = -136 and (224
  // - 217) * 8 = 56, clamped to a byte.
  EXPECT_EQ(ColourOf(frame->info.palette[200]), shifted(-136));
  EXPECT_EQ(ColourOf(frame->info.palette[224]), shifted(56));

  ASSERT_TRUE(strip.Tint(22, RGB(50, 150, 205)));
  const page::SkinImage* pressed = strip.Load(22);
  EXPECT_EQ(ColourOf(pressed->info.palette[100]), RGB(50, 150, 205));
  EXPECT_EQ(ColourOf(pressed->info.palette[50]), RGB(0, 0, 0));
  EXPECT_EQ(ColourOf(pressed->info.palette[150]), RGB(255, 255, 255));
  // The tint sits at entry 100 and changes by 5 for each entry: 40 entries below, blue is 205 -
  // 200 = 5, while red and green fall below zero and are clamped.
  EXPECT_EQ(ColourOf(pressed->info.palette[60]), RGB(0, 0, 5));
  // A push button's picture is not one whose shades follow the face.
  EXPECT_NE(ColourOf(strip.Load(41)->info.palette[200]), shifted(-136));
}

TEST_F(Skin, NumbersWithoutAPictureLoadNothingAndDrawNothing) {
  for (const int number : {-1, 0, 25, 40, 83, 84}) {
    EXPECT_EQ(strip.Load(number), nullptr) << number;
    EXPECT_FALSE(strip.Tint(number, RGB(1, 2, 3))) << number;
  }
  // MakeRegion fills a region that must exist already; the empty rectangle provides one, and a
  // number without a picture leaves it empty.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  strip.MakeRegion(37, 80, region);
  EXPECT_TRUE(RectanglesOf(region).empty());
  DeleteObject(region);
}

TEST_F(Skin, AStretchingShapeGrowsEveryRunByTheExtraWidth) {
  HRGN narrow = CreateRectRgn(0, 0, 0, 0), wide = CreateRectRgn(0, 0, 0, 0);
  strip.MakeRegion(41, 17, narrow);
  strip.MakeRegion(41, 60, wide);
  const std::vector<RECT> a = RectanglesOf(narrow), b = RectanglesOf(wide);
  ASSERT_FALSE(a.empty());
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(b[i].left, a[i].left);
    // The extra width is 60 - 17 = 43. Left edges stay where they are, so only the right side of
    // the shape moves.
    EXPECT_EQ(b[i].right, a[i].right + 43);
  }
  // The picture's rounded corners lie outside the shape.
  EXPECT_FALSE(PtInRegion(narrow, 0, 0));
  EXPECT_TRUE(PtInRegion(narrow, 8, 11));
  DeleteObject(narrow);
  DeleteObject(wide);
}

TEST_F(Skin, InsettingARegionTrimsEveryRunOnEachSide) {
  HRGN square = CreateRectRgn(0, 0, 10, 10);
  // The trims come in the order left, right, top, bottom: 10 - 2 = 8 on the right and 10 - 4 = 6
  // at the bottom. The result is a new region that the caller deletes beside the first.
  HRGN inset = SkinImageStrip::InsetRegion(square, 1, 2, 3, 4);
  ASSERT_NE(inset, nullptr);
  const RECT box = BoxOf(inset);
  EXPECT_EQ(box.left, 1);
  EXPECT_EQ(box.right, 8);
  EXPECT_EQ(box.top, 3);
  EXPECT_EQ(box.bottom, 6);
  EXPECT_EQ(RectanglesOf(inset).size(), 1u);
  DeleteObject(inset);
  DeleteObject(square);
}

TEST_F(Skin, AGroupCaptionSitsOnAFontHighLine) {
  const RECT client{0, 0, 200, 80};
  // The caption starts at 6 and is as high as the font but at least 10: 6 + 10 = 16 for a font of
  // 8, and 6 + 13 = 19 for one of 13.
  for (const auto& [fontHeight, bottom] : {std::pair{8, 16}, {10, 16}, {11, 17}, {13, 19}}) {
    const RECT caption = page::SkinGroupCaptionRect(client, fontHeight);
    EXPECT_EQ(caption.bottom, bottom) << fontHeight;
    EXPECT_EQ(caption.left, 9);
    EXPECT_EQ(caption.top, 6);
    EXPECT_EQ(caption.right, 182);
  }
}

TEST_F(Skin, AttachingRefusesWhatTheSetCannotTake) {
  SkinControlSet fresh;
  // Attaching needs a set that Init has accepted.
  EXPECT_FALSE(fresh.Attach(kButton, page::kSkinPushButton, 6));
  EXPECT_FALSE(fresh.Init(nullptr, &strip));
  EXPECT_FALSE(set.Attach(kButton, 4, 6));
  EXPECT_FALSE(set.Attach(kButton, 0, 23));
  EXPECT_FALSE(set.Attach(999, 0, 6));
  EXPECT_EQ(set.ControlCount(), 0u);
}

TEST_F(Skin, ControlsTakeTheirTypesSizeAndShareShapes) {
  ASSERT_TRUE(set.Attach(kButton, page::kSkinPushButton, 6));
  ASSERT_TRUE(set.Attach(kButton, page::kSkinPushButton, 6));
  // Attaching a control again replaces nothing and adds no second entry; two buttons of the same
  // type and width share one shape.
  EXPECT_EQ(set.ControlCount(), 1u);
  ASSERT_TRUE(set.Attach(kOtherButton, page::kSkinPushButton, 6));
  EXPECT_EQ(set.ShapeCount(), 1u);
  EXPECT_EQ(SizeOf(kButton).cx, 60);
  // The width of 60 is the control's own; the height grows from 20 to the skin's 23.
  EXPECT_EQ(SizeOf(kButton).cy, 23);
  HRGN shape = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(Item(kButton), shape), ERROR);
  EXPECT_EQ(BoxOf(shape).right, 60);
  DeleteObject(shape);

  // A ticked box stays ticked; a box has no window shape.
  SendMessageA(Item(kBox), BM_SETCHECK, BST_CHECKED, 0);
  ASSERT_TRUE(set.Attach(kBox, page::kSkinToggle, 11, RGB(50, 150, 205), RGB(50, 150, 205)));
  EXPECT_EQ(State(kBox), 4);
  EXPECT_EQ(SizeOf(kBox).cx, 22);
  EXPECT_EQ(SizeOf(kBox).cy, 22);
  HRGN none = CreateRectRgn(0, 0, 0, 0);
  // GetWindowRgn answers ERROR for a window without a region.
  EXPECT_EQ(GetWindowRgn(Item(kBox), none), ERROR);
  DeleteObject(none);

  // Released controls get their own procedures back.
  set.Release();
  ClickAt(kOtherButton, {5, 5});
  EXPECT_EQ(commands, std::vector<int>{kOtherButton});
}

TEST_F(Skin, APushButtonCommandsOnAReleaseInsideItsShape) {
  ASSERT_TRUE(set.Attach(kButton, page::kSkinPushButton, 6));
  ClickAt(kButton, {30, 11});
  EXPECT_EQ(commands, std::vector<int>{kButton});
  // A corner outside the shape is no click; neither is a release after the pointer left.
  ClickAt(kButton, {0, 0});
  Press(kButton, {30, 11});
  // The shape is 23 high, so a y of 40 lies below it.
  MoveTo(kButton, {30, 40});
  Release(kButton, {30, 40});
  EXPECT_EQ(commands, std::vector<int>{kButton});
  // Enter is kept from the dialog's default button.
  MSG enter{};
  enter.message = WM_KEYDOWN;
  enter.wParam = VK_RETURN;
  EXPECT_NE(SendMessageA(Item(kButton), WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)) & DLGC_WANTALLKEYS,
            0);
  // The release of the space bar is what commands, even without a key-down before it.
  SendMessageA(Item(kButton), WM_KEYUP, VK_SPACE, 0);
  Pump();
  EXPECT_EQ(commands, (std::vector<int>{kButton, kButton}));
}

TEST_F(Skin, AToggleTicksOnAReleaseInsideAndKeepsItsStateWhenReleasedOutside) {
  ASSERT_TRUE(set.Attach(kBox, page::kSkinToggle, 11));
  ClickAt(kBox, {11, 11});
  EXPECT_EQ(State(kBox), 4);
  Press(kBox, {11, 11});
  MoveTo(kBox, {40, 40});
  Release(kBox, {40, 40});
  // Still ticked by the first click: the press that ended outside neither toggled the box nor sent
  // a command.
  EXPECT_EQ(State(kBox), 4);
  EXPECT_EQ(commands, std::vector<int>{kBox});
  ClickAt(kBox, {11, 11});
  EXPECT_EQ(State(kBox), 0);
  // The state is set without a command.
  SendMessageA(Item(kBox), BM_SETSTATE, TRUE, 1);
  EXPECT_EQ(State(kBox), 4);
  EXPECT_EQ(commands, (std::vector<int>{kBox, kBox}));
}

// Space works a skinned control as a click does: once for each press, a box ticked and cleared in turn.
TEST_F(Skin, SpacePressesAControlOnce) {
  ASSERT_TRUE(set.Attach(kBox, page::kSkinToggle, 11));
  ASSERT_TRUE(set.Attach(kButton, page::kSkinPushButton, 6));
  const auto space = [&](int id) {
    SetFocus(Item(id));
    SendMessageA(Item(id), WM_KEYDOWN, VK_SPACE, 0);
    SendMessageA(Item(id), WM_KEYUP, VK_SPACE, 0);
    Pump();
  };
  space(kBox);
  EXPECT_EQ(State(kBox), 4);
  EXPECT_EQ(commands, std::vector<int>{kBox});
  space(kBox);
  EXPECT_EQ(State(kBox), 0);
  space(kButton);
  EXPECT_EQ(commands, (std::vector<int>{kBox, kBox, kButton}));
}

TEST_F(Skin, HoldingARepeatButtonCommandsAfterASecondThenEveryHalfSecond) {
  ASSERT_TRUE(set.Attach(kButton, page::kSkinRepeatButton, 6));
  Press(kButton, {30, 11});
  Wait(990);
  EXPECT_TRUE(commands.empty());
  Wait(20);
  EXPECT_EQ(commands.size(), 1u);
  Wait(500);
  EXPECT_EQ(commands.size(), 2u);
  // While the pointer is off the button, holding it sends nothing.
  MoveTo(kButton, {30, 60});
  Wait(2000);
  EXPECT_EQ(commands.size(), 2u);
  MoveTo(kButton, {30, 11});
  // Coming back starts the full first second again: nothing at 990 ms, the third command by 1010
  // ms.
  Wait(990);
  EXPECT_EQ(commands.size(), 2u);
  Wait(20);
  EXPECT_EQ(commands.size(), 3u);
  Release(kButton, {30, 11});
  // A release inside commands once more, on top of the repeats.
  EXPECT_EQ(commands.size(), 4u);
  Wait(2000);
  EXPECT_EQ(commands.size(), 4u);
}

}  // namespace
}  // namespace zrv::test
