// The settings of how a context submits its command buffers and where its object buffers lie, read once when it is
// created.
#pragma once

#include <cstdint>

namespace zrv::gl {

struct SubmissionSettings {
  bool softwareSubmit = false;  // Implies forceSoftware.
  bool pooledBuffers = false;
  int32_t waitAfterFlush = 0;

  // Object buffers.
  bool agpObjectBuffers = false;
  bool localBuffers = false;  // Object buffers, and the depth buffer's tile cache, may use local video memory.
};

}  // namespace zrv::gl
