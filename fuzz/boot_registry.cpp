// Registry values that the miniport and the display driver read as the machine boots, up to the first mode set. For
// each board of fuzz/boards.h, a first boot notes every value that is asked for and keeps the registry that it leaves,
// as a restart would find it; each input, on the board that its first byte names, then gives some of those values a
// type and data of its choice and boots a machine from that registry. A driver may refuse a value, and the boot with
// it; it must not misread one, and a sanitizer report or a fault that the machine records is a finding. Each input
// boots a machine of its own, since the values are read only at boot.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/boards.h"
#include "fuzz/fuzz_input.h"
#include "platform/machine/boot_refused.h"
#include "platform/machine/machine.h"

using namespace zrv;

namespace {

using ValuePlace = std::pair<std::string, std::string>;

constexpr uint32_t kTypes[] = {REG_DWORD, REG_SZ, REG_BINARY, REG_MULTI_SZ, REG_EXPAND_SZ, REG_NONE};

struct Learned {
  std::vector<ValuePlace> places;
  sim::RegistryContents registry;
};

// Whatever the machine finds wrong on the way down, but for a leak, is a finding.
void ShutDown(sim::Machine& machine) {
  bool faulted = false;
  for (const std::string& problem : machine.ShutDown()) {
    if (problem.starts_with("leak: ")) continue;
    std::fprintf(stderr, "%s\n", problem.c_str());
    faulted = true;
  }
  if (faulted) std::abort();
}

const Learned& LearnedOn(size_t board) {
  static std::map<size_t, Learned> learned;
  if (const auto found = learned.find(board); found != learned.end()) return found->second;
  std::set<ValuePlace> read;
  sim::MachineConfig config;
  config.adapter = fuzz::AdapterOf(board);
  config.noteRegistryReads = [&read](std::string_view path, std::string_view name) {
    read.emplace(std::string(path), std::string(name));
  };
  Learned& result = learned[board];
  {
    sim::Machine machine(config);
    machine.registry().NoteReads({});
    result.registry = machine.registry().Contents();
    ShutDown(machine);
  }
  result.places.assign(read.begin(), read.end());
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t board = fuzz::BoardOf(data[0]);
  const Learned& learned = LearnedOn(board);
  if (learned.places.empty()) return 0;
  sim::Registry registry(learned.registry);
  fuzz::FuzzInput input(data + 1, size - 1);
  while (!input.empty()) {
    const ValuePlace& place = learned.places[input.Below(static_cast<uint32_t>(learned.places.size()))];
    const uint8_t typeChoice = input.Take<uint8_t>();
    const uint32_t type = typeChoice < 0xF0 ? kTypes[typeChoice % std::size(kTypes)] : input.Take<uint32_t>();
    // A double word mostly has its four bytes; now and then it, like any other value, has any length.
    const uint8_t lengthChoice = input.Take<uint8_t>();
    const size_t length = lengthChoice < 0xC0 && type == REG_DWORD ? 4 : lengthChoice % 40;
    std::vector<uint8_t> bytes = input.Bytes(length);
    bytes.resize(length);
    registry.Set(place.first, place.second, {type, std::move(bytes)});
  }
  sim::MachineConfig config;
  config.adapter = fuzz::AdapterOf(board);
  config.registry = registry.Contents();
  std::optional<sim::Machine> machine;
  try {
    machine.emplace(config);
  } catch (const sim::BootRefused& refused) {
    // The boot was refused, which a driver may do for a value that it cannot use; what it met on the way may not be.
    for (const std::string& problem : refused.problems()) std::fprintf(stderr, "%s\n", problem.c_str());
    if (!refused.problems().empty()) std::abort();
    return 0;
  }
  ShutDown(*machine);
  return 0;
}
