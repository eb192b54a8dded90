/*
 * Sends bytes through ExtEscape, either as they are or copied behind a header into one contiguous
 * packet.
 */
#include "opengl/kernel/device/packet.h"

#include <algorithm>

#include "common/qbx_ring.h"

namespace zrv::gl {

int SendEscape(HDC dc, int escape, Payload input, Reply output) {
  return ExtEscape(dc, escape, static_cast<int>(input.size()), reinterpret_cast<const char*>(input.data()),
                   static_cast<int>(output.size()), reinterpret_cast<char*>(output.data()));
}

int SendPacket(HDC dc, const EscapePacketHeader& header, Payload payload, Reply reply) {
  constexpr size_t kLargestPayload = sizeof(RingLockRecord);
  constexpr int kNotSent = -1;
  // A larger payload would overrun the packet, so it is answered with -1 and ExtEscape is not
  // called.
  if (payload.size() > kLargestPayload) return kNotSent;

  struct {
    EscapePacketHeader header;
    std::byte payload[kLargestPayload];
  } packet;
  packet.header = header;
  std::ranges::copy(payload, packet.payload);
  // Only the filled part goes out; the bytes after the payload are uninitialized.
  return SendEscape(dc, ZRV_ESCAPE_PACKET, PayloadOf(packet).first(sizeof header + payload.size()), reply);
}

}  // namespace zrv::gl
