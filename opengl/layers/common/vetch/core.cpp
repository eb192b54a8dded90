#include "opengl/layers/common/vetch/core.h"

#include <windows.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "opengl/base/call_if_set.h"
#include "opengl/base/current_context.h"
#include "opengl/base/driver.h"
#include "opengl/context/context.h"
#include "opengl/context/state_change.h"
#include "opengl/dlist/store/execute.h"
#include "opengl/kernel/device/block_list.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/layers/common/layer_state.h"
#include "opengl/layers/common/vetch/recording_record.h"
#include "opengl/services/dispatch.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/hint_state.h"
#include "opengl/state/layer_list_slots.h"
#include "opengl/state/list_state.h"
#include "opengl/state/matrix_stack_entry.h"
#include "opengl/state/transform_enables.h"
#include "opengl/state/transform_state.h"
#include "opengl/state/validation_state.h"
#include "opengl/swrast/vertex/transform_math.h"

namespace zrv::gl {
namespace {

constexpr char kSectionName[] = "VETCH_SHM_SEGMENT";
constexpr uint32_t kSectionBytes = 4;
constexpr uint32_t kStableFrameWords = 1024;  // Two frames this close in size are taken for the same one.
constexpr uint32_t kMaxClipHints = 4;
constexpr uint32_t kGenerationWithCallListHook = 3;

// The system library's entry stubs: the thread block's address from fs:[0x18], then a jump through a slot of it.
constexpr unsigned char kLoadThreadBlock[] = {0x64, 0xA1, 0x18, 0x00, 0x00, 0x00};
constexpr unsigned char kJumpThroughSlot[] = {0xFF, 0xA0};

bool MapShared(VetchShared& shared) {
  SetLastError(ERROR_SUCCESS);
  HANDLE section =
      CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE | SEC_RESERVE, 0, kSectionBytes, kSectionName);
  if (section == nullptr) return false;
  const bool isNew = GetLastError() != ERROR_ALREADY_EXISTS;
  void* view = MapViewOfFile(section, FILE_MAP_ALL_ACCESS, 0, 0, 0);
  if (view == nullptr || VirtualAlloc(view, kSectionBytes, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
    if (view != nullptr) UnmapViewOfFile(view);
    CloseHandle(section);
    return false;
  }
  shared = {.handle = section, .budget = static_cast<uint32_t*>(view)};
  if (isNew) *shared.budget = 0;
  return true;
}

void UnmapShared(VetchShared& shared) {
  if (shared.budget == nullptr) return;
  UnmapViewOfFile(shared.budget);
  CloseHandle(shared.handle);
  shared = {};
}

uint32_t ThreadEntryOffset(HMODULE library, const char* name) {
  const auto* code = reinterpret_cast<const unsigned char*>(GetProcAddress(library, name));
  if (code == nullptr || std::memcmp(code, kLoadThreadBlock, sizeof kLoadThreadBlock) != 0) return 0;
  code += sizeof kLoadThreadBlock;
  if (std::memcmp(code, kJumpThroughSlot, sizeof kJumpThroughSlot) != 0) return 0;
  uint32_t offset = 0;
  std::memcpy(&offset, code + sizeof kJumpThroughSlot, sizeof offset);
  return offset;
}

void FindThreadEntries(GlContext& ctx, VetchContextState& vetch) {
  HMODULE library = GetModuleHandleA("OPENGL32.DLL");
  vetch.beginEntryOffset = library != nullptr ? ThreadEntryOffset(library, "glBegin") : 0;
  vetch.callListEntryOffset = library != nullptr ? ThreadEntryOffset(library, "glCallList") : 0;
  vetch.callListHook = ctx.generation == kGenerationWithCallListHook && !HasCapability(kCapsNoCallListHook) &&
                       vetch.callListEntryOffset != 0;
}

uint32_t BufferWords() { return Driver().VETCHBufferSize; }

// Room for a group per threshold's worth of words, and the one being filled; no more can be closed.
uint32_t GroupCapacity() { return BufferWords() / Driver().VETCHBboxThreshold + 1; }

void ResetCursors(VetchContextState& vetch, VetchRecording& recording) {
  vetch.currentRecording = &recording;
  vetch.compareCursor.Rebase(recording.compare.data());
  vetch.compareCursor = 0;
  vetch.copyWrite = vetch.copyIssued = vetch.groupStart = 0;
  vetch.copyLimit = recording.CopyWords() - 2;
  vetch.lastIssuedCompare = 0;
}

void Close(VetchContextState& vetch, VetchRecording& recording) {
  const uint32_t used = vetch.compareCursor;
  recording.compareUsed = used;
  static_cast<void>(recording.compare.Resize(used));
  vetch.compareCursor.Rebase(recording.compare.data());
  static_cast<void>(recording.pointers.Resize(used + 1));
  static_cast<void>(recording.groups.Resize(recording.groupsUsed + 1));
  vetch.wordsRecorded += vetch.copyWrite;
}

void FreeRecording(VetchRecording* recording) {
  std::destroy_at(recording);
  IcdFree(recording);
}

// Under the hardware lock, which also guards the budget that every process shares.
void FreeAllRecordings(GlContext& ctx, VetchContextState& vetch) {
  CallIfSet(ctx.layerLists->VetchSettleAttributes, ctx);
  {
    const HardwareLock lock;
    for (VetchRecording* each = vetch.firstRecording; each != nullptr;) {
      VetchRecording* next = each->next;
      if (vetch.shared.budget != nullptr) *vetch.shared.budget -= std::min(*vetch.shared.budget, BufferWords());
      FreeRecording(each);
      each = next;
    }
  }
  if (vetch.blockList) KifFreeBlockList(ctx, *vetch.blockList);
  vetch.firstRecording = vetch.currentRecording = nullptr;
  vetch.compareCursor.Rebase(nullptr);
}

// While a frame replays, a list is handed whole to the layer, which may replay it in one piece.
void CallListReplay(GLuint name) { DlCallListThroughLayer(CurrentContext(), name); }

void InstallCallList(GlContext& ctx, VetchContextState& vetch, bool replay) {
  if (!vetch.callListHook) return;
  if (vetch.plainCallList == nullptr) vetch.plainCallList = ctx.immediate->glCallList;
  void (*const procedure)(GLuint) = replay ? CallListReplay : vetch.plainCallList;
  ctx.immediate->glCallList = procedure;
  VetchSetThreadDispatchEntry(vetch.callListEntryOffset, reinterpret_cast<void (*)()>(procedure));
}

bool WorthRecording(const VetchContextState& vetch) {
  const uint32_t difference = vetch.wordsThisFrame > vetch.wordsLastFrame ? vetch.wordsThisFrame - vetch.wordsLastFrame
                                                                          : vetch.wordsLastFrame - vetch.wordsThisFrame;
  return difference <= kStableFrameWords && vetch.wordsThisFrame >= vetch.minFrameWords &&
         vetch.clipHintCount < kMaxClipHints;
}

void Deactivate(VetchContextState& vetch) {
  vetch.active = false;
  vetch.wordsRecorded = 0;
  vetch.extraWords = 0;
}

void DecideAtBoundary(GlContext& ctx, VetchContextState& vetch) {
  switch (vetch.previousState) {
    case VetchState::kIdle:
      if (!WorthRecording(vetch)) return Deactivate(vetch);
      if (VetchBeginRecording(ctx)) {
        vetch.active = true;
        vetch.state = VetchState::kRecord;
      } else {
        vetch.active = false;
        vetch.enabled = false;
      }
      return;
    case VetchState::kRecord:
      if (vetch.currentRecording != nullptr &&
          (vetch.copyWrite > 0 || vetch.currentRecording != vetch.firstRecording)) {
        VetchRecording& recording = vetch.Current();
        recording.compare[vetch.compareCursor++] = kVetchMarkerInvalid;
        recording.pointers[vetch.compareCursor] = vetch.copyWrite;
        Close(vetch, recording);
        vetch.state = VetchState::kReplay;
      } else {
        // Nothing was recorded, perhaps because the layer stopped at the frame's first call: the next frame records
        // from the start of the same recording, which must not be left current while the recorder idles, or the next
        // recording would close it empty.
        vetch.wordsRecorded = 0;
        vetch.state = VetchState::kRecord;
      }
      vetch.active = vetch.currentRecording != nullptr;
      return;
    case VetchState::kReplay:
      if (0.9 * static_cast<double>(vetch.wordsRecorded) > static_cast<double>(vetch.wordsIssued)) {
        if (!HasCapability(kCapsKeepVetch)) vetch.enabled = false;
        vetch.state = VetchState::kIdle;
        Deactivate(vetch);
      }
      return;
  }
}

}  // namespace

VetchContextState::VetchContextState() : blockList(MakeOwned<BlockList>()) {}

VetchContextState::~VetchContextState() = default;

DispatchTable& VetchCompareDispatchTable(const GlContext& ctx) { return Vetch(ctx).tables[0]; }
DispatchTable& VetchEmitDispatchTable(const GlContext& ctx) { return Vetch(ctx).tables[1]; }

void VetchMarkDirty(GlContext& ctx) {
  CoreMarkDirty(ctx, DirtyBitA::kGeneral);
  ctx.validation->BeginMode = BeginState::kNeedsValidation;
  // A node replayed through the generic forwarders validates first as well.
  ctx.validation->PendingNodeRevalidation = 1;
}

bool VetchInit(GlContext& ctx) {
  const DeviceProcRecord& driver = Driver();
  if (driver.VETCHMaxBufferSize == 0 || HasCapability(kCapsNoVetch) || !Vetch(ctx).blockList) return false;
  // Without a threshold no group could be sized, a tiny recording could not hold one primitive's reservation, and the
  // engine runs no longer range than a call packet's length field holds.
  if (driver.VETCHBboxThreshold == 0 || driver.VETCHBufferSize < kVetchMinBufferWords ||
      driver.VETCHBufferSize > kVetchMaxBufferWords) {
    return false;
  }
  VetchContextState& vetch = Vetch(ctx);
  if (vetch.shared.budget == nullptr) {
    if (vetch.tables.size() == 0 && !vetch.tables.Allocate(2)) return false;
    if (!MapShared(vetch.shared)) return false;
    *vetch.blockList = {};
    vetch.frameCount = 0;
    vetch.wordsRecorded = vetch.extraWords = 0;
    vetch.state = vetch.previousState = VetchState::kIdle;
    vetch.groupThreshold = driver.VETCHBboxThreshold;
    VetchFillPassThrough(VetchCompareDispatchTable(ctx));
    VetchFillPassThrough(VetchEmitDispatchTable(ctx));
    CallIfSet(ctx.layerLists->InstallVetchDispatch, ctx);
    vetch.wordsLastFrame = vetch.wordsThisFrame = 0;
    vetch.minFrameWords = kVetchMinFrameWords;
    vetch.enabled = true;
    vetch.clipHintCount = 0;
    vetch.flushStart = ctx.cursor->CommandWritePointer;
    FindThreadEntries(ctx, vetch);
    ctx.layerLists->VetchOnClear = VetchOnClear;
    ctx.layerLists->VetchCountClipHint = VetchCountClipHint;
    ctx.layerLists->VetchNoteFlushEnd = VetchNoteFlushEnd;
    ctx.layerLists->VetchNoteFlushStart = VetchNoteFlushStart;
    ctx.layerLists->VetchDiscardRecordings = VetchDiscardRecordings;
  }
  if (vetch.sideBuffer.size() == 0) {
    if (!vetch.sideBuffer.Allocate(kVetchSideBufferBytes)) return false;
    vetch.sideFill = vetch.sideBuffer.data();
  }
  return true;
}

VetchRecording* VetchAllocateRecording(GlContext& ctx) {
  VetchContextState& vetch = Vetch(ctx);
  const uint32_t words = BufferWords();
  auto* recording = static_cast<VetchRecording*>(IcdAlloc(sizeof(VetchRecording)));
  const HardwareLock lock;
  if (!lock || vetch.shared.budget == nullptr || recording == nullptr ||
      uint64_t{*vetch.shared.budget} + words > Driver().VETCHMaxBufferSize) {
    IcdFree(recording);
    return nullptr;
  }
  std::construct_at(recording);
  const bool allocated = recording->groups.Allocate(GroupCapacity()) && recording->pointers.Allocate(words + 1) &&
                         recording->compare.Allocate(words) &&
                         (KifAllocFromBlockList(ctx, recording->copy, 4 * words, kBlockLocal, *vetch.blockList) ||
                          KifAllocFromBlockList(ctx, recording->copy, 4 * words, kBlockAgp, *vetch.blockList));
  if (!allocated) {
    if (recording->copy.chunk != nullptr) KifFreeIdleBlock(ctx, recording->copy);
    FreeRecording(recording);
    return nullptr;
  }
  *vetch.shared.budget += words;
  return recording;
}

void VetchFreeRecording(GlContext& ctx, VetchRecording* recording) {
  VetchContextState& vetch = Vetch(ctx);
  {
    const HardwareLock lock;
    if (vetch.shared.budget != nullptr) *vetch.shared.budget -= std::min(*vetch.shared.budget, BufferWords());
  }
  KifFreeIdleBlock(ctx, recording->copy);
  FreeRecording(recording);
}

void VetchAttachRecording(GlContext& ctx, VetchRecording& recording) {
  VetchContextState& vetch = Vetch(ctx);
  if (vetch.currentRecording != nullptr) Close(vetch, vetch.Current());
  if (vetch.firstRecording == nullptr) {
    vetch.firstRecording = &recording;
  } else {
    VetchRecording* last = vetch.firstRecording;
    while (last->next != nullptr) last = last->next;
    last->next = &recording;
  }
  ResetCursors(vetch, recording);
  recording.pointers[0] = 0;
  recording.groups[0] = {};
  vetch.groupsAllowed = true;
  vetch.groupStartClean = true;
}

bool VetchBeginRecording(GlContext& ctx) {
  VetchRecording* recording = VetchAllocateRecording(ctx);
  if (recording == nullptr) return false;
  VetchAttachRecording(ctx, *recording);
  return true;
}

bool VetchNextRecording(GlContext& ctx) {
  VetchContextState& vetch = Vetch(ctx);
  if (vetch.currentRecording == nullptr || vetch.Current().next == nullptr) return false;
  CallIfSet(ctx.layerLists->VetchSettleAttributes, ctx);
  ResetCursors(vetch, *vetch.Current().next);
  return true;
}

void VetchSetRecording(GlContext& ctx, VetchRecording& recording) {
  VetchContextState& vetch = Vetch(ctx);
  CallIfSet(ctx.layerLists->VetchSettleAttributes, ctx);
  const uint32_t lastIssued = vetch.lastIssuedCompare;
  ResetCursors(vetch, recording);
  vetch.lastIssuedCompare = lastIssued;
}

void VetchOnClear(GlContext& ctx) {
  VetchContextState& vetch = Vetch(ctx);
  if (!vetch.enabled) return;
  // What the frame matched goes out, and its words are counted.
  if (vetch.active && vetch.state != VetchState::kIdle)
    CallIfSet(ctx.layerLists->VetchBreakStream, ctx, kVetchBreakPause);
  if (ctx.cursor->HoldsDrawing()) KifFlushCommandBuffer(ctx);
  DecideAtBoundary(ctx, vetch);

  if (vetch.active) {
    VetchSetRecording(ctx, *vetch.firstRecording);
    vetch.primitive.lastEndCompare = kVetchNoPosition;
    vetch.pendingMaterialFaces = {};
    vetch.groupStart = vetch.copyIssued;
    vetch.lastIssuedCompare = vetch.compareCursor;
    InstallCallList(ctx, vetch, true);
  } else {
    InstallCallList(ctx, vetch, false);
    // No entry of the recorder's tables may run without a recording.
    if (ctx.dispatch == &VetchCompareDispatchTable(ctx) || ctx.dispatch == &VetchEmitDispatchTable(ctx)) {
      IcdSetDispatchTable(ctx, *ctx.immediate);
    }
    FreeAllRecordings(ctx, vetch);
    vetch.previousState = VetchState::kIdle;
    vetch.state = VetchState::kIdle;
    vetch.wordsLastFrame = 0;
  }

  vetch.previousState = vetch.state;
  vetch.wordsLastFrame = vetch.wordsThisFrame;
  vetch.wordsThisFrame = 0;
  vetch.clipHintCount = 0;
  vetch.flushStart = ctx.cursor->CommandWritePointer;
  vetch.frameCount += 1;
  vetch.missCount = 0;
  vetch.skippedWords = vetch.wordsIssued = 0;
  VetchMarkDirty(ctx);
}

void VetchNoteFlushEnd(GlContext& ctx, const uint32_t* writePointer) {
  VetchContextState& vetch = Vetch(ctx);
  if (writePointer != nullptr && vetch.flushStart != nullptr && writePointer > vetch.flushStart) {
    vetch.wordsThisFrame += static_cast<uint32_t>(writePointer - vetch.flushStart);
  }
}

void VetchNoteFlushStart(GlContext& ctx, const uint32_t* start) { Vetch(ctx).flushStart = start; }

void VetchCountClipHint(GlContext& ctx) { Vetch(ctx).clipHintCount += 1; }

uint32_t VetchClipBoundingBox(const GlContext& ctx, const VetchGroupRecord& group) {
  constexpr uint32_t kUserPlanes = 6;
  constexpr uint32_t kFirstUserPlaneBit = 0x400000;
  const uint32_t planes = ctx.transformEnables->ClipPlaneEnables & ((1u << kUserPlanes) - 1);
  if (planes == 0 && ctx.hints->clipVolumeClipping == GL_FASTEST) return 0;
  const MatrixElements& combined = ctx.transform->Modelview().combined.m;
  const MatrixElements& modelview = ctx.transform->Modelview().matrix.m;
  uint32_t all = ~0u, any = 0;
  for (uint32_t corner = 0; corner < 8; ++corner) {
    const Vec4 point{(corner & 1) ? group.xmax : group.xmin, (corner & 2) ? group.ymax : group.ymin,
                     (corner & 4) ? group.zmax : group.zmin, 1.0f};
    uint32_t codes = FrustumCodes(TransformPoint<3>(combined, point));
    if (planes != 0) {
      const Vec4 eye = TransformPoint<3>(modelview, point);
      for (uint32_t plane = 0; plane < kUserPlanes; ++plane) {
        if (!HasBit(planes, plane)) continue;
        const Vec4& equation = ctx.transform->EyeClipPlanes[plane];
        const float distance =
            equation[0] * eye[0] + equation[1] * eye[1] + equation[2] * eye[2] + equation[3] * eye[3];
        if (distance < 0) codes |= kFirstUserPlaneBit << plane;
      }
    }
    all &= codes;
    any |= codes;
  }
  return (all != 0 ? 1 : 0) + (any != 0 ? 1 : 0);
}

void VetchDiscardRecordings(GlContext& ctx) {
  VetchContextState& vetch = Vetch(ctx);
  if (!ctx.beingDestroyed && ctx.cursor->CommandBufferStart != nullptr) KifFlushCommandBuffer(ctx);
  FreeAllRecordings(ctx, vetch);
  vetch.previousState = vetch.state = VetchState::kIdle;
  vetch.wordsLastFrame = 0;
  vetch.active = vetch.enabled = false;
  UnmapShared(vetch.shared);
  vetch.sideBuffer.Reset();
  vetch.sideFill = nullptr;
  if (vetch.tables.size() != 0 && ctx.dispatch == &VetchCompareDispatchTable(ctx))
    IcdSetDispatchTable(ctx, *ctx.immediate);
  if (vetch.tables.size() != 0 && ctx.dispatch == &VetchEmitDispatchTable(ctx))
    IcdSetDispatchTable(ctx, *ctx.immediate);
  VetchMarkDirty(ctx);
}

bool VetchAllocVideoWords(GlContext& ctx, VetchVideoWords& out, uint32_t words) {
  VetchContextState& vetch = Vetch(ctx);
  SubBlock block;
  if (!vetch.blockList || !KifAllocFromBlockList(ctx, block, 4 * words, kBlockLocal, *vetch.blockList)) return false;
  out = {.cpuAddress = reinterpret_cast<uint32_t*>(block.cpuAddress), .gpuAddress = block.gpuAddress};
  vetch.extraWords += words;
  return true;
}

void VetchSetThreadDispatchEntry(uint32_t offset, void (*procedure)()) {
  // Only a slot that lies wholly within the thread block is written.
  if (offset == 0 || offset > sizeof(TEB) - sizeof procedure || offset % alignof(void*) != 0) return;
  std::memcpy(reinterpret_cast<std::byte*>(NtCurrentTeb()) + offset, &procedure, sizeof procedure);
}

}  // namespace zrv::gl
