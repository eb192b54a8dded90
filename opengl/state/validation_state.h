// Where a primitive stands and how the next command brings derived state up to date: it runs ValidateProc, which
// reads the marks in DirtyState (dirty_state.h), when BeginMode says so.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/state/begin_state.h"
#include "opengl/state/context_proc.h"

namespace zrv::gl {

struct DispatchTable;

// The layer's state hooks that the next validation runs, in the order in which their groups were first marked.
struct HookQueue {
  static constexpr uint32_t kCapacity = 32;

  uint32_t count = 0;
  std::array<ContextProc, kCapacity> hooks{};
};

struct ValidationState {
  BeginState BeginMode = BeginState::kOutside;
  bool StateChangePending = false;

  HookQueue StateHookQueue;
  ContextProc ValidateProc = nullptr;
  DispatchTable* RestoreDispatchTable = nullptr;  // the context's own immediate table
  uint32_t ListCompileMode = 0;                   // GL_COMPILE or GL_COMPILE_AND_EXECUTE while a list is open
  // Set where a layer's recorder leaves state that the next geometry node must not be drawn with unvalidated.
  uint32_t PendingNodeRevalidation = 0;
};

}  // namespace zrv::gl
