// Smooth points and lines and stippled lines and polygons, which the third generation's rasteriser lacks, drawn on
// the chip through a pattern texture on a spare unit that the pixel shader multiplies the fragment by.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <span>

#include "common/bit_field.h"

namespace zrv::gl {

struct GlContext;
struct TextureObject;

namespace g3 {

inline constexpr size_t kGlPrimitiveModes = 10;
inline constexpr uint32_t kStippleRows = 32;

// The features that the chip draws only by emulation, as the state stands.
struct EmulatedFeatures {
  bool smoothPoints = false;
  bool smoothLines = false;
  bool lineStipple = false;
  bool polygonStipple = false;
  bool Any() const { return smoothPoints || smoothLines || lineStipple || polygonStipple; }
};
EmulatedFeatures EmulatedFeaturesOf(const GlContext& ctx);
// Its anti-aliasing mode interleaves samples, it has their buffers, and the draw buffer is one of them.
bool DrawnMultisampled(const GlContext& ctx);

}  // namespace g3

// One pattern texture and the register values of each primitive class, for one combination of the state that shapes
// the texture. A context keeps each one it made until it goes.
struct PrimitiveEmulationVariant {
  bool pointSmooth = false;
  bool notMultisampled = false;
  int32_t pointRadius = 0;  // in sub-pixels; the disc's radius is twice this in texels
  bool pointNicest = false;
  float pointCoordScaleS = 0.0f;
  float pointCoordScaleT = 0.0f;
  bool lineSmooth = false;
  bool lineStipple = false;
  int32_t lineHalfWidth = 0;
  bool lineNicest = false;
  float lineCoordScale = 1.0f;
  uint16_t linePattern = 0xFFFF;
  bool polygonStipple = false;
  std::array<uint32_t, g3::kStippleRows> stippleRows{};
  int32_t stippleOffsetX = 0;
  int32_t stippleOffsetY = 0;
  GLenum frontPolygonMode = GL_FILL;
  GLenum backPolygonMode = GL_FILL;
  TextureObject* patternTexture = nullptr;  // one reference
  // By GL primitive mode: the pixel shader's emulation stage (0 none, 2 or 3 a lookup of that many dimensions), the
  // unit's coordinate generation (0 none, 1 two coordinates, 2 three) and the stipple bit of register 0x1007.
  std::array<int32_t, g3::kGlPrimitiveModes> shaderMode{};
  std::array<int32_t, g3::kGlPrimitiveModes> coordMode{};
  std::array<int32_t, g3::kGlPrimitiveModes> modeFlags{};
  PrimitiveEmulationVariant* next = nullptr;
};

void G3SelectPrimitiveEmulation(GlContext& ctx);
PrimitiveEmulationVariant* G3BuildPrimitiveEmulationVariant(GlContext& ctx);
// Writes the polygon layer of the variant's texture, whose texels start at `layer`.
void G3FillPolygonStippleLayer(const PrimitiveEmulationVariant& variant, int width, int height, uint8_t* layer);
// The GL_NICEST edge ramp of a point or line `width` pixels wide over `length` texels: answers how many of `ramp`'s
// entries rise below full coverage.
int32_t G3ComputeSmoothEdgeRamp(float width, int32_t length, std::span<uint8_t> ramp);
// The registers that the primitive's mode sets while an emulation is active, in the order they are written.
inline constexpr uint32_t kPrimitiveModeRegisters = 5;
inline constexpr std::array<Register, kPrimitiveModeRegisters> kPrimitiveModeRegisterList = {
    Register{0x1002}, Register{0x825}, Register{0x1007}, Register{0x108E}, Register{0x1098}};
// Brings their shadows in line with `mode` under the current variant and answers them; writes nothing.
std::array<uint32_t, kPrimitiveModeRegisters> G3PrimitiveModeShadows(GlContext& ctx, GLenum mode);
// The SetPrimitiveModeState slot.
void G3SetPrimitiveModeState(GlContext& ctx, GLenum mode);
// The ValidatePixelShader slot.
bool G3ValidatePixelShader(GlContext& ctx);
void G3FreePrimitiveEmulationVariants(GlContext& ctx);

}  // namespace zrv::gl
