// What the display driver tells of the adapter, its display controllers and its shared screen-sized buffers.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <optional>

#include "common/chip_family.h"
#include "common/escape.h"
#include "common/qbx_memory.h"

namespace zrv::gl {

struct KifAdapterInfo {
  uint32_t displayBase = 0;  // The engine address at which display memory begins.
  uint32_t memorySize = 0;   // Bytes.
  uint32_t boardId = 0;
  uint32_t revision = 0;
  std::array<uint32_t, 3> configuration{};
  std::array<uint32_t, 2> clocks{};
  int32_t generation = 0;  // 1 to 4; 0 for an unknown board.
  bool wideMemory = false;
  std::array<bool, 3> parameterFlags{};
  bool hasSecondController = false;
  bool extendedInterface = false;
  bool clone = false;  // Both controllers show the whole desktop.
};

enum class MonitorConfiguration : int32_t {
  kUnknown = 0,
  kSingle = 1,
  kSecond = 2,
  kSpanning = 3,
};

// Bits of a controller mask.
inline constexpr uint32_t kFirstController = 0x1;
inline constexpr uint32_t kSecondController = 0x2;

Family KifGetChipFamily(uint32_t boardId);
// Each of the requests that takes a DC makes one of its own on the same display.
[[nodiscard]] bool KifQueryAdapterInfo(HDC dc, KifAdapterInfo& info);
std::optional<uint32_t> KifQueryViewControllers(HDC dc);
// From the controllers that the views of the two displays use.
MonitorConfiguration KifQueryDisplayConfiguration();

struct FlipSupport {
  bool macroTiles = false;
  bool microTiles = false;
};

FlipSupport KifQueryFlipSupport(HDC dc);
// The value is EngineStateRecord's. Only a failure to enter the mode is reported.
bool KifEnableFlipMode(HDC dc, uint32_t value);
std::optional<uint32_t> KifReadRegisters(HDC dc, bool primary, uint32_t index);

// These use the DC as it is.
std::optional<uint32_t> KifQueryBoardId(HDC displayDc);
bool KifCreateSharedBuffers(HDC displayDc, SharedBuffersReply& blocks);
// Tells the display driver where the window now lies; false without a placement.
bool KifUpdateSharedBuffers(HDC displayDc, const WindowPlacementRecord* placement);
bool KifReleaseSharedBuffers(HDC displayDc);

}  // namespace zrv::gl
