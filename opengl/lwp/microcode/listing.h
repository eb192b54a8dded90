// Turns a program image back into text: a line for each control-flow instruction, and under each clause the
// instructions it runs.
#pragma once

#include <cstddef>
#include <span>

namespace zrv::gl::microcode {

// The library's print routine: the device it prints for, then a format and its arguments.
using PrintProc = void (*)(void* device, const char* format, ...);

struct ListingSink {
  PrintProc print;
  void* device;
};

// Lists control-flow instructions up to the first EXEC_END, or to the end of the image if it has none.
void ListProgram(std::span<const std::byte> image, const ListingSink& sink);

}  // namespace zrv::gl::microcode
