// Escapes that a user-mode process sends the display driver, the packet escape above all (the VOX escapes, the QBX
// packets and the driver's own packets ride in it): each with a function, an index and a payload of any length and
// content, a header whose size may be wrong, a reply buffer of exactly the size announced, and now and then a
// buffer left out or a size below zero, sent one after the other to a desktop on the board that
// the input's first byte names, which stays up while the board stays the same. A sanitizer report, or a fault that
// the machine records, ends the run.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/escape.h"
#include "fuzz/boards.h"
#include "fuzz/fuzz_input.h"
#include "platform/machine/machine.h"
#include "platform/win32/win32.h"

using namespace zrv;

namespace {

struct FunctionRange {
  uint32_t first;
  uint32_t count;
};
// The families of packet functions: the VOX escapes, the display driver's own packets and the QBX packets, each with
// a little room past its last member.
constexpr FunctionRange kFunctions[] = {
    {0x110000, 0x20}, {0x120000, 0x12}, {0x130000, 0x15}, {0x140000, 0x1B}, {0x400100, 0x14},
    {0x400500, 0x05}, {0x400600, 0x02}, {0x600000, 0x04}, {0x600300, 0x10},
};
constexpr int kEscapes[] = {ZRV_ESCAPE_PACKET, OPENGL_CMD, OPENGL_GETINFO, QUERYESCSUPPORT, ZRV_ESC_WINDOW_NOTIFY};
constexpr uint32_t kMostBytes = 4096;
constexpr uint8_t kOddBuffers = 0xD8;

struct Desktop {
  std::optional<sim::Machine> machine;
  std::optional<sim::Thread> thread;
  size_t board = 0;
  HDC dc = nullptr;
};

// Whatever the machine finds wrong on the way down, but for what the packets left to their senders, is a finding.
// What a packet hands out (clients, pools, blocks) is its sender's to give back, and random packets give back little.
void ShutDown(Desktop& desktop) {
  if (!desktop.machine) return;
  DeleteDC(desktop.dc);
  desktop.thread.reset();
  bool faulted = false;
  for (const std::string& problem : desktop.machine->ShutDown()) {
    if (problem.starts_with("leak: ")) continue;
    std::fprintf(stderr, "%s\n", problem.c_str());
    faulted = true;
  }
  desktop.machine.reset();
  if (faulted) std::abort();
}

// The desktop on the board that an input names, or null where the fuzzing engine keeps the machine of another board
// up: the engine counts inside the drivers' modules, which a new machine would load afresh. Between stored inputs a
// machine of another board is booted anew.
Desktop* DesktopOn(size_t board) {
  static Desktop desktop;
  if (desktop.machine && desktop.board != board) {
#ifdef ZRV_FUZZ_ENGINE
    return nullptr;
#else
    ShutDown(desktop);
#endif
  }
  if (!desktop.machine) {
    sim::MachineConfig config;
    config.adapter = fuzz::AdapterOf(board);
    desktop.machine.emplace(config);
    desktop.thread.emplace(desktop.machine->CreateProcess());
    desktop.board = board;
    desktop.dc = CreateDCA(nullptr, "\\\\.\\display1", nullptr, nullptr);
    static const bool closing = [] {
      std::atexit([] { ShutDown(desktop); });
      return true;
    }();
    static_cast<void>(closing);
  }
  return &desktop;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Desktop* const desktop = DesktopOn(fuzz::BoardOf(data[0]));
  if (desktop == nullptr) return 0;
  fuzz::FuzzInput input(data + 1, size - 1);
  while (!input.empty()) {
    const uint8_t kind = input.Take<uint8_t>();
    const int escape = kind < 0xE0   ? ZRV_ESCAPE_PACKET
                       : kind < 0xF8 ? kEscapes[kind % std::size(kEscapes)]
                                     : static_cast<int>(input.Take<uint32_t>());
    const uint32_t outputSize = input.Below(kMostBytes + 1);
    std::vector<uint8_t> request;
    if (escape == ZRV_ESCAPE_PACKET && input.Take<uint8_t>() < 0xF0) {
      // Mostly a header whose size counts the payload and a known function; now and then anything at all.
      const uint16_t choice = input.Take<uint16_t>();
      const FunctionRange& family = kFunctions[choice % std::size(kFunctions)];
      const uint32_t payloadSize = input.Below(kMostBytes + 1);
      EscapePacketHeader header{static_cast<uint32_t>(sizeof header + payloadSize),
                                family.first + (choice >> 8) % family.count, input.Take<uint8_t>() % 4u, 0};
      // The size that the header announces: mostly right; else shorter than the header itself, longer than the
      // buffer that carries it by a little, or anything at all.
      switch (choice % 16) {
        case 0: header.size = input.Take<uint32_t>(); break;
        case 1: header.size = (choice >> 8) % sizeof header; break;
        case 2: header.size += 1 + (choice >> 8) % 64; break;
        default: break;
      }
      request.resize(sizeof header);
      std::memcpy(request.data(), &header, sizeof header);
      const std::vector<uint8_t> payload = input.Bytes(payloadSize);
      request.insert(request.end(), payload.begin(), payload.end());
    } else {
      request = input.Bytes(input.Below(kMostBytes + 1));
    }
    // Exactly the sizes announced, so that a read or write past either end is caught; but for a packet whose kind is
    // one of the last eight before the other escapes, which leaves out a buffer with its size still announced, or
    // announces a size below zero, as a sender may pass them.
    std::vector<uint8_t> reply(outputSize);
    const char* requestBuffer = reinterpret_cast<const char*>(request.data());
    char* replyBuffer = reinterpret_cast<char*>(reply.data());
    int requestSize = static_cast<int>(request.size());
    int replySize = static_cast<int>(outputSize);
    if (kind >= kOddBuffers && kind < 0xE0) {
      switch (kind - kOddBuffers) {
        case 0: requestBuffer = nullptr; break;
        case 1: replyBuffer = nullptr; break;
        case 2:
          requestBuffer = nullptr;
          replyBuffer = nullptr;
          break;
        case 3: requestSize = -1 - requestSize; break;
        case 4: replySize = -1 - replySize; break;
        default: break;
      }
    }
    ExtEscape(desktop->dc, escape, requestSize, requestBuffer, replySize, replyBuffer);
  }
  return 0;
}
