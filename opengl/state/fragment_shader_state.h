// Shaders of GL_ZRV_fragment_shader as they are recorded, which is how the layers' compilers read them.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "common/bounded_list.h"
#include "opengl/base/allocation.h"
#include "opengl/base/vector.h"
#include "opengl/state/compiled_fragment_form.h"

namespace zrv::gl {

// The same on every generation.
inline constexpr uint32_t kFragmentShaderRegisters = 6;
inline constexpr uint32_t kFragmentShaderConstants = 8;
inline constexpr uint32_t kFragmentShaderPasses = 2;
inline constexpr uint32_t kFragmentShaderInstructionsPerPass = 8;
inline constexpr uint32_t kFragmentShaderInstructions = kFragmentShaderPasses * kFragmentShaderInstructionsPerPass;
inline constexpr uint32_t kFragmentShaderInterpolatorComponents = 3;
inline constexpr uint32_t kFragmentShaderLoopbackComponents = 3;
inline constexpr bool kFragmentShaderPairsColorAndAlpha = true;

constexpr bool IsFragmentShaderConstant(GLenum name) { return name - GL_CON_0_ZRV < kFragmentShaderConstants; }

enum class RouteKind : uint8_t { kPassTexCoord, kSampleMap };

// What a register holds at the start of a pass.
struct FragmentShaderRoute {
  bool used = false;
  RouteKind kind = RouteKind::kSampleMap;
  GLenum swizzle = 0;
  GLenum source = 0;  // a texture unit or, in the second pass, a register
};

struct FragmentShaderArgument {
  GLenum source = GL_ZERO;
  GLenum replication = GL_NONE;
  GLbitfield modifier = 0;
};

struct FragmentShaderInstruction {
  bool Reads(GLenum source) const {
    return std::ranges::count(arguments, source, &FragmentShaderArgument::source) != 0;
  }

  GLenum op = 0;
  GLenum destination = 0;
  GLbitfield destinationMask = 0;  // 0 in alpha instructions
  GLbitfield destinationModifier = 0;
  std::array<FragmentShaderArgument, 3> arguments{};
  uint32_t sequence = 0;  // counts colour and alpha instructions together
  uint32_t pass = 0;
};

// The colour or the alpha half of a shader.
struct FragmentShaderCode {
  BoundedList<FragmentShaderInstruction, kFragmentShaderInstructions> instructions;
  std::array<uint32_t, kFragmentShaderPasses> countOfPass{};
};

struct FragmentShaderConstant {
  bool isSet = false;
  Vec4 value{1.0f, 1.0f, 1.0f, 1.0f};
};
using FragmentShaderConstants = std::array<FragmentShaderConstant, kFragmentShaderConstants>;

struct FragmentShaderRecord {
  GLuint name = 0;
  uint32_t passCount = 1;
  uint32_t sequenceCounter = 0;
  std::array<std::array<FragmentShaderRoute, kFragmentShaderRegisters>, kFragmentShaderPasses> routes{};
  FragmentShaderCode color;
  FragmentShaderCode alpha;
  FragmentShaderConstants localConstants;  // those that are set override the table's
  bool usesSecondaryInterpolator = false;
  CompiledFragmentForms compiledForms;
};

struct FragmentShaderTable {
  std::span<FragmentShaderRecord*> InUse() const { return shaders.Span().first(shaderCount); }

  GLuint nextName = 1;
  uint32_t shaderCount = 0;
  uint32_t refCount = 1;
  uint32_t contextSlotCount = 1;
  FragmentShaderRecord standbyShader;         // empty; in force while the current shader is being recorded
  OwnedArray<FragmentShaderRecord*> shaders;  // the first is the default shader
  FragmentShaderConstants globalConstants;
};

struct FragmentShaderState {
  FragmentShaderRecord& Current() const { return *table->shaders[currentShader]; }
  FragmentShaderRecord& InForce() const { return recording ? table->standbyShader : Current(); }

  FragmentShaderTable* table = nullptr;
  uint32_t contextSlot = 0;
  uint32_t currentShader = 0;
  uint32_t textureUnitMask = 0;  // the units whose coordinates the current shader routes
  uint32_t sampledUnitMask = 0;  // the units that the current shader samples: those of its sampling registers
  bool shaderChanged = true;     // cleared by the layer's compile

  bool recording = false;
  bool arithmeticInPass = false;  // the next routing operation opens a pass
  uint32_t currentPass = 0;
};

}  // namespace zrv::gl
