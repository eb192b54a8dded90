// The immediate-mode recorder's core, which every layer that records shares: the recordings and the budget that all
// processes share for them, the decision at each frame boundary to record, replay or give up, the frame's counts, the
// culling box test of replay groups, and the end of it all.
#pragma once

#include <cstdint>

#include "opengl/layers/common/vetch/recording.h"

namespace zrv::gl {

struct GlContext;
struct DispatchTable;
struct VetchGroupRecord;

// At the layer's context initialisation, once its slots are in place. False leaves the recorder off.
bool VetchInit(GlContext& ctx);
// A new recording, current from now on; the current one, if any, is closed. False when the budget or memory is short.
bool VetchBeginRecording(GlContext& ctx);
// The same in two steps, so that a caller may prepare the move into it: null when the budget or memory is short.
VetchRecording* VetchAllocateRecording(GlContext& ctx);
void VetchAttachRecording(GlContext& ctx, VetchRecording& recording);
// A recording that was never attached.
void VetchFreeRecording(GlContext& ctx, VetchRecording* recording);
bool VetchNextRecording(GlContext& ctx);
void VetchSetRecording(GlContext& ctx, VetchRecording& recording);

// The frame boundary, which each glClear in render mode is.
void VetchOnClear(GlContext& ctx);
void VetchNoteFlushEnd(GlContext& ctx, const uint32_t* writePointer);
void VetchNoteFlushStart(GlContext& ctx, const uint32_t* start);
void VetchCountClipHint(GlContext& ctx);
// 0: the box lies wholly inside the view volume; 2: wholly outside one of its planes; 1: otherwise.
uint32_t VetchClipBoundingBox(const GlContext& ctx, const VetchGroupRecord& group);
// Frees every recording and turns the recorder off until the next VetchInit.
void VetchDiscardRecordings(GlContext& ctx);

struct VetchVideoWords {
  uint32_t* cpuAddress = nullptr;
  uint32_t gpuAddress = 0;
};
bool VetchAllocVideoWords(GlContext& ctx, VetchVideoWords& out, uint32_t words);
// Into the calling thread's block of per-thread words, at a byte offset found in the system library's entries.
void VetchSetThreadDispatchEntry(uint32_t offset, void (*procedure)());

// Every slot: pause the recorder, then the context's immediate entry.
void VetchFillPassThrough(DispatchTable& table);

// The two tables that the layer fills: replay, then recording.
DispatchTable& VetchCompareDispatchTable(const GlContext& ctx);
DispatchTable& VetchEmitDispatchTable(const GlContext& ctx);

// The context's state is to be validated before the next glBegin or draw, which re-selects its entries.
void VetchMarkDirty(GlContext& ctx);

}  // namespace zrv::gl
