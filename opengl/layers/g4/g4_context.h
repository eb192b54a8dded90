// The fourth-generation layer's private state of a context, and of a texture object. The layer keeps no register
// shadow: the hardware state lies in the library's state sets, which the layer fills word by word.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "opengl/base/allocation.h"
#include "opengl/layers/common/layer_state.h"
#include "opengl/layers/g4/draw/draw_state.h"
#include "opengl/layers/g4/state/lwp_bridge.h"

namespace zrv::gl {

namespace g4 {

// What the library makes of a set: the context's main set draws the GL pipeline, the others the layer's own blits.
inline constexpr uint32_t kMainSetKind = 0;
inline constexpr uint32_t kBlitSetKind = 2;

// The hardware primitive codes, by GL primitive mode.
inline constexpr std::array<uint32_t, 10> kPrimitiveCodes{1, 2, 12, 3, 4, 6, 5, 13, 14, 15};
inline constexpr uint32_t kRectanglePrimitive = 8;  // Three corners of a screen-aligned rectangle.

inline constexpr uint32_t kEmissionUnits = 8;  // Texture units whose coordinates the vertex emitters may send.
inline constexpr uint32_t kMultisampleWords = 3;

// The fixed-function pixel-program cache.
inline constexpr uint32_t kPixelProgramBuckets = 127;
inline constexpr uint16_t kNoPixelProgram = 0xFFFF;
inline constexpr uint32_t kPixelProgramKeyWords = 50;
inline constexpr uint32_t kLargestPixelProgramCache = 500;

// The command-buffer sizes that the layer asks for.
inline constexpr uint32_t kCommandBufferCeilingBytes = 0x40000;
inline constexpr uint32_t kCommandBufferRequestBytes = 0x4000;

inline constexpr float kCoordinateLimit = 2047.625f;

// Room in the command buffer for a set's binding and register loads, so that its commit needs no flush of its own.
inline constexpr uint32_t kStateSetCommitRoom = 1024;

}  // namespace g4

// A translated texture environment: its IL stream, its block once the library has it, and the state it came from.
struct PixelProgramEntry {
  uint32_t reserved = 0;
  uint32_t block = 0;
  uint32_t wordCount = 0;
  uint32_t capacity = 0;
  uint32_t* words = nullptr;  // From the driver's allocator; the cache's release frees it.
  std::array<uint32_t, g4::kPixelProgramKeyWords> key{};
  uint16_t next = g4::kNoPixelProgram;
};

// A built-in pair of programs with the set that draws with them. Zero members were never made.
struct G4BlitSet {
  LwpStateSet* set = nullptr;
  uint32_t vertexProgram = 0;
  uint32_t pixelProgram = 0;

  bool Complete() const { return set != nullptr && vertexProgram != 0 && pixelProgram != 0; }
};

struct G4ContextState : HwLayerState {
  // Validation's path flags.
  uint32_t forceEyeSpaceA = 0;
  uint32_t forceEyeSpaceB = 0;
  uint32_t arrayDrawState = 0;
  uint32_t arrayFormatKind = 0;
  uint32_t polygonModeNotFill = 0;
  uint32_t specialPointState = 0;
  uint32_t vertexDwords = 0;  // Of one hardware vertex.
  uint32_t vertexShaderFlag = 0;
  uint32_t forceEyeSpaceC = 0;
  // In ascending order; the emitters read as many as validation counted.
  std::array<uint32_t, g4::kEmissionUnits> emitTextureUnits{};
  uint32_t emitTextureUnitCount = 0;
  float lastPointState = -1.0f;
  std::array<uint32_t, 4> lastPointWords{};
  bool initPending = true;

  // The context's own library context, and the set that the library last made current for it.
  LwpClient lwpClient;
  LwpStateSet* currentStateSet = nullptr;

  // The surfaces drawn to, as the last UpdateDrawSurface found them.
  uint32_t colorBaseAddress = 0;
  // The card addresses of the drawable's colour and depth buffers when that update took them.
  uint32_t loadedColorAddress = 0;
  uint32_t loadedDepthAddress = 0;
  uint32_t colorBaseAddress2 = 0;
  uint32_t colorFormat = 0;
  uint32_t colorFormat2 = 0;
  uint32_t renderTargetCount = 1;
  uint32_t depthBaseAddress = 0;
  uint32_t depthFormat = 0;
  uint32_t colorPitch = 0;
  uint32_t colorHeight = 0;
  uint32_t colorSurfaceFlag = 0;  // 1 when the colour targets lie in tiles.
  std::array<uint32_t, g4::kMultisampleWords> multisampleWords{};
  uint32_t hierZBaseAddress = 0;

  // The main set, which every state hook writes into, and the blits' sets.
  LwpStateSet* stateSet = nullptr;
  G4BlitSet fill;                     // Made at attach.
  G4BlitSet rect;                     // Made at the first textured rectangle.
  G4BlitSet surfaceCopy;              // Made at the first surface copy.
  G4BlitSet drawableCopy;             // Made at initialisation, through this context's own library context.
  uint32_t lastDrawableCopyWord = 0;  // Where in the command buffer the last drawable copy began.

  // The fixed-function pixel programs, chained by hash.
  std::array<uint16_t, g4::kPixelProgramBuckets> pixelProgramHeads{};
  PixelProgramEntry* currentPixelProgram = nullptr;
  OwnedArray<PixelProgramEntry> pixelPrograms;
  uint16_t pixelProgramCount = 0;

  // Immediate mode, the array draws and the choices that validation makes for them.
  G4DrawState draw;
};

inline G4ContextState& G4(const GlContext& ctx) { return static_cast<G4ContextState&>(Hw(ctx)); }

namespace g4 {
inline constexpr uint32_t kTextureLevels = 12;

// The wrap codes of the texture words.
enum class WrapCode : uint32_t {
  kRepeat = 0,
  kMirroredRepeat = 1,
  kClampToEdge = 2,
  kMirrorOnceToEdge = 3,
  kClamp = 4,
  kMirrorOnce = 5,
  kClampToBorder = 6,
};

inline constexpr uint32_t kNoMipFilter = 2;
}  // namespace g4

// The layer's private part of a texture object: what its texture words are copied from. The per-level values lie in
// four arrays, as the words read them.
struct G4TextureData {
  uint32_t format = 0;
  uint32_t tiled = 0;
  uint32_t magFilter = 0;
  uint32_t minFilter = 0;
  uint32_t mipFilter = g4::kNoMipFilter;
  uint32_t anisotropy = 0;
  std::array<g4::WrapCode, 3> wrap{};  // s, t, r
  uint32_t dimension = 0;
  uint32_t nonPowerOfTwo = 0;
  uint32_t baseLevel = 0;
  uint32_t levelSpan = 0;
  std::array<uint32_t, g4::kTextureLevels> levelAddress{};
  std::array<uint32_t, g4::kTextureLevels> levelWidth{};
  std::array<uint32_t, g4::kTextureLevels> levelHeight{};
  std::array<uint32_t, g4::kTextureLevels> levelPitchBytes{};
};

}  // namespace zrv::gl
