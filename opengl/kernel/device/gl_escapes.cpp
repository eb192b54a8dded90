/*
 * Packs each request into a fixed record, sends it with OPENGL_CMD and turns the outcome into a
 * bool or an optional. Lock, thread and shared-surface requests go through AskDisplay, which makes
 * a display DC for the one call; the others use the caller's DC. An escape result of zero or less
 * counts as failure.
 */
#include "opengl/kernel/device/gl_escapes.h"

#include <algorithm>

#include "opengl/kernel/device/monitors.h"
#include "opengl/kernel/device/packet.h"

namespace zrv::gl {
namespace {

template <typename Record>
bool Send(HDC dc, const Record& record) {
  return SendEscape(dc, OPENGL_CMD, PayloadOf(record), {}) > 0;
}

template <typename Record>
std::optional<Record> Ask(HDC dc, const Record& request) {
  // The reply starts as a copy of the request, so a field that the escape leaves unwritten still
  // holds what was sent.
  Record reply = request;
  if (SendEscape(dc, OPENGL_CMD, PayloadOf(request), ReplyTo(reply)) <= 0) return std::nullopt;
  return reply;
}

template <typename Record>
std::optional<Record> AskDisplay(const Record& request) {
  // The DC stays in scope until Ask has returned; without one, nothing is sent.
  const OwnedDc dc(KifCreateDisplayDc());
  return dc ? Ask(dc.Get(), request) : std::nullopt;
}

std::optional<uint32_t> AskForHandle(const GlLockObjectRecord& request) {
  const auto reply = AskDisplay(request);
  return reply ? std::optional(reply->handle) : std::nullopt;
}

}  // namespace

std::optional<uint32_t> KifRegisterLockRecord(HardwareLockRecord& record) {
  GlLockObjectRecord request{.operation = LockOperation::kRegisterRecord};
  // The address of the record itself is sent, so it must not move or die before
  // KifUnregisterLockRecord.
  request.recordAddress = request.header.SplitAddress(&record);
  return AskForHandle(request);
}

bool KifUnregisterLockRecord(uint32_t handle) {
  // Only the escape's success counts here; the handle in the reply is ignored.
  return AskForHandle({.operation = LockOperation::kReleaseRecord, .handle = handle}).has_value();
}

std::optional<uint32_t> KifRegisterThread(HANDLE wakeUpEvent) {
  // Windows handles have 32 significant bits, so a 64-bit process loses nothing by the narrowing.
  return AskForHandle({.operation = LockOperation::kRegisterThread, .event = HandleToULong(wakeUpEvent)});
}

bool KifUnregisterThread(uint32_t ownerId) {
  return AskForHandle({.operation = LockOperation::kReleaseThread, .handle = ownerId}).has_value();
}

std::optional<FastSwapState> KifSendSharedSurface(SharedSurfaceOperation operation, HWND window, uint32_t client,
                                                  uint32_t block) {
  const auto reply = AskDisplay(
      GlSharedSurfaceRecord{.operation = operation, .client = client, .window = HandleToULong(window), .block = block});
  return reply ? std::optional(reply->answer) : std::nullopt;
}

std::optional<DesktopLayout> KifQueryDesktopFormatClass(HDC dc) {
  const auto reply = Ask(dc, GlPixelLayoutRecord{});
  return reply ? std::optional(reply->layout) : std::nullopt;
}

bool KifDriverReadPixels(HDC dc, const DriverReadRequest& request) {
  // Flag bits outside kKnownFlags are dropped silently instead of failing the request.
  GlReadPixelsRecord record{.x = request.x,
                            .y = request.y,
                            .width = request.width,
                            .height = request.height,
                            .flags = request.flags & GlReadPixelsRecord::kKnownFlags,
                            .stride = request.stride,
                            .formatWord = request.formatWord,
                            .surfaceWord = request.surfaceWord};
  record.destination = record.header.SplitAddress(request.destination);
  return Send(dc, record);
}

bool KifSetLayerPalette(HDC dc, const LayerPalette& palette) {
  // The count is tested first, so a palette with more than kMaxEntries is never sent; exactly
  // kMaxEntries passes.
  return palette.count <= LayerPalette::kMaxEntries && Send(dc, GlLayerPaletteRecord{.palette = palette});
}

}  // namespace zrv::gl
