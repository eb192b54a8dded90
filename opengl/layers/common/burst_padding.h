// Filler up to the engine's next fetch burst, with which a layer ends the state that opens a buffer.
#pragma once

#include <cstdint>

#include "opengl/kernel/device/filler_packets.h"
#include "opengl/layers/common/packets.h"

namespace zrv::gl {

// Up to PacketWriter::kBurstPadWords of filler, so that the next word lies a whole number of bursts behind `start`.
inline void PadToBurst(PacketWriter& out, const uint32_t* start) {
  while ((out.Position() - start) % (kBurstBytes / kWordBytes) != 0) out.Put(kFillerWord);
}

}  // namespace zrv::gl
