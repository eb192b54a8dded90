#include "opengl/kernel/device/submit.h"

#include <tuple>

#include "opengl/base/call_if_set.h"
#include "opengl/base/driver.h"
#include "opengl/base/surface_description.h"
#include "opengl/kernel/device/device.h"
#include "opengl/kernel/device/direct_ring.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/kernel/drawable/screen.h"
#include "opengl/services/drawable_services.h"

namespace zrv::gl {
namespace {

constexpr uint32_t kOneShotBytes = 0x4000;

// The third generation draws a larger rectangle in pieces of this size.
constexpr int kGenerationWithSplitBlits = 3;
constexpr int32_t kBlitPieceSize = 2048;

QbxStatus SubmitExclusively(KifDevice& device, Drawable& drawable, SubmissionRecord& record) {
  CallIfSet(drawable.BeginExclusive, drawable);
  record.flags &= ~SubmissionRecord::kWritesPrimary;
  const QbxStatus status = KifSubmitWithRecovery(device, drawable, record);
  KifDrainDirectRing(device);
  CallIfSet(drawable.EndExclusive, drawable);
  return status;
}

uint32_t OneShotSize(const Drawable& drawable, const Rect& rect) {
  if (drawable.generation != kGenerationWithSplitBlits) return kOneShotBytes;
  return kOneShotBytes * (rect.Width() > kBlitPieceSize ? 2 : 1) * (rect.Height() > kBlitPieceSize ? 2 : 1);
}

uint32_t OneShotFlags(const KifDevice& device, const SurfaceCopyRequest& request) {
  uint32_t flags = request.flags & kCopyAtRetrace ? SubmissionRecord::kWaitForRetrace : 0;
  if (request.destination.frontBuffer && device.HasCap(QbxCapsRecord::kGuardsPrimarySurface)) {
    flags |= SubmissionRecord::kWritesPrimary;
  }
  return flags;
}

// Leaves the record as it was submitted.
QbxStatus RunOneShot(Drawable& drawable, OneShotWriter writer, const SurfaceCopyRequest& request,
                     SubmissionRecord& record) {
  KifDevice& device = *drawable.device;
  SubmissionRecord buffer{.bytes = OneShotSize(drawable, request.source.rect)};
  if (const QbxStatus status = KifAcquireCommandBufferWaiting(device, buffer)) {
    if (status == ZRV_STATUS_DEVICE_LOST) KifRecreateDisplayDcs(device);
    return status;
  }
  drawable.oneShotGpuAddress = buffer.gpuAddress;
  record = SubmissionOf(buffer, writer(drawable, buffer.cpuAddress.Get(), request));
  record.flags = OneShotFlags(device, request);

  const bool bindsWindow = request.destination.screenAddressed && drawable.window != nullptr;
  if (bindsWindow) KifBindWindow(device, drawable.window);
  const QbxStatus status = KifSubmitWithRecovery(device, drawable, record);
  if (Driver().osClass == OsClass::kWindowsNt) KifDrainDirectRing(device);
  if (bindsWindow) KifUnbindWindow(device);
  return status;
}

// Changes whenever a repair has moved or replaced something that a one-shot copy may name.
auto SurfacesOf(const Drawable& drawable) {
  const auto identity = [](const DrawableBuffer& buffer) {
    return std::tuple(buffer.handle, buffer.gpuAddress, buffer.pitchBytes, buffer.format);
  };
  return std::tuple(drawable.originX, drawable.originY, identity(*drawable.frontLeft), identity(*drawable.backLeft),
                    identity(*drawable.depth), identity(drawable.windowBuffer), identity(drawable.resolve),
                    identity(drawable.overlayBack));
}

// A buffer whose commands name surfaces that the repair has replaced is retired unexecuted. The kernel tells of a
// display change at the first submission after it, even when the drawable had followed the change before those
// commands were written: such a buffer is sound, and goes again as it is.
QbxStatus RepairAndResubmit(KifDevice& device, Drawable& drawable, SubmissionRecord& record, bool surfaceLost) {
  const auto surfaces = SurfacesOf(drawable);
  IcdRecoverDrawable(drawable);
  const bool displayChanged = IcdHandleDisplayChange(drawable);
  if (drawable.hasOverlay) KifFollowDesktopWithOverlay(drawable);

  if (surfaceLost) record.flags |= SubmissionRecord::kResubmission;
  if (displayChanged || SurfacesOf(drawable) != surfaces) record.bytes = 0;
  return KifSubmitCommandBuffer(device, record);
}

}  // namespace

QbxStatus KifSubmitWithRecovery(KifDevice& device, Drawable& drawable, SubmissionRecord& record) {
  const HardwareLock lock;
  if (!lock) return KIF_STATUS_FAILED;

  SubmissionRecord attempt = record;
  attempt.flags |= SubmissionRecord::kReportWindowMoves;
  if (device.HasCap(QbxCapsRecord::kClipsToWindow)) attempt.flags |= SubmissionRecord::kClipToWindow;

  QbxStatus status = KifSubmitCommandBuffer(device, attempt);
  if (status == KIF_STATUS_PRIMARY_BUSY && (record.flags & SubmissionRecord::kWritesPrimary)) {
    return SubmitExclusively(device, drawable, record);
  }
  if (status == ZRV_STATUS_DEVICE_LOST) KifRecreateDisplayDcs(device);
  const bool surfaceLost =
      status == KIF_STATUS_SURFACE_LOST || status == KIF_STATUS_FAILED || status == ZRV_STATUS_DEVICE_LOST;
  if (surfaceLost || status == KIF_STATUS_WINDOW_MOVED) {
    status = RepairAndResubmit(device, drawable, record, surfaceLost);
  } else {
    record = attempt;
  }

  // A buffer that stayed ours by accident would count against the client's limit for ever.
  if (status != KIF_STATUS_OK && !IsRefusal(status) && (record.flags & SubmissionRecord::kKeepBuffer) == 0) {
    SubmissionRecord release{.handle = record.handle};
    KifReleaseCommandBuffer(device, release);
  }
  return status;
}

OneShotResult KifRunOneShotCommandBuffer(Drawable& drawable, OneShotWriter writer, const SurfaceCopyRequest& request) {
  const HardwareLock lock;
  const auto surfaces = SurfacesOf(drawable);
  SubmissionRecord record;
  QbxStatus status = lock ? RunOneShot(drawable, writer, request, record) : KIF_STATUS_FAILED;
  // The driver tells each client of a mode change once, even if a context has repaired the drawable long since.
  if (status == KIF_STATUS_OK && (record.flags & SubmissionRecord::kResubmission) && SurfacesOf(drawable) == surfaces) {
    status = RunOneShot(drawable, writer, request, record);
  }
  OneShotResult result = OneShotResult::kFailed;
  if (IsRefusal(status)) {
    result = OneShotResult::kRefused;
  } else if (status == KIF_STATUS_OK) {
    // A repair retires the buffer by submitting it empty.
    result = record.bytes == 0 ? OneShotResult::kDropped : OneShotResult::kDone;
  }
  if (request.timestamp != nullptr) {
    *request.timestamp = OneShotAnswer(result, request) ? Timestamp{record.timestamp} : 0;
  }
  return result;
}

bool OneShotAnswer(OneShotResult result, const SurfaceCopyRequest& request) {
  switch (result) {
    case OneShotResult::kDone: return true;
    case OneShotResult::kDropped:
    case OneShotResult::kRefused: return (request.flags & kCopyMustRun) == 0;
    case OneShotResult::kFailed: return false;
  }
  return false;
}

}  // namespace zrv::gl
