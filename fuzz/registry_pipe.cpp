// Records that a user's process sends the registry service over its pipe, which does registry calls for users who may
// not: runs of requests of every kind with names, data and lengths drawn from the input, the keys mostly ones that an
// earlier reply handed out. The service must refuse what lies outside its keys and never read or write past a record.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "controlpanel/shared/registry.h"
#include "fuzz/fuzz_input.h"
#include "platform/machine/machine.h"
#include "platform/win32/win32.h"

using namespace zrv;
using page::RegistryPipeRecord;

namespace {

constexpr uint32_t kMachineRoot = 0x80000002;

struct Service {
  std::optional<sim::Machine> machine;
  std::optional<sim::Thread> thread;
  std::vector<std::string> paths;
};

Service& RunningService() {
  static Service service;
  if (!service.machine) {
    sim::MachineConfig config;
    config.registryService = true;
    service.machine.emplace(config);
    service.thread.emplace(service.machine->CreateProcess());
    const auto& engine = service.machine->win32().engine();
    service.paths = {"",
                     R"(SOFTWARE\DENTROVA)",
                     R"(SOFTWARE\DENTROVA\)",
                     R"(SOFTWARE\Other)",
                     R"(SOFTWARE)",
                     R"(SOFTWARE\DENTROVA\..\..\SYSTEM)",
                     R"(SOFTWARE\DENTROVAX)"};
    for (size_t display = 0; display < engine.DisplayCount(); ++display) {
      service.paths.push_back(engine.Device(display).registryKey);
    }
    std::atexit([] {
      service.thread.reset();
      bool faulted = false;
      for (const std::string& problem : service.machine->ShutDown()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        faulted = true;
      }
      if (faulted) std::abort();
    });
  }
  return service;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Service& service = RunningService();
  fuzz::FuzzInput input(data, size);
  std::vector<uint32_t> keys = {kMachineRoot};
  while (!input.empty()) {
    RegistryPipeRecord request{};
    request.op = input.Take<uint8_t>() % 11;
    const uint8_t keyChoice = input.Take<uint8_t>();
    request.key = keyChoice < 0xF0 ? keys[keyChoice % keys.size()] : input.Take<uint32_t>();
    request.index = input.Take<uint8_t>() < 0xF0 ? input.Below(4) : input.Take<uint32_t>();
    request.type = input.Take<uint8_t>() % 12;
    request.access = input.Take<uint32_t>();
    // A name that starts with one of the service's keys or another, and goes on as the input says; now and then one
    // that fills its field without an end.
    const std::string& base = service.paths[input.Below(static_cast<uint32_t>(service.paths.size()))];
    std::string name = base;
    for (const uint8_t character : input.Bytes(input.Below(24))) name.push_back(static_cast<char>(character));
    if (input.Take<uint8_t>() >= 0xF8) {
      std::memset(request.name, 'A', sizeof request.name);
    } else {
      std::memcpy(request.name, name.data(), std::min(name.size(), sizeof request.name - 1));
    }
    request.nameLength = input.Take<uint8_t>() < 0xF0 ? input.Below(64) : input.Take<uint32_t>();
    const std::vector<uint8_t> value = input.Bytes(input.Below(64));
    std::ranges::copy(value, request.data);
    request.dataLength = input.Take<uint8_t>() < 0xF0 ? static_cast<uint32_t>(value.size()) : input.Take<uint32_t>();
    request.disposition = input.Take<uint32_t>();

    // Now and then a request of another size, which the service must drop.
    const uint8_t sizeChoice = input.Take<uint8_t>();
    std::vector<uint8_t> sent(sizeChoice < 0xF8 ? sizeof request : sizeChoice % 8 * 600);
    if (!sent.empty()) std::memcpy(sent.data(), &request, std::min(sent.size(), sizeof request));
    RegistryPipeRecord reply{};
    DWORD replySize = 0;
    if (!CallNamedPipeA(page::kRegistryPipeName, sent.data(), static_cast<DWORD>(sent.size()), &reply, sizeof reply,
                        &replySize, 0)) {
      continue;
    }
    if (replySize > sizeof reply) std::abort();
    if (reply.result == ERROR_SUCCESS && (request.op == 1 || request.op == 2)) keys.push_back(reply.key);
  }
  return 0;
}
