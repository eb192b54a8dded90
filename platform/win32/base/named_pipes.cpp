/*
 * Keeps a table of services by pipe name and carries a request from CallNamedPipeA to the matching
 * one. The answer has two layers: the outer is empty when no service has the name, the inner when
 * the service dropped the request, and each gets its own error code.
 */
#include "platform/win32/base/named_pipes.h"

#include "platform/win32/handles.h"
#include "platform/win32/win32.h"

namespace sim {

void NamedPipes::Serve(const std::string& name, Service service) {
  std::lock_guard lock(mutex_);
  services_[name] = std::move(service);
}

void NamedPipes::Stop(const std::string& name) {
  std::lock_guard lock(mutex_);
  services_.erase(name);
}

std::optional<std::optional<std::vector<uint8_t>>> NamedPipes::Call(const std::string& name,
                                                                    std::span<const uint8_t> request) {
  Service service;
  {
    std::lock_guard lock(mutex_);
    const auto found = services_.find(name);
    if (found == services_.end()) return std::nullopt;
    // Copied so that it runs without the lock: a service may then call Serve, Stop or Call itself
    // without a deadlock.
    service = found->second;
  }
  return service(request);
}

}  // namespace sim

using namespace sim;

BOOL CallNamedPipeA(LPCSTR pipeName, LPVOID request, DWORD requestSize, LPVOID reply, DWORD replyCapacity,
                    LPDWORD replySize, DWORD) {
  if (pipeName == nullptr || (request == nullptr && requestSize != 0) || replySize == nullptr) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  const auto answer =
      Win32::Current().pipes().Call(pipeName, std::span(static_cast<const uint8_t*>(request), requestSize));
  if (!answer) return Fail(ERROR_FILE_NOT_FOUND);
  if (!*answer) return Fail(ERROR_BAD_PIPE);
  const std::vector<uint8_t>& bytes = **answer;
  // A reply of 10 bytes with room for 4 delivers the first 4, sets the size to 4 and fails with
  // ERROR_MORE_DATA.
  const size_t copied = std::min<size_t>(bytes.size(), replyCapacity);
  std::copy_n(bytes.begin(), copied, static_cast<uint8_t*>(reply));
  *replySize = static_cast<DWORD>(copied);
  return copied == bytes.size() || Fail(ERROR_MORE_DATA);
}
