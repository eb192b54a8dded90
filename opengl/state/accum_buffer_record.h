// The record through which the CPU runs the accumulation operations on the current drawable.
#pragma once

#include "opengl/base/vector.h"
#include "opengl/state/buffer_record.h"

namespace zrv::gl {

struct SwAccumBufferRecord : SwBufferRecord {
  using Operation = void (*)(SwAccumBufferRecord&, float value);

  Color returnScale{};  // from stored values to frame-buffer units

  void (*ClearAccumBuffer)(SwAccumBufferRecord&) = nullptr;
  Operation AccumAccumulate = nullptr;
  Operation AccumLoad = nullptr;
  Operation AccumReturn = nullptr;
  Operation AccumMultiply = nullptr;
  Operation AccumAdd = nullptr;
};

}  // namespace zrv::gl
