/*
 * Keeps a process-wide hash table of chained entries behind a recursive spin lock. An add prepares
 * its entry before taking the lock and then puts it at the head of its bucket; a look-up walks the
 * same bucket and compares key words. Contexts hold plain pointers to entries, so emptying the
 * table raises an epoch, and a context's pointer counts only while the epoch stored beside it
 * still matches. The table is emptied when the first user arrives and when the last one leaves.
 */
#include "opengl/shading/fixed/cache.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <bit>

#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/generator_state.h"

namespace zrv::gl {
namespace {

using KeyWords = std::array<uint32_t, sizeof(FixedFunctionStateKey) / sizeof(uint32_t)>;

constexpr size_t kBuckets = 3359;

// The later words describe lighting, which most contexts never switch on.
constexpr size_t kReducedKeyWords = 6;

constexpr DWORD kNoThread = 0;

struct Cache {
  std::atomic<DWORD> lockOwner = kNoThread;
  uint32_t lockDepth = 0;

  uint32_t users = 0;
  uint32_t epoch = 0;  // how often it has been emptied
  uint32_t nextSerial = 0;
  std::array<FixedFunctionCacheEntry*, kBuckets> buckets{};
};
constinit Cache cache;

KeyWords WordsOf(const FixedFunctionStateKey& key) { return std::bit_cast<KeyWords>(key); }

// The three words summed are all among the first six, so a reduced comparison and a full one
// search the same chain.
FixedFunctionCacheEntry*& BucketOf(const KeyWords& key) { return cache.buckets[(key[0] + key[2] + key[3]) % kBuckets]; }

// The caller holds the lock. Raising the epoch is what keeps contexts from following pointers to
// the entries deleted here.
void Empty() {
  for (FixedFunctionCacheEntry*& head : cache.buckets) {
    while (head) IcdDelete(std::exchange(head, head->next));
  }
  cache.nextSerial = 0;
  ++cache.epoch;
}

bool TakeProgram(FixedFunctionCacheEntry& entry, GeneratedProgram program) {
  entry.constantList = program.constantList ? std::move(program.constantList) : ProgCreateConstantList();
  if (!program.builder || !entry.constantList) return false;

  const ConstantList& list = *entry.constantList;
  entry.fixedMatrixOnly = list.size() == 1 && list[0] == ConstantId{ConstantKind::kComposite, 0};
  entry.outputCount = program.outputCount;
  entry.constantCount = program.constantCount;
  entry.temporariesUsed = program.builder->temporariesUsed;
  // The builder is moved last, since temporariesUsed is read through it.
  entry.program = std::move(program.builder);
  return entry.fixedMatrixOnly || entry.constantValues.Allocate(entry.constantCount);
}

}  // namespace

FixedFunctionCacheLock::FixedFunctionCacheLock() {
  const DWORD self = GetCurrentThreadId();
  DWORD owner = kNoThread;
  while (!cache.lockOwner.compare_exchange_strong(owner, self, std::memory_order_acquire) && owner != self) {
    // A failed exchange has put the holder's id into owner. Left there, the next attempt would
    // expect that id and take the lock from its holder.
    owner = kNoThread;
    Sleep(0);
  }
  // Only the thread that owns the lock gets here, so the depth needs no atomic.
  ++cache.lockDepth;
}

FixedFunctionCacheLock::~FixedFunctionCacheLock() {
  if (--cache.lockDepth == 0) cache.lockOwner.store(kNoThread, std::memory_order_release);
}

void ProgRetainFixedFunctionCache() {
  const FixedFunctionCacheLock lock;
  if (cache.users++ == 0) Empty();
}

void ProgReleaseFixedFunctionCache() {
  const FixedFunctionCacheLock lock;
  if (cache.users > 0 && --cache.users == 0) Empty();
}

FixedFunctionCacheEntry* ProgFindFixedFunctionProgram(const GlContext& ctx, const FixedFunctionStateKey& key) {
  const KeyWords words = WordsOf(key);
  const size_t compared = ctx.features->OnlySimpleFeaturesUsed ? kReducedKeyWords : words.size();

  const FixedFunctionCacheLock lock;
  FixedFunctionCacheEntry* entry = BucketOf(words);
  while (entry && !std::equal(words.begin(), words.begin() + compared, WordsOf(entry->key).begin()))
    entry = entry->next;
  return entry;
}

FixedFunctionCacheEntry* ProgAddFixedFunctionProgram(const FixedFunctionStateKey& key, GeneratedProgram program,
                                                     uint32_t layerValue, bool softwareFallback) {
  Owned<FixedFunctionCacheEntry> entry = MakeOwned<FixedFunctionCacheEntry>();
  if (!entry || !TakeProgram(*entry, std::move(program))) {
    IcdSetGlError(GL_OUT_OF_MEMORY);
    return nullptr;
  }
  entry->key = key;
  entry->layerValue = layerValue;
  entry->softwareFallback = softwareFallback;

  const FixedFunctionCacheLock lock;
  FixedFunctionCacheEntry*& head = BucketOf(WordsOf(key));
  entry->serial = cache.nextSerial++;
  // The chain is not searched for an equal key. Of two entries with one key, the newer stands in
  // front and is found first.
  entry->next = head;
  return head = entry.release();
}

FixedFunctionCacheEntry* ProgCurrentFixedFunctionProgram(const GlContext& ctx) {
  const FixedFunctionCacheLock lock;
  return ProgCurrentFixedFunctionProgram(ctx, lock);
}

FixedFunctionCacheEntry* ProgCurrentFixedFunctionProgram(const GlContext& ctx, const FixedFunctionCacheLock&) {
  // With another epoch the pointer may refer to a deleted entry, so null is answered instead.
  return ctx.fixedFunction->programEpoch == cache.epoch ? ctx.fixedFunction->program : nullptr;
}

void ProgSetCurrentFixedFunctionProgram(GlContext& ctx, FixedFunctionCacheEntry* entry) {
  const FixedFunctionCacheLock lock;
  ctx.fixedFunction->program = entry;
  ctx.fixedFunction->programEpoch = cache.epoch;
}

}  // namespace zrv::gl
