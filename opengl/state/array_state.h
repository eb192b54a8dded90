// The client's vertex arrays: where each one is, how its elements are fetched, and which of them a draw reads.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/state/client_arrays.h"

namespace zrv::gl {

struct VertexArrayState : ClientArrayState {
  uint32_t ClientActiveVertexStream = 0;

  // The slots that the software fill reads.
  std::array<uint8_t, kArraySlots> ActiveArrays{};
  uint32_t ActiveArrayCount = 0;
  uint32_t ActiveArrayMask = 0;

  uint32_t VertexSizeCode = 0;   // SW_VTX_SIZE_* of the vertex array
  uint32_t VertexSizeIndex = 0;  // and its SwVertexBuffer::sizeMask
  RangeEmitterProc ElementRangeEmitter = nullptr;
  RangeEmitterProc FastRangeEmitterA = nullptr;
  RangeEmitterProc FastRangeEmitterB = nullptr;
  CurvettaScratchSpace CurvettaScratch;

  ArrayMemorySlots memory;

  // Set for the layers' array paths, which clear them.
  bool VertexFormatChanged = false;
  bool ArrayLayoutChanged = false;
};

}  // namespace zrv::gl
