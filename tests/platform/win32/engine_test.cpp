/*
 * These tests follow the simulated graphics engine as it stands between programs and a display
 * driver: mode changes, a second display, tracked windows, driver objects, escapes and driver
 * memory. Programs' calls go in on one side, and the driver's side is seen through `driverCalls`,
 * a log that `LogChange` and the driver's own entries append to in order. `InDriver` runs a lambda
 * with the surface that a driver would be given. Since the log is compared whole, a test that has
 * caused calls of no interest must clear it first.
 */
#include "tests/support/plain_display.h"

namespace zrv::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

constexpr const char* kSecond = R"(\\.\display2)";

using Engine = PlainDisplayTest;

LONG Change(const char* device, const sim::DesktopMode& mode) {
  DEVMODE wanted = {.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT, .dmPelsWidth = mode.width, .dmPelsHeight = mode.height};
  return ChangeDisplaySettingsEx(device, &wanted, nullptr, 0, nullptr);
}

// The escape is answered by the driver with the width of the device behind `dc`, which tells the
// displays apart. A negative answer means that the escape failed.
int WidthBehind(HDC dc) { return ExtEscape(dc, Engine::kWidthEscape, 0, nullptr, 0, nullptr); }

void LogChange(WNDOBJ* window, FLONG change) {
  std::string line = change == WOC_DELETE ? "delete" : change == WOC_CHANGED ? "changed" : "visible";
  if (change == WOC_RGN_CLIENT) {
    ENUMRECTS batch;
    // The batch has room for one rectangle, so every pass of the loop adds one left-right pair, as
    // in "visible 10-20 25-40". An empty region gives none.
    for (BOOL more = WNDOBJ_cEnumStart(window, CT_RECTANGLES, CD_ANY, 100) != 0; more;) {
      more = WNDOBJ_bEnum(window, sizeof batch, &batch.c);
      line += " " + std::to_string(batch.arcl[0].left) + "-" + std::to_string(batch.arcl[0].right);
    }
  }
  Engine::driverCalls.push_back(line);
}

TEST_F(Engine, AModeChangeBringsUpTheNewDeviceBeforeItDropsTheOld) {
  // Window procedures here are lambdas without captures, so what they note goes into a static.
  static LPARAM announced;
  const HWND window = ShowNewWindow({0, 0, 8, 8}, [](HWND self, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DISPLAYCHANGE) announced = lParam;
    return DefWindowProc(self, message, wParam, lParam);
  });
  InDriver([&](SURFOBJ& surface) { EngCreateWnd(&surface, window, LogChange, WO_RGN_CLIENT, 0); });

  EXPECT_EQ(Change(nullptr, kLargerMode), DISP_CHANGE_SUCCESSFUL);
  // The old device is merely suspended until the new one is up, and the window object is told of
  // its end before the old device is disabled.
  EXPECT_THAT(driverCalls, ElementsAre("suspend 64", "enable 80", "delete", "changed", "disable 64"));
  EXPECT_EQ(announced, MAKELPARAM(80, 60));
  EXPECT_EQ(PixelAt(7, 7), 0xFFFFFF);
  // The far corner exists only in the larger mode. It must show the same desktop colour as the
  // pixel just outside the window.
  EXPECT_EQ(PixelAt(79, 59), PixelAt(8, 8));

  EXPECT_EQ(ChangeDisplaySettings(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 64);
}

TEST_F(Engine, AModeThatFailsLeavesTheOldOne) {
  // A width of 65 is refused before the driver hears of it, whereas the broken mode gets as far as
  // enabling a device, which is dropped again before the old one resumes.
  EXPECT_EQ(Change(nullptr, {65, 48}), DISP_CHANGE_BADMODE);
  EXPECT_THAT(driverCalls, IsEmpty());
  EXPECT_EQ(Change(nullptr, kBrokenMode), DISP_CHANGE_FAILED);
  EXPECT_THAT(driverCalls, ElementsAre("suspend 64", "enable 96", "disable 96", "resume 64"));
  EXPECT_EQ(WidthBehind(GetDC(nullptr)), 64);
}

TEST_F(Engine, ASecondDisplayExtendsTheDesktopAndGetsItsOwnEscapes) {
  EXPECT_EQ(CreateDC(nullptr, kSecond, nullptr, nullptr), nullptr);
  ASSERT_EQ(Change(kSecond, kLargerMode), DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
  // The second display stands to the right of the first: 64 + 80 = 144.
  EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 144);

  MONITORINFOEX info{{sizeof info}};
  EXPECT_EQ(MonitorFromPoint({150, 0}, MONITOR_DEFAULTTONULL), nullptr);
  ASSERT_TRUE(GetMonitorInfo(MonitorFromPoint({150, 0}, MONITOR_DEFAULTTONEAREST), &info));
  EXPECT_EQ(info.rcMonitor, (RECT{64, 0, 144, 60}));

  const HDC dc = CreateDC(nullptr, info.szDevice, nullptr, nullptr);
  EXPECT_EQ(WidthBehind(dc), 80);
  // A window belongs to the display that holds most of it. From 60 to 70, 4 columns lie on the
  // first display and 6 on the second; from 50 to 70 it is 14 against 6.
  EXPECT_EQ(WidthBehind(GetDC(ShowNewWindow({60, 0, 70, 8}))), 80);
  EXPECT_EQ(WidthBehind(GetDC(ShowNewWindow({50, 0, 70, 8}))), 64);

  // A size of zero takes the display off the desktop. The context made for it can still be
  // deleted, but its escapes fail.
  ASSERT_EQ(Change(kSecond, {0, 0}), DISP_CHANGE_SUCCESSFUL);
  EXPECT_LT(WidthBehind(dc), 0);
  DeleteDC(dc);
}

TEST_F(Engine, TheDriverHearsOnlyOfChangesToTheWindowsThatItTracks) {
  const HWND window = ShowNewWindow({10, 0, 40, 8});
  InDriver([&](SURFOBJ& surface) {
    EXPECT_EQ(EngCreateWnd(&surface, window, LogChange, WO_RGN_CLIENT, 0)->rclClient, (RECT{10, 0, 40, 8}));
    // A window that is already tracked cannot be tracked again, and the answer is -1 rather than
    // null.
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(EngCreateWnd(&surface, window, LogChange, WO_RGN_CLIENT, 0)), -1);
  });
  // At rows 20 to 28 the cover misses the tracked window, so nothing is logged until it moves up
  // and hides columns 20 to 25.
  const HWND cover = ShowNewWindow({20, 20, 25, 28});
  MoveWindow(cover, 20, 0, 5, 8, TRUE);
  DestroyWindow(window);
  EXPECT_THAT(driverCalls, ElementsAre("visible 10-20 25-40", "changed", "delete", "changed"));
}

TEST_F(Engine, TheDriverCleansUpAfterAKilledProcessWhileItsMemoryIsStillThere) {
  static DHPDEV deviceAtCleanUp;
  other.Run([] {
    const FREEOBJPROC cleanUp = [](DRIVEROBJ* object) {
      // The text lies in the process's own memory, so this works only if the clean-up runs before
      // that memory goes.
      driverCalls.emplace_back(static_cast<char*>(object->pvObj));
      deviceAtCleanUp = object->dhpdev;
      return TRUE;
    };
    char* text = std::strcpy(static_cast<char*>(LocalAlloc(LPTR, 8)), "freed");
    InDriver([&](SURFOBJ& surface) { EngCreateDriverObj(text, cleanUp, surface.hdev); });
  });
  // The driver object was made on the old device. After this change its `dhpdev` must be the new
  // one's, which the last line compares.
  Change(nullptr, kLargerMode);
  driverCalls.clear();
  other.Kill();
  EXPECT_THAT(driverCalls, ElementsAre("freed"));
  InDriver([](SURFOBJ& surface) { EXPECT_EQ(deviceAtCleanUp, surface.dhpdev); });
}

TEST_F(Engine, EscapesCanBeFailedOrAnsweredByATest) {
  machine.faults().Fail(sim::Service::kEscape);
  EXPECT_LT(WidthBehind(GetDC(nullptr)), 0);
  // The filter stands between program and driver. `deliver` passes the escape on and returns 64,
  // and the program gets 65.
  machine.win32().engine().FilterEscapes([](const auto&, const auto& deliver) { return deliver() + 1; });
  EXPECT_EQ(WidthBehind(GetDC(nullptr)), 65);
}

TEST_F(Engine, MemoryThatTheDriverKeepsIsALeak) {
  InDriver([](SURFOBJ&) { EngAllocMem(0, 40, 0xAB); });
  // What the driver still holds counts as a leak once the engine shuts down, so this must come
  // before the report is taken.
  machine.win32().engine().ShutDown();
  EXPECT_THAT(machine.report().Take(), ElementsAre(HasSubstr("40 bytes tagged 0xAB")));
}

}  // namespace
}  // namespace zrv::test
