// The generic procedures of a context: everything that is chosen by state, or that a hardware layer may replace, but
// that has a default which needs no hardware. What only a layer can do is in LayerProcSlots.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "opengl/base/arena.h"
#include "opengl/base/limits.h"
#include "opengl/base/vector.h"
#include "opengl/state/context_proc.h"

namespace zrv::gl {

struct BitmapRecord;
struct GlContext;
struct MatrixRecord;
struct SwVertex;

using VertexProc = void (*)(GlContext&, SwVertex&);
using LightVertexProc = void (*)(GlContext&, Face, SwVertex&);
using MatrixPickerProc = void (*)(GlContext&, MatrixRecord&);
using PositionProc = void (*)(GlContext&, const float* coordinates);
using DrawBitmapProc = void (*)(GlContext&, GLsizei width, GLsizei height, float xOrigin, float yOrigin, float xMove,
                                float yMove, const GLubyte* bitmap);

using UnpackedBitmapProc = void (*)(GlContext&, const BitmapRecord&, const GLubyte* bits);

// For slots that have nothing to do in the current state.
template <typename... Arguments>
void CoreEmptyProc(Arguments...) {}

struct CoreProcSlots {
  // The context as a whole.
  ContextProc FlushContext = nullptr;
  ContextProc FinishContext = nullptr;
  ContextProc FlushForCpuAccess = nullptr;
  void (*CopyMemoryBlock)(void* destination, const void* source, size_t bytes) = nullptr;
  bool (*CopyContextState)(GlContext& destination, GlContext& source, GLbitfield mask) = nullptr;
  ArenaProcTable ArenaProcs;

  // Window geometry. The first two answer whether the drawable's buffers are usable.
  bool (*ApplyViewport)(GlContext&) = nullptr;
  bool (*ApplyScissorViewport)(GlContext&) = nullptr;
  ContextProc UpdateWindowClip = nullptr;

  // Pickers, which validation runs.
  MatrixPickerProc PickMatrixProcs = nullptr;
  MatrixPickerProc PickInverseProcs = nullptr;
  ContextProc PickVertexProcs = CoreEmptyProc<GlContext&>;
  ContextProc PickTriangleProcs = CoreEmptyProc<GlContext&>;
  ContextProc PickPointProcs = CoreEmptyProc<GlContext&>;
  ContextProc PickLineProcs = CoreEmptyProc<GlContext&>;
  ContextProc PickRasterProcs = CoreEmptyProc<GlContext&>;
  ContextProc PickArrayProcs = CoreEmptyProc<GlContext&>;
  ContextProc PickBitmapProc = CoreEmptyProc<GlContext&>;
  int32_t (*PickDepthTestProc)(GlContext&) = nullptr;
  ContextProc SelectDrawBuffers = nullptr;
  ContextProc PreparePolygonStipple = nullptr;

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

  // Commands.
  PositionProc RasterPos2Proc = nullptr;
  PositionProc RasterPos3Proc = nullptr;
  PositionProc RasterPos4Proc = nullptr;
  void (*RectProc)(GlContext&, float ax, float ay, float bx, float by) = nullptr;
  void (*EvalCoord1Proc)(GlContext&, float u) = nullptr;
  void (*EvalCoord2Proc)(GlContext&, float u, float v) = nullptr;
  DrawBitmapProc RasterizeBitmap = nullptr;  // the layer's choice, which the triangle picker puts in force
  UnpackedBitmapProc DrawBitmap = nullptr;
  DrawBitmapProc BitmapProc = nullptr;  // the two that are in force
  UnpackedBitmapProc ActiveDrawBitmap = nullptr;

  // Pixel rectangles.
  void (*DrawPixelsProc)(GlContext&, GLsizei width, GLsizei height, GLenum format, GLenum type, const void* pixels,
                         bool packed) = nullptr;
  void (*ReadPixelsProc)(GlContext&, GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                         void* pixels) = nullptr;
  void (*CopyPixelsProc)(GlContext&, GLint x, GLint y, GLsizei width, GLsizei height, GLenum format) = nullptr;

  // Set by the display lists: records an error in the open list.
  void (*SaveListError)(GlContext&, GLenum error) = nullptr;

  // Brackets around CPU access: to the buffers of an SW_ACCESS_* mask, and to those being drawn to.
  void (*BeginBufferAccessProc)(GlContext&, uint32_t buffers) = nullptr;
  void (*EndBufferAccessProc)(GlContext&, uint32_t buffers) = nullptr;
  ContextProc BeginDrawBufferAccessProc = nullptr;
  ContextProc EndDrawBufferAccessProc = nullptr;
};

}  // namespace zrv::gl
