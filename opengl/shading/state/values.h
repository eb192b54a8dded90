// The values of GL state that vertex programs and fragment programs both can bind as parameters.
#pragma once

#include <cstdint>

#include "opengl/base/vector.h"
#include "opengl/core/transform/matrix.h"
#include "opengl/state/light_sources.h"
#include "opengl/state/lighting_state.h"

namespace zrv::gl {

struct FogState;
struct MaterialRecord;

Vec4 ProgLightAttenuation(const LightRecord& light);    // constant, linear, quadratic, spot exponent
Vec4 ProgLightSpotDirection(const LightRecord& light);  // w is the cosine of the cutoff
Vec4 ProgLightHalfVector(const LightRecord& light);     // for a light and a viewer at infinity; w is 1

// The alpha of the first is the material's diffuse alpha, that of the second the material colour's own.
Vec4 ProgSceneColor(const LightingState& lighting, const MaterialRecord& material);
Vec4 ProgLightProduct(const Color& light, const Color& material);

Vec4 ProgFogParameters(const FogState& fog);  // density, start, end, 1 / (end - start)

// A singular matrix stands in for its own inverse.
Vec4 ProgFetchMatrixRow(MatrixElements matrix, uint32_t row, bool inverse = false, bool transpose = false);

// False, with `result` untouched, for a singular matrix. The two may be the same.
bool ProgInvertMatrix4(const MatrixElements& matrix, MatrixElements& result);

}  // namespace zrv::gl
