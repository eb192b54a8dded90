/*
 * Computes fixed-function lighting straight from the GL state records, one light at a time, in eye
 * space. ReferenceLighting sums the lights into a primary and a secondary colour with the
 * component-wise operators defined here, which act on alpha as well.
 */
#include "tests/support/reference_lighting.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace zrv::test {

Vec4 operator+(Vec4 a, const Vec4& b) {
  for (int i = 0; i < 4; ++i) a[i] += b[i];
  return a;
}

Vec4 operator*(Vec4 a, const Vec4& b) {
  for (int i = 0; i < 4; ++i) a[i] *= b[i];
  return a;
}

Vec4 operator*(const Vec4& a, float s) { return a * Vec4{s, s, s, s}; }

// A vector of length zero has no direction and comes out as NaN.
Vec4 Unit(const Vec4& v) { return Vec4{v[0], v[1], v[2], 0} * (1 / std::sqrt(gl::Dot3(v, v))); }

// The matrix is stored by columns: element 13 is column 3, row 1, so it multiplies v[3] and adds
// to result[1].
Vec4 Apply(const gl::MatrixRecord& m, const Vec4& v) {
  Vec4 result{};
  for (int i = 0; i < 16; ++i) result[i % 4] += m.m[i] * v[i / 4];
  return result;
}

uint32_t EnabledLights() {
  uint32_t lights = 0;
  for (uint32_t i = 0; i < gl::kMaxLights; ++i) lights |= glIsEnabled(GL_LIGHT0 + i) ? 1u << i : 0;
  return lights;
}

LitColors ReferenceLighting(const gl::LightingState& lighting, const gl::LightSources& lightSources,
                            uint32_t enabledLights, const gl::MaterialRecord& material, const Vec4& eye,
                            const Vec4& normal) {
  using gl::Dot3;
  const Vec4 toViewer = lighting.LocalViewer ? Unit(eye) * -1 : Vec4{0, 0, 1, 0};
  LitColors lit{material.emission + material.ambient * lighting.LightModelAmbient, {}};
  for (uint32_t i = 0; i < gl::kMaxLights; ++i) {
    if (!(enabledLights >> i & 1)) continue;
    const gl::LightRecord& light = lightSources.lights[i];
    // With w 1 this is the way from the vertex to the light; with w 0 the vertex drops out and the
    // light's direction remains.
    const Vec4 offset = light.eyePosition + eye * -light.eyePosition[gl::kW];
    const Vec4 toLight = Unit(offset);
    const float d = std::sqrt(Dot3(offset, offset));
    float factor = 1;
    // For d = 2 and attenuations 1, 0.5 and 0.25, the divisor is 1 + 2 * (0.5 + 2 * 0.25) = 3.
    if (light.IsPositional())
      factor /= light.constantAttenuation + d * (light.linearAttenuation + d * light.quadraticAttenuation);
    if (light.IsSpot()) {
      // Negated because `toLight` runs towards the light while the spot direction runs away from
      // it.
      const float cosine = -Dot3(toLight, Unit(light.spotDirection));
      factor *= cosine >= std::cos(light.spotCutoff * M_PI / 180) ? std::pow(cosine, light.spotExponent) : 0;
    }
    const float diffuse = std::max(Dot3(normal, toLight), 0.0f);
    const float highlight = std::pow(std::max(Dot3(normal, Unit(toLight + toViewer)), 0.0f), material.shininess);
    lit.primary =
        lit.primary + (light.ambient * material.ambient + light.diffuse * material.diffuse * diffuse) * factor;
    // The test is needed because a shininess of 0 makes `highlight` 1 even on a surface turned
    // away from the light.
    if (diffuse > 0) lit.secondary = lit.secondary + light.specular * material.specular * (highlight * factor);
  }
  if (!lighting.SeparateSpecular) lit.primary = lit.primary + lit.secondary;
  // The sums above also added up alpha, so it is replaced only at the end.
  lit.primary[gl::kAlpha] = material.diffuse[gl::kAlpha];
  lit.secondary[gl::kAlpha] = NAN;
  return lit;
}

}  // namespace zrv::test
