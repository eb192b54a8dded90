// The record behind the handle by which the system OpenGL library knows a context.
#pragma once

#include <gldrv.h>

#include <atomic>
#include <cstdint>

namespace zrv::gl {

struct GlContext;

// Bits of ContextHandleRecord::pendingChanges: what has happened to the drawable since the context last looked.
inline constexpr uint32_t kDrawableResized = 0x1;
inline constexpr uint32_t kDrawableMoved = 0x2;
inline constexpr uint32_t kDrawableBuffersChanged = 0x4;
inline constexpr uint32_t kDrawableResizeHeld = 0x10;

struct ContextHandleRecord {
  GlContext* context = nullptr;
  uint32_t id = 0;
  DWORD ownerThread = 0;  // 0 while the context is current nowhere.
  HDC dc = nullptr;
  HDC readDc = nullptr;
  HWND window = nullptr;
  PFN_SETPROCTABLE setTable = nullptr;
  std::atomic<uint32_t> pendingChanges = 0;

  ContextHandleRecord* nextInProcess = nullptr;
  ContextHandleRecord* nextOnDrawable = nullptr;
};

}  // namespace zrv::gl
