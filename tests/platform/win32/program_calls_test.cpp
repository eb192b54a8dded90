// What ordinary programs call beyond windows and messages: message boxes, waits, window longs, the timer and sounds.
#include <future>

#include "tests/support/plain_display.h"

namespace zrv::test {
namespace {

using ProgramCalls = PlainDisplayTest;

TEST_F(ProgramCalls, AMessageBoxAnswersWithItsDefaultButtonUnlessTheScriptNamesOneOfItsOwn) {
  // Scripted answers are used in order, and the first one waits until a box has that button. IDNO
  // passes over two boxes to the third; IDRETRY then passes over the fourth, which answers with
  // its default, Yes.
  machine.win32().messageBoxes().Script(std::array{IDNO, IDRETRY});
  const struct {
    UINT type;
    int answer;
  } kBoxes[] = {
      // A box without the scripted No leaves it for a later one.
      {MB_OK | MB_ICONSTOP, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION, IDNO},
      {MB_YESNO | MB_ICONQUESTION, IDYES},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDRETRY},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
      {MB_YESNOCANCEL | MB_DEFBUTTON2, IDNO},
      {MB_RETRYCANCEL, IDRETRY},
      {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCONTINUE},
      // A default beyond the last button is the first.
      {MB_YESNO | MB_DEFBUTTON4, IDYES},
      {7, 0},
  };
  for (const auto& box : kBoxes) EXPECT_EQ(MessageBox(nullptr, "Full screen?", "Title", box.type), box.answer);
  // The last box has the undefined type 7, which gives 0 and this error.
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_MSGBOX_STYLE});
  EXPECT_THAT(machine.win32().files().TakeDebugOutput(), testing::StartsWith("Title: Full screen?\n"));
}

TEST_F(ProgramCalls, WaitMessageReturnsOnceAMessageIsQueuedAndLeavesItThere) {
  const HWND window = ShowNewWindow({0, 0, 8, 8});
  // The messages of the window's creation must be gone, or WaitMessage would return for them.
  PumpMessages();
  std::promise<void> waiting;
  std::jthread poster = other.Spawn([&] {
    // The poster starts its 50 ms only after `before` is read, so the measured wait cannot come
    // out shorter.
    waiting.get_future().wait();
    Sleep(50);
    PostMessage(window, WM_USER, 7, 0);
  });
  const DWORD before = timeGetTime();
  waiting.set_value();
  EXPECT_TRUE(WaitMessage());
  EXPECT_GE(timeGetTime() - before, 50u);
  MSG message;
  ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_USER);
  EXPECT_EQ(message.wParam, 7u);
}

TEST_F(ProgramCalls, WindowLongsAreTheLow32BitsOfThePointerSizedOnes) {
  const HWND window = ShowNewWindow({0, 0, 8, 8});
  EXPECT_EQ(SetWindowLong(window, GWL_USERDATA, -5), 0);
  EXPECT_EQ(GetWindowLongPtr(window, GWLP_USERDATA), -5);
  // The value needs more than 32 bits; GetWindowLong drops the upper 0x1234 and leaves 0x42.
  SetWindowLongPtr(window, GWL_USERDATA, LONG_PTR{0x1234'0000'0042});
  EXPECT_EQ(GetWindowLong(window, GWL_USERDATA), 0x42);
  EXPECT_EQ(GetWindowLong(window, GWL_STYLE) & WS_VISIBLE, LONG{WS_VISIBLE});
  // An index outside the window's data reads as 0, which is also a valid value, so the error tells
  // them apart.
  EXPECT_EQ(GetWindowLong(window, 1000), 0);
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_INDEX});
}

TEST_F(ProgramCalls, TheTimerIsTheMachinesClockAndSoundsPlayAtOnce) {
  const DWORD before = timeGetTime();
  EXPECT_TRUE(PlaySound("chime.wav", nullptr, SND_FILENAME | SND_SYNC));
  Sleep(250);
  EXPECT_EQ(timeGetTime() - before, GetTickCount() - before);
  EXPECT_GE(timeGetTime() - before, 250u);
  // The upper bound would be missed if the synchronous sound took its playing time on the clock.
  EXPECT_LT(timeGetTime() - before, 260u);
}

}  // namespace
}  // namespace zrv::test
