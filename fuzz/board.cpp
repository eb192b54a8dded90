/*
 * Keeps one simulated machine with the display driver attached and gives it a fresh driver context
 * on request. UseBoardAt boots the machine if none is up, applies the road to the registry and
 * then makes the context, on which DrawSomething draws. All of it goes through one static Board,
 * so UseBoardAt has to succeed before BoardMachine or EndInput is called. A boot or context that
 * fails, or a recorded fault, aborts the process.
 */
#include "fuzz/board.h"

#include <gldrv.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz/boards.h"
#include "opengl/state/settings.h"
#include "platform/kernel/video_port.h"
#include "platform/machine/boot_refused.h"
#include "platform/machine/machine.h"
#include "platform/win32/win32.h"

DLLEXPORT BOOL DllMain(HINSTANCE, DWORD reason, LPVOID);

namespace zrv::fuzz {
namespace {

struct Board {
  std::optional<sim::Machine> machine;
  std::optional<sim::Thread> thread;
  size_t index = 0;
  HWND window = nullptr;
  HDC dc = nullptr;
  DHGLRC context = 0;
};

// Constructed on the first call, which comes before CloseAtExit registers its handler, so at exit
// the handler still finds the board alive.
Board& TheBoard() {
  static Board board;
  return board;
}

void DeleteContext(Board& board) {
  // MakeContext and ShutDown both come through here, with or without a context; 0 means there is
  // none.
  if (board.context == 0) return;
  DrvReleaseContext(board.context);
  DrvDeleteContext(board.context);
  board.context = 0;
}

// Whatever the machine finds wrong on the way down is a finding.
void ShutDown(Board& board) {
  // Every boot registers another exit handler. The first to run takes the machine down, and the
  // others return here.
  if (!board.machine) return;
  DeleteContext(board);
  DllMain(nullptr, DLL_PROCESS_DETACH, nullptr);
  board.thread.reset();
  bool faulted = false;
  for (const std::string& problem : board.machine->ShutDown()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    faulted = true;
  }
  board.machine.reset();
  if (faulted) std::abort();
}

// Prints what a refused boot met and aborts if there was anything. False means a refusal without
// problems, a driver that would not attach, or a pixel format that was not set.
bool Boot(Board& board, size_t index, const sim::MachineConfig& config) {
  try {
    board.machine.emplace(config);
  } catch (const sim::BootRefused& refused) {
    for (const std::string& problem : refused.problems()) std::fprintf(stderr, "%s\n", problem.c_str());
    if (!refused.problems().empty()) std::abort();
    return false;
  }
  board.thread.emplace(board.machine->CreateProcess());
  board.index = index;
  if (!DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr)) return false;
  const WNDCLASSA windowClass{.style = CS_OWNDC, .lpfnWndProc = DefWindowProcA, .lpszClassName = "Fuzz"};
  RegisterClassA(&windowClass);
  board.window =
      CreateWindowExA(0, "Fuzz", "", WS_POPUP | WS_VISIBLE, 40, 30, 64, 48, nullptr, nullptr, nullptr, nullptr);
  board.dc = GetDC(board.window);
  PIXELFORMATDESCRIPTOR descriptor{};
  int format = 0;
  // Formats count from 1. If none fits, the loop ends at the first index that the driver does not
  // describe, and DrvSetPixelFormat decides on that one.
  while (DrvDescribePixelFormat(board.dc, ++format, sizeof descriptor, &descriptor) != 0) {
    // True if double buffering is set and swap-by-copy is clear: a format with both flags keeps
    // both under the mask, differs from PFD_DOUBLEBUFFER alone and is passed over.
    const bool plainSwap = (descriptor.dwFlags & (PFD_DOUBLEBUFFER | PFD_SWAP_COPY)) == PFD_DOUBLEBUFFER;
    if (plainSwap && descriptor.cStencilBits != 0 && descriptor.cAccumBits != 0) break;
  }
  return DrvSetPixelFormat(board.dc, format);
}

// Each boot loads the drivers' modules afresh, and with them globals whose destructors run at exit in the reverse
// order of their making: the machine has to be down before them.
void CloseAtExit() {
  std::atexit([] { ShutDown(TheBoard()); });
}

// The driver reads its settings as it makes each context.
void ChooseRoad(Board& board, Road road) {
  const std::string key = sim::View::KeyPathOf(0) + "\\OpenGL\\Private";
  if (road == Road::kProcessor) {
    board.machine->registry().Set(key, gl::setting::kForceSoftware.name, sim::RegistryValue::Dword(1));
  } else {
    board.machine->registry().Remove(key, gl::setting::kForceSoftware.name);
  }
}

bool MakeContext(Board& board) {
  DeleteContext(board);
  board.context = DrvCreateContext(board.dc);
  return board.context != 0 && DrvSetContext(board.dc, board.context, nullptr) != nullptr;
}

}  // namespace

sim::Generation GenerationOf(uint8_t byte) {
  static const char* const named = std::getenv("ZRV_FUZZ_GENERATION");
  // The variable counts from 1, as the generations do; a byte counts from 0.
  if (named != nullptr) byte = static_cast<uint8_t>(std::atoi(named) + 3);
  // "1" becomes 1 + 3 = 4, and 1 + 4 % 4 gives generation 1; "4" becomes 7 and gives 4. Without
  // the variable, byte 6 gives 1 + 2 = 3.
  return static_cast<sim::Generation>(1 + byte % 4);
}

// The first boards of the list are each generation's own, in order.
static_assert(kBoards[0].generation == sim::Generation::kG1 && kBoards[3].generation == sim::Generation::kG4);
static_assert(kBoards[0].topology == sim::Topology::kSingle && kBoards[3].topology == sim::Topology::kSingle);

bool UseBoard(sim::Generation generation, std::optional<Road> road) {
  return UseBoardAt(static_cast<size_t>(generation) - 1, road);
}

bool UseBoardAt(size_t index, std::optional<Road> road) {
  Board& board = TheBoard();
#ifdef ZRV_FUZZ_ENGINE
  if (board.machine && board.index != index) return false;
#else
  // With the old machine gone, the boot below runs as it does for the first input.
  if (board.machine && board.index != index) ShutDown(board);
#endif
  if (!board.machine) {
    sim::MachineConfig config;
    config.adapter = AdapterOf(index);
    if (!Boot(board, index, config)) std::abort();
    CloseAtExit();
  }
  // Has to come before MakeContext to take effect. Without a road the registry is left alone, so
  // after a kProcessor input the next context still draws in software.
  if (road) ChooseRoad(board, *road);
  if (!MakeContext(board)) std::abort();
  return true;
}

sim::Machine& BoardMachine() { return *TheBoard().machine; }

void EndInput() {
  const std::vector<std::string> faults = BoardMachine().report().Take();
  for (const std::string& fault : faults) std::fprintf(stderr, "%s\n", fault.c_str());
  if (!faults.empty()) std::abort();
}

void DrawSomething() {
  // Two rows of two RGBA texels: red and green, then blue and white.
  static const float kTexels[4 * 4] = {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1};
  glBindTexture(GL_TEXTURE_2D, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_FLOAT, kTexels);
  glBegin(GL_TRIANGLES);
  glColor4f(1, 0.5f, 0.25f, 1);
  glNormal3f(0, 0, 1);
  glTexCoord4f(0, 0, 0, 1);
  glVertex3f(-1, -1, 0);
  glTexCoord4f(1, 0, 0, 1);
  glVertex3f(1, -1, 0.5f);
  glTexCoord4f(0, 1, 0, 1);
  glVertex3f(0, 1, -0.5f);
  glEnd();
  glBegin(GL_POINTS);
  glVertex2f(0.25f, 0.25f);
  // Under identity matrices all four clip coordinates are 0, so the point passes -w <= x <= w and
  // takes w = 0 on to the perspective division.
  glVertex4f(0, 0, 0, 0);
  glEnd();
  // Waits until the drawing is done, so that its faults fall within this input.
  glFinish();
}

}  // namespace zrv::fuzz
