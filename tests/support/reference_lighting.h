// The lighting equation and the vector arithmetic it needs, worked out plainly, for tests that check generated
// programs.
#pragma once

#include "opengl/base/vector.h"
#include "opengl/core/transform/matrix.h"
#include "opengl/state/light_sources.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/material_record.h"

namespace zrv::test {

using gl::Vec4;

Vec4 operator+(Vec4 a, const Vec4& b);
Vec4 operator*(Vec4 a, const Vec4& b);
Vec4 operator*(const Vec4& a, float s);
// The direction of v, with w 0.
Vec4 Unit(const Vec4& v);
Vec4 Apply(const gl::MatrixRecord& m, const Vec4& v);

struct LitColors {
  Vec4 primary, secondary;  // the secondary's alpha is NaN: no program may read it
};

// The colours of a vertex at eye position `eye` with eye-space normal `normal` (already turned for the back face), lit
// by the lights whose bits are set in `enabledLights`.
LitColors ReferenceLighting(const gl::LightingState& lighting, const gl::LightSources& lightSources,
                            uint32_t enabledLights, const gl::MaterialRecord& material, const Vec4& eye,
                            const Vec4& normal);
// The bits of the lights that GL reports enabled in the current context.
uint32_t EnabledLights();

}  // namespace zrv::test
