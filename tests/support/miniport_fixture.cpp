/*
 * Keeps at most one simulated machine and sends registry access and requests to it. The machine is
 * built from config, so a test changes config or calls SetValue first, then boots and uses Request
 * or Escape. Restart carries the registry over by copying it into config between two machines, and
 * every teardown expects the machine's own shutdown report to be empty.
 */
#include "tests/support/miniport_fixture.h"

#include <gmock/gmock.h>

#include <stdexcept>
#include <string>

#include "common/escape.h"
#include "common/ioctl_codes.h"

namespace zrv::test {
namespace {

// Splits at the last backslash of the joined path, so a plain name stays whole, while "Sub\Name"
// gives the view's key extended by "\Sub" and the value "Name".
std::pair<std::string, std::string> KeyAndName(std::string_view name, int view) {
  const std::string path = sim::View::KeyPathOf(view) + "\\" + std::string(name);
  const size_t split = path.rfind('\\');
  return {path.substr(0, split), path.substr(split + 1)};
}

}  // namespace

// A tail shorter than four bytes is dropped: ten bytes give two words.
std::vector<uint32_t> Reply::Words() const {
  std::vector<uint32_t> words(bytes.size() / 4);
  for (size_t index = 0; index < words.size(); ++index) words[index] = Word(index);
  return words;
}

void MiniportTest::PowerOn() {
  ShutDown();
  config.stage = sim::BootStage::kHardware;
  machine_.emplace(config);
}

// A machine that is already powered on is kept, along with whatever the test changed in it.
VP_STATUS MiniportTest::Start() {
  if (!machine_) PowerOn();
  return machine().videoPort().Start();
}

void MiniportTest::Boot() {
  const VP_STATUS status = Start();
  // An exception ends the test body, which an ASSERT in this helper would not do.
  if (status != NO_ERROR) throw std::runtime_error("the miniport did not start: status " + std::to_string(status));
}

void MiniportTest::ShutDown() {
  // Lets TearDown follow a test that has already shut down.
  if (!machine_) return;
  EXPECT_THAT(machine().ShutDown(), ::testing::IsEmpty());
  machine_.reset();
}

void MiniportTest::Restart() {
  // Must come before ShutDown, which destroys the registry together with the machine.
  config.registry = machine().registry().Contents();
  ShutDown();
  Boot();
}

void MiniportTest::SetValue(std::string_view name, sim::RegistryValue value, int view) {
  const auto [key, valueName] = KeyAndName(name, view);
  if (machine_) {
    machine().registry().Set(key, valueName, std::move(value));
  } else {
    config.registry[key][valueName] = std::move(value);
  }
}

void MiniportTest::SetValue(std::string_view name, uint32_t value, int view) {
  SetValue(name, sim::RegistryValue::Dword(value), view);
}

std::optional<sim::RegistryValue> MiniportTest::Value(std::string_view name, int view) {
  // Unlike SetValue, reading needs a built machine, as machine() throws without one.
  const auto [key, valueName] = KeyAndName(name, view);
  return machine().registry().Get(key, valueName);
}

Reply MiniportTest::Request(uint32_t code, const Bytes& input, uint32_t outputSize, int viewNumber) {
  Reply reply{0, Bytes(outputSize)};
  DWORD returned = 0;
  reply.status =
      view(viewNumber)
          .IoControl(code, input.data(), static_cast<DWORD>(input.size()), reply.bytes.data(), outputSize, &returned);
  // Cuts the buffer to the reported count, so Reply::As can detect a short answer.
  reply.bytes.resize(returned);
  return reply;
}

Reply MiniportTest::Escape(uint32_t function, uint32_t index, const Bytes& payload, uint32_t replySize, int view) {
  const auto size = static_cast<uint32_t>(sizeof(EscapePacketHeader) + payload.size());
  const Bytes input = PackWithTail(EscapePacketHeader{size, function, index, static_cast<uint32_t>(view)}, payload);
  // A view that does not exist is for the miniport to refuse.
  const bool exists = static_cast<size_t>(view) < machine().videoPort().Views().size();
  // The packet keeps the requested number even when view 0 carries it. A negative number becomes
  // huge in the cast above and so counts as absent too.
  return Request(IOCTL_ZRV_VOX_ESCAPE, input, replySize, exists ? view : 0);
}

}  // namespace zrv::test
