// The calling thread's current context, which lives in the OpenGL slot of its thread block.
#pragma once

#include <windows.h>

namespace zrv::gl {

struct GlContext;

inline GlContext* CurrentContextOrNull() { return static_cast<GlContext*>(NtCurrentTeb()->glContext); }

// For code behind a dispatch slot, which is only ever reached through a current context.
inline GlContext& CurrentContext() { return *CurrentContextOrNull(); }

inline void IcdSetCurrentContext(GlContext* ctx) { NtCurrentTeb()->glContext = ctx; }

// Lets the driver work on a context that is not the application's current one: errors and re-entered commands go to it.
class [[nodiscard]] BorrowedContext {
 public:
  explicit BorrowedContext(GlContext& ctx) : previous_(CurrentContextOrNull()) { IcdSetCurrentContext(&ctx); }
  BorrowedContext(const BorrowedContext&) = delete;
  BorrowedContext& operator=(const BorrowedContext&) = delete;
  ~BorrowedContext() { IcdSetCurrentContext(previous_); }

 private:
  GlContext* previous_;
};

}  // namespace zrv::gl
