// The matrix stacks and the user clip planes of a context.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <span>

#include "common/flags.h"
#include "opengl/base/limits.h"
#include "opengl/base/vector.h"

namespace zrv::gl {

enum class DirtyBitC : uint32_t;

struct MatrixStackEntry;
struct SwVertex;

struct MatrixStack {
  MatrixStackEntry* current = nullptr;  // the entries of a stack are contiguous
  int32_t depthLimit = 0;
  int32_t depthIndex = 0;
  Flags<DirtyBitC> dirtyBitC;
  uint32_t textureBit = 0;  // 1 << unit for a texture stack
};

struct TransformState {
  GLenum MatrixMode = GL_MODELVIEW;
  MatrixStack* CurrentMatrixStack = nullptr;
  uint32_t CurrentVertexUnit = 0;
  uint32_t TextureMatrixUnit = 0;
  uint32_t CurrentProgramMatrix = 0;

  std::array<MatrixStack, kVertexUnitSlots> ModelviewStacks{};
  MatrixStack ProjectionStack;
  std::array<MatrixStack, kTextureCoordSlots> TextureStacks{};
  MatrixStack ColorStack;
  std::array<MatrixStack, kProgramMatrixSlots> ProgramMatrixStacks{};

  std::span<Vec4> EyeClipPlanes;
  std::span<Vec4> ClipSpaceClipPlanes;      // kept from the third generation on
  std::span<SwVertex> ClipScratchVertices;  // the vertices that clipping one polygon can create

  // The allocations behind the stacks and the scratch vertices.
  void* stackBlock = nullptr;
  void* clipScratchBlock = nullptr;

  MatrixStackEntry& Modelview(uint32_t unit = 0) const { return *ModelviewStacks[unit].current; }
  MatrixStackEntry& Projection() const { return *ProjectionStack.current; }
  MatrixStackEntry& TextureMatrix(uint32_t unit) const { return *TextureStacks[unit].current; }
  MatrixStackEntry& ColorMatrix() const { return *ColorStack.current; }
};

}  // namespace zrv::gl
