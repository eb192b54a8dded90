// glMaterial and glColorMaterial, the procedures that make the material follow the current colour, and the values
// derived from a material.
#include <algorithm>

#include "opengl/base/call_if_set.h"
#include "opengl/base/current_context.h"
#include "opengl/base/empty_proc.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/part_marks.h"
#include "opengl/context/primitive_check.h"
#include "opengl/context/state_change.h"
#include "opengl/core/transform/color.h"
#include "opengl/core/transform/entries.h"
#include "opengl/core/transform/lighting.h"
#include "opengl/core/transform/power_table.h"
#include "opengl/state/color_enables.h"
#include "opengl/state/color_mode_format.h"
#include "opengl/state/color_scaling.h"
#include "opengl/state/current_state.h"
#include "opengl/state/derived_lighting.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/face_materials.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/light_sources.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/lighting_parts.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/patch_enables.h"
#include "opengl/state/path_state.h"
#include "opengl/state/vertex_needs.h"
#include "opengl/state/vertex_path_settings.h"
#include "opengl/state/vertex_proc_slots.h"

namespace zrv::gl {
namespace {

using Changes = Flags<MaterialChange>;

// The bound is inclusive, so glMaterial accepts a shininess of 128 itself.
constexpr float kMaxShininess = 128.0f;
// The parts that glColorMaterial may track. Shininess and the colour indexes are left out, so
// ChangesOf can return a non-empty set for a name that is still refused there.
constexpr Changes kColorChanges{MaterialChange::kAmbient, MaterialChange::kDiffuse, MaterialChange::kSpecular,
                                MaterialChange::kEmission};
// The two parts of a material that enter its scene colour. A change of either also means that the
// front base colour must be summed again.
constexpr Changes kSceneColorChanges{MaterialChange::kAmbient, MaterialChange::kEmission};

// Empty for a name that is not a material's.
constexpr Changes ChangesOf(GLenum name) {
  // This is evaluated at compile time for the colour trackers as well as at run time for
  // glMaterial, so both agree on which parts a name covers. GL_AMBIENT_AND_DIFFUSE is the one name
  // that covers two.
  switch (name) {
    case GL_AMBIENT: return MaterialChange::kAmbient;
    case GL_DIFFUSE: return MaterialChange::kDiffuse;
    case GL_SPECULAR: return MaterialChange::kSpecular;
    case GL_EMISSION: return MaterialChange::kEmission;
    case GL_SHININESS: return MaterialChange::kShininess;
    case GL_AMBIENT_AND_DIFFUSE: return {MaterialChange::kAmbient, MaterialChange::kDiffuse};
    case GL_COLOR_INDEXES: return MaterialChange::kColorIndexes;
    default: return {};
  }
}

// Alpha is set to 0 so that summing products never builds up an alpha. The alpha of the front base
// colour is put in separately, from diffuseAlpha.
Color Product(const Color& a, const Color& b) {
  return {a[kRed] * b[kRed], a[kGreen] * b[kGreen], a[kBlue] * b[kBlue], 0.0f};
}

// Writes one colour into each of the given parts. Emission alone goes through CoreScaleColor,
// since it is later added to the scene colour as it stands, while the other parts are multiplied
// by a light's colour or the model's ambient.
void StoreMaterialColor(const GlContext& ctx, MaterialRecord& material, Changes parts, const Color& color) {
  if (parts.Has(MaterialChange::kAmbient)) material.ambient = color;
  if (parts.Has(MaterialChange::kDiffuse)) material.diffuse = color;
  if (parts.Has(MaterialChange::kSpecular)) material.specular = color;
  if (parts.Has(MaterialChange::kEmission)) CoreScaleColor(ctx, material.emission, color.data());
}

// The number of values read depends on the part: one for shininess, three for the colour indexes,
// and a colour for the rest. Shininess and indexes are cast plainly, so an integer 64 becomes
// 64.0, whereas colours go through CoreReadColor.
template <typename T>
void CoreStoreMaterial(const GlContext& ctx, MaterialRecord& material, Changes parts, const T* values) {
  if (parts.Has(MaterialChange::kShininess)) {
    material.shininess = static_cast<float>(*values);
  } else if (parts.Has(MaterialChange::kColorIndexes)) {
    material.ambientIndex = static_cast<float>(values[0]);
    material.diffuseIndex = static_cast<float>(values[1]);
    material.specularIndex = static_cast<float>(values[2]);
  } else {
    StoreMaterialColor(ctx, material, parts, CoreReadColor(values));
  }
}

// Tells the layer's lighting hook what a change of the material touches.
void MarkMaterialParts(DirtyState& dirty, Changes parts) {
  // One row ties a change of the material to the material part it dirties and to the parts of each
  // light that are derived from it.
  struct Effect {
    MaterialChange change;
    MaterialPart material;
    Flags<LightPart> lights;
  };
  // Emission and shininess name no light part, because no product of a light and a material
  // contains them. The colour indexes have no row, so changing them marks only the lighting model
  // below.
  static constexpr Effect kEffects[] = {
      {MaterialChange::kAmbient, MaterialPart::kAmbient, LightPart::kAmbient},
      {MaterialChange::kDiffuse, MaterialPart::kDiffuse, LightPart::kDiffuse},
      {MaterialChange::kSpecular, MaterialPart::kSpecular, LightPart::kSpecular},
      {MaterialChange::kEmission, MaterialPart::kEmission, {}},
      {MaterialChange::kShininess, MaterialPart::kShininess, {}},
  };
  for (const Effect& effect : kEffects) {
    if (!parts.Has(effect.change)) continue;
    dirty.DirtyMaterialParts |= effect.material;
    // The products are light times material, so a changed material colour makes the matching part
    // of every light stale, not just that of one light.
    for (Flags<LightPart>& light : dirty.DirtyLightParts) light |= effect.lights;
  }
  if (parts.Any(kSceneColorChanges)) dirty.DirtyLightingParts |= LightingPart::kSceneColor;
  dirty.DirtyLightingParts |= LightingPart::kModel;
}

// Vertices are lit late, so those already given have to be finished while the old material still stands.
void FinishPendingVertices(GlContext& ctx) {
  // The hook is optional and is called only when some lighting need is set. Outside a primitive
  // there is nothing to finish here.
  if (IsInsidePrimitive(ctx) && ctx.needs->LightingNeeds != 0 && ctx.vertexProcs->InPrimitiveMaterialFlush) {
    ctx.vertexProcs->InPrimitiveMaterialFlush(ctx);
  }
}

// glMaterial is allowed between glBegin and glEnd, so this has two paths. Outside a primitive it
// only marks lighting dirty. Inside one it first leaves the hardware primitive, if fast TCL is
// lighting it, and then finishes the vertices already given. Either way it has to run before the
// material is written.
void PrepareMaterialChange(GlContext& ctx) {
  if (!IsInsidePrimitive(ctx)) return CoreMarkDirty(ctx, DirtyBitA::kLighting);
  if (ctx.vertexProcs->LeaveHardwarePrimitive && ctx.lightingEnables->Has(LightingEnable::kLighting) &&
      ctx.vertexPathSettings->FastTclEnabled) {
    ctx.vertexProcs->LeaveHardwarePrimitive(ctx);
  }
  FinishPendingVertices(ctx);
}

// The tables come first, so that a lack of memory leaves the material as it was.
bool HoldSpecularTables(GlContext& ctx, GLenum faces, float shininess) {
  // The search stops at the first face whose table can't be had, and the caller then returns
  // before storing anything.
  return std::ranges::all_of(FacesOf(faces), [&](Face face) {
    return CoreHoldPowerTable(ctx, ctx.derivedLighting->materials[face].specularTable, shininess);
  });
}

// The common path of the glMaterial commands. It checks the arguments, prepares for the change,
// stores the values in each named face, and then refreshes what depends on them, in the order
// derived values, light products, tracked colour, shortcut. The checks come first, so a refused
// call changes no state.
template <typename T>
void CoreMaterialWorker(GLenum faces, GLenum name, const T* values) {
  GlContext& ctx = CurrentContext();
  const Changes parts = ChangesOf(name);
  if (FacesOf(faces).empty() || parts.Empty()) return IcdSetGlError(GL_INVALID_ENUM);
  // The test is written as the negation of the valid range so that a NaN, for which both
  // comparisons are false, is refused too. -1 and 129 fail, while 0 and 128 pass.
  if (name == GL_SHININESS && !(*values >= 0 && *values <= kMaxShininess)) return IcdSetGlError(GL_INVALID_VALUE);

  PrepareMaterialChange(ctx);
  if (name == GL_SHININESS && !HoldSpecularTables(ctx, faces, static_cast<float>(*values))) return;

  // Both sets start empty, and a face that is not named keeps its empty set. With GL_FRONT and
  // GL_DIFFUSE the front gets the diffuse change and the back gets none, so nothing is recomputed
  // for the back.
  PerFace<Changes> changes{};
  for (Face face : FacesOf(faces)) {
    CoreStoreMaterial(ctx, ctx.faceMaterials->materials[face], parts, values);
    changes[face] = parts;
  }
  MarkMaterialParts(*ctx.dirty, parts);
  CoreUpdateMaterialProducts(ctx, changes[kFrontFace], changes[kBackFace]);
  // A tracked part belongs to the current colour, not to glMaterial. If diffuse is being tracked,
  // the value just stored in it is overwritten here by the current colour.
  if (ctx.colorEnables->Has(ColorEnable::kColorMaterial)) CoreReapplyCurrentColor(ctx);
  // This compares the two materials, so it has to follow the last write to either of them.
  CoreUpdateMaterialShortcut(ctx);
}

// The scalar commands can set shininess only, because every other name needs more than one value.
// The value is widened to an array of four, with zeros after it, to suit the worker's pointer.
template <typename T>
void CoreMaterial(GLenum faces, GLenum name, T value) {
  if (name != GL_SHININESS) return IcdSetGlError(GL_INVALID_ENUM);
  const std::array<T, 4> values{value};
  CoreMaterialWorker(faces, name, values.data());
}

void CoreColorMaterial(GLenum faces, GLenum mode) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  // GL_SHININESS and GL_COLOR_INDEXES are known to ChangesOf but hold no colour part, so they end
  // here as GL_INVALID_ENUM, just like an unknown name.
  if (FacesOf(faces).empty() || !ChangesOf(mode).Any(kColorChanges)) return IcdSetGlError(GL_INVALID_ENUM);

  // A material that stops tracking the colour keeps the last one.
  CoreSettleTrackedMaterial(ctx);
  // These are written only after the settling above, which still has to run with the old face and
  // mode.
  ctx.faceMaterials->ColorMaterialFace = faces;
  ctx.faceMaterials->ColorMaterialMode = mode;
  // With tracking disabled the face and mode are merely remembered, and CorePickColorMaterialProc
  // reads them once tracking is on.
  if (ctx.colorEnables->Has(ColorEnable::kColorMaterial)) {
    // The procedures must be picked first, since reapplying the colour calls through ColorProc and
    // would otherwise update the parts of the old mode.
    CorePickColorMaterialProc(ctx);
    CoreReapplyCurrentColor(ctx);
    CoreMarkDirty(ctx, DirtyBitA::kLighting);
    CoreMarkColorMaterialParts(ctx);
    CoreUpdateMaterialShortcut(ctx);
  }
  CoreMarkFragmentProgramParameters(ctx);
}

void UpdateFrontBaseColor(GlContext& ctx) {
  DerivedLighting& derived = *ctx.derivedLighting;
  Color base = derived.materials[kFrontFace].sceneColor;
  for (const LightDerivedRecord* light = derived.ActiveLightList; light; light = light->next) {
    for (Channel channel : {kRed, kGreen, kBlue}) base[channel] += light->products[kFrontFace].ambient[channel];
  }
  // The products carry no alpha, so the material's scaled diffuse alpha is used as it is.
  base[kAlpha] = derived.materials[kFrontFace].diffuseAlpha;
  CoreClampToColorScale(ctx, derived.FrontBaseColor, base.data());
}

// Recomputes the given products of one face for the lights in the active list. Lights outside the
// list are not touched. An empty set of parts is valid and changes nothing.
void UpdateFaceProducts(GlContext& ctx, Face face, Changes parts) {
  const MaterialRecord& material = ctx.faceMaterials->materials[face];
  for (LightDerivedRecord* derived = ctx.derivedLighting->ActiveLightList; derived; derived = derived->next) {
    const LightRecord& light = *derived->light;
    LightProducts& products = derived->products[face];
    if (parts.Has(MaterialChange::kAmbient)) products.ambient = Product(light.ambient, material.ambient);
    if (parts.Has(MaterialChange::kDiffuse)) products.diffuse = Product(light.diffuse, material.diffuse);
    if (parts.Has(MaterialChange::kSpecular)) products.specular = Product(light.specular, material.specular);
  }
  // This waits until after the loop because it adds up the ambient products just written. Only the
  // front face has such a base colour.
  if (face == kFrontFace && parts.Any(kSceneColorChanges)) UpdateFrontBaseColor(ctx);
}

// Runs for every colour command, so the mode is fixed at compile time.
template <GLenum kMode>
void TrackCurrentColor(GlContext& ctx, Face face) {
  // With the parts known as a constant, the tests in the functions called below can be resolved
  // when they are inlined.
  constexpr Changes kParts = ChangesOf(kMode);
  MaterialRecord& material = ctx.faceMaterials->materials[face];
  StoreMaterialColor(ctx, material, kParts, ctx.current->color);
  // The derived values go first, because UpdateFaceProducts may sum the front base colour from the
  // scene colour that is set here.
  CoreUpdateMaterialDerived(ctx, material, ctx.derivedLighting->materials[face], kParts);
  UpdateFaceProducts(ctx, face, kParts);
}

// The instantiations share one signature, so any of them fits ColorMaterialUpdate. The default
// stands for GL_AMBIENT_AND_DIFFUSE, the only other mode that glColorMaterial lets through.
auto ColorTrackerFor(GLenum mode) {
  switch (mode) {
    case GL_EMISSION: return &TrackCurrentColor<GL_EMISSION>;
    case GL_AMBIENT: return &TrackCurrentColor<GL_AMBIENT>;
    case GL_DIFFUSE: return &TrackCurrentColor<GL_DIFFUSE>;
    case GL_SPECULAR: return &TrackCurrentColor<GL_SPECULAR>;
    default: return &TrackCurrentColor<GL_AMBIENT_AND_DIFFUSE>;
  }
}

// Lit vertices need the colour only as material, except those of patches, each of whose new vertices takes the
// material mixed from its corners' colours.
bool VerticesKeepTheirColor(const GlContext& ctx) {
  return !ctx.lightingEnables->Has(LightingEnable::kLighting) || ctx.patchEnables->Has(PatchEnable::kPnTriangles);
}

// The colour procedure for a single tracked face. Pending vertices are finished before the tracker
// overwrites the material they are to be lit with.
void CoreColorMaterialOneFace(GlContext& ctx) {
  FinishPendingVertices(ctx);
  ctx.vertexProcs->ColorMaterialUpdate(ctx, ctx.derivedLighting->ColorMaterialTarget);
  if (VerticesKeepTheirColor(ctx)) CoreUpdateVertexColor(ctx);
}

// Runs the tracker once per face, so the tracked parts of both faces end up with the same colour.
// The pending vertices need finishing only once, before the first write.
void CoreColorMaterialBothFaces(GlContext& ctx) {
  FinishPendingVertices(ctx);
  ctx.vertexProcs->ColorMaterialUpdate(ctx, kFrontFace);
  ctx.vertexProcs->ColorMaterialUpdate(ctx, kBackFace);
  if (VerticesKeepTheirColor(ctx)) CoreUpdateVertexColor(ctx);
}

}  // namespace

// Chooses what a change of the current colour does. It depends on the colour mode, on the tracking
// enable with its face and mode, and on whether lighting is enabled, so it has to be run again
// after any of these change.
void CorePickColorMaterialProc(GlContext& ctx) {
  // Colour index mode returns early: there is no material tracking, and SecondaryColorProc stays
  // as it was.
  if (ctx.colorModeFormat->colorIndex) {
    ctx.vertexProcs->ColorProc = ctx.IndexAsColor >= 1 ? CoreUpdateVertexColor : CoreEmptyProc<GlContext&>;
    return;
  }

  if (ctx.colorEnables->Has(ColorEnable::kColorMaterial)) {
    const GLenum faces = ctx.faceMaterials->ColorMaterialFace;
    ctx.vertexProcs->ColorProc = faces == GL_FRONT_AND_BACK ? CoreColorMaterialBothFaces : CoreColorMaterialOneFace;
    ctx.vertexProcs->ColorMaterialUpdate = ColorTrackerFor(ctx.faceMaterials->ColorMaterialMode);
    // Read by the one-face procedure only. The both-faces procedure names its faces itself.
    ctx.derivedLighting->ColorMaterialTarget = FacesOf(faces).front();
  } else {
    // With lighting on and no tracking, lit vertices take nothing from the current colour, so the
    // procedure can be empty.
    ctx.vertexProcs->ColorProc =
        ctx.lightingEnables->Has(LightingEnable::kLighting) ? CoreEmptyProc<GlContext&> : CoreUpdateVertexColor;
  }
  ctx.vertexProcs->SecondaryColorProc = CoreUpdateVertexSecondaryColor;
}

// Brings the material or the vertex colour into line with the current colour. The layer's hook, if
// there is one, runs first, because the colour procedures read the current attributes that it
// synchronises.
void CoreReapplyCurrentColor(GlContext& ctx) {
  CallIfSet(ctx.layerVertices->SyncCurrentAttributes, ctx);
  ctx.vertexProcs->ColorProc(ctx);
}

// Writes the current colour into the tracked material before tracking changes. It acts only while
// fast TCL is enabled and software transform is not active, and it must be called while the old
// face, mode and procedures are still in place.
void CoreSettleTrackedMaterial(GlContext& ctx) {
  if (!ctx.colorEnables->Has(ColorEnable::kColorMaterial) || !ctx.vertexPathSettings->FastTclEnabled ||
      ctx.path->SoftwareTransformActive)
    return;
  CoreMarkDirty(ctx, DirtyBitA::kMaterial);
  CoreReapplyCurrentColor(ctx);
}

// Refreshes the values that depend on one material alone and not on any light. Only those fed by
// the given parts are recomputed.
void CoreUpdateMaterialDerived(GlContext& ctx, const MaterialRecord& material, MaterialDerivedRecord& derived,
                               Changes parts) {
  // Nothing derived here uses the specular colour, which matters only in the light products.
  if (parts.Empty() || parts == MaterialChange::kSpecular) return;
  // For a change of shininess by glMaterial, HoldSpecularTables has already asked for this same
  // table, before the material was written.
  CoreHoldPowerTable(ctx, derived.specularTable, material.shininess);

  if (parts.Any(kSceneColorChanges)) {
    // The scene colour is the model's ambient times the material's, plus emission. An ambient of
    // 0.2 times 0.5 with an emission of 0.1 gives 0.2.
    derived.sceneColor = Product(ctx.lighting->LightModelAmbient, material.ambient);
    for (Channel channel : {kRed, kGreen, kBlue}) derived.sceneColor[channel] += material.emission[channel];
  }
  if (parts.Has(MaterialChange::kDiffuse)) {
    // Alpha is clamped before it is scaled, so an alpha of 1.5 ends as exactly the full scale.
    derived.diffuseAlpha = std::clamp(material.diffuse[kAlpha], 0.0f, 1.0f) * ctx.scaling->ColorScale[kAlpha];
  }
  if (parts.Has(MaterialChange::kColorIndexes)) {
    // Both ranges are offsets from the ambient index. Indexes of 10, 40 and 70 for ambient,
    // diffuse and specular give 30 and 60.
    derived.diffuseIndexRange = material.diffuseIndex - material.ambientIndex;
    derived.specularIndexRange = material.specularIndex - material.ambientIndex;
  }
}

// Also usable when the lights rather than the material have changed, since it reads both afresh.
// It relies on the scene colours being current.
void CoreUpdateLightProducts(GlContext& ctx, Changes front, Changes back) {
  UpdateFaceProducts(ctx, kFrontFace, front);
  UpdateFaceProducts(ctx, kBackFace, back);
}

// Refreshes everything derived from the materials. The per-material values come before the light
// products, because the front base colour is built from the scene colour.
void CoreUpdateMaterialProducts(GlContext& ctx, Changes front, Changes back) {
  const PerFace<MaterialRecord>& materials = ctx.faceMaterials->materials;
  DerivedLighting& derived = *ctx.derivedLighting;
  CoreUpdateMaterialDerived(ctx, materials[kFrontFace], derived.materials[kFrontFace], front);
  CoreUpdateMaterialDerived(ctx, materials[kBackFace], derived.materials[kBackFace], back);
  CoreUpdateLightProducts(ctx, front, back);
  // Compares the whole stored records, so it holds also when the faces were set by separate calls
  // to the same values.
  derived.MaterialsEqual = materials[kFrontFace] == materials[kBackFace];
}

// Decides whether two-sided lighting can treat both faces as one material. On other generations,
// or without fast TCL, the flag is left as it was.
void CoreUpdateMaterialShortcut(GlContext& ctx) {
  if (ctx.generation != 1 || !ctx.vertexPathSettings->FastTclEnabled) return;
  const LightingState& lighting = *ctx.lighting;
  const FaceMaterials& faceMaterials = *ctx.faceMaterials;
  // Equal materials are not enough: if the colour is tracked by one face only, the next colour
  // command can make the faces differ.
  const bool facesStayAlike =
      !ctx.colorEnables->Has(ColorEnable::kColorMaterial) || faceMaterials.ColorMaterialFace == GL_FRONT_AND_BACK;
  ctx.derivedLighting->FrontBackMaterialShortcut =
      ctx.lightingEnables->Has(LightingEnable::kLighting) && lighting.TwoSidedLighting && facesStayAlike &&
      faceMaterials.materials[kFrontFace] == faceMaterials.materials[kBackFace];
}

// The vector commands go straight to the worker, while the scalar ones pass through CoreMaterial,
// which limits them to shininess.
void InstallMaterialEntries(DispatchTable& table) {
  table.glMaterialf = CoreMaterial<GLfloat>;
  table.glMateriali = CoreMaterial<GLint>;
  table.glMaterialfv = CoreMaterialWorker<GLfloat>;
  table.glMaterialiv = CoreMaterialWorker<GLint>;
  table.glColorMaterial = CoreColorMaterial;
}

}  // namespace zrv::gl
