// The chip's pixel-shader instruction memory as the layer keeps it, the register image of the shader loaded for
// drawing, and the procedures that place, load, select and route the context's pixel shaders.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/layers/g3/programs/pixel_shader_record.h"
#include "opengl/state/face_materials.h"

namespace zrv::gl {

struct GlContext;

inline constexpr uint32_t kG3BuiltinPixelShaders = 6;
inline constexpr uint32_t kG3RasterInstructions = 16;
inline constexpr uint32_t kG3Interpolators = 8;
inline constexpr uint32_t kG3ProgramCopyBucket = 126;
inline constexpr uint32_t kG3BuiltinConstant = 18;  // what the internal operations' shaders read
inline constexpr uint32_t kG3FillShader = 0;        // writes the constant to every colour output
// The most words that taking an internal operation's shader and going back to the one before write.
inline constexpr uint32_t kG3ShaderSwitchWords =
    2 * (kG3RasterInstructions + 159) + 4 * kPixelAluSlots + kPixelTexSlots + 5 + 4 * 4 + 2 + 5;

// The set-up registers of the loaded shader, as they are next written.
struct G3LoadedPixelShader {
  uint32_t config = 0;
  uint32_t pixelSize = 0;
  uint32_t codeOffset = 0;
  uint32_t wFormat = 0;
  std::array<uint32_t, kPixelNodes> nodeAddress{};
  std::array<uint32_t, 4> outputFormat{};
  uint32_t loadedConstantMask = 0;
  std::array<std::array<uint32_t, 4>, kPixelConstants> constants{};  // fp24: first, second, third, fourth component
  uint32_t rsCount = 0;
  uint32_t rsInstCount = 0;
  uint32_t rsInstUsed = 0;
  std::array<uint32_t, kG3RasterInstructions> rsInst{};
  std::array<uint32_t, kG3Interpolators> rsInterp{};
};

// What the chip's instruction memory holds, from slot 0 upward.
struct G3PixelShaderMemory {
  std::array<uint32_t, kPixelAluSlots> rgbInst{};
  std::array<uint32_t, kPixelAluSlots> rgbAddr{};
  std::array<uint32_t, kPixelAluSlots> alphaInst{};
  std::array<uint32_t, kPixelAluSlots> alphaAddr{};
  std::array<uint32_t, kPixelTexSlots> texInst{};
  uint32_t aluSlotsUsed = 0;
  uint32_t texSlotsUsed = 0;
};

struct G3PixelShaderState {
  G3LoadedPixelShader loaded;
  G3PixelShaderMemory memory;
  PixelShaderRecord* loadedPixelShader = nullptr;
  uint32_t poolResets = 0;  // of the texture-environment pool, when the records above were last placed from it
  // The record of the enabled fragment program or fragment shader, and whether each may be used. Both records are
  // let go of before their blocks are freed.
  PixelShaderRecord* programPixelShader = nullptr;
  uint32_t fragmentProgramFallback = 0;
  uint8_t fragmentShaderFallback = 0;
  // Recompile the program's record after an emulation is taken out of it; set by the compilers that join.
  void (*recompileProgram)(GlContext&) = nullptr;
  // The units bound to a rectangle texture when the compiled programs and shaders were last told of them.
  uint32_t rectangleUnits = 0;
  // Counts the passes that may have changed what a program's constants come from, never 0, and the materials as the
  // last of them found them: glMaterial between glBegin and glEnd changes them without marking the state.
  uint32_t constantsEpoch = 1;
  PerFace<MaterialRecord> constantsMaterials{};
  // The programs' records whose constants were refreshed last, with the count above and the program's count of
  // changes to its local parameters at the time; the oldest gives way.
  struct ConstantsStamp {
    const PixelShaderRecord* record = nullptr;
    uint32_t epoch = 0;
    uint32_t parametersVersion = 0;
  };
  std::array<ConstantsStamp, 4> constantsStamps{};
  uint32_t nextConstantsStamp = 0;
  // The records of the layer's internal operations.
  std::array<PixelShaderRecord, kG3BuiltinPixelShaders> builtins{};
};

// Instruction memory.
void G3PlacePixelShader(GlContext& ctx, PixelShaderRecord& record);
void G3EvictPixelShaders(GlContext& ctx);
// Makes the record, or the default shader for null, the one that the chip runs.
void G3ActivatePixelShader(GlContext& ctx, PixelShaderRecord* record, bool force);

// The register image and its packets.
void G3LoadPixelShaderState(GlContext& ctx, const PixelShaderRecord& record);
void G3EmitPixelShaderSetup(GlContext& ctx);
void G3EmitPixelShaderCode(GlContext& ctx);
bool G3FragmentProgramEnabled(const GlContext& ctx);

// Record 0 and the built-ins, at context creation and whenever the pool is emptied; and the release of the pool.
void G3InitDefaultRasterizerWords(GlContext& ctx, PixelShaderRecord& record);
void G3InitBuiltinPixelShaders(GlContext& ctx);
void G3InitBuiltinShader0(PixelShaderRecord& record);
void G3InitBuiltinShader1(PixelShaderRecord& record);
void G3InitBuiltinShader2(PixelShaderRecord& record);
void G3InitBuiltinShader3(PixelShaderRecord& record);
void G3InitBuiltinShader4(PixelShaderRecord& record);
void G3InitBuiltinShader5(PixelShaderRecord& record);

// Runs an internal operation's record in place of the fragment state's, with `color` as its constant, and sets the
// shader of the fragment state up again after. The caller makes room for kG3ShaderSwitchWords first.
void G3UseBuiltinPixelShader(GlContext& ctx, uint32_t builtin, const std::array<float, 4>& color);
// The same with the fill shader writing `outputs` colour outputs whatever the draw buffers.
void G3UseBuiltinPixelShader(GlContext& ctx, uint32_t builtin, const std::array<float, 4>& color, uint32_t outputs);
void G3EndBuiltinPixelShader(GlContext& ctx);
void G3FreePixelShaderCache(GlContext& ctx);

// Selection of the shader for the fragment state, with 0 or a primitive emulation (2 or 3, the pattern's component
// count), the pattern coordinate's rasteriser instruction, and the per-draw interpolator routing.
void G3SelectPixelShader(GlContext& ctx, int32_t emulation);
void G3SetEmulationInterpolator(GlContext& ctx, PixelShaderRecord& record, uint32_t emulation,
                                uint32_t patternRegister);
void G3RouteInterpolators(GlContext& ctx);
// Whether the shader in force carries the pattern of a primitive emulation or has room for it.
bool G3PixelShaderTakesPattern(GlContext& ctx);

// The rasteriser words of a freshly compiled shader: route[k] 0 leaves set k out, 2 delivers all four components,
// another value s, t and then q (projective) or r.
void G3BuildRasterizerInstructions(GlContext& ctx, PixelShaderRecord& record, const std::array<uint32_t, 8>& route,
                                   const std::array<uint32_t, 8>& projective, bool readsSecondaryColour);

}  // namespace zrv::gl
