/*
 * Looks up lists by name and, while the name space has a single reference, lets one frame's
 * lookups answer the next frame's. A first frame counts its calls, the second fills one entry per
 * call in order, and later ones replay the entries by position. The frame mark moves the mode
 * along this path. Lookups and marks alike first compare editions, so a changed name space drops
 * the cache to idle before an old pointer can be used.
 */
#include "opengl/dlist/store/call_cache.h"

#include "opengl/context/context.h"
#include "opengl/dlist/store/namespace.h"
#include "opengl/state/list_state.h"

namespace zrv::gl {
namespace {

constexpr size_t kRecordingGranule = 128;

// Whichever context has defined, deleted or shared lists since, the remembered ones may be gone.
void DropIfStale(CallListCache& cache, const ListNamespace& space) {
  const uint32_t edition = space.edition.load(std::memory_order_relaxed);
  if (std::exchange(cache.edition, edition) != edition) cache.callCacheMode = CallCacheMode::kIdle;
}

const DisplayList* ResolveFromRecording(CallListCache& cache, const ListTable& lists, GLuint name) {
  if (cache.callCacheCursor == cache.callCacheCount) {
    // A replayed frame that makes more calls than were counted gives up, with a count of 3 at its
    // fourth call, and the next mark counts anew. A recording frame keeps its entries and looks
    // the extra calls up.
    if (cache.callCacheMode == CallCacheMode::kReplaying) cache.callCacheMode = CallCacheMode::kIdle;
    return lists.Find(name);
  }
  CallListCacheEntry& entry = cache.callCacheRecording[cache.callCacheCursor++];
  // Entries match by position, so a name that differs from last frame's is looked up and written
  // over.
  if (entry.name != name) entry = {name, lists.Find(name)};
  return entry.list;
}

// An entry that is never recorded says, truly, that name 0 has no list.
bool PrepareRecording(CallListCache& cache) {
  // Room is reserved in steps of 128 entries, so 130 calls reserve 256.
  if (!cache.callCacheRecording.Reserve(AlignUp(cache.callCacheCount, kRecordingGranule))) return false;
  std::fill_n(cache.callCacheRecording.begin(), cache.callCacheCount, CallListCacheEntry{});
  return true;
}

}  // namespace

const DisplayList* DlResolveListName(GlContext& ctx, GLuint name) {
  CallListCache& cache = ctx.lists->cache;
  const ListNamespace& space = *ctx.lists->listNamespace;
  DropIfStale(cache, space);
  switch (cache.callCacheMode) {
    case CallCacheMode::kRecording:
    case CallCacheMode::kReplaying: return ResolveFromRecording(cache, space.lists, name);
    case CallCacheMode::kCounting: ++cache.callCacheCount; break;
    case CallCacheMode::kIdle: break;
  }
  return space.lists.Find(name);
}

void DlAdvanceCallListCache(GlContext& ctx) {
  CallListCache& cache = ctx.lists->cache;
  const ListNamespace& space = *ctx.lists->listNamespace;
  DropIfStale(cache, space);
  cache.callCacheCursor = 0;
  if (cache.callCacheMode == CallCacheMode::kRecording || cache.callCacheMode == CallCacheMode::kReplaying) {
    cache.callCacheMode = CallCacheMode::kReplaying;
  } else if (cache.callCacheMode == CallCacheMode::kCounting && cache.callCacheCount > 0 && space.references == 1 &&
             PrepareRecording(cache)) {
    cache.callCacheMode = CallCacheMode::kRecording;
  } else {
    // A shared name space or a failed reservation ends here too, and goes on with plain lookups.
    cache.callCacheMode = CallCacheMode::kCounting;
    cache.callCacheCount = 0;
  }
}

}  // namespace zrv::gl
