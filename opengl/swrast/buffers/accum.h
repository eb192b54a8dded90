// The accumulation buffer in software: four signed 16-bit values to a pixel, in which 32767 stands for 1.
#pragma once

namespace zrv::gl {

struct SwAccumBufferRecord;

// A layer may then put its own procedures into the record.
void PixInitAccumProcs(SwAccumBufferRecord& record);

}  // namespace zrv::gl
