// One escape as its handler sees it. Both buffers are the sender's: they may be of any size and alignment and may be
// the same memory, so a handler copies its request out before it looks at it, and copies its reply in when it is whole.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "common/numeric.h"
#include "kernel/display/device.h"

namespace zrv::disp {

struct Call {
  // Nothing when the input is too short.
  template <typename Record>
  std::optional<Record> Read() const {
    if (input.size() < sizeof(Record)) return std::nullopt;
    return LoadUnaligned<Record>(input.data());
  }

  // For handlers whose table row has checked the sizes.
  template <typename Record>
  Record Request() const {
    return LoadUnaligned<Record>(input.first(sizeof(Record)).data());
  }

  template <typename Record>
  void Reply(const Record& record) const {
    StoreUnaligned(output.first(sizeof record).data(), record);
  }

  Device& device;
  Adapter& adapter;
  ClientProcess& process;
  std::span<const std::byte> input;  // Of a packet, the payload.
  std::span<std::byte> output;
};

// A function, the least that its buffers must hold, and what serves it.
template <typename Result>
struct Function {
  uint32_t code;
  uint32_t inputBytes;
  uint32_t outputBytes;
  Result (*serve)(const Call&);
};

// The sizes of a row: what the handler reads from the payload, and the least that the reply must have room for.
inline constexpr uint32_t kNoPayload = 0;
inline constexpr uint32_t kNoReply = 0;
template <typename Record>
inline constexpr uint32_t kPayloadOf = sizeof(Record);
template <typename Record>
inline constexpr uint32_t kReplyOf = sizeof(Record);

// A second row for a code would never be found.
template <typename Row, size_t Count>
constexpr bool HasDistinctCodes(const Row (&table)[Count]) {
  for (size_t row = 0; row < Count; ++row) {
    for (size_t other = 0; other < row; ++other) {
      if (table[other].code == table[row].code) return false;
    }
  }
  return true;
}

template <typename Row, size_t Count>
const Row* FindFunction(const Row (&table)[Count], uint32_t code) {
  const Row* row = std::ranges::find(table, code, &Row::code);
  return row != std::end(table) ? row : nullptr;
}

}  // namespace zrv::disp
