// Its code itself refers to the C library's fopen, as code that is patched where it is loaded does: the reference lies
// in the page of a function that the program calls after the loader has replaced it. Exits with 7 when all is well.
#include <windows.h>

#include <cstdio>
#include <cstring>

extern "C" int ReturnSeven();
extern "C" char openReference[];

// A function and, in its page, an absolute reference to fopen, which the loader fills in the code.
asm(R"(
    .text
    .balign 4096
    .globl ReturnSeven
    .type ReturnSeven, @function
ReturnSeven:
    mov $7, %eax
    ret
    .balign 8
    .globl openReference
openReference:
    .quad fopen
)");

int __stdcall WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  void* reference = nullptr;
  std::memcpy(&reference, openReference, sizeof reference);
  // The program's other references to fopen, such as the one that takes its address here, are replaced alike.
  return reference == reinterpret_cast<void*>(&fopen) ? ReturnSeven() : 1;
}
