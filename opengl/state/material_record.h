// The colours and the shininess of one face's material.
#pragma once

#include "opengl/base/vector.h"

namespace zrv::gl {

// Only the emission is scaled; the other colours are factors of a light's.
struct MaterialRecord {
  Color ambient{0.2f, 0.2f, 0.2f, 1.0f};
  Color diffuse{0.8f, 0.8f, 0.8f, 1.0f};
  Color specular{0.0f, 0.0f, 0.0f, 1.0f};
  Color emission{0.0f, 0.0f, 0.0f, 1.0f};
  float shininess = 0.0f;
  float ambientIndex = 0.0f;
  float specularIndex = 1.0f;
  float diffuseIndex = 1.0f;

  bool operator==(const MaterialRecord&) const = default;
};

}  // namespace zrv::gl
