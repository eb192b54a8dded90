// The third-generation layer's private state of a context. Only this layer sees the type; each field is written by the
// procedures of one topic, named beside it. The bits of its dirty word are in dirty_groups.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/bit_field.h"
#include "opengl/base/allocation.h"
#include "opengl/base/vector.h"
#include "opengl/layers/common/layer_state.h"

namespace zrv::gl {

struct G3ImmediateState;
struct G3PixelShaderState;
struct G3TexEnvContext;
struct G3VetchState;
struct MaterialRecord;
struct PixelShaderRecord;
struct SwAccumBufferRecord;

namespace g3 {

struct ArrayStreams;
struct PathRecords;

inline constexpr uint32_t kTextureSlots = 16;
inline constexpr uint32_t kTextureSlotWords = 7;
inline constexpr uint32_t kStreamWords = 16;  // Of each of the stream control and swizzle arrays: 32 streams.
inline constexpr int32_t kNoEmulationUnit = -1;

// One word for every register that the layer programs, indexed by the register's number.
inline constexpr uint32_t kShadowRegisters = 0x1400;
struct RegisterShadow {
  std::array<uint32_t, kShadowRegisters> words{};
  uint32_t& operator[](Register r) { return words[r.index]; }
  uint32_t operator[](Register r) const { return words[r.index]; }
  // A register with a word of its own type is read and written as that type.
  template <typename Tag>
  RegisterWordRef<Tag> operator[](TypedRegister<Tag> r) {
    return RegisterWordRef<Tag>{words[r.index]};
  }
  template <typename Tag>
  RegisterWord<Tag> operator[](TypedRegister<Tag> r) const {
    return {words[r.index]};
  }
  // The word as it is now, to be written into a packet.
  template <typename Tag>
  RegisterWord<Tag> Get(TypedRegister<Tag> r) const {
    return {words[r.index]};
  }
};

// What each stream of the transform path's output carries; the table gives each its stream, or -1.
enum class OutputAttribute : uint8_t {
  kPosition,
  kColor0,
  kPrimaryColor,
  kFrontColor0,
  kBackColor0 = kFrontColor0 + 3,
  kSecondaryColor = kBackColor0 + 4,
  kTexCoord0,
  kFogCoordinate = kTexCoord0 + 8,
  kLightingFog,
  kPointSize,
  kWeights0,
  kCount = kWeights0 + 3,
};
inline constexpr int8_t kNoStream = -1;

struct Viewport {
  float xScale = 0, xOffset = 0, yScale = 0, yOffset = 0, zScale = 0, zOffset = 0;
};

// The video-memory surface that holds the pixel maps.
struct PixelMapSurface {
  uint32_t address = 0;  // For the engine.
  uint32_t pitch = 0;
  uint32_t handle = 0;  // 0 without the surface.
  std::byte* cpuAddress = nullptr;
};

// The last packets of immediate mode whose values are not yet in the current attributes; null once read back.
struct ReadBackPackets {
  const uint32_t* colorPacket = nullptr;
  const uint32_t* normalPacket = nullptr;
  const uint32_t* texCoord0Packet = nullptr;
};

// The occlusion test's collections against the two counters, which an active query keeps running through them: a
// collection finds what passed in it from what the store before it held, unless the counters started again between.
struct CounterRun {
  uint64_t runsOn = 0;             // Bit n: pending collection n follows on from the store before it.
  bool restarted = true;           // Since the last collection.
  std::array<uint32_t, 2> last{};  // What the last collection looked at held.
};

}  // namespace g3

// How the vertices that the software pipeline finished are written for the engine: the layout index (16 for each set
// of coordinates, and its flag bits), and the units whose coordinates those sets are. Chosen with the primitive paths.
struct G3SoftwareVertexLayout {
  uint32_t index = 0;
  std::array<uint32_t, 8> texCoordUnits{};
};

// Called after the software rasteriser writes a pixel's depth, with the pixel's address.
using G3DepthWriteHook = void (*)(GlContext&, int x, int y, std::byte* address);

struct G3ContextState : HwLayerState {
  // Register state groups: the shadow, what of it validation has to send, and the bank of texture slots that the
  // units are rotated through.
  g3::RegisterShadow registerShadow;
  uint32_t layerDirty = 0;
  uint16_t textureSlotDirty = 0;
  uint32_t textureBankBase = 0;
  uint32_t textureBankNext = 0;
  std::array<std::array<uint32_t, 4>, 8> envColors{};  // fp24 words of each fixed-function unit
  g3::Viewport viewport;
  std::array<float, 4> guardBand{1.0f, 1.0f, 1.0f, 1.0f};
  uint32_t subpixelGrid = 12;
  bool implicitAlphaKill = false;
  bool blendHint = false;  // Blends may take the engine's shortcuts; nothing asks for it yet.
  std::array<std::array<uint32_t, g3::kTextureSlotWords>, g3::kTextureSlots> textureSlotShadow{};
  uint16_t enabledTextureSlots = 0;
  uint32_t textureSampleCost = 0;
  bool stencilWritesEnabled = false;
  // What the last depth clears left, which decides how the next one is made.
  bool depthClearedLess = false;
  bool depthClearedAnyDirection = false;
  bool ordinaryDepthClearNeeded = true;
  bool stencilValid = false;  // Set by the first clear of stencil: before it, a fast depth clear may overwrite it.

  // Pixel shaders: the record that the compilers build into, and the cache of generated ones. The generator's record
  // is made when the layer attaches, apart from this one, so that only the code that reads it names its type and the
  // copies of the units' environments that it keeps.
  OwnedArray<PixelShaderRecord> workPixelShader;
  Owned<G3TexEnvContext> texEnv;
  // Instruction memory, the loaded shader's registers and the built-in records: a block that the layer makes when it
  // attaches, so that only the code that loads or reads pixel shaders names its type.
  Owned<G3PixelShaderState> pixelShaders;

  // The streams that array and list draws point the engine at: a block of its own as well, which only the code that
  // lays out or points at the streams names.
  Owned<g3::ArrayStreams> arrayStreams;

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
  uint32_t streamCount = 0;  // Of the list that the control words describe.
  std::array<int8_t, static_cast<size_t>(g3::OutputAttribute::kCount)> outputStreams{};
  bool fogFromCoordinate = false;
  int32_t engineBudget = -1;
  // The streams of an array draw, as 16-bit entries, before they are packed.
  std::array<uint16_t, 2 * g3::kStreamWords> arrayStreamControl{};
  std::array<uint16_t, 2 * g3::kStreamWords> arrayStreamSwizzle{};
  uint32_t arrayStreamCount = 0;

  g3::PixelMapSurface pixelMaps;
  g3::CounterRun counterRun;  // occlusion.cpp

  // Path selection, validation, primitive emulation and the vertex engine's hooks.
  // A block that the layer makes when it attaches, which only the code that selects or reads the paths names.
  Owned<g3::PathRecords> paths;
  // The material that the fixed-function program's constants were last loaded with. Made when the layer attaches,
  // apart from this record, so that only the code that loads the constants names the material's record.
  Owned<PerFace<MaterialRecord>> constantsMaterials;

  // Immediate mode's record: a block that the layer makes when it attaches, which only immediate mode's code names.
  // Every attribute command and every vertex that the software pipeline finished reads or writes what stays here.
  Owned<G3ImmediateState> immediate;
  g3::ReadBackPackets readBack;
  G3SoftwareVertexLayout softwareLayout;
  // The recorder's own part, a block that the layer makes when it attaches, which only the recorder's code names; what
  // every layer shares is HwLayerState::vetch.
  Owned<G3VetchState> vetchState;
  // The frame (the core's count) whose compare stream ran out: the rest of it draws through the layer's entries. In
  // place, as every compare entry asks it first.
  uint32_t vetchStreamEndedFrame = UINT32_MAX;  // none yet

  // Set in the multisample modes, to copy a colour or depth just written to the pixel's other samples.
  G3DepthWriteHook ColorWriteHook32 = nullptr;
  G3DepthWriteHook DepthWriteHook16 = nullptr;
  G3DepthWriteHook DepthWriteHook32 = nullptr;

  // The processor's accumulation procedures, for a buffer the engine cannot reach or while software is forced.
  struct ProcessorAccum {
    void (*clear)(SwAccumBufferRecord&) = nullptr;
    void (*accumulate)(SwAccumBufferRecord&, float) = nullptr;
    void (*load)(SwAccumBufferRecord&, float) = nullptr;
    void (*ret)(SwAccumBufferRecord&, float) = nullptr;
    void (*multiply)(SwAccumBufferRecord&, float) = nullptr;
    void (*add)(SwAccumBufferRecord&, float) = nullptr;
  } processorAccum;
};

inline G3ContextState& G3(const GlContext& ctx) { return static_cast<G3ContextState&>(Hw(ctx)); }

}  // namespace zrv::gl
