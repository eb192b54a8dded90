// Pixel shaders generated from the fixed-function texture environment, and their cache: one stage per texture unit
// (the classic modes, the combiner, depth comparison and the bump environment), the colour sum and the colour outputs.
//
// Registers of a generated shader: 0 and 1 the primary and secondary colour, 2 + k the coordinates and 10 + k the
// texture result of the k-th unit that has a texture, 18 the running result, 19-21 the combiner's arguments. Constant
// u is unit u's environment colour, 8 + u its bump matrix, 16 + u / 4 (component u % 4) its shadow ambient value.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <cstdint>
#include <utility>

#include "opengl/base/allocation.h"
#include "opengl/layers/g3/programs/code_addresses.h"
#include "opengl/layers/g3/programs/pixel_shader_record.h"
#include "opengl/state/texture_env_record.h"

namespace zrv::gl {

inline constexpr uint32_t kG3TexEnvUnits = 8;
inline constexpr uint32_t kG3TexEnvBuckets = 127;
inline constexpr uint16_t kG3TexEnvChainEnd = 0xFFFF;
inline constexpr uint32_t kG3TexEnvPoolLimit = 501;  // records; the next miss empties the cache

inline constexpr uint32_t kG3TexEnvPrimary = 0;
inline constexpr uint32_t kG3TexEnvSecondary = 1;
inline constexpr uint32_t kG3TexEnvFirstCoordinate = 2;
inline constexpr uint32_t kG3TexEnvFirstResult = 10;
inline constexpr uint32_t kG3TexEnvRunning = 18;
inline constexpr uint32_t kG3TexEnvFirstArgument = 19;
inline constexpr uint32_t kG3TexEnvFirstBumpConstant = 8;
inline constexpr uint32_t kG3TexEnvFirstAmbientConstant = 16;

// Bits of the first key word.
namespace tex_env_key {
using TwoInstructionOutput = Bit<4>;  // output alpha is the sum of the colour components
using Forced = Bit<5>;                // an internal operation draws with `G3TexEnvCache::forced`
using EnabledUnits = BitField<21, 6>;
}  // namespace tex_env_key

// What the generator reads of one texture unit: its environment and the texture bound to it.
struct G3TexEnvUnit {
  TextureEnvRecord env;
  bool textured = false;
  GLenum baseFormat = GL_RGBA;  // of level 0
  GLenum depthTextureMode = GL_LUMINANCE;
  GLenum compareMode = GL_NONE;
  GLenum compareFunc = GL_LEQUAL;
  float ambient = 0.0f;
  std::array<float, 4> bumpMatrix{1.0f, 0.0f, 0.0f, 1.0f};
  uint32_t programCoordFlags = 0;  // the components of the set that the current vertex program writes, s lowest
};

namespace tex_env_coord_flags {
using WritesR = Bit<2>;
using WritesQ = Bit<3>;
}  // namespace tex_env_coord_flags

// The generated records, in one block of the driver's memory that the first reset takes: room for the limit, of
// which the first size() are in use.
class G3TexEnvPool {
 public:
  G3TexEnvPool() = default;
  G3TexEnvPool(G3TexEnvPool&& other) noexcept
      : records_(std::exchange(other.records_, nullptr)), count_(std::exchange(other.count_, 0)) {}
  G3TexEnvPool& operator=(G3TexEnvPool&&) = delete;
  ~G3TexEnvPool() { IcdFree(records_); }

  // Empties the pool, taking its block first if it has none; false when there is no memory for it.
  [[nodiscard]] bool Clear();
  // Gives the block back; the next Clear takes a new one.
  void Release() {
    IcdFree(records_);
    records_ = nullptr;
    count_ = 0;
  }
  // Puts one more fresh record in use and answers it; the caller keeps the count under the limit.
  PixelShaderRecord& Add();

  bool empty() const { return count_ == 0; }
  uint32_t size() const { return count_; }
  PixelShaderRecord& operator[](uint32_t index) { return records_[index]; }
  const PixelShaderRecord& operator[](uint32_t index) const { return records_[index]; }

 private:
  PixelShaderRecord* records_ = nullptr;
  uint32_t count_ = 0;
};

// The context's pool of generated records and its hash chains. Record 0 is always the default shader.
struct G3TexEnvCache {
  G3TexEnvPool pool;
  std::array<uint16_t, kG3TexEnvBuckets> buckets{};
  uint32_t pixelShaderCount = 0;
  uint32_t current = 0;                 // index into the pool
  PixelShaderRecord* forced = nullptr;  // the internal operation's record while the key's forced bit is set
  PixelShaderRecord* currentPixelShader = nullptr;
  int32_t lastPrimitiveMode = -1;
  uint32_t resets = 0;  // counts the times the pool was emptied, so that what points into it can tell
};

// What the generator needs of the context that draws.
struct G3TexEnvContext {
  std::array<uint32_t, kPixelTexEnvKeyWords> key{};
  uint32_t coreUnitCount = kG3TexEnvUnits;  // the units the key describes
  uint32_t unitCount = kG3TexEnvUnits;      // the units the context drives
  std::array<G3TexEnvUnit, kG3TexEnvUnits> units{};

  uint32_t drawBufferMask = 1;
  PixelOutputBuffers outputs;
  bool floatColorBuffer = false;
  bool combineFastPath = false;

  uint32_t vertexColorOutputs = 0x2;   // bits 1-4: the colours the vertex stage delivers
  uint32_t vertexTexCoordOutputs = 0;  // eight 3-bit component counts, unit 0 lowest
  bool lighting = false;
  bool twoSidedLighting = false;
  bool separateSpecular = false;  // the light model's colour control
  bool colorSum = false;          // GL_COLOR_SUM, read while lighting is off
  bool hardwareTransform = true;
  bool softwareTransform = false;
  bool vertexProgramEnabled = false;
  std::array<uint8_t, kG3TexEnvUnits> programCoordWrites{};  // as the vertex engine's program last set them
  bool shaderOptimizeEnabled = false;                        // fresh shaders go through the pixel-shader optimiser

  G3TexEnvCache cache;
};

// Sets up an empty cache: record 0, the default shader, alone in bucket 0. False when there is no memory for the pool.
[[nodiscard]] bool G3ResetTexEnvCache(G3TexEnvContext& ctx);

// True when the key is cached; the record found, or a fresh one holding the key, becomes current. Without memory for
// the pool it answers true with no current record.
bool G3FindTexEnvPixelShader(G3TexEnvContext& ctx);

// Makes the shader for the current environment current, generating it on a miss; there is none when memory ran out.
void G3BuildTexEnvPixelShader(G3TexEnvContext& ctx);

// The shader that passes the primary colour to every colour output, written into a zeroed record.
void G3InitDefaultPixelShader(PixelShaderRecord& record, bool clamp);

// The stage builders' shared view of one generation.
struct G3TexEnvBuild {
  std::array<uint32_t, kG3TexEnvUnits> resultRegister{};  // 0 where the unit has no texture
  uint32_t previous = kG3TexEnvPrimary;
  uint32_t texSlot = 0;
  bool builtCombine = false;
};

// The base format that the environment sees: depth textures act as their depth-texture mode.
GLenum G3TexEnvFormat(const G3TexEnvUnit& unit);

uint32_t G3BuildCombineStage(G3TexEnvContext& ctx, uint32_t unit, GLenum baseFormat, uint32_t aluSlot,
                             G3TexEnvBuild& build, bool clamp);

// Two instructions that turn the depth fetched into `result` into the comparison's outcome; answers slot + 2.
uint32_t G3AddShadowCompare(G3TexEnvContext& ctx, uint32_t aluSlot, uint32_t coordRegister, uint32_t resultRegister,
                            const G3TexEnvUnit& texture, uint32_t unit);

// The node that perturbs the target units' coordinates, executed before the rest.
void G3AddBumpEnvInstructions(G3TexEnvContext& ctx, const G3TexEnvBuild& build);

// Loads the constants that are not part of the key: bump matrices and shadow ambient values.
void G3RefreshTexEnvConstants(G3TexEnvContext& ctx, PixelShaderRecord& record);

bool G3IsBumpUnit(const G3TexEnvUnit& unit);

// The most ALU slots that one textured unit's stage takes: two for a depth comparison, then one instruction, or up to
// seven for the combiner; a bump unit takes two in the node before the others. Beyond the stages a shader takes up to
// kG3TexEnvOutputSlots for the colour sum and the copies of its output. An environment whose stages may need more than
// the chip has is drawn by the software rasteriser; the generator leaves out a stage that would not fit.
uint32_t G3TexEnvStageSlots(const TextureEnvRecord& env, bool compares);
inline constexpr uint32_t kG3TexEnvOutputSlots = 4;

}  // namespace zrv::gl
