#include <array>

#include "setup/zrvhook/placement.h"
#include "tests/setup/hook/spanned_desktop.h"

namespace zrv::test {
namespace {

using Edges = std::array<LONG, 4>;

Edges EdgesOf(const RECT& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }
Edges EdgesOf(HWND window) { return EdgesOf(SpannedDesktopTest::RectOf(window)); }
RECT Rect(const Edges& edges) { return {edges[0], edges[1], edges[2], edges[3]}; }

using WindowPlacement = SpannedDesktopTest;

TEST(SpannedModes, AreTheDoubleModesOfTheTableAndEveryWidthOfThreeDisplays) {
  struct Case {
    int width, height;
    std::optional<bool> sideBySide;
  };
  for (const auto& [width, height, sideBySide] :
       {Case{2048, 768, true}, Case{2048, 1536, std::nullopt}, Case{1280, 480, true}, Case{1280, 960, std::nullopt},
        Case{1280, 2048, false}, Case{1600, 2400, false}, Case{2560, 1024, true}, Case{3840, 77, true},
        Case{1024, 768, std::nullopt}}) {
    EXPECT_EQ(hook::SpannedModeIsSideBySide(width, height), sideBySide) << width << "x" << height;
  }
}

TEST_F(WindowPlacement, KeepsOrdinaryWindowsInsideTheHalfTheyStartIn) {
  SetSetting("Windows", 1);
  Start();
  EXPECT_NE(Install(installer), nullptr);

  struct Case {
    Edges asked, placed;
  };
  for (const auto& [asked, placed] :
       {Case{{1000, 50, 1400, 300}, {880, 50, 1280, 300}}, Case{{100, 100, 1400, 600}, {0, 100, 1280, 600}},
        Case{{1500, -40, 1700, 60}, {1500, 0, 1700, 100}}, Case{{2400, 900, 2700, 1100}, {2260, 824, 2560, 1024}},
        Case{{200, 200, 400, 400}, {200, 200, 400, 400}}}) {
    const HWND window = NewWindow(Rect(asked), WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    EXPECT_EQ(EdgesOf(window), placed);
    // Moving it again across the seam brings it back.
    SetWindowPos(window, nullptr, 1200, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_LE(EdgesOf(window)[2], 1280);
    DestroyWindow(window);
  }
}

TEST_F(WindowPlacement, PlacesAWindowThatAnotherProcessMovedWhenItsThreadHearsOfTheMove) {
  SetSetting("Windows", 1);
  Start();
  Install(installer, "InitLoginHooks");
  const HWND window = NewWindow({100, 50, 500, 300}, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  machine.CreateProcess("mover.exe").Run([&] { SetWindowPos(window, nullptr, 1000, 50, 0, 0, SWP_NOSIZE); });
  EXPECT_EQ(EdgesOf(window), (Edges{1000, 50, 1400, 300}));
  for (MSG message; PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);) DispatchMessageA(&message);
  EXPECT_EQ(EdgesOf(window), (Edges{880, 50, 1280, 300}));
}

TEST_F(WindowPlacement, LeavesWindowsAloneWhenTheRuleIsOffOrTheDisplayIsNotOurs) {
  SetSetting("Windows", 0);
  SetSetting("Reports", 2);
  Start();
  Install(installer);
  EXPECT_EQ(EdgesOf(NewWindow({1000, 50, 1400, 300}, WS_OVERLAPPEDWINDOW | WS_VISIBLE)), (Edges{1000, 50, 1400, 300}));
}

TEST_F(WindowPlacement, IsPassiveOnADisplayOfAnotherDriver) {
  deviceKeys = {R"(SYSTEM\CurrentControlSet\Services\other\Device0)"};
  SetSetting("Windows", 1);
  Start();
  EXPECT_EQ(Install(installer), nullptr);
  EXPECT_EQ(EdgesOf(NewWindow({1000, 50, 1400, 300}, WS_OVERLAPPEDWINDOW | WS_VISIBLE)), (Edges{1000, 50, 1400, 300}));
}

class PopUpCentring : public SpannedDesktopTest,
                      public testing::WithParamInterface<std::tuple<uint32_t, const char*, Edges>> {};

TEST_P(PopUpCentring, MovesOnlyPopUpsThatStraddleTheSeam) {
  const auto& [reports, className, placed] = GetParam();
  SetSetting("Reports", reports);
  Start();
  Install(installer);
  const HWND window = NewWindow({1000, 100, 1600, 400}, WS_POPUP, className);
  ShowWindow(window, SW_SHOW);
  EXPECT_EQ(EdgesOf(window), placed);
  const HWND inOneHalf = NewWindow({100, 100, 400, 400}, WS_POPUP, className);
  ShowWindow(inOneHalf, SW_SHOW);
  EXPECT_EQ(EdgesOf(inOneHalf), (Edges{100, 100, 400, 400}));
}

INSTANTIATE_TEST_SUITE_P(Cases, PopUpCentring,
                         testing::Values(std::tuple(2u, "Report", Edges{1620, 362, 2220, 662}),
                                         std::tuple(1u, "Report", Edges{340, 362, 940, 662}),
                                         std::tuple(0u, "Report", Edges{1000, 100, 1600, 400}),
                                         // Values that name no half, as a corrupt setting may hold.
                                         std::tuple(3u, "Report", Edges{1000, 100, 1600, 400}),
                                         std::tuple(0x7FFFFFFFu, "Report", Edges{1000, 100, 1600, 400}),
                                         std::tuple(0x80000000u, "Report", Edges{1000, 100, 1600, 400}),
                                         std::tuple(2u, "PEX Class", Edges{1000, 100, 1600, 400}),
                                         std::tuple(2u, "BaseBar", Edges{1000, 100, 1600, 400})));

TEST_F(WindowPlacement, MaximisesIntoTheHalfUnderTheCursor) {
  SetSetting("FullScreen", 1);
  Start();
  Install(installer);
  struct Case {
    LONG cursorX;
    Edges maximized;
  };
  for (const auto& [cursorX, maximized] : {Case{1500, {1280, 0, 2560, 1024}}, Case{100, {0, 0, 1280, 1024}}}) {
    const HWND window = NewWindow({1000, 50, 1400, 300}, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    SetCursorPos(cursorX, 500);
    SendMessageA(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    ShowWindow(window, SW_MAXIMIZE);
    EXPECT_EQ(EdgesOf(window), maximized);
    EXPECT_NE(GetWindowLongA(window, GWL_STYLE) & WS_MAXIMIZE, 0);
    // The subclass answered the one query and went.
    EXPECT_EQ(GetWindowLongPtrA(window, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(DefWindowProcA));

    // A change of the display settings keeps it in its half.
    SendMessageA(window, WM_DISPLAYCHANGE, 32, MAKELPARAM(2560, 1024));
    EXPECT_EQ(EdgesOf(window), maximized);
    DestroyWindow(window);
  }
}

TEST_F(WindowPlacement, CutsATallWindowToTheUpperHalfOfAStackedDesktop) {
  SetSetting("Windows", 1);
  Start({1280, 2048, 32, 60});
  Install(installer);
  EXPECT_EQ(EdgesOf(NewWindow({100, 100, 600, 1600}, WS_OVERLAPPEDWINDOW | WS_VISIBLE)), (Edges{100, 0, 600, 1024}));
  EXPECT_EQ(EdgesOf(NewWindow({100, 1500, 600, 1800}, WS_OVERLAPPEDWINDOW | WS_VISIBLE)),
            (Edges{100, 1500, 600, 1800}));
}

TEST_F(WindowPlacement, ReadsSettingsByNameWithoutCaseAndOnlyWhenTheyFitFourBytes) {
  machine.registry().Set(kHookSettings, "windows", sim::RegistryValue::Dword(1));
  machine.registry().Set(kHookSettings, "Reports", {REG_BINARY, {2, 0, 0, 0, 0, 0, 0, 0}});
  Start();
  Install(installer);
  EXPECT_EQ(EdgesOf(NewWindow({1000, 50, 1400, 300}, WS_OVERLAPPEDWINDOW | WS_VISIBLE)), (Edges{880, 50, 1280, 300}));
  const HWND popUp = NewWindow({1000, 100, 1600, 400}, WS_POPUP);
  ShowWindow(popUp, SW_SHOW);
  EXPECT_EQ(EdgesOf(popUp), (Edges{1000, 100, 1600, 400}));

  const auto getPlacement = [] {
    return reinterpret_cast<DWORD (*)()>(GetProcAddress(LoadLibraryA("ZRVHOOK.DLL"), "GetPlacement"))();
  };
  EXPECT_EQ(getPlacement(), 0u);
  SetSetting("SwapScreens", 0);
  EXPECT_EQ(getPlacement(), 1u);
}

TEST_F(WindowPlacement, InstallsOneHookWhichRereadsTheSettingsWhenAskedAgain) {
  Start();
  const HHOOK first = Install(installer);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(EdgesOf(NewWindow({1000, 50, 1400, 300}, WS_OVERLAPPEDWINDOW | WS_VISIBLE)), (Edges{1000, 50, 1400, 300}));

  SetSetting("Windows", 1);
  EXPECT_EQ(Install(installer), first);
  EXPECT_EQ(machine.win32().messages().HooksForAllThreads(), 1u);
  EXPECT_EQ(EdgesOf(NewWindow({1000, 50, 1400, 300}, WS_OVERLAPPEDWINDOW | WS_VISIBLE)), (Edges{880, 50, 1280, 300}));
}

TEST_F(WindowPlacement, OnlyTheInstallingProcessRemovesItsHookAndClearsOnlyItsHandle) {
  SetSetting("Windows", 1);
  Start();
  sim::Process& loginInstaller = machine.CreateProcess("login.exe");
  const HHOOK login = Install(loginInstaller, "InitLoginHooks");
  const HHOOK application = Install(installer);
  ASSERT_NE(login, nullptr);
  ASSERT_NE(application, nullptr);

  // A process that got the library through the hook leaves it in place when it ends.
  sim::Process& visitor = machine.CreateProcess("visitor.exe");
  visitor.Run([&] { NewWindow({1000, 50, 1400, 300}, WS_OVERLAPPEDWINDOW | WS_VISIBLE, "Visitor"); });
  visitor.Exit();
  EXPECT_EQ(machine.win32().messages().HooksForAllThreads(), 2u);

  installer.Exit();
  EXPECT_EQ(machine.win32().messages().HooksForAllThreads(), 1u);
  sim::Process& next = machine.CreateProcess("next.exe");
  EXPECT_EQ(Install(next, "InitLoginHooks"), login);
  const HHOOK again = Install(next);
  EXPECT_NE(again, nullptr);
  EXPECT_NE(again, application);
}

TEST_F(WindowPlacement, LeavesAWindowWhereTheUserDragsItUntilTheDragEnds) {
  SetSetting("Windows", 1);
  Start();
  Install(installer);
  const HWND window = NewWindow({100, 50, 500, 300}, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  SendMessageA(window, WM_ENTERSIZEMOVE, 0, 0);
  SetWindowPos(window, nullptr, 1000, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_EQ(EdgesOf(window), (Edges{1000, 50, 1400, 300}));
  SendMessageA(window, WM_EXITSIZEMOVE, 0, 0);
  EXPECT_EQ(EdgesOf(window), (Edges{880, 50, 1280, 300}));
}

TEST_F(WindowPlacement, CentresAStraddlingPopUpInTheChosenHalfOfAStackedDesktop) {
  SetSetting("Reports", 2);
  Start({1280, 2048, 32, 60});
  Install(installer);
  const HWND window = NewWindow({100, 900, 700, 1200}, WS_POPUP);
  ShowWindow(window, SW_SHOW);
  EXPECT_EQ(EdgesOf(window), (Edges{340, 1386, 940, 1686}));
}

}  // namespace
}  // namespace zrv::test
