// Requests to the miniport of one view, with records in place of pointers and lengths.
#pragma once

#include <winddi.h>

#include <cstdint>
#include <span>

namespace zrv::disp {

// How a mapping request names the process that the driver is running in.
inline HANDLE CurrentProcessHandle() { return reinterpret_cast<HANDLE>(intptr_t{-1}); }

class Miniport {
 public:
  explicit Miniport(HANDLE handle) : handle_(handle) {}

  // Answers the miniport's status.
  DWORD Control(DWORD code, std::span<const std::byte> input, std::span<std::byte> output,
                DWORD* returned = nullptr) const {
    DWORD ignored = 0;
    return EngDeviceIoControl(handle_, code, const_cast<std::byte*>(input.data()), static_cast<DWORD>(input.size()),
                              output.data(), static_cast<DWORD>(output.size()), returned ? returned : &ignored);
  }

  bool Send(DWORD code) const { return Control(code, {}, {}) == NO_ERROR; }

  template <typename Request>
  bool Send(DWORD code, const Request& request) const {
    return Control(code, std::as_bytes(std::span(&request, 1)), {}) == NO_ERROR;
  }

  template <typename Reply>
  [[nodiscard]] bool Query(DWORD code, Reply& reply) const {
    return Control(code, {}, std::as_writable_bytes(std::span(&reply, 1))) == NO_ERROR;
  }

  template <typename Request, typename Reply>
  [[nodiscard]] bool Exchange(DWORD code, const Request& request, Reply& reply) const {
    return Control(code, std::as_bytes(std::span(&request, 1)), std::as_writable_bytes(std::span(&reply, 1))) ==
           NO_ERROR;
  }

 private:
  HANDLE handle_;
};

}  // namespace zrv::disp
