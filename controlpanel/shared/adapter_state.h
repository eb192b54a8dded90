// The escape channel to the miniport's display library and the state of the adapter that each page library keeps:
// which displays are connected and how they are grouped, what each controller shows, and the desktop's mode.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/display_device_key.h"
#include "common/escape.h"
#include "common/vox_escape_records.h"
#include "common/vox_escapes.h"

namespace zrv::page {

// Display-type bits of the connected-display vector and of the controller records.
inline constexpr uint32_t kAnalogueMonitor = 0x1;
inline constexpr uint32_t kBuiltInPanel = 0x2;
inline constexpr uint32_t kTelevision = 0x4;
inline constexpr uint32_t kFlatPanel = 0x8;

// The status PageSendPacket answers, without sending, for a buffer given with no size.
inline constexpr int kPacketRefused = kPacketMissingReply;

// One per page library.
struct PageAdapterState {
  std::string deviceName;  // Such as \\.\DISPLAY1.
  KeyPath deviceKeyPath;   // Below HKEY_LOCAL_MACHINE; empty when the device is not ours.
  int activeDisplayCount = 1;
  std::array<uint32_t, 2> displayGroup{};
  std::array<int, 2> monitorNumber{};  // The digit of each group's monitor key, "Mon000" and the digit.
  DEVMODEA desktopMode{};
  VoxAdapterInfoReply adapterInfo{};
  VoxDetectDisplaysReply detectedDisplays{};
  VoxFeatureFlagRecord featureFlag{};
  std::array<VoxControllerConfig, 2> controllerConfig{};
  bool partnerEdition = false;
  bool usePipe = false;  // Registry calls go through the registry service; never cleared once set.
};

PageAdapterState& AdapterState();

// The number that a display device's name ends in, less one: \\.\DISPLAY12 gives 11. Nothing for a name that ends
// in no number, which names no display.
std::optional<int> DisplayIndexOf(std::string_view deviceName);

// A device context on a display device for the length of a scope; null when none can be made.
class PageDeviceDc {
 public:
  explicit PageDeviceDc(const std::string& device) : dc_(CreateDCA(nullptr, device.c_str(), nullptr, nullptr)) {}
  // On the adapter state's device.
  PageDeviceDc() : PageDeviceDc(AdapterState().deviceName) {}
  PageDeviceDc(const PageDeviceDc&) = delete;
  PageDeviceDc& operator=(const PageDeviceDc&) = delete;
  ~PageDeviceDc() {
    if (dc_ != nullptr) DeleteDC(dc_);
  }
  HDC get() const { return dc_; }

 private:
  HDC dc_;
};

int PageCallEscape(HDC dc, int inSize, const void* in, int outSize, void* out);
// Sends one packet to the display library. Answers the escape's status, or kPacketRefused without sending when a
// buffer is given with size 0.
int PageSendPacket(HDC dc, uint32_t function, uint32_t index, uint32_t payloadSize, const void* payload,
                   uint32_t replySize, void* reply);

// Sends a record as its own payload and takes the reply into it. A reply that does not name the record's size is
// malformed: the record keeps what it held and the answer is kPacketBadReplySize.
template <typename Record>
int PageExchangeRecord(HDC dc, uint32_t function, uint32_t index, Record& record) {
  Record sent = record;
  sent.size = sizeof(Record);
  Record reply = sent;
  const int status = PageSendPacket(dc, function, index, sizeof sent, &sent, sizeof reply, &reply);
  if (status != kPacketOk) return status;
  if (reply.size != sizeof(Record)) return kPacketBadReplySize;
  record = reply;
  return kPacketOk;
}

// Re-reads the whole state for the state's device. Does nothing when no device context can be made for it.
void PageRefreshAdapterState();
// 1 or 2; sets the monitor numbers.
int PageCountActiveDisplays();
// True when controller 0 does not drive the first display group.
bool PageTestDisplayMask();
// Refreshes, and tells whether the device has a display that the monitor pages handle: the desktop is spanned, or a
// controller drives a display of either group.
bool PageHasHandledDisplay();
// Finds the key of the state's device among the package's display devices (the key path is emptied first); false
// when the device is not one of the package's.
bool PageFindOwnDeviceKey(const DisplayDeviceSearch& search = {});
// Finds the device's key as PageFindOwnDeviceKey does and, when it is found, notes the partner's edition; the display
// check of the pages that show for a device of the package without asking more of it.
bool PageFindOwnDisplay(const DisplayDeviceSearch& search = {});
// The monitor page's check that the device is ours.
bool PageIsOwnDisplay(bool refresh);
// Sets partnerEdition when the device's adapter string names the partner's edition.
void PageDetectPartnerEdition();

// Where the last refresh met a reply it could not use, for the page to tell the user; empty when every reply was
// sound.
const std::string& PageAdapterProblem();

}  // namespace zrv::page
