/*
 * Opens a display through the driver's escape interface and wraps the driver's calls for buffers,
 * windows and timestamps. A KifDevice carries the function table, the client and up to two device
 * contexts, and calls are made on the first. Most go through WithDeviceRecovery, which may replace
 * both contexts, so a context must not be remembered across a call. Acquiring and waiting both
 * update lastCompleted, which spares the driver questions that are already answered.
 */
#include "opengl/kernel/device/device.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "opengl/kernel/device/adapter.h"
#include "opengl/kernel/device/direct_ring.h"
#include "opengl/kernel/device/escape_interface.h"
#include "opengl/kernel/device/monitors.h"
#include "opengl/services/settings.h"

namespace zrv::gl {
namespace {

void DeleteDisplayDcs(KifDevice& device) {
  for (HDC* dc : {&device.firstDc, &device.secondDc}) {
    if (*dc != nullptr) DeleteDC(std::exchange(*dc, nullptr));
  }
}

void ReadCapabilities(KifDevice& device) {
  device.qbx.QueryCaps(device.firstDc, &device.caps);
  // Bits 25 and 27 count only when the driver also reports the extended interface.
  const bool extended = device.HasCap(QbxCapsRecord::kExtendedInterface);
  device.CapFlag1 = device.HasCap(QbxCapsRecord::kNoRetryPause);
  device.CapFlag8 = device.HasCap(QbxCapsRecord::kSeparateDataPool);
  device.CapFlag25 = extended && device.HasCap(QbxCapsRecord::kFreshBufferMark25);
  device.CapFlag27 = extended && device.HasCap(QbxCapsRecord::kFreshBufferMark27);
  device.CapFlag28 = device.HasCap(QbxCapsRecord::kDataPoolNeedsRing);
  device.deviceValue = device.caps.deviceValue;
  device.boardId = KifQueryBoardId(device.firstDc).value_or(0);
}

const char* ChooseProfileSuffix(const KeyPath& key) {
  // A texture optimisation setting of its own takes precedence over either profile.
  if (IcdHasTextureOptSetting(key)) return "";
  const bool ignored = IcdReadSetting(key, setting::kIgnorePerfSet) != 0;
  const int32_t performance = ignored ? setting::kPerfSet.defaultValue : IcdReadSetting(key, setting::kPerfSet);
  return performance != 0 ? "_Performance" : "_Quality";
}

void ReadSettings(KifDevice& device) {
  const KeyPath key = IcdGetAdapterOpenGLKey(device.firstDc);
  // Kept outside the device, so each opening replaces the suffix for all.
  SettingsProfileSuffix = ChooseProfileSuffix(key);
  device.NullRender = IcdReadSetting(key, setting::kNullRender) != 0;
}

DisplayName OtherDisplay(DisplayName name) {
  char& number = name[std::strlen(name.data()) - 1];
  // Swaps a final 1 and 2. A name with another ending comes back unchanged.
  if (number == '1' || number == '2') number = number == '1' ? '2' : '1';
  return name;
}

void OpenOtherDisplay(KifDevice& device, HWND window, const DisplayName& ownName) {
  device.secondDc = KifCreateDcForDevice(OtherDisplay(ownName).data());
  // With the window off the primary monitor, firstDc becomes the other display and secondDc the
  // window's. If the second could not be created, the first stays.
  if (device.secondDc != nullptr && !KifIsOnPrimaryMonitor(window)) std::swap(device.firstDc, device.secondDc);
}

// The driver will not wait for the engine now, so the buffer has to be taken back without that.
void HandBackIfRefused(KifDevice& device, SubmissionRecord record, QbxStatus status) {
  if (!IsRefusal(status)) return;
  record.flags &= ~SubmissionRecord::kDeferredFreeBits;
  // Calls the driver directly, as KifReleaseCommandBuffer would come back here on another refusal.
  // The record is a copy, so the caller's flags are untouched.
  device.qbx.ReleaseBuffer(device.firstDc, &record);
}

}  // namespace

// Zero sets neither kBlockInAcquire nor kBlockInWait, so waits on a newly opened device are
// polled.
DLLEXPORT uint8_t zrvPS() { return 0; }

QbxStatus KifOpenDevice(const char* deviceName, KifDevice& device, bool pooledBuffers) {
  device = {};
  OwnedDc dc(KifCreateDcForDevice(deviceName));
  if (!dc || KifInstallEscapeInterface(dc.Get(), device.qbx, KIF_INTERFACE_VERSION) != KIF_STATUS_OK) {
    return KIF_STATUS_FAILED;
  }
  // Has to follow the installation, which fills the table whose entries are wrapped.
  if (pooledBuffers) KifWrapMemoryCallbacks(device.qbx);
  if (device.qbx.CreateClient(dc.Get(), &device.client) != KIF_STATUS_OK) {
    // The interface is already installed and must be closed while the device context still exists.
    // OwnedDc then deletes that.
    device.qbx.Close(dc.Get());
    return KIF_STATUS_FAILED;
  }
  // The device takes ownership once nothing below can make the opening fail. The steps that follow
  // read firstDc.
  device.firstDc = dc.Release();
  ReadCapabilities(device);
  device.WaitMode = zrvPS();
  KifOpenDirectRing(device);
  ReadSettings(device);
  return KIF_STATUS_OK;
}

QbxStatus KifOpenDeviceForDc(HDC dc, KifDevice& device, bool pooledBuffers) {
  const auto name = KifGetDeviceNameForDc(dc);
  if (!name || KifOpenDevice(name->data(), device, pooledBuffers) != KIF_STATUS_OK) return KIF_STATUS_FAILED;
  if (const HWND window = WindowFromDC(dc); window != nullptr && HasSeveralMonitors()) {
    OpenOtherDisplay(device, window, *name);
  }
  return KIF_STATUS_OK;
}

void KifCloseDevice(KifDevice& device) {
  if (!device.IsOpen()) return;
  // Recovery may replace firstDc here, so the later steps read it from the device again. The
  // contexts go last because closing the interface needs one.
  WithDeviceRecovery(device, [&](HDC dc) { return device.qbx.DestroyClient(dc, device.client); });
  KifCloseDirectRing(device);
  device.qbx.Close(device.firstDc);
  DeleteDisplayDcs(device);
  device = {};
}

void KifRecreateDisplayDcs(KifDevice& device) {
  DeleteDisplayDcs(device);
  // Uses the fixed display names, whatever was opened before, so firstDc is the first display
  // afterwards even if OpenOtherDisplay had swapped the two.
  device.firstDc = KifCreateDcForDevice(kFirstDisplayName);
  device.secondDc = KifCreateDcForDevice(kSecondDisplayName);
}

QbxStatus KifAcquireCommandBuffer(KifDevice& device, SubmissionRecord& record) {
  record.client = device.client;
  const QbxStatus status = WithDeviceRecovery(device, [&](HDC dc) { return device.qbx.AcquireBuffer(dc, &record); });
  if (status == KIF_STATUS_OK) device.lastCompleted = record.timestamp;
  return status;
}

QbxStatus KifAcquireCommandBufferWaiting(KifDevice& device, SubmissionRecord& record) {
  // A second of waiting: an engine that frees nothing in that time will not, and the caller copies another way.
  constexpr int kMostAttempts = 1000;
  constexpr DWORD kWaitMilliseconds = 1;
  // The driver writes into the record, so each attempt starts again from this copy.
  const SubmissionRecord request = record;
  QbxStatus status = KIF_STATUS_RETRY;
  for (int attempt = 0; attempt < kMostAttempts && status == KIF_STATUS_RETRY; ++attempt) {
    // The first attempt is made at once, which leaves at most 999 sleeps. Each may last longer
    // than a millisecond, depending on the system timer.
    if (attempt > 0) Sleep(kWaitMilliseconds);
    record = request;
    status = KifAcquireCommandBuffer(device, record);
  }
  return status;
}

QbxStatus KifReleaseCommandBuffer(KifDevice& device, SubmissionRecord& record) {
  record.client = device.client;
  const QbxStatus status = WithDeviceRecovery(device, [&](HDC dc) { return device.qbx.ReleaseBuffer(dc, &record); });
  HandBackIfRefused(device, record, status);
  return status;
}

QbxStatus KifSubmitCommandBuffer(KifDevice& device, SubmissionRecord& record) {
  // Checked here because this call bypasses WithDeviceRecovery, which does it for the others.
  if (!device.IsOpen()) return KIF_STATUS_BAD_ARGUMENT;
  record.client = device.client;
  // The buffer still makes its way through the driver, but with no commands to execute.
  if (device.NullRender) record.bytes = 0;
  const QbxStatus status = device.qbx.SubmitBuffer(device.firstDc, &record);
  HandBackIfRefused(device, record, status);
  return status;
}

QbxStatus KifBindWindow(KifDevice& device, HWND window, uint32_t flags) {
  // Window handles have only 32 significant bits, even in a 64-bit process.
  WindowBindRecord record{.flags = flags, .client = device.client, .window = HandleToULong(window)};
  return WithDeviceRecovery(device, [&](HDC dc) { return device.qbx.BindWindow(dc, &record); });
}

QbxStatus KifUnbindWindow(KifDevice& device) {
  return WithDeviceRecovery(device, [&](HDC dc) { return device.qbx.UnbindWindow(dc, device.client); });
}

QbxStatus KifWaitForTimestamp(KifDevice& device, uint32_t flags, Timestamp timestamp) {
  // Zero means that nothing is known yet. With 120 completed, a wait for 100 returns without
  // asking the driver.
  if (device.lastCompleted != 0 && device.lastCompleted >= timestamp) return KIF_STATUS_OK;
  const QbxStatus status = WithDeviceRecovery(
      device, [&](HDC dc) { return device.qbx.WaitTimestampEx(dc, device.client, flags, timestamp); });
  // Cannot move the value backwards, since earlier timestamps have returned above.
  if (status == KIF_STATUS_OK) device.lastCompleted = timestamp;
  return status;
}

QbxStatus KifWaitUntilPassed(KifDevice& device, Timestamp timestamp) {
  const uint32_t flags = device.WaitMode & KifDevice::kBlockInWait ? TimestampWaitRecord::kBlock : 0;
  while (true) {
    const QbxStatus status = KifWaitForTimestamp(device, flags, timestamp);
    // Any other status ends the loop, errors included, so a return alone does not mean that the
    // timestamp has passed.
    if (status != KIF_STATUS_NOT_YET && status != KIF_STATUS_TIMEOUT) return status;
    YieldProcessor();
  }
}

QbxStatus KifQueryDeviceCaps(KifDevice& device, QbxCapsRecord& record) {
  return WithDeviceRecovery(device, [&](HDC dc) { return device.qbx.QueryCaps(dc, &record); });
}

bool KifProbeDevice(KifDevice& device) {
  QbxCapsRecord scratch;
  KifQueryDeviceCaps(device, scratch);
  return true;
}

}  // namespace zrv::gl
