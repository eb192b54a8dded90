/*
 * Reports driver failures through the thread's last error and through a text log. Log lines go to
 * the debugger, and to a file as well if the driver record asks for it.
 */
#include "opengl/base/errors.h"

#include <windows.h>

#include <cstdio>
#include <string_view>

#include "opengl/base/driver.h"

namespace zrv::gl {
namespace {

constexpr DWORD kWin32FailureBase = 0xC0070000;
constexpr char kLogFileName[] = "OGLError.txt";

void AppendToLogFile(std::string_view line) {
  const HANDLE file = CreateFileA(kLogFileName, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  // A log file that cannot be opened is passed over silently, so logging never fails its caller.
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  SetFilePointer(file, 0, nullptr, FILE_END);
  WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(file);
}

}  // namespace

// Code 5, for example, becomes 0xC0070005.
void IcdSetLastError(uint32_t code) { SetLastError(kWin32FailureBase | code); }

void IcdLogError(const char* message) {
  char line[256];
  // A message too long for the buffer is cut to fit, losing its newline.
  std::snprintf(line, sizeof line, "OGL ERR:%s\n", message);
  OutputDebugStringA(line);
  if (Driver().errorLog) AppendToLogFile(line);
}

}  // namespace zrv::gl
