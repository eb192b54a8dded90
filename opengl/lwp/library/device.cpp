/*
 * Builds and tears down the device and its contexts, and takes a state set from the client's call
 * to the command stream. LwpCreateContext makes a device when it is given none, and that device
 * then lives as long as the context that caused it. LwpEmitStateSet checks the set's programs,
 * binds the set if it is not the current one, and hands it to the state cache to commit. The
 * contexts on a device share its programs, block cache and packet writer, while each has its own
 * list of state sets.
 */
#include "opengl/lwp/library/device.h"

#include "opengl/lwp/library/block_cache.h"
#include "opengl/lwp/library/packets.h"
#include "opengl/lwp/library/program_table.h"
#include "opengl/lwp/library/state_cache.h"
#include "opengl/lwp/library/state_set.h"
#include "opengl/lwp/link/program_link.h"

namespace zrv::gl {
namespace {

constexpr uint32_t kListExtent = 10;

struct LogCategory {
  const char* name;  // Null: not offered to the client.
  uint32_t level;
};

// A row's position is its index in logLevels, and its level is the default that the client's
// answer may replace.
constexpr std::array<LogCategory, kLwpLogCategories> kLogCategories{{
    {"GeneralEntryExit", 1},
    {"InfoMessage", 1},
    {"ErrorMessage", 1},
    {"Debug1", 1},
    {"Debug2", 1},
    {"StateData", 1},
    {"PixelShaderIL", 2},
    {"VertexShaderIL", 2},
    {"XltData", 1},
    {nullptr, 1},
}};

struct SettingRow {
  const char* name;
  uint32_t LwpSettings::*value;
  uint32_t fallback;
};

constexpr std::array<SettingRow, 4> kSettings{{
    {"LWPNumVFetch", &LwpSettings::numVFetch, 24},
    {"LWPImmediatePacketFlags", &LwpSettings::immediatePacketFlags, 0xFFF},
    {"LWPUseTranslator", &LwpSettings::useTranslator, 0},
    {"LWPScheduleInstructions", &LwpSettings::schedule, 1},
}};

uint32_t Ask(const LwpSettings& settings, const char* name, uint32_t fallback) {
  // Filled first because the callback's result is ignored: one that leaves the value alone yields
  // the fallback.
  uint32_t value = fallback;
  if (settings.querySetting != nullptr) settings.querySetting(settings.clientData, name, &value);
  return value;
}

constexpr LwpLimits kLimits{.wordCount = LWP_STATE_WORD_COUNT,
                            .groupCount = LWP_STATE_GROUP_COUNT,
                            .vertexBankSize = kLwpBankSizes[kLwpVertexBank],
                            .pixelBankSize = kLwpBankSizes[kLwpPixelBank],
                            .vertexBankGroupSize = kLwpBankGroupVectors,
                            .pixelBankGroupSize = kLwpBankGroupVectors,
                            .words = kLwpWordDescriptors.data()};

LwpStateSet* SetOf(uintptr_t value) { return reinterpret_cast<LwpStateSet*>(value); }
LwpContext* ContextOf(uintptr_t value) { return reinterpret_cast<LwpContext*>(value); }

// Destroys the context's state sets and their list; the context itself stays.
void ReleaseObjects(LwpContext& context) {
  while (!context.objects->Empty()) FreeStateSet(*SetOf(context.objects->RemoveFirst()));
  context.objects->Destroy();
  context.objects = nullptr;
  // May point at one of the sets just freed.
  context.current = nullptr;
}

// Ids found once are looked up again only after a program has gone.
bool NamesRegisteredPrograms(LwpStateSet& set, LwpProgramTable& programs) {
  const uint32_t vertex = set.words[kLwpVertexProgramWord];
  const uint32_t pixel = set.words[kLwpPixelProgramWord];
  LwpCheckedPrograms& checked = set.checked;
  // Ids 5 and 7 found at removal count 2 need no lookup until either id changes or the count
  // becomes 3. A failed lookup is not remembered, so it is made again on the next call.
  if (checked.valid && checked.vertex == vertex && checked.pixel == pixel && checked.removals == programs.removals) {
    return true;
  }
  if (programs.Find(vertex) == nullptr || programs.Find(pixel) == nullptr) return false;
  checked = {.valid = true, .vertex = vertex, .pixel = pixel, .removals = programs.removals};
  return true;
}

}  // namespace

void LwpReadSettings(LwpSettings& settings) {
  for (const SettingRow& row : kSettings) settings.*row.value = Ask(settings, row.name, row.fallback);
  // The flags count just when the client enables them. Without an answer they are 0, not the 0xFFF
  // of the table, and blocks are loaded from video memory.
  if (Ask(settings, "LWPImmediatePacketFlagsEnable", 0) == 0) settings.immediatePacketFlags = 0;
}

LwpDevice* LwpCreateDevice(const LwpClientCallbacks& client) {
  if (client.DebugMessage == nullptr || client.ClientData == nullptr) return nullptr;
  std::array<uint32_t, kLwpLogCategories> levels{};
  for (size_t i = 0; i < kLogCategories.size(); ++i) {
    levels[i] = kLogCategories[i].level;
    if (client.QuerySetting != nullptr && kLogCategories[i].name != nullptr) {
      client.QuerySetting(client.ClientData, kLogCategories[i].name, &levels[i]);
    }
  }
  if (client.Allocate == nullptr || client.Free == nullptr) return nullptr;
  const LwpMemory memory = LwpMemory::Of(client);
  LwpDevice* device = memory.New<LwpDevice>();
  if (device == nullptr) return nullptr;
  device->client = client;
  device->owned = true;
  device->logLevels = levels;
  // The callback has to be in place before LwpReadSettings, which asks through it.
  device->settings = {.clientData = client.ClientData, .querySetting = client.QuerySetting};
  LwpReadSettings(device->settings);
  device->limits = kLimits;
  device->link = LwpLinkStateSet;
  // The order matters: the packet writer takes a reference to the block cache, and the state cache
  // is given the device once the other parts stand. The chain stops at the first failure, and
  // LwpDestroyDevice releases what was built.
  const bool ready =
      (device->contexts = LwpKeyedList::Create(memory, kListExtent)) != nullptr &&
      (device->blocks = LwpBlockCache::Create(client)) != nullptr &&
      (device->programs = LwpProgramTable::Create(memory)) != nullptr &&
      (device->packets = LwpPacketWriter::Create(client, device->settings, *device->blocks)) != nullptr &&
      (device->linker = LwpCreateLinker(memory)) != nullptr &&
      (device->stateCache = LwpStateCache::Create(*device)) != nullptr;
  if (!ready) {
    LwpDestroyDevice(device);
    return nullptr;
  }
  return device;
}

void LwpDestroyDevice(LwpDevice* device) {
  const LwpMemory memory = LwpMemory::Of(device->client);
  // Contexts go first, with their state sets. The other parts go in the reverse order of their
  // creation, so the block cache outlives the packet writer that points to it.
  if (device->contexts != nullptr) {
    while (!device->contexts->Empty()) {
      LwpContext* context = ContextOf(device->contexts->RemoveFirst());
      ReleaseObjects(*context);
      memory.Free(context);
    }
    device->contexts->Destroy();
  }
  if (device->stateCache != nullptr) device->stateCache->Destroy();
  LwpDestroyLinker(device->linker);
  if (device->packets != nullptr) device->packets->Destroy();
  if (device->programs != nullptr) device->programs->Destroy();
  if (device->blocks != nullptr) device->blocks->Destroy();
  memory.Free(device);
}

LwpContext* LwpCreateContext(LwpDevice* device, const LwpClientCallbacks& client, uint32_t version) {
  if (version != LWP_CLIENT_VERSION || client.Version != LWP_CLIENT_VERSION) return nullptr;
  // Remembers whether the caller brought a device: one made here is destroyed again on failure,
  // and otherwise gets this context as its creator.
  LwpDevice* const given = device;
  if (device == nullptr && (device = LwpCreateDevice(client)) == nullptr) return nullptr;
  const LwpMemory memory = LwpMemory::Of(device->client);
  LwpContext* context = memory.New<LwpContext>();
  if (context != nullptr) {
    *context = {.client = client, .device = device, .key = device->contextCounter + 1};
    context->objects = LwpKeyedList::Create(memory, kListExtent);
  }
  if (context == nullptr || context->objects == nullptr ||
      !device->contexts->Append(context->key, reinterpret_cast<uintptr_t>(context))) {
    // The append was the last step to try, so the context is in no list here and LwpDestroyDevice
    // cannot free it a second time.
    if (context != nullptr && context->objects != nullptr) context->objects->Destroy();
    memory.Free(context);
    if (given == nullptr) LwpDestroyDevice(device);
    return nullptr;
  }
  // Raised after success, so a failed call uses up no key.
  ++device->contextCounter;
  if (given == nullptr) device->creator = context;
  return context;
}

LwpStatus LwpDestroyContext(LwpContext* context) {
  if (context == nullptr) return LWP_ERROR_NULL_CONTEXT;
  LwpDevice* device = context->device;
  ReleaseObjects(*context);
  // Has to come before LwpDestroyDevice, which frees the contexts still listed, while this one is
  // read once more below. Other contexts on a device destroyed here are freed with it, so their
  // pointers end too.
  device->contexts->RemovePair(context->key, reinterpret_cast<uintptr_t>(context));
  if (device->owned && device->creator == context) LwpDestroyDevice(device);
  LwpMemory::Of(context->client).Free(context);
  return LWP_OK;
}

LwpStatus LwpSetStateSet(LwpContext* context, LwpStateSet* set) {
  if (context == nullptr) return LWP_ERROR_NULL_CONTEXT_ARG;
  if (set == nullptr) return LWP_ERROR_NULL_OBJECT;
  context->current = set;
  // False covers a failed upload as well as command space that could not be reserved or committed.
  return context->device->packets->WriteBindPackets(*set) ? LWP_OK : LWP_ERROR_OUT_OF_MEMORY;
}

LwpStatus LwpEmitStateSet(LwpContext* context, LwpStateSet* set) {
  if (context == nullptr) return LWP_ERROR_NULL_CONTEXT_ARG;
  if (set == nullptr) return LWP_ERROR_NULL_OBJECT;
  // Checked before anything is written, so an unknown program leaves the command stream and the
  // current set as they were.
  if (!NamesRegisteredPrograms(*set, *context->device->programs)) return LWP_ERROR_UNKNOWN_OBJECT;
  if (context->current != set) {
    if (const LwpStatus bound = LwpSetStateSet(context, set); bound != LWP_OK) return bound;
  }
  return context->device->stateCache->Commit(*set);
}

// Designated initializers have to follow the order of LwpLibrary's members.
const LwpLibrary kLwpLibrary{
    .LwpCreateContext = LwpCreateContext,
    .LwpDestroyContext = LwpDestroyContext,
    .LwpAddProgram = LwpAddProgram,
    .LwpReleaseProgram = LwpReleaseProgram,
    .LwpCreateStateSet = LwpCreateStateSet,
    .LwpDestroyStateSet = LwpDestroyStateSet,
    .LwpSetConstants = LwpSetConstants,
    .LwpSetStateSet = LwpSetStateSet,
    .LwpEmitStateSet = LwpEmitStateSet,
};

}  // namespace zrv::gl
