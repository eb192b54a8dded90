// The slots through which vertices and primitives reach the hardware layer.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>

#include "opengl/state/box_class.h"
#include "opengl/state/context_proc.h"

namespace zrv::gl {

struct GlContext;
struct SwVertexBuffer;

enum class StippledLineKind { kLines = 1, kLoop = 2, kStrip = 3 };

struct LayerVertexSlots {
  // Vertices and primitives.
  ContextProc SyncCurrentAttributes = nullptr;
  void (*ComputeVertexFog)(GlContext&, float fogCoord) = nullptr;  // Stages the factor of the next vertex.
  void (*SetPrimitiveModeState)(GlContext&, GLenum mode) = nullptr;
  void (*SetLineStippleMode)(GlContext&, StippledLineKind) = nullptr;
  void (*EmitArrayDrawState)(GlContext&, SwVertexBuffer&) = nullptr;
  void (*BindArrayMemory)(GlContext&, const void* pointer, uint32_t slotBit) = nullptr;
  BoxClass (*ClassifyBox)(GlContext&, const std::array<float, 6>& minAndMax) = nullptr;
};

}  // namespace zrv::gl
