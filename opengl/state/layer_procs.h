// The slots through which generic code reaches the hardware layer of a context for its life cycle and its command
// buffers; the other topics' slots lie in the headers beside this one (layer_*_slots.h). A layer fills those that it
// has a use for; every other slot is null, so a caller tests a slot (or uses CallIfSet) unless all layers fill it.
#pragma once

#include <cstdint>

#include "common/qbx.h"

#include "opengl/state/context_proc.h"

namespace zrv::gl {

struct DirectRingRequest;
struct GlContext;
struct KifDevice;

enum class PatchPass { kRepeatSubmission = 0, kFirstSubmission = 1 };

struct LayerProcSlots {
  // Life cycle.
  // Once, at the first make-current, with the kernel interface open and before InitContext. False: the context cannot
  // be made.
  bool (*OpenContext)(GlContext&) = nullptr;
  ContextProc InitContext = nullptr;        // Once, at the first make-current, with a command buffer at hand.
  ContextProc GetRendererString = nullptr;  // Writes GlContext::rendererString.
  ContextProc QueryCapabilities = nullptr;
  ContextProc DiscardCaches = nullptr;   // At destruction with the device open, before the generic state goes.
  ContextProc DestroyContext = nullptr;  // At destruction, last.

  // Command buffers.
  ContextProc AllocateCommandBuffer = nullptr;
  ContextProc ReallocateCommandBuffer = nullptr;
  ContextProc ReleaseCommandBuffer = nullptr;
  // Answers the card address of the data stream's write position, or 0 when the room cannot be had.
  uint32_t (*ReserveCommandSpace)(GlContext&, uint32_t streamWords, uint32_t dataWords) = nullptr;
  ContextProc ResetPatchList = nullptr;
  void (*ApplyPatchList)(GlContext&, PatchPass) = nullptr;
  // Before a WGL call uses the stream between glBegin and glEnd: takes out the vertices of an unfinished packet.
  ContextProc ParkOpenPrimitive = nullptr;
  ContextProc ResumeOpenPrimitive = nullptr;
  ContextProc CancelOpenPrimitive = nullptr;
  QbxStatus (*MemoryBlitCallback)(KifDevice&, DirectRingRequest&) = nullptr;
  ContextProc FlushRenderCaches = nullptr;
  ContextProc WriteBackRenderCaches = nullptr;
};

}  // namespace zrv::gl
