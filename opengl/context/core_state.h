// The hardware-independent state of a context, one handle for each topic. GlContext derives from it.
// The records lie in one block that is made with the context (CoreAllocateTopics) and freed with it; include a topic's
// own header to use its record. A value-initialised block holds GL's initial values, as far as they do not depend on
// the pixel format or the chip.
#pragma once

#include "opengl/context/topic.h"

namespace zrv::gl {

#define ZRV_CORE_TOPIC(Type, member) struct Type;
#include "opengl/context/core_topics.inc"
#undef ZRV_CORE_TOPIC

struct CoreTopics;

struct CoreState {
  CoreState() = default;
  CoreState(const CoreState&) = delete;
  CoreState& operator=(const CoreState&) = delete;
  ~CoreState();  // Frees the block.

#define ZRV_CORE_TOPIC(Type, member) Topic<Type> member;
#include "opengl/context/core_topics.inc"
#undef ZRV_CORE_TOPIC

  CoreTopics* topics = nullptr;  // Null until CoreAllocateTopics succeeds.
};

// Allocates the block of records and binds every handle to its record. False when memory ran out.
[[nodiscard]] bool CoreAllocateTopics(CoreState& state);

}  // namespace zrv::gl
