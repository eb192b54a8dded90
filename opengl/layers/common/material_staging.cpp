/*
 * Stages glMaterial changes: the four entries at the end all reach one template, which checks the
 * arguments, decides how the change takes effect and stores the values in the face materials.
 * Outside a primitive the changed parts are collected as bits and the material group is marked
 * dirty. Inside one, the vertex copy proc is swapped first, so that vertices already staged keep
 * the old material.
 */
#include "opengl/layers/common/material_staging.h"

#include <span>

#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/primitive_check.h"
#include "opengl/context/state_change.h"
#include "opengl/layers/common/layer_state.h"
#include "opengl/layers/common/staging.h"
#include "opengl/layers/common/vertex_copy.h"
#include "opengl/state/derived_lighting.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/face_materials.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/staging_state.h"

namespace zrv::gl {
namespace {

// From the first change inside a primitive on, each staged vertex carries the material it was given.
void KeepStagedMaterial(GlContext& ctx) {
  VertexStaging& staging = *Hw(ctx).staging;
  // The flag keeps this to one run; a second would save the snapshot proc itself as the one it
  // replaced.
  if (!ctx.lightingEnables->Has(LightingEnable::kLighting) || staging.materialSnapshot) return;
  // This must run while the material records still hold the old values; the caller stores the new
  // ones only afterwards.
  HwFillStagedMaterialColors(ctx);
  staging.savedCopyProc = ctx.staging->copyVertexProc;
  ctx.staging->copyVertexProc = ctx.lighting->TwoSidedLighting ? HwSnapshotTwoSidedMaterial : HwSnapshotFrontMaterial;
  staging.materialSnapshot = true;
}

template <typename T>
void StageMaterialChange(GLenum face, GLenum name, const T* values) {
  const std::span<const Face> faces = FacesOf(face);
  const std::optional<MaterialName> part = HwMaterialNameOf(name);
  if (faces.empty() || !part) return IcdSetGlError(GL_INVALID_ENUM);
  const float shininess = static_cast<float>(values[0]);
  // The negated range check also rejects NaN, for which the comparisons are false; 128 passes,
  // while -1 and 128.5 raise the error.
  if (part == MaterialName::kShininess && !(shininess >= 0 && shininess <= kLargestShininess)) {
    return IcdSetGlError(GL_INVALID_VALUE);
  }
  // Color indexes are a valid name, so a bad face is still reported above, but nothing is stored
  // or marked for them.
  if (part == MaterialName::kColorIndexes) return;

  GlContext& ctx = CurrentContext();
  if (IsInsidePrimitive(ctx)) {
    KeepStagedMaterial(ctx);
  } else {
    // ORed in, so a diffuse change does not drop an earlier ambient one.
    Hw(ctx).staging->materialChanges |= HwMaterialChangeOf(*part);
    CoreMarkDirty(ctx, DirtyBitA::kMaterial);
  }
  for (const Face each : faces) {
    MaterialRecord& material = ctx.faceMaterials->materials[each];
    if (part == MaterialName::kShininess) {
      material.shininess = shininess;
    } else {
      // Integer colours are normalised here, whereas shininess above is a plain cast: 64 becomes
      // 64.0f.
      HwStoreMaterialColor(material, *part, HwMaterialColorOf(values));
    }
  }
}

template <typename T>
void StagedShininess(GLenum face, GLenum name, T value) {
  // This check also guards the read: `&value` points to one value, and a colour name would read
  // four.
  if (name != GL_SHININESS) return IcdSetGlError(GL_INVALID_ENUM);
  StageMaterialChange(face, name, &value);
}

}  // namespace

std::optional<MaterialName> HwMaterialNameOf(GLenum name) {
  switch (name) {
    case GL_EMISSION: return MaterialName::kEmission;
    case GL_AMBIENT: return MaterialName::kAmbient;
    case GL_DIFFUSE: return MaterialName::kDiffuse;
    case GL_SPECULAR: return MaterialName::kSpecular;
    case GL_AMBIENT_AND_DIFFUSE: return MaterialName::kAmbientAndDiffuse;
    case GL_SHININESS: return MaterialName::kShininess;
    case GL_COLOR_INDEXES: return MaterialName::kColorIndexes;
    default: return std::nullopt;
  }
}

uint32_t HwMaterialChangeOf(MaterialName name) {
  using enum MaterialChange;
  switch (name) {
    case MaterialName::kEmission: return ToUnderlying(kEmission);
    case MaterialName::kAmbient: return ToUnderlying(kAmbient);
    case MaterialName::kDiffuse: return ToUnderlying(kDiffuse);
    case MaterialName::kSpecular: return ToUnderlying(kSpecular);
    case MaterialName::kAmbientAndDiffuse: return ToUnderlying(kAmbient) | ToUnderlying(kDiffuse);
    case MaterialName::kShininess: return ToUnderlying(kShininess);
    case MaterialName::kColorIndexes: return ToUnderlying(kColorIndexes);
  }
  // Reached only for a value outside the enumerators.
  return 0;
}

void HwStoreMaterialColor(MaterialRecord& material, MaterialName name, const Color& color) {
  switch (name) {
    case MaterialName::kEmission: material.emission = color; break;
    case MaterialName::kAmbient: material.ambient = color; break;
    case MaterialName::kDiffuse: material.diffuse = color; break;
    case MaterialName::kSpecular: material.specular = color; break;
    case MaterialName::kAmbientAndDiffuse: material.ambient = material.diffuse = color; break;
    // Shininess and color indexes are not colours and leave the record unchanged.
    default: break;
  }
}

void HwMaterialfv(GLenum face, GLenum name, const GLfloat* values) { StageMaterialChange(face, name, values); }
void HwMaterialf(GLenum face, GLenum name, GLfloat value) { StagedShininess(face, name, value); }
void HwMaterialiv(GLenum face, GLenum name, const GLint* values) { StageMaterialChange(face, name, values); }
void HwMateriali(GLenum face, GLenum name, GLint value) { StagedShininess(face, name, value); }

}  // namespace zrv::gl
