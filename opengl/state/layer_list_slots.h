// The slots through which display lists and the immediate-mode recorder reach the hardware layer.
#pragma once

#include <cstdint>

#include "opengl/state/context_proc.h"
#include "opengl/state/draw_node_proc.h"

namespace zrv::gl {

struct DisplayList;
struct GeometryNode;
struct GlContext;
struct ListVideoBuffer;

struct LayerListSlots {
  // Display lists. The eight slots for geometry nodes start out with the replay through the immediate entries.
  DrawNodeProc DrawListBlockKind1 = nullptr;  // One primitive.
  DrawNodeProc DrawListBlockKind2 = nullptr;  // Several.
  DrawNodeProc DrawListBlockKind3 = nullptr;  // One, indexed.
  DrawNodeProc DrawListBlockKind4 = nullptr;  // Several, indexed.
  DrawNodeProc DrawListBlockKind5 = nullptr;  // The same four for small nodes.
  DrawNodeProc DrawListBlockKind6 = nullptr;
  DrawNodeProc DrawListBlockKind7 = nullptr;
  DrawNodeProc DrawListBlockKind8 = nullptr;
  // Records a small node as commands in video memory. Without this slot, no node is given video memory.
  bool (*DrawListBlock)(GlContext&, ListVideoBuffer&) = nullptr;
  void (*ReplayListBlockVetch)(GlContext&, const DisplayList&) = nullptr;
  void (*SetHardwareClipping)(GlContext&, bool on) = nullptr;

  // The immediate-mode recorder, which the layer starts: the frame boundary (each glClear in render mode), the words of
  // each flush, the clip-volume hint, and its end; then the layer's own parts, its two tables and its break.
  ContextProc VetchOnClear = nullptr;
  ContextProc VetchCountClipHint = nullptr;
  void (*VetchNoteFlushEnd)(GlContext&, const uint32_t* writePointer) = nullptr;
  void (*VetchNoteFlushStart)(GlContext&, const uint32_t* start) = nullptr;
  ContextProc VetchDiscardRecordings = nullptr;
  ContextProc InstallVetchDispatch = nullptr;
  void (*VetchBreakStream)(GlContext&, int mode) = nullptr;
  ContextProc VetchSettleAttributes = nullptr;  // Makes the values that replay matched current.
};

}  // namespace zrv::gl
