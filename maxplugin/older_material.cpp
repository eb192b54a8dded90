// The older host's material: its own adjustments of the render flags, one texture on the single unit, and lighting
// terms without the newer hosts' emission and opacity rules.
#include <GL/gl.h>

#include <algorithm>

#include "maxplugin/driver_window.h"

namespace zrv::max {

#if MAX_SDK_GENERATION < 4
namespace {

// A textured material lights white, so that the texture shows its own colours.
void SendOlderTerms(const Material& material, GLenum face, bool textured, bool specular) {
  const Point3& d = material.diffuse;
  const Point3& s = material.specular;
  const GLfloat white[4] = {1, 1, 1, 1};
  const GLfloat ambient[4] = {material.ambient.x, material.ambient.y, material.ambient.z, 1};
  const GLfloat diffuse[4] = {d.x, d.y, d.z, 1};
  glMaterialfv(face, GL_AMBIENT, textured ? white : ambient);
  glMaterialfv(face, GL_DIFFUSE, textured ? white : diffuse);
  const float glow = material.selfIllumination;
  // The glow scales the diffuse colour: 0.5 on a red of 0.8 emits 0.4. Zero or less emits black.
  const GLfloat emission[4] = {glow > 0 ? glow * d.x : 0, glow > 0 ? glow * d.y : 0, glow > 0 ? glow * d.z : 0, 1};
  glMaterialfv(face, GL_EMISSION, emission);
  const float strength = material.shininessStrength;
  const GLfloat shine[4] = {specular ? s.x * strength : 0, specular ? s.y * strength : 0, specular ? s.z * strength : 0,
                            specular ? 1.0f : 0.0f};
  glMaterialfv(face, GL_SPECULAR, shine);
  glMaterialf(face, GL_SHININESS, material.shininess);
}

}  // namespace

void DriverWindow::SetMaterial(const Material& material, int) {
  using namespace render_flag;
  MakeCurrent();
  const DWORD before = effectiveFlags_;
  material_ = material;
  // The start is the host's flags, not the effective ones, so one material's adjustments do not
  // leak into the next.
  DWORD flags = WithMaterialFlags(hostFlags_, material);

  // In hit-test mode no material state goes to GL; only the material and the flags are kept.
  if ((flags & kHitTest) == 0) {
    const Point3& d = material.diffuse;
    if ((flags & (kWireframe | kShadeLimited)) != 0) SetColor((flags & kWireframe) != 0 ? 0 : 1, d.x, d.y, d.z);
    const MaterialTexture* texture = material.textures.Count() > 0 ? &material.textures[0] : nullptr;
    // A texture needs the textured flag without wireframe, and a first entry whose texture is not
    // zero.
    const bool textured =
        (flags & (kWireframe | kTextured)) == kTextured && texture != nullptr && texture->texture != 0;
    if (textured) {
      LoadTextureStage(texture->texture, 0);
      SetTextureParameters(texture->wrapU, texture->wrapV, texture->wrapW, 0);
      SetTextureTransform(texture->transform, 0);
    } else {
      LoadTextureStage(0, 0);
      // With the flag cleared, DrawTriangleStrip sends no coordinates for this material.
      flags &= ~kTextured;
    }
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, (flags & kPerspectiveCorrect) != 0 ? GL_NICEST : GL_FASTEST);
    GLint twoSided = 0;
    // The current value is read back from GL, and the light model is sent only when it differs.
    glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, &twoSided);
    const bool wanted = (flags & kTwoSided) != 0;
    if (wanted != (twoSided != 0)) glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, wanted ? 1 : 0);

    // Back faces get the terms only under two-sided lighting.
    SendOlderTerms(material, wanted ? GL_FRONT_AND_BACK : GL_FRONT, textured, (flags & kSpecular) != 0);
    // Opacity is shown by a stipple pattern: 0.94 is stippled, 0.95 is drawn solid.
    if (material.opacity < 0.95f) {
      LoadStipple(material.opacity);
      glEnable(GL_POLYGON_STIPPLE);
      cache_.stipple = true;
    } else {
      glDisable(GL_POLYGON_STIPPLE);
      cache_.stipple = false;
    }
    SetWire((flags & kWireframe) != 0);
  }
  // The new flags are stored before they are applied, and applied only when they differ from those
  // on entry.
  effectiveFlags_ = flags;
  if (effectiveFlags_ != before) ApplyRenderFlags();
}
#endif

}  // namespace zrv::max
