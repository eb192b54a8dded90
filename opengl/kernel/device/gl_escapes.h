// The OPENGL_CMD requests. Those without a device context make one on the first display that there is.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>

#include "common/gl_escape.h"

namespace zrv::gl {

// Answers the handle of the registration.
std::optional<uint32_t> KifRegisterLockRecord(HardwareLockRecord& record);
bool KifUnregisterLockRecord(uint32_t handle);
// Answers the calling thread's owner id.
std::optional<uint32_t> KifRegisterThread(HANDLE wakeUpEvent);
bool KifUnregisterThread(uint32_t ownerId);

std::optional<FastSwapState> KifSendSharedSurface(SharedSurfaceOperation operation, HWND window, uint32_t client,
                                                  uint32_t block);

std::optional<DesktopLayout> KifQueryDesktopFormatClass(HDC dc);

// The fields are those of GlReadPixelsRecord.
struct DriverReadRequest {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
  uint32_t flags;
  void* destination;
  uint32_t stride;
  uint32_t formatWord;
  uint32_t surfaceWord;
};

bool KifDriverReadPixels(HDC dc, const DriverReadRequest& request);
bool KifSetLayerPalette(HDC dc, const LayerPalette& palette);

}  // namespace zrv::gl
