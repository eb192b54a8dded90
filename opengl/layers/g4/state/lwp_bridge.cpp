/*
 * Gives the library its memory, command space, waits and log through callbacks, and makes and ends
 * the library context that they serve. Each callback that needs the GL context gets it back from
 * the untyped client pointer, which creation sets, so the context must stay at its address until
 * the client is destroyed. Command space is taken in two steps: reserving yields a write pointer,
 * and committing moves the cursor past what was written. The log file is shared by all contexts,
 * and is touched under the hardware lock.
 */
#include "opengl/layers/g4/state/lwp_bridge.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include "common/fixed_text.h"
#include "opengl/context/context.h"
#include "opengl/kernel/device/adapter.h"
#include "opengl/kernel/device/device.h"
#include "opengl/kernel/device/device_heap.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/device.h"
#include "opengl/state/shader_settings.h"

namespace zrv::gl {
namespace {

constexpr Family kLwpFamily = Family::k50;
constexpr uint32_t kReservedSlotValue = 6;  // What the library carries, unread, in its Reserved3 slot.
constexpr size_t kLongestLogText = 128;
// What the library hears when a block of video memory could not be given back. It shares its number with the
// library's own null-context answer, and the library only notes it.
constexpr LwpStatus kVideoMemoryNotFreed = LWP_ERROR_NULL_CONTEXT;

// Collects the text for one file at a time.
class BufferedLog {
 public:
  // A change of name writes out and closes the old file before the new one opens. The buffer is
  // emptied before the copy, not after it: at 3900 bytes it is still kept, and a longest text of
  // 127 characters brings it to 4027 of 4096. A caller with longer texts would overrun it.
  void Append(const char* name, std::string_view text) {
    if (name_ != std::string_view(name)) Close();
    if (file_ == nullptr && !Open(name)) return;
    if (size_ > kWriteOutAbove) WriteOut();
    size_ += text.copy(&buffer_[size_], text.size());
  }

  void Close() {
    if (file_ == nullptr) return;
    WriteOut();
    CloseHandle(std::exchange(file_, nullptr));
  }

 private:
  static constexpr size_t kCapacity = 4096;
  static constexpr size_t kWriteOutAbove = 3900;
  static_assert(kWriteOutAbove + kLongestLogText <= kCapacity);

  // A name that is too long is refused: cut short, it would name another file.
  bool Open(const char* name) {
    name_.Clear();
    if (!name_.Append(name)) return false;
    // Text goes after what the file already holds, and other programs may read the file while it
    // is open here.
    const HANDLE file =
        CreateFileA(name, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) file_ = file;
    return file_ != nullptr;
  }

  void WriteOut() {
    DWORD written = 0;
    // The size returns to zero whether or not the write succeeds, so text that could not be
    // written is dropped and the buffer has room again.
    WriteFile(file_, buffer_.data(), static_cast<DWORD>(std::exchange(size_, 0)), &written, nullptr);
  }

  HANDLE file_ = nullptr;
  FixedText<36> name_;
  std::array<char, kCapacity> buffer_{};
  size_t size_ = 0;
};

// The hardware lock guards it.
constinit BufferedLog lwpLog;

GlContext& ContextOf(void* client) { return *static_cast<GlContext*>(client); }

void* Allocate(void*, size_t bytes) { return IcdCalloc(1, bytes); }

LwpStatus Free(void*, void* block) {
  IcdFree(block);
  return LWP_OK;
}

// The block is asked for as a single row as wide as its byte count. Any kind but local memory
// comes from AGP. The record is filled in only on success, and its handle is what frees the block
// later.
LwpStatus AllocateVideoMemory(void* client, uint32_t bytes, uint32_t kind, LwpVideoMemoryRecord& block) {
  const BlockAllocRequest request{.flags = kind == kLwpLocalMemory ? block_flags::kLocal : block_flags::kAnyAgp,
                                  .elementCode = 8,
                                  .width = bytes,
                                  .height = 1};
  BlockReply reply;
  if (KifAllocSurfaceMemory(*ContextOf(client).device, request, reply) != KIF_STATUS_OK) return LWP_ERROR_OUT_OF_MEMORY;
  block.cpuAddress = reply.cpuAddress.Get();
  block.cardAddress = reply.gpuAddress;
  block.handle = reply.handle;
  return LWP_OK;
}

LwpStatus FreeVideoMemory(void* client, const LwpVideoMemoryRecord& block) {
  return KifFreeSurfaceMemory(*ContextOf(client).device, block.handle) == KIF_STATUS_OK ? LWP_OK : kVideoMemoryNotFreed;
}

uint32_t* ReserveCommandSpace(void* client, uint32_t dwords) {
  GlContext& ctx = ContextOf(client);
  CommandBufferState& commands = *ctx.commands;
  const CommandCursor& cursor = *ctx.cursor;
  commands.reservingForLwp = true;
  // The cursor is a reference, so the test after the flush sees the space that the flush gained. A
  // request that still does not fit gets null. The flag is up only around this flush.
  if (cursor.FreeDwords() < dwords) KifFlushCommandBuffer(ctx);
  commands.reservingForLwp = false;
  return cursor.FreeDwords() >= dwords ? cursor.CommandWritePointer : nullptr;
}

bool CommitCommandSpace(void* client, uint32_t dwords) {
  CommandCursor& cursor = *ContextOf(client).cursor;
  if (cursor.FreeDwords() < dwords) return false;
  // Reserving left the pointer where it was, so words that are reserved but never committed are
  // simply overwritten by the next commands.
  cursor.CommandWritePointer += dwords;
  return true;
}

bool WaitTimestamp(void* client, Timestamp timestamp, bool flush) {
  GlContext& ctx = ContextOf(client);
  if (KifWaitForTimestamp(*ctx.device, 0, timestamp) == KIF_STATUS_OK) return true;
  // The flush does not repeat the wait: the answer is still false, and the caller has to ask
  // again.
  if (flush) KifFlushCommandBuffer(ctx);
  return false;
}

void LogToFile(void* client, const char* fileName, const char* format, va_list arguments) {
  const ShaderSettings& settings = *ContextOf(client).shaderSettings;
  if (!settings.lwpLog) return;
  std::array<char, kLongestLogText> text{};
  // Formatting comes before the lock, to hold it no longer than the append needs. A text over 127
  // characters is cut short.
  std::vsnprintf(text.data(), text.size(), format, arguments);

  const HardwareLock lock;
  if (!lock) return;
  lwpLog.Append(fileName, text.data());
  if (settings.lwpLogUnbuffered) lwpLog.Close();
}

}  // namespace

bool KifCreateLwpClient(GlContext& ctx, const LwpLibrary& library, LwpClient& client) {
  if (KifGetChipFamily(ctx.device->boardId) != kLwpFamily) return false;
  const LwpClientCallbacks callbacks{
      .Version = LWP_CLIENT_VERSION,
      .ChipFamily = static_cast<uint32_t>(kLwpFamily),
      .DeviceValue = ctx.device->deviceValue,
      .Reserved3 = kReservedSlotValue,
      .ClientData = &ctx,
      .Allocate = Allocate,
      .Free = Free,
      .AllocateVideoMemory = AllocateVideoMemory,
      .FreeVideoMemory = FreeVideoMemory,
      .ReserveCommandSpace = ReserveCommandSpace,
      .CommitCommandSpace = CommitCommandSpace,
      .WaitTimestamp = WaitTimestamp,
      .ReservedProc = [](void*) {},
      // The library keeps the default of a setting whose value is not written.
      .QuerySetting = [](void*, const char*, uint32_t*) { return true; },
      .DebugMessage = [](void*, uint32_t, const char*, va_list) {},
      .LogToFile = LogToFile,
  };
  // The client keeps the address of the sharing flag, not its value, so a context that begins to
  // share later takes the lock from then on. A board of another family returns earlier and leaves
  // the client untouched.
  client = {library.LwpCreateContext(nullptr, callbacks, LWP_CLIENT_VERSION), &library, &ctx.SharesObjects};
  return client.handle != nullptr;
}

bool KifDestroyLwpClient(LwpClient& client) {
  // The lock lasts for this statement alone; the library's context is destroyed after it is let
  // go.
  if (const HardwareLock lock; lock) lwpLog.Close();
  const LwpClient gone = std::exchange(client, {});
  return gone.library != nullptr && gone.library->LwpDestroyContext(gone.handle) == LWP_OK;
}

uint32_t KifLwpInternBlock(const LwpClient& client, const uint32_t* words, uint32_t bytes) {
  const HardwareLock lock(client.BlocksNeedTheLock());
  if (!lock) return 0;
  return client.library->LwpAddProgram(client.handle, words, bytes);
}

LwpStatus KifLwpReleaseBlock(const LwpClient& client, uint32_t id) {
  const HardwareLock lock(client.BlocksNeedTheLock());
  // The status stands for a lock that could not be had, not for a shortage of memory.
  if (!lock) return LWP_ERROR_OUT_OF_MEMORY;
  return client.library->LwpReleaseProgram(client.handle, id);
}

}  // namespace zrv::gl
