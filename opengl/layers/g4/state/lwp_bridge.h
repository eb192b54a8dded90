// The services that the LWP library, which knows nothing of contexts, gets from the driver, and the fourth-generation
// layer's way into it.
#pragma once

#include <cstdint>

#include "opengl/lwp/lwp.h"

namespace zrv::gl {

struct GlContext;

struct LwpClient {
  LwpContext* handle = nullptr;
  const LwpLibrary* library = nullptr;
  // The context's sharing flag. While it is set, a context that shares the objects may release one of this library's
  // blocks from its own thread, under the hardware lock, so every change to the blocks takes that lock as well.
  const bool* sharesObjects = nullptr;

  bool BlocksNeedTheLock() const { return sharesObjects != nullptr && *sharesObjects; }
};

// False also for a board of a family that the library does not serve.
[[nodiscard]] bool KifCreateLwpClient(GlContext& ctx, const LwpLibrary& library, LwpClient& client);
// True when the library has destroyed its context, false when it refused or there was none; the client is cleared
// either way.
bool KifDestroyLwpClient(LwpClient& client);

// The library tells programs apart by their content alone, so a block needs no more than its words. Both take the
// hardware lock while the client's blocks need it.
uint32_t KifLwpInternBlock(const LwpClient& client, const uint32_t* words, uint32_t bytes);
// Without the lock (the thread could not attach to it) the block stays registered.
LwpStatus KifLwpReleaseBlock(const LwpClient& client, uint32_t id);

inline LwpStateSet* KifLwpCreateStateSet(const LwpClient& client, uint32_t kind) {
  return client.library->LwpCreateStateSet(client.handle, kind);
}

inline LwpStatus KifLwpDestroyStateSet(const LwpClient& client, LwpStateSet* set) {
  return client.library->LwpDestroyStateSet(client.handle, set);
}

inline LwpStatus KifLwpSetConstants(const LwpClient& client, LwpStateSet* set, uint32_t first, uint32_t bank,
                                    const Vec4* vectors, uint32_t count) {
  return client.library->LwpSetConstants(set, first, bank, vectors, count);
}

}  // namespace zrv::gl
