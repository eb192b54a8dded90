// A desktop, and a process that sends the display driver escapes as the OpenGL driver would.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <vector>

#include "common/escape.h"
#include "common/qbx_memory.h"
#include "platform/win32/win32.h"
#include "tests/support/miniport_fixture.h"

namespace zrv::test {

// Of the calling process.
class Channel {
 public:
  Channel() = default;
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  int Escape(int code, const Bytes& input, void* output = nullptr, size_t outputSize = 0) const;
  int Packet(uint32_t function, const Bytes& payload = {}, void* reply = nullptr, size_t replySize = 0) const;

  QbxStatus Qbx(uint32_t function, const Bytes& payload = {}) const {
    return DecodeQbxResult(Packet(function, payload));
  }
  template <typename Reply>
  QbxStatus Qbx(uint32_t function, const Bytes& payload, Reply& reply) const {
    return DecodeQbxResult(Packet(function, payload, &reply, sizeof reply));
  }
  template <typename Record>
  QbxStatus Update(uint32_t function, Record& record) const {
    return Qbx(function, Pack(record), record);
  }
  template <typename Request>
  QbxStatus Memory(MemoryService service, const Request& request, BlockReply* reply = nullptr) const {
    return DecodeQbxResult(Packet(FindMemoryService(service)->packet, Pack(request), reply, reply ? sizeof *reply : 0));
  }

  // These must succeed.
  uint32_t CreateClient() const;
  uint32_t OpenPool() const;
  BlockReply Primary() const;
  FreeMemoryReply FreeMemory() const;
  // A buffer that holds the words, in a record that is ready to submit.
  SubmissionRecord Prepare(uint32_t client, const std::vector<uint32_t>& words) const;
};

// The packets of a 2D fill of a 32-bit surface.
std::vector<uint32_t> FillPackets(const BlockReply& surface, const RECT& area, uint32_t colour);

class DisplayTest : public testing::Test, protected Channel {
 protected:
  DisplayTest() { config.mode = {640, 480, 32, 60}; }

  // Boots, and enters a new process.
  void Start();
  void TearDown() override;

  // Runs the body in another process, which it answers.
  sim::Process& InAnotherProcess(std::function<void()> body);
  HWND NewWindow(int x, int y, int width, int height);
  uint32_t Pixel(uint32_t x, uint32_t y) { return machine->adapter().ScanOut().At(x, y); }

  sim::MachineConfig config;
  std::optional<sim::Machine> machine;

 private:
  std::optional<sim::Thread> thread_;
};

}  // namespace zrv::test
