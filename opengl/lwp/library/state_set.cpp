/*
 * Creates, fills and frees state sets, which hold the state words, a change mark for each group
 * and the constant banks. A set is listed in its context's objects from creation until it is
 * destroyed. The marks set here are what a commit in the state cache reads to learn which groups
 * and constants changed.
 */
#include "opengl/lwp/library/state_set.h"

#include <cstring>

#include "opengl/lwp/library/device.h"
#include "opengl/lwp/library/state_cache.h"

namespace zrv::gl {

void FreeStateSet(LwpStateSet& set) {
  const LwpMemory memory = LwpMemory::Of(set.client);
  // Must come before the set's memory goes, as the state cache may still hold its address for
  // pending stamps.
  if (set.context != nullptr && set.context->device->stateCache != nullptr)
    set.context->device->stateCache->Forget(set);
  for (const LwpVideoMemoryRecord& surface : set.surfaces) {
    if (surface.handle != 0) set.client.FreeVideoMemory(set.client.ClientData, surface);
  }
  for (const LwpConstantBank& bank : set.banks) {
    memory.Free(bank.data);
    memory.Free(bank.marks);
  }
  memory.Free(set.repeat.packets);
  memory.Free(set.packedKey);
  memory.Free(set.words);
  memory.Free(set.dirty);
  memory.Free(&set);
}

LwpStateSet* LwpCreateStateSet(LwpContext* context, uint32_t kind) {
  if (context == nullptr) return nullptr;
  const LwpMemory memory = LwpMemory::Of(context->client);
  LwpStateSet* set = memory.New<LwpStateSet>();
  if (set == nullptr) return nullptr;
  set->context = context;
  set->kind = kind;
  set->client = context->client;
  set->words = memory.NewArray<uint32_t>(LWP_STATE_WORD_COUNT);
  set->dirty = memory.NewArray<uint32_t>(LWP_STATE_GROUP_COUNT);
  set->packedKey = memory.NewArray<uint32_t>(kLwpPackedKeyDwords);
  bool ready = set->words != nullptr && set->dirty != nullptr && set->packedKey != nullptr;
  for (uint32_t slot = 0; slot < kLwpBankSlots; ++slot) {
    const uint32_t size = kLwpBankSizes[slot];
    // Empty slots keep size 0, by which LwpSetConstants refuses them. The 224 pixel vectors get 28
    // marks, one for each eight.
    if (size == 0) continue;
    LwpConstantBank& bank = set->banks[slot];
    bank = {.size = size,
            .groupSize = kLwpBankGroupVectors,
            .markCount = size / kLwpBankGroupVectors,
            .data = memory.NewArray<Vec4>(size),
            .marks = memory.NewArray<uint32_t>(size / kLwpBankGroupVectors)};
    ready = ready && bank.data != nullptr && bank.marks != nullptr;
  }
  // The set is listed only when all its arrays exist, and the counter moves on only after that, so
  // a failed creation uses up no key.
  if (!ready || !context->objects->Append(context->objectCounter + 1, reinterpret_cast<uintptr_t>(set))) {
    FreeStateSet(*set);
    return nullptr;
  }
  set->key = ++context->objectCounter;
  std::fill_n(set->dirty, LWP_STATE_GROUP_COUNT, 1);
  for (const LwpWordDefault& row : kLwpWordDefaults) set->words[row.word] = row.value;
  return set;
}

LwpStatus LwpDestroyStateSet(LwpContext* context, LwpStateSet* set) {
  if (context == nullptr) return LWP_ERROR_NULL_CONTEXT;
  if (set == nullptr) return LWP_ERROR_NULL_OBJECT;
  // A set of another context, or one already destroyed, is not touched.
  if (!context->objects->RemoveValue(reinterpret_cast<uintptr_t>(set))) return LWP_ERROR_UNKNOWN_OBJECT;
  // The context must not go on naming a set that is about to be freed.
  if (context->current == set) context->current = nullptr;
  FreeStateSet(*set);
  return LWP_OK;
}

LwpStatus LwpSetConstants(LwpStateSet* set, uint32_t first, uint32_t bank, const Vec4* vectors, uint32_t count) {
  if (set == nullptr || vectors == nullptr) return LWP_ERROR_NULL_OBJECT;
  if (count == 0) return LWP_OK;
  if (bank >= kLwpBankSlots) return LWP_ERROR_UNKNOWN_OBJECT;
  LwpConstantBank& target = set->banks[bank];
  // Testing first on its own keeps the subtraction from wrapping, and subtracting avoids a sum
  // that could: 250 plus 0xFFFFFFFF would wrap to 249 and seem to fit in 256. An empty slot fails
  // here too, before its groupSize of 0 could divide.
  if (first >= target.size || count > target.size - first) return LWP_ERROR_UNKNOWN_OBJECT;
  std::memcpy(&target.data[first], vectors, count * sizeof(Vec4));
  // Marks each group of eight that the range touches: 4 vectors from vector 6 end at vector 9 and
  // mark groups 0 and 1. The values are not compared, so writing equal ones also rules out a
  // repeat commit.
  for (uint32_t g = first / target.groupSize; g <= (first + count - 1) / target.groupSize; ++g) {
    target.marks[g] = 0xFFFFFFFF;
  }
  return LWP_OK;
}

}  // namespace zrv::gl
