// Where a vertex array's elements are and how they are read, as a pointer command sets them: what the context's array
// records and a vertex shader's variant arrays have in common.
#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>

namespace zrv::gl {

struct ArrayRecord;
struct DispatchTable;
struct GlContext;
struct ObjectBuffer;

// Writes one attribute of a software vertex, from an element or from the current value.
using ArrayFetchProc = void (*)(const GlContext&, const std::byte* element, float* destination);
// Sends one element to the table's entry of the matching immediate-mode command.
using ArrayEmitProc = void (*)(const DispatchTable&, const ArrayRecord&, const std::byte* element);

// Where an array's elements are.
struct ArrayLocation {
  const std::byte* pointer = nullptr;    // element 0, in client memory or in the object buffer
  uint32_t deviceAddress = 0;            // element 0 as the card sees it, for an object buffer
  uint32_t objectOffset = 0;             // and its place in that buffer
  ObjectBuffer* objectBuffer = nullptr;  // held
};

// All that a pointer command sets.
struct ArraySource : ArrayLocation {
  const std::byte* Element(ptrdiff_t index) const { return pointer + index * effectiveStride; }

  int32_t size = 4;
  GLenum type = GL_FLOAT;
  int32_t stride = 0;  // as it was given
  int32_t effectiveStride = 0;
  int32_t count = 0;  // given to an EXT pointer command
  bool normalized = false;
  bool needsConversion = false;  // the hardware cannot read this type
  uint8_t deviceFormatOk = 0;

  ArrayFetchProc fetchProc = nullptr;
  ArrayEmitProc emitProc = nullptr;
};

}  // namespace zrv::gl
