// The life of a context's state. Every package that keeps state in a context has its calls in context_lifecycle.cpp.
#pragma once

#include <memory>

#include "opengl/context/context.h"

namespace zrv::gl {

struct ContextDescription;

// Releases whatever the context has come to own, however far its set-up got. It is current nowhere.
void IcdDestroyContext(GlContext* ctx);

struct ContextDeleter {
  void operator()(GlContext* ctx) const { IcdDestroyContext(ctx); }
};
using OwnedContext = std::unique_ptr<GlContext, ContextDeleter>;

// The record, with its dispatch table and generic procedures and with the layer attached. Null without memory.
OwnedContext IcdConstructContext(const ContextDescription& description);

// Sets up the layer and all GL state. The context is the thread's current one and has a drawable; with a layer it also
// has its device and a command buffer.
[[nodiscard]] bool IcdInitContextState(GlContext& ctx);

// Adapts an initialised context to the drawable that it has just been given.
void IcdEnterDrawable(GlContext& ctx);

// `ctx` gives up its own objects and uses those of `source` from now on. False, and no change, without memory.
bool IcdShareContextObjects(GlContext& ctx, GlContext& source);

// After a display change has taken video memory away. The hardware lock is held.
void IcdRecoverContextMemory(GlContext& ctx);

}  // namespace zrv::gl
