// A monitor's EDID as the miniport reads it off the DDC wires: recognised, parsed, and asked for its timings and modes.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include "kernel/miniport/jqh/display_types.h"
#include "kernel/miniport/vox/edid.h"
#include "kernel/miniport/vox/edid_layout.h"
#include "kernel/miniport/vox/edid_modes.h"

using namespace zrv;
using namespace zrv::mini;

namespace {

constexpr std::array<VoxModeRecord, 4> kAskedModes = {{
    {0, 640, 480, 32, 60},
    {0, 1024, 768, 16, 75},
    {0, 1280, 1024, 32, 85},
    {0, 1920, 1200, 32, 0},
}};

// Copies no more than the buffer holds; a shorter input leaves zeros behind it. The size comes
// from what the bytes say, not from the input's length.
EdidBuffer Recognise(const uint8_t* data, size_t size) {
  EdidBuffer buffer{};
  std::copy_n(data, std::min(size, buffer.data.size()), buffer.data.begin());
  buffer.size = VoxGetEdidSize(buffer.data);
  if (buffer.size == edid::kBlockSize) {
    // The major number goes in the high byte: 1 and 3 give 0x103.
    buffer.version = buffer.data[edid::kVersionMajor] << 8 | buffer.data[edid::kVersionMinor];
    VoxFixEdidVersion(buffer);
  } else {
    buffer.version = edid2::kVersion;
  }
  return buffer;
}

void Examine(VoxInstance& vox, const EdidBuffer& buffer, uint32_t type) {
  EdidInfo info{};
  if (!VoxParseEdidInfo(vox, buffer, info)) return;
  std::array<EdidTiming, edid::kDescriptorCount> timings{};
  // The count is capped at the array's length, since first(count) must not reach past its end.
  const uint32_t count = std::min<uint32_t>(VoxGetEdidDetailedTimings(buffer, &info, nullptr, timings), timings.size());
  for (const EdidTiming& found : std::span(timings).first(count)) {
    std::array<EdidTiming, edid::kDescriptorCount> same{};
    // Asks again with a mode that this EDID itself yielded, so that the search by mode has
    // something to find. The results are dropped: the calls are made for what goes wrong inside
    // them.
    VoxGetEdidDetailedTimings(buffer, &info, &found.mode, same);
    VoxRefreshOfRaster(found.timing.pixelClock, found.timing.hTotal, found.timing.vTotal);
  }
  for (const VoxModeRecord& mode : kAskedModes) {
    VoxEdidListsMode(vox, buffer, info, type, mode);
    VoxCheckMonitorRange(vox, type, info, mode);
  }
}

// One controller that can do nothing beyond the basics, so that mode checks ask only the EDID.
VoxInstance& PlainInstance() {
  // Static, because the instance below keeps a pointer to it for the rest of the run.
  static ControllerObjectInterface controller{.ControllerCount = 1};
  static const auto vox = [] {
    auto instance = std::make_unique<VoxInstance>();
    instance->controllerCount = 1;
    instance->controllers[0].object = &controller;
    return instance;
  }();
  return *vox;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VoxInstance& vox = PlainInstance();
  // Gets the whole input at its true length, while the later calls work on the fixed-size buffer.
  VoxGetEdidLength({data, size});
  const EdidBuffer buffer = Recognise(data, size);
  VoxEdidDescriptors(buffer);
  const uint32_t kind = VoxGetEdidDisplayKind(buffer);
  for (const uint32_t type : {VOX_DISPLAY_CRT, VOX_DISPLAY_DFP}) {
    // The kind is a set of bits: with both set the EDID is examined twice, with neither not at
    // all.
    if (kind & type) Examine(vox, buffer, type);
  }
  return 0;
}
