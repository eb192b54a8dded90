// What VOX does over a display's DDC lines: reading its EDID, telling whether it is there, and talking to the
// component-video dongle, which answers with one byte of switches in place of an EDID.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "kernel/miniport/vox/instance.h"

namespace zrv::mini {

// Through the connector that is selected now. True for a sound block of the kind that the output can drive.
bool VoxDdcReadEdid(VoxInstance& vox, VoxDisplayRecord& display, EdidBuffer& buffer);

// Through whichever connector answers, or from the object itself when it has no lines.
bool VoxReadEdid(VoxInstance& vox, VoxDisplayRecord& display, EdidBuffer& buffer);

bool VoxDetectDisplayByDdc(VoxInstance& vox, VoxDisplayRecord& display);

// Component video and a monitor can share a connector; true when the other of the two is plugged into it.
bool VoxSharedConnectorHasEdid(VoxInstance& vox, const VoxDisplayRecord& display);

ConnectorKind VoxGetConnectorKind(const VoxDisplayRecord& display);

enum class DdcOperation : uint32_t { kReadClock = 1, kSetClock = 2, kReadData = 3, kSetData = 4, kTransaction = 5 };

struct DdcAccess {
  static constexpr uint32_t kWakeFirst = 0x1;  // Of options

  DdcOperation operation;
  uint32_t options;
  std::span<const uint8_t> write;
  std::span<uint8_t> read;
};

// Returns the number of bytes read, or nothing on failure.
std::optional<uint32_t> VoxDdcLineAccess(VoxInstance& vox, VoxDisplayRecord& display, const DdcAccess& access);

// Tells the dongle of the mode that its output has been given.
bool VoxSendCvDongleCommand(VoxInstance& vox, VoxDisplayRecord& display);

// One of the object's dongle properties, with `value` as its buffer.
template <typename Value>
uint32_t VoxAccessDongle(const VoxDisplayRecord& display, DongleProperty property, Value& value) {
  if (!display.HasFeature(VOX_DISPLAY_FEATURE_PROPERTY)) return 0;
  return display.object->DisplayAccessProperty(display.data, {reinterpret_cast<uint8_t*>(&value), sizeof value},
                                               property);
}

}  // namespace zrv::mini
