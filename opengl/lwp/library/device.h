// The device, which holds what all contexts made on it share (programs, caches, settings), and the context, which holds
// the state sets of one client context.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/lwp/containers/keyed_list.h"
#include "opengl/lwp/library/state_layout.h"
#include "opengl/lwp/lwp.h"

namespace zrv::gl {

struct LwpBlockCache;
struct LwpLinkRecord;
struct LwpLinker;
struct LwpPacketWriter;
struct LwpProgramTable;
struct LwpStateCache;

struct LwpSettings {
  void* clientData;
  bool (*querySetting)(void*, const char*, uint32_t*);
  uint32_t numVFetch;             // Vertex-fetch slots that a link may use.
  uint32_t immediatePacketFlags;  // The blocks written inline rather than loaded from video memory.
  uint32_t useTranslator;
  uint32_t schedule;  // Whether the compiler reorders each block and pairs its instructions.
};

struct LwpLimits {
  uint32_t wordCount;
  uint32_t groupCount;
  uint32_t vertexBankSize;
  uint32_t pixelBankSize;
  uint32_t vertexBankGroupSize;
  uint32_t pixelBankGroupSize;
  const LwpWordDescriptor* words;
};

// The levels of the log categories; the library writes no log, so they have no effect.
inline constexpr uint32_t kLwpLogCategories = 10;

// Turns a state set into register blocks and code; null when it cannot, with the linker's `outOfMemory` set when that
// was for want of memory.
using LwpLinkProc = LwpLinkRecord* (*)(LwpDevice& device, const LwpStateSet& set);

struct LwpDevice {
  LwpClientCallbacks client;
  bool owned;           // Destroyed with the context it was made for.
  LwpContext* creator;  // That context; others made on the device leave it alone.
  LwpKeyedList* contexts;
  uint32_t contextCounter;
  LwpBlockCache* blocks;
  LwpProgramTable* programs;
  LwpPacketWriter* packets;
  LwpSettings settings;
  LwpLinkProc link;
  LwpLinker* linker;
  LwpStateCache* stateCache;
  LwpLimits limits;
  std::array<uint32_t, kLwpLogCategories> logLevels;
};

struct LwpContext {
  LwpClientCallbacks client;
  LwpDevice* device;
  uint32_t key;           // In the device's context list.
  LwpKeyedList* objects;  // The state sets made through this context.
  uint32_t objectCounter;
  LwpStateSet* current;
};

LwpDevice* LwpCreateDevice(const LwpClientCallbacks& client);
void LwpDestroyDevice(LwpDevice* device);
void LwpReadSettings(LwpSettings& settings);

LwpContext* LwpCreateContext(LwpDevice* device, const LwpClientCallbacks& client, uint32_t version);
LwpStatus LwpDestroyContext(LwpContext* context);
LwpStatus LwpSetStateSet(LwpContext* context, LwpStateSet* set);
LwpStatus LwpEmitStateSet(LwpContext* context, LwpStateSet* set);

}  // namespace zrv::gl
