// The thread environment block: the per-thread words that must be cheap to read.
#pragma once

#include <windef.h>

inline constexpr DWORD TLS_MINIMUM_AVAILABLE = 64;

struct TEB {
  void* glContext;      // The OpenGL slot, which belongs to the client driver.
  const void* glTable;  // The GLDISPATCHTABLE that the system OpenGL library jumps through; null without a context.
  DWORD LastErrorValue;
  void* TlsSlots[TLS_MINIMUM_AVAILABLE];
};

// Initial-exec and without a constructor, so that reading a field is two loads from any module.
extern "C" __attribute__((visibility("default"), tls_model("initial-exec"))) __thread TEB ThreadEnvironmentBlock;

__attribute__((always_inline)) inline TEB* NtCurrentTeb() { return &ThreadEnvironmentBlock; }
