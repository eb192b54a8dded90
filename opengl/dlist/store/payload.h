// Reading a record's payload as the arguments of a call.
#pragma once

#include <tuple>
#include <type_traits>

#include "opengl/dlist/store/record.h"

namespace zrv::gl {

class PayloadReader {
 public:
  explicit PayloadReader(const std::byte* payload) : payload_(payload) {}

  // A value is the next field. A pointer leads to the rest of the payload, where doubles begin at a multiple of 8.
  template <typename T>
  T Read() {
    if constexpr (std::is_pointer_v<T>) {
      if constexpr (std::is_same_v<T, const GLdouble*>) offset_ = AlignUp(offset_, sizeof(GLdouble));
      return reinterpret_cast<T>(payload_ + offset_);
    } else {
      return LoadUnaligned<T>(payload_ + std::exchange(offset_, offset_ + sizeof(T)));
    }
  }

 private:
  const std::byte* payload_;
  size_t offset_ = 0;
};

// Braces make the arguments be read from left to right.
template <typename... Parameters>
void CallWithPayload(void (*command)(Parameters...), const std::byte* payload) {
  [[maybe_unused]] PayloadReader reader(payload);
  std::apply(command, std::tuple<Parameters...>{reader.Read<Parameters>()...});
}

}  // namespace zrv::gl
