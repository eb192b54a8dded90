#include "opengl/context/core_topics.h"

#include "opengl/base/allocation.h"
#include "opengl/context/core_state.h"
#include "opengl/state/block_list.h"  // The lists' video block, which their topic holds in a block of its own.

namespace zrv::gl {

CoreState::~CoreState() { IcdDelete(topics); }

bool CoreAllocateTopics(CoreState& state) {
  state.topics = IcdNew<CoreTopics>();
  if (!state.topics) return false;
#define ZRV_CORE_TOPIC(Type, member) state.member.Bind(state.topics->member);
#include "opengl/context/core_topics.inc"
#undef ZRV_CORE_TOPIC
  return true;
}

}  // namespace zrv::gl
