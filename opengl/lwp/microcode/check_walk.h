// A second look at an image that the direct translator laid out: every control-flow entry up to the EXEC_END and
// every instruction slot that a clause covers is formatted into a short text, with terse opcode names.
#pragma once

#include <cstddef>
#include <span>

namespace zrv::gl::microcode {

struct CheckSink {
  // Sees each text while it stands in the walk's buffer; null to see none.
  void (*text)(void* data, const char* text);
  // Called for a control-flow entry that is not EXEC, EXEC_END or ALLOC, and for a slot that no clause covers.
  void (*unexpected)(void* data);
  void* data;
};

// Walks control flow to the first EXEC_END; without one, it stops at the first slot that a clause runs, or at the
// image's end. The fetch slots of a vertex program are vertex fetches, those of a pixel program texture fetches.
void CheckTranslatedImage(std::span<const std::byte> image, bool vertex, const CheckSink& sink);

}  // namespace zrv::gl::microcode
