// LWP, the fourth generation's program and state library: it turns state words and IL programs into chip code.
// It makes the chip programs, the register blocks and the packets that bind them. This header holds the record of
// procedures through which a client serves the library, the library's results, and the table of its operations that a
// client is handed.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "common/qbx.h"
#include "opengl/base/vector.h"

namespace zrv::gl {

struct LwpContext;
struct LwpDevice;
struct LwpStateSet;

inline constexpr uint32_t LWP_CLIENT_VERSION = 7;

// What the library's operations and the client's procedures answer.
enum LwpStatus : uint32_t {
  LWP_OK = 0,
  LWP_ERROR_OUT_OF_MEMORY = 16,  // Memory, video memory or command space could not be had.
  LWP_ERROR_NULL_CONTEXT = 17,
  LWP_ERROR_UNKNOWN_OBJECT = 19,
  LWP_ERROR_NULL_OBJECT = 20,
  LWP_ERROR_LINK_FAILED = 21,  // The state could not be turned into register blocks.
  LWP_ERROR_NULL_CONTEXT_ARG = 22,
};

inline constexpr uint32_t kLwpLocalMemory = 1;  // Any other kind is AGP memory.

// The client fills the cpu address, the card address and the handle; the library aligns the addresses.
struct LwpVideoMemoryRecord {
  std::byte* cpuAddress;
  std::byte* alignedCpuAddress;
  uint32_t cardAddress;
  uint32_t alignedCardAddress;
  uint32_t handle;  // 0 until the block is in video memory.
};

// Every procedure receives ClientData first. The library copies the record into each device and context it makes.
struct LwpClientCallbacks {
  uint32_t Version;
  uint32_t ChipFamily;
  uint32_t DeviceValue;
  uint32_t Reserved3;
  void* ClientData;
  void* (*Allocate)(void*, size_t bytes);  // Zero-filled.
  LwpStatus (*Free)(void*, void* block);
  LwpStatus (*AllocateVideoMemory)(void*, uint32_t bytes, uint32_t kind, LwpVideoMemoryRecord&);
  LwpStatus (*FreeVideoMemory)(void*, const LwpVideoMemoryRecord&);
  uint32_t* (*ReserveCommandSpace)(void*, uint32_t dwords);  // Null when no command buffer has that much room.
  bool (*CommitCommandSpace)(void*, uint32_t dwords);
  bool (*WaitTimestamp)(void*, Timestamp, bool flush);
  void (*ReservedProc)(void*);
  bool (*QuerySetting)(void*, const char* name, uint32_t* value);  // May leave the value as it is.
  void (*DebugMessage)(void*, uint32_t level, const char* format, va_list arguments);
  void (*LogToFile)(void*, const char* fileName, const char* format, va_list arguments);
};

// The library's operations, which the layer that links it hands over.
struct LwpLibrary {
  LwpContext* (*LwpCreateContext)(LwpDevice* device, const LwpClientCallbacks&, uint32_t version);
  LwpStatus (*LwpDestroyContext)(LwpContext*);
  uint32_t (*LwpAddProgram)(LwpContext*, const uint32_t* words, uint32_t bytes);
  LwpStatus (*LwpReleaseProgram)(LwpContext*, uint32_t id);
  LwpStateSet* (*LwpCreateStateSet)(LwpContext*, uint32_t kind);
  LwpStatus (*LwpDestroyStateSet)(LwpContext*, LwpStateSet*);
  LwpStatus (*LwpSetConstants)(LwpStateSet*, uint32_t first, uint32_t bank, const Vec4* vectors, uint32_t count);
  LwpStatus (*LwpSetStateSet)(LwpContext*, LwpStateSet*);
  LwpStatus (*LwpEmitStateSet)(LwpContext*, LwpStateSet*);
};

// The library that this driver carries.
extern const LwpLibrary kLwpLibrary;

}  // namespace zrv::gl
