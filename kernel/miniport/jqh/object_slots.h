// Turns a library's typed operations into the slots of an operation table, whose first argument is untyped.
#pragma once

#include "kernel/miniport/jqh/display_types.h"

namespace zrv::mini {

template <auto Operation>
struct SlotAdapter;

template <typename Result, typename Data, typename... Args, Result (*Operation)(Data&, Args...)>
struct SlotAdapter<Operation> {
  static Result Call(void* data, Args... args) { return Operation(*static_cast<Data*>(data), args...); }
};

// `table.DisplayBlank = kSlot<CrtBlank>;`
template <auto Operation>
inline constexpr auto kSlot = &SlotAdapter<Operation>::Call;

// These fit any slot of their result type.
template <typename... Args>
void JqhDoNothing(void*, Args...) {}

template <typename... Args>
bool JqhReturnTrue(void*, Args...) {
  return true;
}

// A range query whose answer never changes.
template <AdjustmentRange Range>
void ReportFixedRange(void*, AdjustmentRange& range) {
  range = Range;
}

constexpr AdjustmentRange OnOffRange(bool onByDefault) { return {onByDefault ? 1 : 0, 0, 1, 1}; }

}  // namespace zrv::mini
