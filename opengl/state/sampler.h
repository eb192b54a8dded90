// The sampling procedures of a texture unit. Whatever follows from state alone is decided once and kept for each unit:
// one texture may be on several units, with a different environment on each.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <span>

#include "opengl/base/limits.h"
#include "opengl/base/vector.h"

namespace zrv::gl {

struct GlContext;
struct TextureEnvRecord;
struct TextureLevel;
struct TextureObject;
struct TextureSampler;

// Where a fragment samples, after the division by q. For a cube map (s, t, r) is the direction; the sampler picks the
// face.
struct SamplePoint {
  float s = 0.0f;
  float t = 0.0f;
  float r = 0.0f;
  float scaleSquared = 0.0f;  // of texels to pixels; what the scale-factor procedures answer
};

// The change of a unit's homogeneous (s, t, r, q) from one pixel to the next.
struct TexCoordGradients {
  Vec4 dx{};
  Vec4 dy{};
};

// The second end of a line less the first.
struct TexLineDelta {
  float x = 0.0f;  // in the window
  float y = 0.0f;
  Vec4 texCoord{};  // of the homogeneous coordinates that the scale-factor procedure is given
};

// For a combiner that reads other units' texels: each unit's texels of the fragments being combined, one for each
// fragment, or null for a unit without a texture.
using UnitTexels = std::array<const Color*, kTextureCoordSlots>;

// What the units' procedures work with. Fragment colours are in frame-buffer units, texels in [0, 1].
// `primaries` are the fragments' colours before the first unit textured them, one for each fragment, which a combiner
// reads as GL_PRIMARY_COLOR; null when they are the fragments as given.
struct TextureSampler {
  using SampleProc = void (*)(const TextureSampler&, Color& fragment, const SamplePoint&, const Color* primary);
  using SpanProc = void (*)(const TextureSampler&, std::span<Color> fragments, const SamplePoint* points,
                            const Color* primaries);
  using FilterProc = void (*)(const TextureSampler&, int face, float lambda, const SamplePoint&, Color& texel);
  using LevelProc = void (*)(const TextureSampler&, const TextureLevel&, float u, float v, float w, Color& texel);
  using EnvProc = void (*)(const TextureSampler&, std::span<Color> fragments, const Color* texels,
                           const Color* primaries);
  using DepthProc = void (*)(const TextureSampler&, std::span<Color> texels, const SamplePoint* points);
  using SampleSpanProc = void (*)(const TextureSampler&, std::span<Color> texels, const SamplePoint* points);

  // For the rasterisers; all are null while the unit has no texture.
  float (*TexLodScaleProc)(const TextureSampler&, const TexLineDelta&, const Vec4& strq) = nullptr;        // lines
  float (*TexLodVertexProc)(const TextureSampler&, const TexCoordGradients&, const Vec4& strq) = nullptr;  // polygons
  SampleProc TexApplyProc = nullptr;        // textures one fragment
  SampleProc normalizedProc = nullptr;      // the same for coordinates in [0, 1] whatever the target: point sprites
  SpanProc applySpanProc = nullptr;         // TexApplyProc for a row of fragments, and much faster than calling that
  SampleSpanProc sampleSpanProc = nullptr;  // the texels of applySpanProc, complete, without the environment
  bool needsScaleFactor = false;            // otherwise SamplePoint::scaleSquared is not read

  const TextureObject* texture = nullptr;
  const TextureEnvRecord* env = nullptr;
  const Color* colorScale = nullptr;       // the channel maxima of a fragment
  bool texelCoordinates = false;           // coordinates count texels
  Vec3 normalizedScale{1.0f, 1.0f, 1.0f};  // turns coordinates in [0, 1] into the unit's own
  GLenum mipSourceFormat = 0;              // the base format of the base level
  GLenum environmentFormat = 0;            // the one that the environment sees, which for depths is the depth mode
  int32_t baseLevel = 0;
  float lodTransition = 1.0f;  // the squared scale factor at which minification begins
  int32_t maxLevelLog2 = 0;    // of the base level's longest side
  float maxSampleLevel = 0.0f;

  void (*sampleProc)(const TextureSampler&, int face, const SamplePoint&, Color& texel) = nullptr;
  FilterProc magProc = nullptr;
  FilterProc minProc = nullptr;
  LevelProc nearestProc = nullptr;
  LevelProc mipFilterProc = nullptr;  // the linear one
  DepthProc depthProc = nullptr;      // turns sampled depths into the texels that envProc reads; null for colours
  EnvProc envProc = nullptr;
  const UnitTexels* unitTexels = nullptr;  // set only on a copy, for the fragments that it combines
  float lodBiasScale = 1.0f;               // multiplies the squared scale factor: four to the power of the unit's bias
};

}  // namespace zrv::gl
