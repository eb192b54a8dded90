// Sending one packet escape to zrvdisp.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "common/escape.h"

namespace zrv::gl {

using Payload = std::span<const std::byte>;
using Reply = std::span<std::byte>;

template <typename Record>
Payload PayloadOf(const Record& record) {
  return std::as_bytes(std::span(&record, 1));
}

template <typename Record>
Reply ReplyTo(Record& record) {
  return std::as_writable_bytes(std::span(&record, 1));
}

// These answer what ExtEscape answers. The payload and the reply may be the same bytes.
int SendEscape(HDC dc, int escape, Payload input, Reply output);
int SendPacket(HDC dc, const EscapePacketHeader& header, Payload payload, Reply reply);

inline int SendPacket(HDC dc, uint32_t function, Payload payload, Reply reply) {
  return SendPacket(dc, {sizeof(EscapePacketHeader), function}, payload, reply);
}

}  // namespace zrv::gl
