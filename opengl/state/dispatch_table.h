// A table of entry procedures, one for each command, through which every GL call of a context jumps.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/wglext.h>
#include <windows.h>

#include <cstdint>

namespace zrv::gl {

inline constexpr int kExportedSlotCount = 336;
inline constexpr int kDispatchSlotCount = 708;

// Bits of DispatchTable::dispatchChangeWord.
inline constexpr uint32_t kDispatchHandOver = 0x1;   // Entries changed; the system library has yet to see the table.
inline constexpr uint32_t kDispatchReinstall = 0x4;  // The layer must write all of its entries again.

// The system OpenGL library reads the count and that many entries. Each entry bears its command's name.
struct DispatchTable {
  int32_t count = kExportedSlotCount;

#define ZRV_COMMAND(result, name, parameters, arguments) result(*name) parameters = nullptr;
#include "opengl/state/commands.inc"

  uint32_t dispatchChangeWord = 0;
  bool litColorWord = false;  // Lighting or colour material is on; read by the layer's InstallColorDispatch.
};

}  // namespace zrv::gl
