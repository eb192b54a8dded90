// The word that says where a vertex program's parameter takes its value from.
#pragma once

#include <cstdint>

#include "common/bit_field.h"

namespace zrv::gl {

using ParameterBindingWord = uint32_t;

namespace parameter_word {

enum class Source : uint32_t {
  kLocal = 1,
  kEnv,
  kLight,
  kTexGenEye,
  kTexGenObject,
  kClipPlane,
  kFogColor,
  kFogParams,
  kLightModelAmbient,
  kPointSize,
  kPointAttenuation,
  kMatrix,
  kConstant,
  kMaterial,
  kLightProduct,
};
enum class LightProperty : uint32_t { kAmbient, kDiffuse, kSpecular, kPosition, kSpotDirection, kAttenuation, kHalf };
enum class MaterialProperty : uint32_t { kAmbient, kDiffuse, kSpecular, kEmission, kShininess, kSceneColor };
enum class MatrixKind : uint32_t { kProjection, kModelviewProjection, kColor, kModelview, kTexture, kProgram };

inline constexpr uint32_t kTag = 3;
using TagField = BitField<31, 28>;
using SlotField = BitField<27, 20>;
using SourceField = BitField<19, 16, Source>;
using IndexField = BitField<7, 0>;  // of the parameter, constant, light, unit, plane or matrix

using LightPropertyField = BitField<14, 12, LightProperty>;
using TexGenCoordField = BitField<13, 12>;

using MatrixKindField = BitField<10, 8, MatrixKind>;
using MatrixRowField = BitField<13, 12>;
using MatrixTransposeField = Bit<14>;
using MatrixInverseField = Bit<15>;

using MaterialPropertyField = BitField<14, 12, MaterialProperty>;
using MaterialBackField = Bit<0>;

using ProductPropertyField = BitField<14, 13, MaterialProperty>;  // ambient, diffuse or specular
using ProductBackField = Bit<12>;

}  // namespace parameter_word
}  // namespace zrv::gl
