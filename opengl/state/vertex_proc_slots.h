// The procedures that colour, light, clip and fog a vertex on the software pipeline, chosen by state.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/base/empty_proc.h"
#include "opengl/base/limits.h"
#include "opengl/base/vector.h"
#include "opengl/state/context_proc.h"

namespace zrv::gl {

struct GlContext;
struct SwVertex;

using VertexProc = void (*)(GlContext&, SwVertex&);
using LightVertexProc = void (*)(GlContext&, Face, SwVertex&);

struct CoreVertexSlots {
  // Colour and lighting.
  ContextProc ColorProc = CoreEmptyProc<GlContext&>;           // after every change of the current colour
  ContextProc SecondaryColorProc = CoreEmptyProc<GlContext&>;  // and of the secondary colour
  void (*ColorMaterialUpdate)(GlContext&, Face) = nullptr;
  ContextProc InPrimitiveMaterialFlush = nullptr;  // lights the vertices given under the old material
  ContextProc LeaveHardwarePrimitive = nullptr;    // set where the chip cannot change material inside a primitive
  LightVertexProc LightingProc = CoreEmptyProc<GlContext&, Face, SwVertex&>;
  LightVertexProc RasterLightingProc = CoreEmptyProc<GlContext&, Face, SwVertex&>;

  // Single vertices.
  void (*NormalizeVector3)(float* result, const float* vector) = nullptr;
  std::array<uint32_t (*)(GlContext&, SwVertex&), 3> ClipCodeProcs{};  // by components - 2
  std::array<VertexProc, kTextureCoordSlots> TexCoordProcs{};
  std::array<void (*)(GlContext&, SwVertex&, uint32_t needs), 4> FinishVertexProcs{};  // by SwVertex::SizeClass

  // Null while fog is off.
  float (*VertexFogFactorProc)(GlContext&, const SwVertex&) = nullptr;
  void (*ApplyFogProc)(GlContext&, Color& result, const Color& color, float factor) = nullptr;
  void (*FogFragmentColor)(GlContext&, Color& color, float distance) = nullptr;
};

}  // namespace zrv::gl
