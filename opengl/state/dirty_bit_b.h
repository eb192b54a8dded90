// The marks of changed state on the fragment side. Setters mark them (see state_change.h) in the context's DirtyState.
#pragma once

#include <cstdint>

namespace zrv::gl {

enum class DirtyBitB : uint32_t {
  kDepth = 0x1,
  kScissor = 0x2,
  kTextureResidency = 0x4,
  kBlend = 0x8,
  kAlphaTest = 0x10,
  kStencil = 0x20,
  kColorMask = 0x40,
  kCurrentAttributes = 0x80,
  kBufferSelection = 0x100,
  kRenderTarget = 0x200,
  kTextureEnv = 0x400,
  kSwap = 0x800,
  kMultisample = 0x1000,
  kFull = 0x80000000,  // validate the software pipeline too
};
inline constexpr DirtyBitB DIRTY_FULL = DirtyBitB::kFull;  // the name that callers outside the core use

}  // namespace zrv::gl
