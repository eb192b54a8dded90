// Services that answer one request at a time on a named pipe, as CallNamedPipeA reaches them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/machine/registry.h"

namespace sim {

class NamedPipes {
 public:
  // Answers a request with the reply's bytes, or nothing when the service drops the request.
  using Service = std::function<std::optional<std::vector<uint8_t>>(std::span<const uint8_t> request)>;

  // The name is the whole pipe name, such as \\.\pipe\NAME, and ignores case.
  void Serve(const std::string& name, Service service);
  void Stop(const std::string& name);
  // Nothing when no service has that name.
  std::optional<std::optional<std::vector<uint8_t>>> Call(const std::string& name, std::span<const uint8_t> request);

 private:
  std::mutex mutex_;
  std::map<std::string, Service, IgnoreCase> services_;
};

// The service that does registry calls on the user's behalf. It grants access only to the keys of the display
// devices and to SOFTWARE\DENTROVA, with everything below them.
NamedPipes::Service RegistryService();
inline constexpr const char* kRegistryPipeName = R"(\\.\pipe\KORB_qvlzeRegistry)";

}  // namespace sim
