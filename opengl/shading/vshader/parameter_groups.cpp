/*
 * Maps the source field of a parameter's binding word to the dirty bit of the GL state behind it,
 * without looking at the word's other fields.
 */
#include "opengl/shading/vshader/parameter_groups.h"

#include "opengl/state/dirty_bit_a.h"

namespace zrv::gl {

Flags<DirtyBitA> ParameterStateGroups(ParameterBindingWord word) {
  using parameter_word::Source;
  switch (parameter_word::SourceField::Get(word)) {
    case Source::kLight:
    case Source::kLightModelAmbient:
    case Source::kLightProduct: return DirtyBitA::kLighting;
    case Source::kTexGenEye:
    case Source::kTexGenObject: return DirtyBitA::kTexGen;
    case Source::kClipPlane: return DirtyBitA::kClipPlanes;
    case Source::kFogColor:
    case Source::kFogParams: return DirtyBitA::kFog;
    case Source::kPointSize:
    case Source::kPointAttenuation: return DirtyBitA::kPoint;
    case Source::kMatrix: return DirtyBitA::kTransform;
    case Source::kMaterial: return DirtyBitA::kMaterial;
    // A source field with no listed meaning, such as 0, also ends here and gives the empty set.
    default: return {};
  }
}

}  // namespace zrv::gl
