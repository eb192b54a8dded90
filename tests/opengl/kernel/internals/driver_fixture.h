// The client driver, linked into the test, on a desktop of the real kernel drivers. The fixture stands between the two,
// so a test can see every packet and make zrvdisp seem to answer anything.
#pragma once

#include <gldrv.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "common/numeric.h"
#include "opengl/context/context.h"
#include "opengl/kernel/drawable/drawable.h"
#include "platform/adapter/adapter.h"
#include "platform/machine/machine.h"

namespace zrv::test {

class DriverTest : public ::testing::Test {
 protected:
  struct Packet {
    uint32_t function;  // The escape's own code for one that is no packet.
    std::vector<char> payload;
  };

  DriverTest() { config.adapter.generation = sim::Generation::kG1; }
  void TearDown() override;

  // Boots the machine and loads the driver into a process, of which the test then is a thread.
  void Start();
  // After Start: a value under the adapter's private OpenGL key.
  void SetSetting(const char* name, uint32_t value);

  static HWND OpenWindow(const gl::Rect& area);
  // With a double-buffered format that has depth and stencil. The context is current afterwards.
  gl::GlContext& CreateContext(HWND window);
  // The same with the first format that `fits` takes, of those that swap by exchanging the buffers.
  gl::GlContext& CreateContext(HWND window, const std::function<bool(const PIXELFORMATDESCRIPTOR&)>& fits);
  gl::GlContext& CreateContext() { return CreateContext(OpenWindow({40, 30, 140, 110})); }

  // The next packets of that function get these answers instead of reaching zrvdisp.
  void Answer(uint32_t function, std::initializer_list<QbxStatus> statuses);
  void AlwaysAnswer(uint32_t function, QbxStatus status) { standingAnswers_[function] = status; }
  void StopAnswering() { standingAnswers_.clear(); }

  std::vector<uint32_t> SentFunctions() const;

  template <typename Record>
  std::vector<Record> Sent(uint32_t function) const {
    std::vector<Record> records;
    for (const Packet& packet : sent) {
      if (packet.function == function) records.push_back(LoadUnaligned<Record>(packet.payload.data()));
    }
    return records;
  }
  std::vector<SubmissionRecord> Submissions() const { return Sent<SubmissionRecord>(ZRV_PKT_QBX_SUBMIT_BUFFER); }

  // Takes all of the local memory that is left, but `spareBytes`.
  void FillLocalMemory(uint32_t spareBytes = 0);
  void EmptyLocalMemory();
  static uint32_t FreeLocalBytes(gl::KifDevice& device);

  static uint32_t PacketOf(MemoryService service) { return FindMemoryService(service)->packet; }

  sim::Machine& machine() { return *machine_; }
  sim::Process& process() { return thread_->Owner(); }

  sim::MachineConfig config;
  std::vector<Packet> sent;
  std::vector<std::vector<uint32_t>> executed;  // The indirect buffers that the card has run.

 private:
  std::optional<QbxStatus> Intercept(uint32_t escape, std::span<const char> input);

  std::optional<sim::Machine> machine_;
  std::optional<sim::Thread> thread_;
  std::map<uint32_t, std::deque<QbxStatus>> answers_;
  std::map<uint32_t, QbxStatus> standingAnswers_;
  gl::KifDevice* filler_ = nullptr;
};

}  // namespace zrv::test
