// Globals named as functions of the host's C library are the program's own all the same.
#include <windows.h>

int step;
int advance = 2;

int WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  for (step = 0; step < 3; ++step) advance += step;
  return step * 10 + advance;
}
