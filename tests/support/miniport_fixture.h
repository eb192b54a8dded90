// Boots a machine with the miniport alone, and talks to it as the display driver would.
// A test program that uses it lists the module: zrv_test(NAME MODULES zrvmini).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/adapter/adapter.h"
#include "platform/kernel/kernel.h"
#include "platform/machine/machine.h"

namespace zrv::test {

using Bytes = std::vector<uint8_t>;

// The records, one after the other, each copied into room that is made for all of them first.
template <typename... Records>
requires(std::is_trivially_copyable_v<Records>&&...) Bytes Pack(const Records&... records) {
  Bytes bytes((sizeof(Records) + ... + 0));
  [[maybe_unused]] uint8_t* next = bytes.data();
  ((std::memcpy(next, &records, sizeof records), next += sizeof records), ...);
  return bytes;
}

// A record and then the bytes that follow it, such as an escape's header and its payload.
template <typename Record>
requires std::is_trivially_copyable_v<Record> Bytes PackWithTail(const Record& record, const Bytes& tail) {
  Bytes bytes(sizeof record + tail.size());
  std::memcpy(bytes.data(), &record, sizeof record);
  std::copy(tail.begin(), tail.end(), bytes.begin() + sizeof record);
  return bytes;
}

struct Reply {
  uint32_t status;
  Bytes bytes;  // As many as the miniport reported.

  template <typename Record>
  Record As(size_t offset = 0) const {
    Record record{};
    if (offset + sizeof record <= bytes.size()) {
      std::memcpy(static_cast<void*>(&record), &bytes[offset], sizeof record);
    } else {
      ADD_FAILURE() << "a reply of " << bytes.size() << " bytes with status " << status << " is too short";
    }
    return record;
  }
  uint32_t Word(size_t index) const { return As<uint32_t>(4 * index); }
  std::vector<uint32_t> Words() const;
};

class MiniportTest : public ::testing::Test {
 protected:
  // Fails the test on any fault or leak.
  void TearDown() override { ShutDown(); }

  // Builds the machine from `config`, with no driver running; for tests that tamper with it before Start.
  void PowerOn();
  // Powers on unless that is done, and answers the video port's status.
  VP_STATUS Start();
  // Start, which must succeed.
  void Boot();
  void ShutDown();
  // Shuts down and boots a new machine with the registry that the old one left.
  void Restart();

  sim::Machine& machine() { return machine_.value(); }
  sim::Adapter& adapter() { return machine().adapter(); }
  sim::Chip& chip(int index = 0) { return adapter().chip(index); }
  sim::View& view(int number = 0) { return machine().videoPort().Views().at(number); }
  uint32_t RegisterAtByte(uint32_t offset) { return chip().Read(offset / 4); }

  // The values of a view's registry key, before the machine is built or after. A backslash leads to a subkey.
  void SetValue(std::string_view name, sim::RegistryValue value, int view = 0);
  void SetValue(std::string_view name, uint32_t value, int view = 0);
  std::optional<sim::RegistryValue> Value(std::string_view name, int view = 0);

  Reply Request(uint32_t code, const Bytes& input = {}, uint32_t outputSize = 0, int view = 0);
  // A VOX escape for a view. `index` names the controller or display; the status is the request's.
  Reply Escape(uint32_t function, uint32_t index = 0, const Bytes& payload = {}, uint32_t replySize = 0, int view = 0);

  sim::MachineConfig config;

 private:
  std::optional<sim::Machine> machine_;
};

}  // namespace zrv::test
