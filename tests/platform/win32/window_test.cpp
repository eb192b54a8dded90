/*
 * These tests cover the simulated window system: the regions behind clipping, window placement and
 * painting, the order of the message queue, hooks and subclassing, and messages between threads.
 * Windows made with `Record` append what they receive to `received`, and the tests compare that
 * list with the expected messages. Sent messages arrive during the call that causes them, while
 * posted ones and paints wait until the thread pumps. A test therefore pumps and clears the list
 * before the step that it wants to observe.
 */
#include <future>
#include <random>

#include "tests/support/plain_display.h"

namespace zrv::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::IsSupersetOf;

constexpr uint32_t kWhite = 0xFFFFFF;

// Window procedures are plain functions, so the list is global. The fixture's constructor empties
// it, or one test would see the messages of another.
std::vector<UINT> received;

LRESULT Record(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  received.push_back(message);
  return DefWindowProc(window, message, wParam, lParam);
}

class Windows : public PlainDisplayTest {
 protected:
  Windows() { received.clear(); }
};

// Answers the visible region in screen coordinates. The first GetRegionData call, without a
// buffer, gives the size in bytes. The header of 32 bytes takes up two RECTs at the front of the
// buffer, which are skipped: for two rectangles the buffer holds four elements and the last two
// are returned.
std::vector<RECT> VisibleRectangles(HWND window) {
  const HRGN region = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetRandomRgn(GetDC(window), region, SYSRGN), 1);
  std::vector<RECT> data(GetRegionData(region, 0, nullptr) / sizeof(RECT));
  EXPECT_NE(GetRegionData(region, data.size() * sizeof(RECT), reinterpret_cast<RGNDATA*>(data.data())), 0);
  DeleteObject(region);
  return {data.begin() + sizeof(RGNDATAHEADER) / sizeof(RECT), data.end()};
}

TEST(Region, AgreesWithABitmapAndHasOneFormForEachSet) {
  constexpr LONG kSide = 12;
  // The fixed seed makes a failing step come again in the next run.
  std::mt19937 random(1);
  const auto coordinate = [&] { return static_cast<LONG>(random() % (kSide + 1)); };
  const auto bitsOf = [](const sim::Region& region) {
    std::bitset<kSide * kSide> bits;
    for (const RECT& rect : region.Rectangles()) {
      for (LONG y = rect.top; y < rect.bottom; ++y) {
        for (LONG x = rect.left; x < rect.right; ++x) bits.flip(y * kSide + x);  // An overlap would cancel out.
      }
    }
    return bits;
  };

  sim::Region region;
  for (int step = 0; step < 200; ++step) {
    // The corners are drawn independently, so a left edge may lie right of its right edge. The
    // checks compare with what Region made of the corners, not with the corners themselves.
    const sim::Region rect({coordinate(), coordinate(), coordinate(), coordinate()});
    ASSERT_EQ(bitsOf(region & rect), bitsOf(region) & bitsOf(rect));
    ASSERT_EQ(bitsOf(region | rect), bitsOf(region) | bitsOf(rect));
    ASSERT_EQ(bitsOf(region - rect), bitsOf(region) & ~bitsOf(rect));
    // Cutting a region along `rect` and joining the parts must give an equal object, not just the
    // same points, however the pieces were split.
    ASSERT_TRUE(((region - rect) | (region & rect)) == region);
    region = step % 2 == 0 ? region | rect : region - rect;
  }
}

TEST_F(Windows, SiblingsChildrenAndTheScreenClipTheVisibleRegion) {
  const HWND back = ShowNewWindow({40, 10, 80, 30});
  // The screen is 64 wide, which cuts off the columns from 64 to 80.
  EXPECT_THAT(VisibleRectangles(back), ElementsAre(RECT{40, 10, 64, 30}));

  const HWND front = ShowNewWindow({30, 20, 50, 40});
  // The front window hides the lower left part, and what is left comes in bands from top to
  // bottom.
  EXPECT_THAT(VisibleRectangles(back), ElementsAre(RECT{40, 10, 64, 20}, RECT{50, 20, 64, 30}));

  // The child spans 25 to 60 on the screen and is clipped to its parent's 30 to 50. The parent in
  // turn loses the five rows under the child.
  const HWND child = ShowNewWindow({-5, 0, 30, 5}, DefWindowProc, front);
  EXPECT_THAT(VisibleRectangles(child), ElementsAre(RECT{30, 20, 50, 25}));
  EXPECT_THAT(VisibleRectangles(front), ElementsAre(RECT{30, 25, 50, 40}));

  SetForegroundWindow(back);
  EXPECT_THAT(VisibleRectangles(child), ElementsAre(RECT{30, 20, 40, 25}));
  ShowWindow(front, SW_HIDE);
  EXPECT_THAT(VisibleRectangles(child), IsEmpty());
  // Destroying a window destroys its children too, so the child's handle is dead as well.
  DestroyWindow(front);
  EXPECT_FALSE(IsWindow(child));
}

// A mirrored window places its children from its right edge, and its points map to the screen and back to match.
TEST_F(Windows, AMirroredWindowMeasuresFromItsRightEdge) {
  const HWND parent = ShowNewWindow({10, 5, 50, 35});
  SetWindowLongA(parent, GWL_EXSTYLE, WS_EX_LAYOUTRTL);
  const HWND child = ShowNewWindow({2, 4, 12, 10}, DefWindowProc, parent);
  RECT rect{};
  ASSERT_TRUE(GetWindowRect(child, &rect));
  // The parent's right edge is at 50, so the child's 2 to 12 becomes 50 - 12 = 38 to 50 - 2 = 48.
  // Rows are not mirrored: 5 + 4 = 9.
  EXPECT_EQ(rect, (RECT{38, 9, 48, 15}));
  EXPECT_THAT(VisibleRectangles(child), ElementsAre(RECT{38, 9, 48, 15}));

  POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
  ScreenToClient(parent, &corners[0]);
  ScreenToClient(parent, &corners[1]);
  EXPECT_EQ(corners[0].x, 12);  // The left edge on the screen is the right one in the window.
  EXPECT_EQ(corners[0].y, 4);
  EXPECT_EQ(corners[1].x, 2);
  EXPECT_EQ(corners[1].y, 10);
  POINT back{2, 4};
  ClientToScreen(parent, &back);
  EXPECT_EQ(back.x, 48);
  EXPECT_EQ(back.y, 9);

  MoveWindow(child, 0, 0, 5, 5, TRUE);
  ASSERT_TRUE(GetWindowRect(child, &rect));
  // A child of width 5 at 0 touches the parent's right edge: 45 to 50.
  EXPECT_EQ(rect, (RECT{45, 5, 50, 10}));
  // An unmirrored window's children keep their places.
  SetWindowLongA(parent, GWL_EXSTYLE, 0);
  MoveWindow(child, 2, 4, 10, 6, TRUE);
  ASSERT_TRUE(GetWindowRect(child, &rect));
  EXPECT_EQ(rect, (RECT{12, 9, 22, 15}));
  DestroyWindow(parent);
}

TEST_F(Windows, WhatComesIntoViewGetsItsBackgroundAndAPaintMessage) {
  const uint32_t desktop = PixelAt(10, 10);
  EXPECT_EQ(desktop, 0x283848);
  const HWND window = ShowNewWindow({10, 10, 20, 20}, Record);
  EXPECT_EQ(PixelAt(19, 19), kWhite);
  // The right edge is exclusive: column 19 is the window's last and column 20 is desktop.
  EXPECT_EQ(PixelAt(20, 19), desktop);
  PumpMessages();

  received.clear();
  other.Run([] { ShowNewWindow({15, 15, 40, 40}); });
  PumpMessages();
  EXPECT_THAT(received, IsEmpty());
  // The exit takes the covering window away, and the part of this one that comes back into view
  // has to be painted.
  other.Exit();
  PumpMessages();
  EXPECT_THAT(received, ElementsAre(WM_PAINT));
  EXPECT_EQ(PixelAt(30, 30), desktop);

  received.clear();
  MoveWindow(window, 30, 30, 10, 10, TRUE);
  // The size stays 10 by 10, so there is no WM_SIZE. The paint is not in the list because nothing
  // has pumped yet.
  EXPECT_THAT(received, ElementsAre(WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE));
  EXPECT_EQ(PixelAt(10, 10), desktop);
  EXPECT_EQ(PixelAt(30, 30), kWhite);
}

TEST_F(Windows, TheQueueGivesPostedMessagesThenQuitThenPaintThenTimers) {
  const HWND window = ShowNewWindow({0, 0, 8, 8}, Record);
  EXPECT_THAT(received, IsSupersetOf({WM_CREATE, WM_SIZE, WM_ACTIVATE}));
  // Ten minutes pass on the machine's clock, not in the test, once the queue has nothing else to
  // give.
  SetTimer(window, 1, 600'000, nullptr);
  PostQuitMessage(3);
  PostMessage(window, WM_USER, 0, 0);

  for (UINT expected : {WM_USER, WM_QUIT, WM_PAINT, WM_TIMER}) {
    MSG message;
    EXPECT_EQ(GetMessage(&message, nullptr, 0, 0), expected != WM_QUIT);
    EXPECT_EQ(message.message, expected);
    // Dispatching the paint lets DefWindowProc mark the window as painted. Otherwise WM_PAINT
    // would come again and the timer would not get its turn.
    DispatchMessage(&message);
  }
  EXPECT_GE(GetTickCount(), 600'000);

  received.clear();
  const HDC dc = GetDC(window);
  SendMessage(window, WM_CLOSE, 0, 0);
  EXPECT_THAT(received, ElementsAre(WM_CLOSE, WM_DESTROY, WM_NCDESTROY));
  // The window's device context goes with the window, so its handle has no type any more.
  EXPECT_EQ(GetObjectType(dc), 0);
  EXPECT_EQ(GetActiveWindow(), nullptr);
}

TEST_F(Windows, HooksRunNewestFirstAndThenTheSubclassChain) {
  static std::string trace;
  static WNDPROC original;
  trace.clear();
  const HWND window = ShowNewWindow({0, 0, 8, 8}, Record);
  const HOOKPROC older = [](int, WPARAM, LPARAM call) -> LRESULT {
    trace += reinterpret_cast<CWPSTRUCT*>(call)->message == WM_USER ? "older " : "? ";
    // The older hook does not call on, yet the window still gets the message: hooks of this kind
    // watch but cannot stop it.
    return 0;
  };
  const HOOKPROC newer = [](int code, WPARAM wParam, LPARAM lParam) {
    trace += "newer ";
    return CallNextHookEx(nullptr, code, wParam, lParam);
  };
  const WNDPROC subclass = [](HWND self, UINT message, WPARAM wParam, LPARAM lParam) {
    trace += "subclass ";
    return CallWindowProc(original, self, message, wParam, lParam);
  };
  const HHOOK olderHook = SetWindowsHookEx(WH_CALLWNDPROC, older, nullptr, GetCurrentThreadId());
  SetWindowsHookEx(WH_CALLWNDPROC, newer, nullptr, GetCurrentThreadId());
  // The procedure that this replaces is returned, and `subclass` needs it in `original` before the
  // next message arrives.
  original = reinterpret_cast<WNDPROC>(SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclass)));

  SendMessage(window, WM_USER, 0, 0);
  EXPECT_TRUE(UnhookWindowsHookEx(olderHook));
  SendMessage(window, WM_USER, 0, 0);
  // The first message passes both hooks and the second just the newer one, as the older was
  // removed in between.
  EXPECT_EQ(trace, "newer older subclass newer subclass ");
  EXPECT_EQ(received.back(), WM_USER);
}

TEST_F(Windows, ASentMessageRunsOnTheWindowsThreadWhichMaySendBack) {
  const WNDPROC relay = [](HWND self, UINT message, WPARAM wParam, LPARAM next) -> LRESULT {
    // The quit message is posted first, then DefWindowProc destroys the window. The server's loop
    // ends on it, without which the thread could not be joined.
    if (message == WM_CLOSE) PostQuitMessage(0);
    if (message != WM_USER) return DefWindowProc(self, message, wParam, next);
    EXPECT_EQ(GetWindowThreadProcessId(self, nullptr), GetCurrentThreadId());
    return 1 + (next != 0 ? SendMessage(reinterpret_cast<HWND>(next), WM_USER, 0, 0) : 0);
  };
  std::promise<HWND> created;
  std::jthread server = other.Spawn([&] {
    created.set_value(ShowNewWindow({0, 0, 8, 8}, relay));
    for (MSG message; GetMessage(&message, nullptr, 0, 0);) DispatchMessage(&message);
  });
  // The future holds this thread until the server has made its window.
  const HWND remote = created.get_future().get();
  // The remote window answers 1 plus the answer of the local one, 1 + 1 = 2. The local window's
  // thread is blocked in this very call and must still serve the message sent back.
  EXPECT_EQ(SendMessage(remote, WM_USER, 0, reinterpret_cast<LPARAM>(ShowNewWindow({8, 8, 16, 16}, relay))), 2);
  // A window can be destroyed only by the thread that made it, so closing it has to go through a
  // message.
  EXPECT_FALSE(DestroyWindow(remote));
  PostMessage(remote, WM_CLOSE, 0, 0);
}

TEST_F(Windows, ABroadcastSkipsABusyThreadWhichGetsTheMessageLater) {
  ShowNewWindow({0, 0, 8, 8}, Record);
  PumpMessages();
  received.clear();
  other.Run([] {
    // The call succeeds although this thread, busy in `Run`, does not answer within the 5 ms.
    EXPECT_TRUE(SendMessageTimeout(HWND_BROADCAST, RegisterWindowMessage("news"), 0, 0, SMTO_NORMAL, 5, nullptr));
  });
  EXPECT_THAT(received, IsEmpty());
  PumpMessages();
  // Registered names ignore case, so "News" gives the number that was sent as "news".
  EXPECT_THAT(received, ElementsAre(RegisterWindowMessage("News")));
}

}  // namespace
}  // namespace zrv::test
