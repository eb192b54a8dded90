// The third-generation layer's private state of a context. Only this layer sees the type; each field is written by the
// procedures of one topic, named beside it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "opengl/base/allocation.h"
#include "opengl/layers/common/layer_state.h"
#include "opengl/layers/g3/arrays/array_streams.h"
#include "opengl/layers/g3/immediate/immediate_state.h"
#include "opengl/layers/g3/pixel/pixel_shader_memory.h"
#include "opengl/layers/g3/pixel/pixel_shader_record.h"
#include "opengl/layers/g3/pixel/tex_env_shader.h"
#include "opengl/layers/g3/validate/validate_state.h"

namespace zrv::gl {

namespace g3 {

inline constexpr uint32_t kTextureSlots = 16;
inline constexpr uint32_t kTextureSlotWords = 7;
inline constexpr uint32_t kStreamWords = 8;  // Of each of the stream control and swizzle arrays.
inline constexpr int32_t kNoEmulationUnit = -1;

// The shadow of each register that the layer writes outside the state emission, so that it can be sent again.
struct RegisterShadow {
  uint32_t clipControl = 0;
  uint32_t coordinateGeneration = 0;
  uint32_t reg1007 = 0;
  uint32_t linePattern = 0;
  uint32_t reg1098 = 0;
  uint32_t vertexRoute = 0;
  uint32_t colorMaterialSelect = 0;
  std::array<uint32_t, 3> vertexProgramControl{};
};

// The video-memory surface that holds the pixel maps.
struct PixelMapSurface {
  uint32_t address = 0;
  uint32_t pitch = 0;
  uint32_t handle = 0;
};

}  // namespace g3

// Called after the software rasteriser writes a pixel's depth, with the pixel's address.
using G3DepthWriteHook = void (*)(GlContext&, int x, int y, std::byte* address);

struct G3ContextState : HwLayerState {
  // Register state groups.
  std::array<std::array<uint32_t, g3::kTextureSlotWords>, g3::kTextureSlots> textureSlotShadow{};
  uint16_t enabledTextureSlots = 0;
  uint32_t textureSampleCost = 0;
  bool stencilWritesEnabled = false;
  // What the last depth clears left, which decides how the next one is made.
  bool depthClearedLess = false;
  bool depthClearedAnyDirection = false;
  bool ordinaryDepthClearNeeded = true;

  // Pixel shaders: the record that the compilers build into, and the cache of generated ones.
  OwnedArray<PixelShaderRecord> workPixelShader;
  G3TexEnvContext texEnv;
  // Instruction memory, the loaded shader's registers and the built-in records.
  G3PixelShaderState pixelShaders;

  // The streams that array and list draws point the engine at.
  g3::ArrayStreams arrayStreams;

  // Primitive emulation through a texture unit.
  int32_t emulationUnit = g3::kNoEmulationUnit;

  // Multisampling and the board.
  bool fourSampleAntialias = false;
  bool combineShortcutEnabled = false;
  uint32_t boardConfig = 0;

  // Vertex input streams and the vertex engine's control word.
  std::array<uint32_t, g3::kStreamWords> streamControlWords{};
  std::array<uint32_t, g3::kStreamWords> streamSwizzleWords{};
  std::array<bool, 2> streamLayoutChanged{true, true};
  std::array<uint32_t, 2> streamCounters{};
  bool vertexEngineControlPending = true;

  g3::PixelMapSurface pixelMaps;

  // Register shadows and the groups of them that the next state emission writes.
  g3::RegisterShadow registerShadow;
  uint32_t layerDirty = 0;

  // Path selection, validation, primitive emulation and the vertex engine's hooks.
  g3::PathRecords paths;

  G3ImmediateState immediate;

  // Set in the multisample modes, to copy a depth just written to the pixel's other samples.
  G3DepthWriteHook DepthWriteHook16 = nullptr;
  G3DepthWriteHook DepthWriteHook32 = nullptr;
};

inline G3ContextState& G3(const GlContext& ctx) { return static_cast<G3ContextState&>(Hw(ctx)); }

}  // namespace zrv::gl
