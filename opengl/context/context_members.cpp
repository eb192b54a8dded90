/*
 * Makes the block behind the context's own handles and binds them only once the allocation has
 * succeeded, so a failure leaves members null.
 */
#include "opengl/context/context_members.h"

#include "opengl/base/allocation.h"

namespace zrv::gl {

GlContext::~GlContext() { IcdDelete(members); }

bool ContextAllocateMembers(GlContext& ctx) {
  ctx.members = IcdNew<ContextMembers>();
  if (!ctx.members) return false;
#define ZRV_CONTEXT_MEMBER(Type, member) ctx.member.Bind(ctx.members->member);
#include "opengl/context/context_members.inc"
#undef ZRV_CONTEXT_MEMBER
  return true;
}

}  // namespace zrv::gl
