// The services that the LWP library, which knows nothing of contexts, gets from the driver, and the fourth-generation
// layer's way into it.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "common/qbx.h"
#include "opengl/core/vector.h"

namespace zrv::gl {

struct GlContext;
struct LwpContext;
struct LwpStateSet;

inline constexpr uint32_t LWP_CLIENT_VERSION = 7;

enum class LwpStatus : uint32_t { kOk = 0, kOutOfMemory = 16, kBadArgument = 17 };

inline constexpr uint32_t kLwpLocalMemory = 1;  // Any other kind is AGP memory.

struct LwpVideoBlock {
  std::byte* cpuAddress;
  uint32_t gpuAddress;
  uint32_t handle;
};

// Every callback receives ClientData first.
struct LwpClientCallbacks {
  uint32_t Version;
  uint32_t ChipFamily;
  uint32_t DeviceValue;
  uint32_t Reserved3;
  void* ClientData;
  void* (*Allocate)(void*, size_t bytes);
  LwpStatus (*Free)(void*, void* block);
  LwpStatus (*AllocateVideoMemory)(void*, uint32_t bytes, uint32_t kind, LwpVideoBlock&);
  LwpStatus (*FreeVideoMemory)(void*, const LwpVideoBlock&);
  uint32_t* (*ReserveCommandSpace)(void*, uint32_t dwords);  // Null when no command buffer has that much room.
  bool (*CommitCommandSpace)(void*, uint32_t dwords);
  bool (*WaitTimestamp)(void*, Timestamp, bool flush);
  void (*ReservedProc)(void*);
  bool (*QuerySetting)(void*, const char* name, uint32_t* value);
  void (*DebugMessage)(void*, uint32_t level, const char* format, va_list arguments);
  void (*LogToFile)(void*, const char* fileName, const char* format, va_list arguments);
};

// The library's operations, which the layer that links it hands over.
struct LwpLibrary {
  LwpContext* (*LwpCreateContext)(const LwpClientCallbacks&, uint32_t version);
  LwpStatus (*LwpDestroyContext)(LwpContext*);
  uint32_t (*LwpAddProgram)(LwpContext*, const uint32_t* words, uint32_t bytes, bool isProgram, bool isResident);
  LwpStatus (*LwpReleaseProgram)(LwpContext*, uint32_t id);
  LwpStateSet* (*LwpCreateStateSet)(LwpContext*, uint32_t kind);
  void (*LwpDestroyStateSet)(LwpContext*, LwpStateSet*);
  LwpStatus (*LwpSetConstants)(LwpStateSet*, uint32_t bank, uint32_t first, uint32_t count, const Vec4* vectors);
};

struct LwpClient {
  LwpContext* handle = nullptr;
  const LwpLibrary* library = nullptr;
};

// False also for a board of a family that the library does not serve.
[[nodiscard]] bool KifCreateLwpClient(GlContext& ctx, const LwpLibrary& library, LwpClient& client);
bool KifDestroyLwpClient(LwpClient& client);

inline uint32_t KifLwpInternBlock(const LwpClient& client, const uint32_t* words, uint32_t bytes, bool isProgram,
                                  bool isResident) {
  return client.library->LwpAddProgram(client.handle, words, bytes, isProgram, isResident);
}

inline LwpStatus KifLwpReleaseBlock(const LwpClient& client, uint32_t id) {
  return client.library->LwpReleaseProgram(client.handle, id);
}

inline LwpStateSet* KifLwpCreateStateSet(const LwpClient& client, uint32_t kind) {
  return client.library->LwpCreateStateSet(client.handle, kind);
}

inline void KifLwpDestroyStateSet(const LwpClient& client, LwpStateSet* set) {
  client.library->LwpDestroyStateSet(client.handle, set);
}

inline LwpStatus KifLwpSetConstants(const LwpClient& client, LwpStateSet* set, uint32_t first, uint32_t bank,
                                    const Vec4* vectors, uint32_t count) {
  return client.library->LwpSetConstants(set, bank, first, count, vectors);
}

}  // namespace zrv::gl
