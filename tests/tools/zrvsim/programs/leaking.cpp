/*
 * Leaves its 123 bytes allocated on exit, and returns 0 when the allocation succeeded.
 */
#include <windows.h>

int WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return LocalAlloc(LPTR, 123) == nullptr; }
