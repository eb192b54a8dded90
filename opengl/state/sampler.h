// The sampling procedures of a texture unit. Whatever follows from state alone is decided once and kept for each unit:
// one texture may be on several units, with a different environment on each.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <span>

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

  // For the rasterisers; all are null while the unit has no texture.
  float (*TexLodScaleProc)(const TextureSampler&, const TexLineDelta&, const Vec4& strq) = nullptr;        // lines
  float (*TexLodVertexProc)(const TextureSampler&, const TexCoordGradients&, const Vec4& strq) = nullptr;  // polygons
  SampleProc TexApplyProc = nullptr;    // textures one fragment
  SampleProc normalizedProc = nullptr;  // the same for coordinates in [0, 1] whatever the target: point sprites
  SpanProc applySpanProc = nullptr;     // TexApplyProc for a row of fragments, and much faster than calling that
  bool needsScaleFactor = false;        // otherwise SamplePoint::scaleSquared is not read

  const TextureObject* texture = nullptr;
  const TextureEnvRecord* env = nullptr;
  const Color* colorScale = nullptr;  // the channel maxima of a fragment
  bool texelCoordinates = false;      // coordinates count texels
  GLenum mipSourceFormat = 0;         // the base format of the base level
  int32_t baseLevel = 0;
  float lodTransition = 1.0f;  // the squared scale factor at which minification begins
  int32_t maxLevelLog2 = 0;    // of the base level's longest side
  float maxSampleLevel = 0.0f;

  void (*sampleProc)(const TextureSampler&, int face, const SamplePoint&, Color& texel) = nullptr;
  FilterProc magProc = nullptr;
  FilterProc minProc = nullptr;
  LevelProc nearestProc = nullptr;
  LevelProc mipFilterProc = nullptr;  // the linear one
  EnvProc envProc = nullptr;
};

}  // namespace zrv::gl
