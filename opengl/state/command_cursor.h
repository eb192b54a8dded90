// Where the hardware layer writes its next packet into the current command buffer, which every emitter reads. The
// buffer's other state, its submission and copy mode, lies in command_buffer.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zrv::gl {

// CommandBufferStart <= CommandStateMark <= CommandWritePointer <= CommandBufferLimit.
struct CommandCursor {
  size_t FreeDwords() const {
    return CommandWritePointer < CommandBufferLimit ? static_cast<size_t>(CommandBufferLimit - CommandWritePointer) : 0;
  }
  bool HoldsDrawing() const { return CommandWritePointer != CommandStateMark; }

  uint32_t* CommandWritePointer = nullptr;
  uint32_t* CommandBufferLimit = nullptr;  // What the flush appends has room behind it.
  uint32_t* CommandBufferStart = nullptr;
  uint32_t* CommandStateMark = nullptr;  // Behind the full state with which the buffer began.
};

}  // namespace zrv::gl
