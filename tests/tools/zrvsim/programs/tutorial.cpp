// Written as the tutorials write their programs: with <windows.h> alone for the C library's variadic and allocation
// calls, and globals that have the names of functions of the host's C library, which are the program's own all the
// same. Exits with 35 when all is well.
#include <windows.h>

int step;
int advance = 2;

namespace {

int Sum(int count, ...) {
  va_list arguments;
  va_start(arguments, count);
  int sum = 0;
  for (int i = 0; i < count; ++i) sum += va_arg(arguments, int);
  va_end(arguments);
  return sum;
}

// What a tutorial's window procedure looks at.
constexpr bool kKnowsItsConstants = WA_INACTIVE == 0 && MK_LBUTTON == 1 && VK_F1 == 0x70 && SW_NORMAL == 1 &&
                                    CDS_RESET != 0 && GWL_USERDATA < 0 && SC_SCREENSAVE != SC_MONITORPOWER;

}  // namespace

int __stdcall WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  int* numbers = static_cast<int*>(malloc(3 * sizeof(int)));
  for (step = 0; step < 3; ++step) {
    numbers[step] = step;
    advance += step;
  }
  const int sum = Sum(3, numbers[0], numbers[1], numbers[2]) + atoi("0");
  free(numbers);
  return kKnowsItsConstants && sum == 3 ? step * 10 + advance : 1;
}
