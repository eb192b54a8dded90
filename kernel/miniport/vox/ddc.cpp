/*
 * Reads EDID blocks and dongle switches over a display's I2C lines and uses the answers to detect
 * displays. VoxReadEdid searches the connectors or uses the one already selected; VoxDdcReadEdid
 * then retries a synchronized read that wakes the lines, finds a device address and fetches the
 * data. Monitor data must pass a checksum and match the kind of output, while a dongle's byte
 * takes its own path. VOX_DISPLAY_DDC_CONNECTOR_FOUND carries success between calls: a good read
 * sets it, detection clears it, and VoxDdcLineAccess probes first when it is absent.
 */
#include "kernel/miniport/vox/ddc.h"

#include <algorithm>
#include <numeric>

#include "common/bit_field.h"
#include "kernel/miniport/support/poll.h"
#include "kernel/miniport/vox/edid_layout.h"
#include "kernel/miniport/vox/i2c.h"

namespace zrv::mini {
namespace {

using enum DisplayFlag;

// Addresses are in eight-bit form with the direction in the lowest bit, so neighbouring devices
// are 2 apart and 0xA2 is read as 0xA3.
constexpr int kEdidAddress = 0xA0;
constexpr int kFlatPanelEdidAddress = 0xA2;
constexpr int kAddressStep = 2;
constexpr uint8_t kReadDirection = 0x1;
using LowestDongleAddress = BitField<15, 0, uint8_t>;
using FirstDongleAddress = BitField<31, 16, uint8_t>;

constexpr uint32_t kAttempts = 2;
// With a stall of 200 microseconds after each failure, 401 attempts spend about 80 milliseconds in
// stalls, against 400 microseconds for the usual two.
constexpr uint32_t kDdc1Attempts = 401;
constexpr uint32_t kRetryMicroseconds = 200;
constexpr uint32_t kBytePauseMicroseconds = 40;

// Carries the arguments through the single pointer that the synchronized callback takes. It holds
// references, so it must not outlive the call.
struct ReadFrame {
  const VoxInstance& vox;
  VoxDisplayRecord& display;
  std::span<uint8_t> data;
};

// Sets the read offset of the first device that answers, from `first` down, to 0.
std::optional<uint8_t> AddressDevice(const ReadFrame& frame, int first, int lowest) {
  // A flat panel is tried at 0xA2, then 0xA0, and the loop ends at 0x9E. The counter is an int so
  // that stepping below a low address cannot wrap around.
  for (int address = first; address >= lowest; address -= kAddressStep) {
    const uint8_t message[] = {static_cast<uint8_t>(address), 0};
    // Counts repeats after the first try: 2 allows three writes to an address, and 0 still allows
    // one.
    uint32_t retries = frame.vox.ddcWriteRetries;
    do {
      if (VoxI2cWrite(frame.display, message)) return message[0];
    } while (retries-- != 0);
  }
  return std::nullopt;
}

// Returns the address that answered.
std::optional<uint8_t> ReadFromDevice(const ReadFrame& frame, int first, int lowest, std::span<uint8_t> data) {
  const std::optional<uint8_t> address = AddressDevice(frame, first, lowest);
  if (!address) return std::nullopt;
  // Clears what an earlier attempt left, so that a failed read cannot pass off old bytes as new.
  std::ranges::fill(data, 0);
  return VoxI2cRead(frame.display, data, *address | kReadDirection) ? address : std::nullopt;
}

bool HasSoundChecksum(std::span<const uint8_t> data) {
  // The size is taken from the data itself and so must be held against the buffer before that many
  // bytes are summed.
  const uint32_t size = VoxGetEdidSize(data);
  if (size > data.size()) return false;
  const uint32_t sum = std::accumulate(data.begin(), data.begin() + size, 0u);
  // The bytes must add up to a multiple of 256: 0x1F00 passes and 0x1F01 fails. A sum of 0 means a
  // block of nothing but zeros, which would otherwise pass.
  return sum != 0 && static_cast<uint8_t>(sum) == 0;
}

// The first address that acknowledges settles the device; a bad checksum there ends this attempt.
bool ReadMonitor(const ReadFrame& frame) {
  const int first = frame.display.IsA(kFlatPanelDisplays) ? kFlatPanelEdidAddress : kEdidAddress;
  return ReadFromDevice(frame, first, kEdidAddress, frame.data) && HasSoundChecksum(frame.data);
}

bool AdoptDongle(VoxDisplayRecord& display, uint8_t address, uint8_t switches) {
  CvDeviceData& dongle = display.dongle;
  VoxAccessDongle(display, DongleProperty::kSetAddress, address);
  dongle.CvDongleId = VoxAccessDongle(display, DongleProperty::kTranslateSwitches, switches);
  // An ID of 0 means that the switches were not recognised; the read then counts as failed and is
  // tried again.
  if (dongle.CvDongleId == 0) return false;

  // Formats that the user chose for another dongle do not hold for this one.
  if (address != dongle.CvDongleAddress) {
    dongle.CvDongleAddress = address;
    dongle.CvDongleData = 0;
    display.flags.Clear(VOX_DISPLAY_CV_DATA_FROM_REGISTRY);
    display.flags.Set(VOX_DISPLAY_CV_DONGLE_CHANGED);
  }
  // Comes after the address check, which drops the registry flag for a different dongle, so that
  // dongle's own switches are applied. With the same dongle the user's stored choice stays.
  if (!display.flags.Has(VOX_DISPLAY_CV_DATA_FROM_REGISTRY)) {
    VoxAccessDongle(display, DongleProperty::kSetSwitches, switches);
  }
  return true;
}

bool ReadDongle(const ReadFrame& frame) {
  // One word packs both ends of the search: 0x004A0040 starts at 0x4A and steps down by 2 to 0x40,
  // six addresses in all.
  const uint32_t range = frame.display.object->DongleAddressRange;
  const std::optional<uint8_t> address =
      ReadFromDevice(frame, FirstDongleAddress::Get(range), LowestDongleAddress::Get(range), frame.data.first(1));
  if (!address) return false;
  return !frame.display.HasFeature(VOX_DISPLAY_FEATURE_PROPERTY) || AdoptDongle(frame.display, *address, frame.data[0]);
}

// The body of one attempt. Its result comes back through MpSynchronizeExecution and decides
// whether ReadWithRetries goes on.
BOOLEAN SynchronizedRead(void* argument) {
  const auto& frame = *static_cast<const ReadFrame*>(argument);
  return VoxI2cWake(frame.display) && (frame.display.IsA(VOX_DISPLAY_CV) ? ReadDongle(frame) : ReadMonitor(frame));
}

bool ReadWithRetries(VoxInstance& vox, VoxDisplayRecord& display, std::span<uint8_t> data) {
  const bool ddc1 = vox.rules[VOXRULE_DDC1SUPPORT] && display.IsA(kAnalogDisplays);
  ReadFrame frame{vox, display, data};
  // Each attempt is synchronized on its own and the stall lies outside, so the long series does
  // not hold the synchronization throughout.
  for (uint32_t attempts = ddc1 ? kDdc1Attempts : kAttempts; attempts != 0; --attempts) {
    if (MpSynchronizeExecution(*vox.service, SynchronizedRead, &frame, SyncPriority::kLow)) return true;
    Stall(kRetryMicroseconds);
  }
  return false;
}

// Fills in size and version even when it then refuses the block; VoxDetectDisplayByDdc relies on
// that to see what kind of display answered. Version bytes 1 and 3 become 0x0103.
bool RecogniseBlock(const VoxDisplayRecord& display, EdidBuffer& buffer) {
  buffer.size = VoxGetEdidSize(buffer.data);
  if (buffer.size == edid::kBlockSize) {
    buffer.version = buffer.data[edid::kVersionMajor] << 8 | buffer.data[edid::kVersionMinor];
    VoxFixEdidVersion(buffer);
  } else {
    buffer.version = edid2::kVersion;
    if (display.IsA(kAnalogDisplays)) return false;
  }
  return display.IsA(VoxGetEdidDisplayKind(buffer));
}

bool SearchConnectors(VoxInstance& vox, VoxDisplayRecord& display, EdidBuffer& buffer) {
  for (uint32_t index = 0;; ++index) {
    // The return value says whether more connectors follow, so the last one is still read before
    // the search gives up. With two connectors, index 0 returns true and index 1 false, and both
    // are tried. On success the connector stays selected.
    const bool more = display.object->DisplaySetConnector(display.data, index);
    if (VoxDdcReadEdid(vox, display, buffer)) return true;
    if (!more) return false;
  }
}

// The block is thrown away, but a good answer still sets the connector-found flag on the display.
bool AnswersOnDdc(VoxInstance& vox, VoxDisplayRecord& display) {
  EdidBuffer buffer{};
  return VoxReadEdid(vox, display, buffer);
}

std::optional<uint32_t> RunTransaction(const VoxDisplayRecord& display, const DdcAccess& access) {
  if ((access.options & DdcAccess::kWakeFirst) && !VoxI2cWake(display)) return std::nullopt;
  const auto paused = [](bool done) {
    // The pause follows every byte, also one that failed.
    Stall(kBytePauseMicroseconds);
    return done;
  };
  // Stops at the first byte that is not accepted. An empty write succeeds if the transaction could
  // begin, which allows a pure read.
  const bool written = VoxI2cBeginTransaction(display) && std::ranges::all_of(access.write, [&](uint8_t byte) {
                         return paused(VoxI2cWriteByte(display, byte));
                       });
  uint32_t count = 0;
  // The last argument tells whether another byte is wanted, so a read of four passes true three
  // times and then false, which ends the transfer on the I2C bus.
  while (written && count < access.read.size() &&
         paused(VoxI2cReadByte(display, access.read[count], count + 1 < access.read.size()))) {
    ++count;
  }
  VoxI2cStop(display);
  // A read that breaks off is no failure: two bytes out of four return 2. Nothing is returned only
  // when the start or the write failed.
  return written ? std::optional(count) : std::nullopt;
}

std::optional<uint32_t> ReadLine(const VoxDisplayRecord& display, DdcLine line, std::span<uint8_t> level) {
  if (level.empty()) return std::nullopt;
  level[0] = display.object->DisplayDdcReadLine(display.data, line);
  return 1;
}

// Any value but 0 raises the line. The result is 0 because it counts bytes read.
std::optional<uint32_t> SetLine(const VoxDisplayRecord& display, DdcLine line, std::span<const uint8_t> level) {
  if (level.empty()) return std::nullopt;
  display.object->DisplayDdcWriteLine(display.data, level[0] != 0, line);
  return 0;
}

}  // namespace

bool VoxDdcReadEdid(VoxInstance& vox, VoxDisplayRecord& display, EdidBuffer& buffer) {
  const DisplayObjectInterface& object = *display.object;
  if (display.HasFeature(VOX_DISPLAY_FEATURE_DDC_PRE) && !object.DisplayDdcPreQuery(display.data)) return false;
  // The whole buffer is offered each time: a block of the wrong kind on one connector must not limit the next.
  const bool read = ReadWithRetries(vox, display, buffer.data);
  // Follows each attempted read and is told how it went. It is not called when the pre-query
  // refused.
  if (display.HasFeature(VOX_DISPLAY_FEATURE_DDC_POST)) object.DisplayDdcPostQuery(display.data, read);
  // A dongle's single byte is no EDID, so component video skips the recognition.
  return read && (display.IsA(VOX_DISPLAY_CV) || RecogniseBlock(display, buffer));
}

bool VoxReadEdid(VoxInstance& vox, VoxDisplayRecord& display, EdidBuffer& buffer) {
  buffer.size = static_cast<uint32_t>(buffer.data.size());
  buffer.version = 0;
  if (!VoxHasDdcLines(display)) {
    return display.HasCap(VOX_DISPLAY_CAP_OWN_EDID) && display.object->DisplayReadEdid(display.data, buffer);
  }
  // Once a connector has answered it is still the selected one, and the search is skipped.
  const bool search =
      display.HasFeature(VOX_DISPLAY_FEATURE_CONNECTOR_SELECT) && !display.flags.Has(VOX_DISPLAY_DDC_CONNECTOR_FOUND);
  if (!(search ? SearchConnectors(vox, display, buffer) : VoxDdcReadEdid(vox, display, buffer))) return false;
  display.flags.Set(VOX_DISPLAY_DDC_CONNECTOR_FOUND);
  return true;
}

bool VoxDetectDisplayByDdc(VoxInstance& vox, VoxDisplayRecord& display) {
  const auto sense = [&] { return display.object->DisplayDetect(display.data); };
  const bool componentVideo = display.IsA(VOX_DISPLAY_CV);
  // Component video gives way to a monitor found on the shared connector.
  if (componentVideo && VoxSharedConnectorHasEdid(vox, display)) return false;
  if (!VoxHasDdcLines(display)) return sense();

  // Forces a new search, since the display may now be on another connector.
  display.flags.Clear(VOX_DISPLAY_DDC_CONNECTOR_FOUND);
  EdidBuffer buffer{};
  // An answer on shared hardware may be meant for the other output.
  if (VoxReadEdid(vox, display, buffer)) return !display.HasObjectFlag(display_object_flag::kSharesHardware) || sense();

  // The read failed, yet the buffer can still describe a sound block of the wrong kind. A digital
  // display's block on an analog output thus ends detection without load sensing.
  if (vox.rules[VOXRULE_RESTRICTCRTANALOGDETECTIONONEDIDMISMATCH] && display.IsA(kAnalogDisplays) &&
      VoxGetEdidDisplayKind(buffer) == kDigitalDisplays) {
    return false;
  }
  // Component video has already passed this check above and is not asked twice.
  return (componentVideo || !VoxSharedConnectorHasEdid(vox, display)) && sense();
}

bool VoxSharedConnectorHasEdid(VoxInstance& vox, const VoxDisplayRecord& display) {
  if (display.IsA(VOX_DISPLAY_CV)) {
    const bool monitorAnswers = std::ranges::any_of(vox.Displays(), [&](VoxDisplayRecord& other) {
      return (other.object->SharedTypes & VOX_DISPLAY_CV) && AnswersOnDdc(vox, other);
    });
    // On a direct component connector a monitor's answer does not count against the component
    // output.
    return monitorAnswers && VoxGetConnectorKind(display) != ConnectorKind::kComponentDirect;
  }
  return std::ranges::any_of(vox.Displays(), [&](VoxDisplayRecord& other) {
    // If the display shares nothing with component video the mask is 0 and no other display is
    // probed.
    return other.IsA(VOX_DISPLAY_CV & display.object->SharedTypes) && AnswersOnDdc(vox, other);
  });
}

ConnectorKind VoxGetConnectorKind(const VoxDisplayRecord& display) {
  // Without the connector feature the zero value of the record is what the caller gets.
  ConnectorRecord connector{};
  if (display.HasFeature(VOX_DISPLAY_FEATURE_CONNECTOR_INFO)) {
    display.object->DisplayGetConnectorInfo(display.data, connector);
  }
  return connector.kind;
}

std::optional<uint32_t> VoxDdcLineAccess(VoxInstance& vox, VoxDisplayRecord& display, const DdcAccess& access) {
  if (!VoxHasDdcLines(display)) return std::nullopt;
  // The lines are used only after something has answered on them; the probe also selects the
  // connector.
  if (!display.flags.Has(VOX_DISPLAY_DDC_CONNECTOR_FOUND) && !AnswersOnDdc(vox, display)) return std::nullopt;

  switch (access.operation) {
    case DdcOperation::kReadClock: return ReadLine(display, DdcLine::kClock, access.read);
    case DdcOperation::kSetClock: return SetLine(display, DdcLine::kClock, access.write);
    case DdcOperation::kReadData: return ReadLine(display, DdcLine::kData, access.read);
    case DdcOperation::kSetData: return SetLine(display, DdcLine::kData, access.write);
    case DdcOperation::kTransaction: return RunTransaction(display, access);
  }
  // Reached when operation holds a number outside the enumeration.
  return std::nullopt;
}

bool VoxSendCvDongleCommand(VoxInstance& vox, VoxDisplayRecord& display) {
  std::array<uint8_t, 6> command{};
  const uint32_t length = VoxAccessDongle(display, DongleProperty::kGetModeCommand, command);
  // A length of 0 means there is nothing to send, as when the object has no properties.
  if (length == 0) return false;
  uint8_t reply[1];
  const DdcAccess access{DdcOperation::kTransaction, DdcAccess::kWakeFirst, std::span(command).first(length), reply};
  return VoxDdcLineAccess(vox, display, access).has_value();
}

}  // namespace zrv::mini
