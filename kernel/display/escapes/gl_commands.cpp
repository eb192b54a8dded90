#include "kernel/display/escapes/gl_commands.h"

#include "common/gl_escape.h"
#include "kernel/display/modes.h"

namespace zrv::disp {
namespace {

bool RegisterLockRecord(const Call& call, GlLockObjectRecord& record) {
  void* address = record.header.JoinAddress(record.recordAddress);
  if (call.process.lockRecord != nullptr) return false;
  if (!EngProbeForReadAndWrite(address, sizeof(HardwareLockRecord), alignof(HardwareLockRecord))) return false;
  call.process.lockRecord = static_cast<HardwareLockRecord*>(address);
  call.process.lockRecordHandle = record.handle = call.adapter.NewHandle();
  return true;
}

bool ReleaseLockRecord(ClientProcess& process, uint32_t handle) {
  return handle == process.lockRecordHandle && std::exchange(process.lockRecord, nullptr) != nullptr;
}

// A thread that cannot be registered for want of memory is told so, since it may well be registered later.
bool RegisterThread(const Call& call, GlLockObjectRecord& record) {
  const auto handle = reinterpret_cast<HANDLE>(uintptr_t{record.event});
  const PEVENT wakeUp = EngMapEvent(call.device.engineDevice, handle, nullptr, nullptr, nullptr);
  if (wakeUp == nullptr) return false;
  record.handle = call.adapter.NewHandle() & HW_LOCK_OWNER_MASK;
  if (call.process.threads.Add(record.handle, wakeUp) != nullptr) return true;
  EngUnmapEvent(wakeUp);
  EngSetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return false;
}

bool ReleaseThread(ClientProcess& process, uint32_t ownerId) {
  const LockThread* thread = process.threads.Find(&LockThread::ownerId, ownerId);
  if (thread != nullptr) process.threads.Remove(*thread);
  return thread != nullptr;
}

bool ServeLockObject(const Call& call) {
  auto record = call.Request<GlLockObjectRecord>();
  bool done = false;
  switch (record.operation) {
    case LockOperation::kRegisterRecord: done = RegisterLockRecord(call, record); break;
    case LockOperation::kReleaseRecord: done = ReleaseLockRecord(call.process, record.handle); break;
    case LockOperation::kRegisterThread: done = RegisterThread(call, record); break;
    case LockOperation::kReleaseThread: done = ReleaseThread(call.process, record.handle); break;
  }
  if (done) call.Reply(record);
  return done;
}

// Fast swap flips the whole screen for one window, which needs the desktop drawn into both buffers. The graphics
// engine does all 2D drawing here, into one surface, so the mode is never entered.
bool ServeSharedSurface(const Call& call) {
  auto record = call.Request<GlSharedSurfaceRecord>();
  record.answer = kFastSwapOff;
  call.Reply(record);
  return true;
}

bool QueryPixelLayout(const Call& call) {
  auto record = call.Request<GlPixelLayoutRecord>();
  switch (call.device.mode.bitsPerPixel) {
    case 8: record.layout = DesktopLayout::kIndexed8; break;
    case 15: record.layout = DesktopLayout::kRgb555; break;
    case 16: record.layout = DesktopLayout::kRgb565; break;
    case 32: record.layout = DesktopLayout::kXrgb8888; break;
    default: record.layout = DesktopLayout::kOther; break;
  }
  call.Reply(record);
  return true;
}

// Only the main plane has a palette in the hardware; a client composes an overlay plane with its own copy.
bool SetLayerPalette(const Call& call) {
  const LayerPalette palette = call.Request<GlLayerPaletteRecord>().palette;
  if (!RangeFits(palette.first, palette.count, LayerPalette::kMaxEntries)) return false;
  if (palette.plane != 0) return true;
  return call.device.mode.bitsPerPixel == 8 &&
         DdLoadPalette(call.device.miniport, palette.first, std::span(palette.entries).first(palette.count));
}

namespace surface_word {
using Tiling = BitField<31, 30>;
using PitchIn64Bytes = BitField<29, 22>;
using AddressIn1024Bytes = BitField<21, 0>;
}  // namespace surface_word

using DataType = BitField<11, 8>;
constexpr uint32_t kIndexedData = 2;
constexpr uint32_t kArgb8888Data = 6;

struct ReadFormat {
  uint32_t flag;
  uint32_t dataType;
  uint32_t sourceBytes;
  uint32_t destinationBytes;
  std::array<uint8_t, 4> sourceByte;  // For each byte of the destination.
};

constexpr ReadFormat kReadFormats[] = {
    {GlReadPixelsRecord::kAsRgba, kArgb8888Data, 4, 4, {2, 1, 0, 3}},
    {GlReadPixelsRecord::kAsRgb, kArgb8888Data, 4, 3, {2, 1, 0}},
    {GlReadPixelsRecord::kAsBgra, kArgb8888Data, 4, 4, {0, 1, 2, 3}},
    {GlReadPixelsRecord::kAsBgr, kArgb8888Data, 4, 3, {0, 1, 2}},
    {GlReadPixelsRecord::kAsIndex, kIndexedData, 1, 1, {0}},
};

void ConvertRow(const ReadFormat& format, const std::byte* source, std::byte* destination, uint32_t width) {
  for (uint32_t x = 0; x < width; ++x, source += format.sourceBytes) {
    for (uint32_t i = 0; i < format.destinationBytes; ++i) *destination++ = source[format.sourceByte[i]];
  }
}

bool ReadPixels(const Call& call) {
  const auto request = call.Request<GlReadPixelsRecord>();
  const auto* format = std::ranges::find_if(kReadFormats, [&](const ReadFormat& row) {
    return request.flags & row.flag && DataType::Get(request.formatWord) == row.dataType;
  });
  if (format == std::end(kReadFormats) || surface_word::Tiling::Get(request.surfaceWord) != 0) return false;
  if (request.x < 0 || request.y < 0 || request.width <= 0 || request.height <= 0) return false;

  const Heap& video = call.adapter.localHeap;
  const uint64_t x = request.x, y = request.y, width = request.width, height = request.height;
  const uint64_t pitch = surface_word::PitchIn64Bytes::Get(request.surfaceWord) * 64;
  const uint32_t surface = surface_word::AddressIn1024Bytes::Get(request.surfaceWord) * 1024 - video.GpuBase();
  if ((x + width) * format->sourceBytes > pitch || !RangeFits(surface, (y + height) * pitch, video.Bytes()))
    return false;

  auto* destination = static_cast<std::byte*>(request.header.JoinAddress(request.destination));
  const auto extent = CheckedSum<ULONG>((height - 1) * request.stride, width * format->destinationBytes);
  if (!extent || !EngProbeForReadAndWrite(destination, *extent, 1) || !call.adapter.ring.WaitForIdle()) return false;

  const std::byte* source = video.KernelBase() + surface + y * pitch + x * format->sourceBytes;
  for (uint64_t row = 0; row < height; ++row) {
    const uint64_t place = request.flags & GlReadPixelsRecord::kBottomUp ? height - 1 - row : row;
    ConvertRow(*format, source + row * pitch, destination + place * request.stride, request.width);
  }
  return true;
}

constexpr Function<bool> kCommands[] = {
    {ZRV_ESC_GL_LOCK_OBJECT, sizeof(GlLockObjectRecord), sizeof(GlLockObjectRecord), ServeLockObject},
    {ZRV_ESC_GL_SHARED_SURFACE, sizeof(GlSharedSurfaceRecord), sizeof(GlSharedSurfaceRecord), ServeSharedSurface},
    {ZRV_ESC_GL_QUERY_PIXEL_LAYOUT, sizeof(GlPixelLayoutRecord), sizeof(GlPixelLayoutRecord), QueryPixelLayout},
    {ZRV_ESC_GL_SET_LAYER_PALETTE, sizeof(GlLayerPaletteRecord), 0, SetLayerPalette},
    {ZRV_ESC_GL_READ_PIXELS, sizeof(GlReadPixelsRecord), 0, ReadPixels},
};

}  // namespace

bool DdServeGlCommand(const Call& call) {
  const auto header = call.Read<GlEscapeHeader>();
  const auto* row = header ? FindFunction(kCommands, header->function) : nullptr;
  return row && call.input.size() >= row->inputBytes && call.output.size() >= row->outputBytes && row->serve(call);
}

}  // namespace zrv::disp
