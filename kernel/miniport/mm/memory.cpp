#include "kernel/miniport/mm/memory.h"

#include <memory>
#include <utility>

#include "common/numeric.h"
#include "kernel/miniport/mm/instance.h"

namespace zrv::mini {
namespace mm {
namespace {

constexpr uint32_t kLoopBufferSize = 720 * 240 * 2;

struct Need {
  uint32_t id;
  uint32_t size;
  MmMemoryType type;
  std::span<uint8_t> Memory::*pool;
  bool onlyOfThatType = false;
  bool (*applies)(const MmInstance& mm) = [](const MmInstance&) { return true; };
};

// In the order of their importance: granting stops at the first that cannot be met.
constexpr Need kNeeds[] = {
    {.id = 1,
     .size = kDescriptorPoolSize + kPoolAlignment,
     .type = MmMemoryType::kAgp,
     .pool = &Memory::agpDescriptors,
     .onlyOfThatType = true},
    {.id = 2,
     .size = kPhysicalListPoolSize + kPoolAlignment,
     .type = MmMemoryType::kAgp,
     .pool = &Memory::agpPhysicalLists,
     .onlyOfThatType = true},
    {.id = 5, .size = kLoopBufferSize, .type = MmMemoryType::kSystem, .pool = &Memory::loopBuffer},
    {.id = 3,
     .size = kVipDeviceCount * kStreamsPerDevice * kStreamCopySize,
     .type = MmMemoryType::kAgp,
     .pool = &Memory::streamCopies,
     .applies = [](const MmInstance& mm) { return mm.options.EnableUseAGPMemcpyForSPDIF && !mm.Has(MM_FLAG_NO_VIP); }},
    {.id = 4,
     .size = kFramesInFlight * kFrameCopySize,
     .type = MmMemoryType::kAgp,
     .pool = &Memory::captureCopies,
     .applies =
         [](const MmInstance& mm) {
           return mm.options.EnableUseAGPMemcpyForVidCap && !mm.Has(MM_FLAG_NO_VIDEO_CAPTURE);
         }},
};

void ListRequests(MmInstance& mm, MmMemoryRequestList& list) {
  auto& requests = mm.memory.requests = {};
  list.count = 0;
  list.first = nullptr;
  if (mm.Has(MM_FLAG_NO_BUS_MASTER)) return;
  for (const Need& need : kNeeds) {
    if (need.applies(mm)) requests.Append({.id = need.id, .type = need.type, .size = need.size});
  }
  MmMemoryRequest** link = &list.first;
  for (MmMemoryRequest& request : requests) {
    *std::exchange(link, &request.next) = &request;
    ++list.count;
  }
}

VP_STATUS TakeGrants(MmInstance& mm, const MmMemoryRequestList& list) {
  if (list.count > mm.memory.requests.Count()) return ERROR_INVALID_PARAMETER;
  if (list.count == 0 || !list.first) return NO_ERROR;

  // Memory that was lent before is gone unless it is granted again.
  for (const Need& need : kNeeds) mm.memory.*need.pool = {};
  for (const MmMemoryRequest* grant = list.first; grant && grant->address; grant = grant->next) {
    const Need* need = std::ranges::find(kNeeds, grant->id, &Need::id);
    if (need == std::end(kNeeds) || (need->onlyOfThatType && !grant->type.Has(need->type))) continue;
    mm.memory.*need->pool = AlignPool(grant->address, grant->size);
  }
  return NO_ERROR;
}

}  // namespace

std::span<uint8_t> AlignPool(void* address, uint32_t size) {
  size_t space = size;
  if (!address || !std::align(kPoolAlignment, 1, address, space)) return {};
  return {static_cast<uint8_t*>(address), space};
}

std::span<uint8_t> PieceOf(std::span<uint8_t> pool, size_t index, size_t size) {
  return RangeFits(index * size, size, pool.size()) ? pool.subspan(index * size, size) : std::span<uint8_t>();
}

}  // namespace mm

VP_STATUS MmExchangeMemoryRequests(MmInstance* instance, MmMemoryRequestList& list) {
  if (!instance) return ERROR_INVALID_PARAMETER;
  if (!instance->options.EnableUseMMLibMemHandler) return NO_ERROR;
  switch (list.operation) {
    case MmMemoryRequestList::Operation::kList: mm::ListRequests(*instance, list); return NO_ERROR;
    case MmMemoryRequestList::Operation::kCommit: return mm::TakeGrants(*instance, list);
  }
  return ERROR_INVALID_PARAMETER;
}

VP_STATUS MmStartMemoryUsers(MmInstance* instance) {
  if (!instance) return ERROR_INVALID_PARAMETER;
  if (instance->Has(MM_FLAG_NO_BUS_MASTER)) return NO_ERROR;
  mm::PlaceDescriptorBlocks(*instance);
  if (!instance->Has(MM_FLAG_NO_VIP)) mm::PlaceStreamCopies(*instance);
  if (!instance->Has(MM_FLAG_NO_VIDEO_CAPTURE)) mm::PlaceFrameCopies(*instance);
  return NO_ERROR;
}

}  // namespace zrv::mini
