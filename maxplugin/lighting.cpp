// The host's lights, material, colours and fog as GL fixed-function state, the material's adjustments of the render
// flags, and the software vertex colour.
#include <algorithm>
#include <cmath>
#include <utility>

#include "maxplugin/driver_window.h"
#include "maxplugin/plugin_state.h"

namespace zrv::max {

namespace {

// Turns the host's values into GL calls and keeps in cache_, colors_, material_, ambient_ and the
// light records what later calls need. A light is copied into its record first and sent from
// there. A material passes through flag adjustment, texture stages and then the lighting terms, an
// order that matters because the earlier steps change flags and colours the later ones read.
// Background and fog meet in the clear colour, which is worked out again when either changes.
// LightVertex makes no GL call and works only from the stored material and ambient colour.
struct Rgba {
  GLfloat v[4];
};

Rgba WithAlpha(const Point3& color, float alpha) { return {{color.x, color.y, color.z, alpha}}; }
Point3 Scale(const Point3& color, float factor) { return {color.x * factor, color.y * factor, color.z * factor}; }
bool Same(const Point3& a, const Point3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The weight f belongs to the fog: 0.25 gives a quarter fog and three quarters background. It is
// not clamped, so a value outside 0 to 1 extrapolates.
Point3 Mix(const Point3& fog, const Point3& background, float f) {
  return {fog.x * f + background.x * (1 - f), fog.y * f + background.y * (1 - f), fog.z * f + background.z * (1 - f)};
}

// Black with alpha 1, unlike an empty Rgba, whose alpha is 0 as well.
constexpr Rgba kZero = {{0, 0, 0, 1}};

}  // namespace

// Index -1 is the ambient light and 0 to lightCount_ - 1 are GL lights; other indexes are ignored
// before the context is touched. A null light switches its slot off.
void DriverWindow::SetLight(int index, const Light* light) {
  if (index < -1 || index >= lightCount_) return;
  MakeCurrent();
  if (index == -1) {
    ambient_ = light != nullptr ? light->color : Point3{};
    const Rgba model = light != nullptr ? WithAlpha(Scale(light->color, light->intensity), 1) : kZero;
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, model.v);
    return;
  }
  LightRecord& record = lights_[static_cast<size_t>(index)];
  if (light == nullptr) {
    record.enabled = FALSE;
  } else {
    record.type = light->type;
    record.enabled = TRUE;
    // The light's placement is the model transform in force at this call, because SendLight puts
    // the light at the origin of the current GL matrix.
    record.transform = transforms_.model;
    record.affectsDiffuse = light->affectsDiffuse;
    record.affectsSpecular = light->affectsSpecular;
    record.attenuation = light->attenuation;
    record.attenuationStart = light->attenuationStart;
    // The end is kept beyond the start: a start of 10 with an end of 10 or less is stored as 11.
    record.attenuationEnd =
        light->attenuationEnd > light->attenuationStart ? light->attenuationEnd : light->attenuationStart + 1;
    record.spotAngle = light->spotAngle;
    std::copy(std::begin(light->extra), std::end(light->extra), record.extra);
    record.color = Scale(light->color, light->intensity);
    record.excluded = light->excluded;
  }

  // Runs after the record is updated, so that switching off the last point or spot light also
  // drops the local viewer.
  bool localViewer = false;
  for (int other = 0; other < lightCount_; ++other) {
    const LightRecord& each = lights_[static_cast<size_t>(other)];
    if (each.enabled && each.type != kDirectionalLight) localViewer = true;
  }
  if (localViewer != cache_.localViewer) {
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, localViewer ? GL_TRUE : GL_FALSE);
    cache_.localViewer = localViewer;
  }

  // GL numbers its lights consecutively, so adding the index to GL_LIGHT0 gives the right name.
  const GLenum gl = GL_LIGHT0 + static_cast<GLenum>(index);
  bool& enabled = cache_.lights[static_cast<size_t>(index)];
  if (light == nullptr) {
    if (enabled) glDisable(gl);
    enabled = false;
    return;
  }
  // The parameters go out before the light is enabled, so a newly enabled slot does not carry the
  // values of its previous light.
  SendLight(index, record);
  if (!enabled) glEnable(gl);
  enabled = true;
}

// GL multiplies position and spot direction by the modelview matrix current at the call, so the
// light's own matrix must be loaded before this runs.
void DriverWindow::SendLight(int index, const LightRecord& record) {
  const GLenum gl = GL_LIGHT0 + static_cast<GLenum>(index);
  const Rgba color = WithAlpha(record.color, 1);
  const Rgba zero = kZero;
#if MAX_SDK_GENERATION >= 5
  // A light that affects neither diffuse nor specular still counts: its whole colour becomes
  // ambient.
  if (!record.affectsDiffuse && !record.affectsSpecular) {
    glLightfv(gl, GL_AMBIENT, color.v);
    glLightfv(gl, GL_DIFFUSE, zero.v);
    glLightfv(gl, GL_SPECULAR, zero.v);
  } else {
    glLightfv(gl, GL_AMBIENT, zero.v);
    glLightfv(gl, GL_DIFFUSE, record.affectsDiffuse ? color.v : zero.v);
    glLightfv(gl, GL_SPECULAR, record.affectsSpecular ? color.v : zero.v);
  }
#else
  // The earlier hosts leave GL's own ambient and attenuation terms in place.
  glLightfv(gl, GL_DIFFUSE, record.affectsDiffuse ? color.v : zero.v);
  glLightfv(gl, GL_SPECULAR, record.affectsSpecular ? color.v : zero.v);
#endif
  const GLfloat point[4] = {0, 0, 0, 1};
  // A fourth component of 0 makes this a direction towards the light, so the light shines down -z,
  // the same way as a spot.
  const GLfloat direction[4] = {0, 0, 1, 0};
  glLightfv(gl, GL_POSITION, record.type == kDirectionalLight ? direction : point);
  // GL accepts a cutoff of 0 to 90, measured from the axis to the cone's edge, or exactly 180 for
  // no cone. The stored angle is passed on unconverted.
  glLightf(gl, GL_SPOT_CUTOFF, record.type == kSpotLight ? record.spotAngle : 180);

  // A light that starts attenuating at distance 0 would divide by 0: it is left unattenuated.
  const float start = record.attenuationStart;
  const float end = record.attenuationEnd;
  float linear = 0;
#if MAX_SDK_GENERATION >= 5
  float quadratic = 0;
  // One mode is used even if several bits are set, inverse square first. With a start of 10 the
  // quadratic term is 0.01, so at distance 10 the light is down to 1 / (1 + 1), a half.
  if ((record.attenuation & kAttenuateInverseSquare) != 0) {
    if (start != 0) quadratic = 1 / (start * start);
  } else if ((record.attenuation & kAttenuateInverse) != 0) {
    if (start != 0) linear = 1 / start;
  } else if ((record.attenuation & kAttenuateLinearFalloff) != 0) {
    // An end of 200 gives 0.02, which leaves 1 / (1 + 4), a fifth of the light, at distance 200.
    if (end != 0) linear = 4 / end;
  }
  glLightf(gl, GL_CONSTANT_ATTENUATION, 1);
  glLightf(gl, GL_QUADRATIC_ATTENUATION, quadratic);
#else
  (void)start;
  if (record.attenuation != 0 && end != 0) linear = 4 / end;
#endif
  glLightf(gl, GL_LINEAR_ATTENUATION, linear);
  if (record.type != kOmniLight) {
    const GLfloat down[3] = {0, 0, -1};
    glLightfv(gl, GL_SPOT_DIRECTION, down);
  }
}

// Fill and line colours share GL's one current colour, so the later call wins. Text and background
// are stored instead: DrawRenderedText sends the first, SetClearColor the second.
void DriverWindow::SetColor(int kind, float r, float g, float b) {
  MakeCurrent();
  const Point3 color{r, g, b};
  switch (kind) {
    case 1:
      colors_.fill = color;
      glColor4fv(WithAlpha(color, colors_.opacity).v);
      break;
    case 2:
      if (!Same(colors_.text, color)) colors_.text = color;
      break;
    case 3:
      if (Same(colors_.background, color)) break;
      colors_.background = color;
      SetClearColor();
      break;
    default:
      colors_.line = color;
      glColor4fv(WithAlpha(color, colors_.lineAlpha).v);
      break;
  }
}

// Reads cache_.fog, so callers must update that flag first.
void DriverWindow::SetClearColor() {
  const Point3 clear =
      cache_.fog && colors_.fogBackground ? Mix(colors_.fog, colors_.background, colors_.fogMix) : colors_.background;
  glClearColor(clear.x, clear.y, clear.z, 0);
}

// Starts from the host's flags and only takes specular away; wireframe, shade limit and
// two-sidedness can be added but not removed. Specular needs a positive channel, strength and
// shininess: a strength of 0.5 with a shininess of 0 loses it.
DWORD DriverWindow::WithMaterialFlags(DWORD flags, const Material& material) {
  using namespace render_flag;
  const Point3& s = material.specular;
  if ((s.x <= 0 && s.y <= 0 && s.z <= 0) || material.shininessStrength <= 0 || material.shininess <= 0) {
    flags &= ~kSpecular;
  }
  if (material.shadeLimit == 0) flags |= kWireframe;
  if (material.shadeLimit == 1) flags |= kShadeLimited;
  if (material.doubleSided) flags |= kTwoSided;
  return flags;
}

#if MAX_SDK_GENERATION >= 4
// The flags are both input and output: kTextured is cleared when no stage receives a texture, and
// SetMaterial passes the result on.
void DriverWindow::LoadMaterialTextures(const Material& material, DWORD& flags) {
  using namespace render_flag;
  const int units = std::min(unitSlots_, Plugin().unitCount);
  const int entries = material.textures.Count();
  if ((flags & kTextured) == 0 || (flags & kWireframe) != 0 || entries <= 0) {
    // Every stage is given texture 0 so that nothing stays bound from the previous material.
    for (int j = 0; j < units; ++j) LoadTextureStage(0, j);
    flags &= ~kTextured;
    return;
  }
  bool anyTexture = false;
  // Entries beyond the texture units have no stage to go to.
  for (int j = 0; j < std::min(entries, units); ++j) {
    const MaterialTexture& entry = material.textures[j];
    if (entry.texture == 0) {
      // An empty entry keeps its stage number: with entry 0 empty, entry 1 still goes to stage 1.
      LoadTextureStage(0, j);
      continue;
    }
    anyTexture = true;
    LoadTextureStage(entry.texture, j);
    SetTextureParameters(entry.wrapU, entry.wrapV, entry.wrapW, j);
    // Only the window's copy turns white, so this has to come after SetMaterial has copied the
    // material and before SendMaterialTerms reads the copy.
    if (entry.colorOperation == 2) material_.ambient = material_.diffuse = Point3{1, 1, 1};
    SetTextureTransform(entry.transform, j);
    SetStageColorCombiner(j, entry.colorOperation, entry.colorArgument, entry.colorScale);
    SetStageAlphaCombiner(j, entry.alphaOperation, entry.alphaArgument, entry.alphaScale);
  }
  // With 2 entries and 4 units, stages 2 and 3 are emptied here.
  for (int j = entries; j < units; ++j) LoadTextureStage(0, j);
  if (!anyTexture) flags &= ~kTextured;
}

// The lighting terms, each with the material's opacity; a texture that replaces the colour has whitened material_.
void DriverWindow::SendMaterialTerms(const Material& material, DWORD flags) {
  using namespace render_flag;
  const float opacity = material.opacity;
  const GLenum face = (flags & kTwoSided) != 0 ? GL_FRONT_AND_BACK : GL_FRONT;
  glMaterialfv(face, GL_AMBIENT, WithAlpha(material_.ambient, opacity).v);
  glMaterialfv(face, GL_DIFFUSE, WithAlpha(material_.diffuse, opacity).v);
  Rgba emission = {{0, 0, 0, opacity}};
#if MAX_SDK_GENERATION >= 5
  // A negative self-illumination means that the material may supply its own emission colour;
  // without that interface the emission stays black.
  if (material.selfIllumination < 0) {
    if (const auto* own = static_cast<const MaterialEmission*>(material.GetInterface(kEmissionInterface))) {
      emission = WithAlpha(own->color, own->amount);
    }
  }
#endif
  // Taken from the window's copy, so a whitened diffuse also whitens the glow: 0.5 then gives 0.5
  // in each channel.
  if (material.selfIllumination > 0) emission = WithAlpha(Scale(material_.diffuse, material.selfIllumination), opacity);
  glMaterialfv(face, GL_EMISSION, emission.v);
  const Rgba specular =
      (flags & kSpecular) != 0 ? WithAlpha(Scale(material.specular, material.shininessStrength), opacity) : Rgba{};
  glMaterialfv(face, GL_SPECULAR, specular.v);
  // GL rejects a shininess outside 0 to 128, and the value goes out unscaled.
  glMaterialf(face, GL_SHININESS, material.shininess);
}

void DriverWindow::SetMaterial(const Material& material, int) {
  using namespace render_flag;
  MakeCurrent();
  const DWORD before = effectiveFlags_;
  material_ = material;
  // Starting from the host's flags rather than the effective ones keeps one material's adjustments
  // from leaking into the next.
  DWORD flags = hostFlags_;
  if ((flags & kHitTest) == 0) {
    flags = WithMaterialFlags(flags, material);
    if ((flags & (kWireframe | kShadeLimited)) != 0) {
      // Wireframe uses the line colour and shade-limited drawing the fill colour; wireframe wins
      // when both are set.
      SetColor((flags & kWireframe) != 0 ? 0 : 1, material.diffuse.x, material.diffuse.y, material.diffuse.z);
    }
    LoadMaterialTextures(material, flags);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, (flags & kPerspectiveCorrect) != 0 ? GL_NICEST : GL_FASTEST);
    colors_.opacity = material.opacity;
    // From 0.95 up the material is drawn solid; 0.94 gets a stipple pattern unless one of the two
    // flags forbids it.
    if ((flags & (kAlphaTested | kNoScreenDoor)) != 0 || material.opacity >= 0.95f) {
      EnableStipple(false);
    } else {
      LoadStipple(material.opacity);
      EnableStipple(true);
    }
    SendMaterialTerms(material, flags);
    SetWire((flags & kWireframe) != 0);
  }
  effectiveFlags_ = flags;
  if (effectiveFlags_ != before) ApplyRenderFlags();
}
#endif

// The first active standard fog whose second flag is clear supplies the colour and mix. Fog also
// needs a camera in this view, because its range comes from there.
void DriverWindow::UpdateFog() {
  if (core_ == nullptr) return;
  MakeCurrent();
  const TimeValue now = core_->CurrentTime();
  bool found = false;
  if (FogSetting() != 0) {
    for (int index = 0; index < core_->AtmosphericCount() && !found; ++index) {
      const AtmosphericEffect* effect = core_->Atmospheric(index);
      if (effect == nullptr || !effect->IsActive(now) || !(effect->Class() == kStandardFogClass) ||
          effect->SecondFlag()) {
        continue;
      }
      found = true;
      colors_.fog = effect->Color(now);
      glFogfv(GL_FOG_COLOR, WithAlpha(colors_.fog, 1).v);
      colors_.fogMix = effect->FarValue(now);
      colors_.fogBackground = effect->FogsBackground();
    }
  }
  if (found) {
    HostViewport* viewport = core_->FindViewport(child_);
    const SceneNode* camera = viewport != nullptr ? viewport->ViewCamera() : nullptr;
    if (camera == nullptr) {
      found = false;
    } else if (const SceneObject* object = camera->EvaluatedObject(now);
               object != nullptr && object->SuperClassId() == kCameraSuperClass) {
      const auto* lens = static_cast<const CameraObject*>(object);
      glFogf(GL_FOG_START, lens->EnvironmentRange(now, kNearRange));
      glFogf(GL_FOG_END, lens->EnvironmentRange(now, kFarRange));
    }
    // Released only here, after the last use of the camera and its object, whether or not a camera
    // was found.
    if (viewport != nullptr) core_->ReleaseViewport(viewport);
  }
  if (found) {
    // The flag is set before the clear colour is computed, which reads it. The colour is
    // recomputed even if fog was already on, since the effect's values may have changed.
    const bool wasOn = std::exchange(cache_.fog, true);
    SetClearColor();
    if (!wasOn) glEnable(GL_FOG);
  } else if (cache_.fog) {
    glDisable(GL_FOG);
    cache_.fog = false;
    SetClearColor();
  }
}

// Adds self-illumination to material ambient times scene ambient. Self 0.5 on diffuse 0.6 gives
// 0.3, ambient 0.5 under light 0.4 adds 0.2, so the channel is 0.5.
void DriverWindow::LightVertex(const Point3&, const Point3&, Point3* color) {
  const float self = material_.selfIllumination;
  Point3 result = self > 0 ? Scale(material_.diffuse, self) : Point3{};
  const auto finish = [](float own, float ambient, float light) {
    return std::min(std::max(own, 0.0f) + ambient * light, 1.0f);
  };
  color->x = finish(result.x, material_.ambient.x, ambient_.x);
  color->y = finish(result.y, material_.ambient.y, ambient_.y);
  color->z = finish(result.z, material_.ambient.z, ambient_.z);
}

}  // namespace zrv::max
