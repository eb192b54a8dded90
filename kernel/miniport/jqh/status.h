// The controller object's small operations: what the controllers are doing, and what it and the BIOS tell each other.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "kernel/miniport/jqh/controller_data.h"

namespace zrv::mini {

void JqhGetCrtcLine(const JqhObjectData& jqh, uint32_t controller, uint32_t& line);
// 1 after only starting; 0 when no measurement runs or the controller does not scan.
uint32_t JqhGetCrc(const JqhObjectData& jqh, uint32_t controller, uint32_t flags);
void JqhGetCursorBlinkRange(const JqhObjectData& jqh, AdjustmentRange& range);
void JqhSetCursorBlink(const JqhObjectData& jqh, int32_t rate);
bool JqhIsScalerActive(const JqhObjectData& jqh, uint32_t controller, uint32_t output);
bool JqhIsScalerActiveSingle(const JqhObjectData& jqh, uint32_t controller, uint32_t output);
std::optional<uint32_t> JqhAccessRegister(const JqhObjectData& jqh, uint32_t flags, const RegisterAccess& access);

bool JqhGetBiosModeTable(const JqhObjectData& jqh, std::span<uint8_t> buffer, uint32_t& size);
bool JqhGetBiosPanelTable(const JqhObjectData& jqh, std::span<uint8_t> buffer, uint32_t& size);
// The ModeCaps bits that follow from how the board is wired for video capture.
uint32_t JqhReadBiosOverlayModes(const JqhObjectData& jqh);

void JqhSetDisplayRouting(const JqhObjectData& jqh, std::span<const uint32_t> displayVectors, uint32_t connectedTypes,
                          bool notifyBios);
bool JqhGetSystemBiosDisplays(const JqhObjectData& jqh, uint32_t displayTypes, uint32_t& drivenTypes);
uint32_t JqhQueryValue(const JqhObjectData& jqh, uint32_t type, ControllerValueQuery& query);
uint32_t JqhSetGpioState(JqhObjectData& jqh, uint32_t status, uint32_t powerState);

// Where the rules ask for it, keeps a notebook's display hot key from working until every blocker has let go.
void JqhBlockHotKeys(JqhObjectData& jqh, HotKeyBlocker blocker, bool block);

}  // namespace zrv::mini
