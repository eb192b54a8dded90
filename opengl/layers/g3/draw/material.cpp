#include "opengl/layers/g3/draw/material.h"

#include <array>
#include <span>
#include <type_traits>

#include "opengl/base/call_if_set.h"
#include "opengl/base/current_context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/primitive_check.h"
#include "opengl/context/state_change.h"
#include "opengl/layers/common/material_staging.h"
#include "opengl/layers/common/staging.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g3/draw/immediate_state.h"
#include "opengl/layers/g3/draw/staging.h"
#include "opengl/layers/g3/draw/wrap.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/input_regs.h"
#include "opengl/layers/g3/programs/fixed_programs.h"
#include "opengl/shading/fixed/cache.h"
#include "opengl/shading/fixed/generate.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/face_materials.h"
#include "opengl/state/generator_state.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/path_state.h"
#include "opengl/state/vertex_program_enables.h"

namespace zrv::gl {
namespace {

using namespace g3::material_input;

enum Part : uint32_t { kEmissionPart, kAmbientPart, kDiffusePart, kSpecularPart };

constexpr Register ColorRegister(Face face, Part part) {
  return {kFirst + (face == kBackFace ? kFaceWords : 0) + part * kColorWords};
}

Vec3 Rgb(const Color& c) { return {c[0], c[1], c[2]}; }

void WriteColor(PacketWriter& out, Face face, MaterialName name, const MaterialRecord& material) {
  switch (name) {
    case MaterialName::kEmission: return out.Write(ColorRegister(face, kEmissionPart), Rgb(material.emission));
    case MaterialName::kAmbient: return out.Write(ColorRegister(face, kAmbientPart), Rgb(material.ambient));
    case MaterialName::kDiffuse: return out.Write(ColorRegister(face, kDiffusePart), material.diffuse);
    case MaterialName::kSpecular: return out.Write(ColorRegister(face, kSpecularPart), Rgb(material.specular));
    // Apart, as a primitive whose program lights from each vertex's material carries each on.
    case MaterialName::kAmbientAndDiffuse:
      out.Write(ColorRegister(face, kAmbientPart), material.ambient);
      return out.Write(ColorRegister(face, kDiffusePart), material.diffuse);
    default: return;
  }
}

void WriteShininess(PacketWriter& out, std::span<const Face> faces, const PerFace<MaterialRecord>& materials) {
  if (faces.size() == 2)
    return out.Write(kFrontShininess, materials[kFrontFace].shininess, materials[kBackFace].shininess);
  out.Write(faces[0] == kFrontFace ? kFrontShininess : kBackShininess, materials[faces[0]].shininess);
}

bool LitByFixedFunctionProgram(const GlContext& ctx) { return G3MaterialReadFromConstants(ctx); }

// The entry's values are shared with the other contexts that draw with the same program: they are loaded and sent
// under the cache's lock, or another context could load its own material into them before they go out.
void ReloadProgramConstants(GlContext& ctx) {
  const FixedFunctionCacheLock lock;
  if (FixedFunctionCacheEntry* entry = ProgCurrentFixedFunctionProgram(ctx)) {
    CallIfSet(ctx.fixedFunction->procs.UploadVertexProgramConstants, ctx, *entry);
  }
}

// The front material's colours but the emission reach the program as inputs of each vertex, where one side is lit.
bool VertexInputsCarry(const GlContext& ctx, GLenum name) {
  if (ctx.lighting->TwoSidedLighting) return false;
  return name == GL_AMBIENT || name == GL_DIFFUSE || name == GL_SPECULAR || name == GL_AMBIENT_AND_DIFFUSE;
}

// The open primitive goes on under a program that takes those colours from its vertices.
void LightFromVertexMaterials(GlContext& ctx) {
  ctx.fixedFunction->vertexMaterialMap = kG3VertexMaterialMap;
  ProgClassifyLights(ctx);
  G3SelectFixedFunctionVertexProgram(ctx);
  G3(ctx).immediate->vertexMaterials = true;
}

// Inside the primitive, before the vertices drawn so far: the colours that the constants gave them, which a full
// stream then carries on with each vertex.
void WriteFrontMaterial(GlContext& ctx) {
  const MaterialRecord& front = ctx.faceMaterials->materials[kFrontFace];
  PacketWriter out = StreamWriter(ctx);
  for (const MaterialName part : {MaterialName::kAmbient, MaterialName::kDiffuse, MaterialName::kSpecular}) {
    WriteColor(out, kFrontFace, part, front);
  }
}

// Whether the processor's pipeline takes the open primitive over for the material change, and so makes the call. On
// the staging path the program's constants would light the whole primitive, and every patch made of it, with the
// material in force at glBegin; where the primitive cannot stop on whole primitives, the vertices on either side of
// the change would share the constants. The processor's pipeline lights each vertex with its own material.
template <typename T>
bool HandedToSoftware(GlContext& ctx, GLenum face, GLenum name, const T* values) {
  if (!IsInsidePrimitive(ctx) || !LitByFixedFunctionProgram(ctx)) return false;
  // A connected primitive on the card goes on there, lit from each vertex's material.
  G3ImmediateState& immediate = *G3(ctx).immediate;
  // Its part in earlier streams went before its vertices carried a material, so only one that began in this one.
  const bool began = !immediate.continued;
  if (!immediate.stagedPrimitiveOpen && !G3SplitsImmediatePrimitive(ctx) && VertexInputsCarry(ctx, name)) {
    if (immediate.vertexMaterials) return false;
    if (began && G3RestartImmediatePrimitive(ctx, LightFromVertexMaterials, WriteFrontMaterial)) return false;
  }
  if (!G3MoveStagedPrimitiveToSoftware(ctx) &&
      (G3SplitsImmediatePrimitive(ctx) || !G3MoveImmediatePrimitiveToSoftware(ctx))) {
    return false;
  }
  if constexpr (std::is_same_v<T, GLfloat>) {
    ctx.immediate->glMaterialfv(face, name, values);
  } else {
    ctx.immediate->glMaterialiv(face, name, values);
  }
  return true;
}

// The material's words to the engine, and the constants of the programs that light with it marked to load again.
void SendMaterial(GlContext& ctx, std::span<const Face> faces, MaterialName part,
                  const PerFace<MaterialRecord>& materials) {
  // At most two packets of eight colour words, which the room behind the limit holds.
  PacketWriter out = StreamWriter(ctx);
  if (part == MaterialName::kShininess) {
    WriteShininess(out, faces, materials);
  } else {
    for (Face each : faces) WriteColor(out, each, part, materials[each]);
  }
  G3AfterImmediatePacket(ctx);
  // The engine's fixed-function programs light with the material of their constants, which only validation loads:
  // the next primitive must find it changed, and inside a primitive the vertices after a whole one already do.
  CoreMarkDirty(ctx, DirtyBitA::kMaterial);
  if (IsInsidePrimitive(ctx) && LitByFixedFunctionProgram(ctx)) {
    G3SplitImmediatePrimitive(ctx, ReloadProgramConstants);
    G3AfterImmediatePacket(ctx);
  }
}

template <typename T>
void DirectMaterial(GLenum face, GLenum name, const T* values) {
  const std::span<const Face> faces = FacesOf(face);
  const std::optional<MaterialName> part = HwMaterialNameOf(name);
  if (faces.empty() || !part) return IcdSetGlError(GL_INVALID_ENUM);
  if (part == MaterialName::kColorIndexes) return;
  const auto shininess = static_cast<float>(values[0]);
  if (part == MaterialName::kShininess && !(shininess >= 0 && shininess <= kLargestShininess)) {
    return IcdSetGlError(GL_INVALID_VALUE);
  }

  GlContext& ctx = CurrentContext();
  if (HandedToSoftware(ctx, face, name, values)) return;
  PerFace<MaterialRecord>& materials = ctx.faceMaterials->materials;
  const Color color = part == MaterialName::kShininess ? Color{} : HwMaterialColorOf(values);
  for (Face each : faces) {
    if (part == MaterialName::kShininess) {
      materials[each].shininess = shininess;
    } else {
      HwStoreMaterialColor(materials[each], *part, color);
    }
  }
  if (G3(ctx).immediate->streamDrawMode) {
    Hw(ctx).staging->materialChanges |= HwMaterialChangeOf(*part);
    return CoreMarkDirty(ctx, DirtyBitA::kMaterial);
  }
  SendMaterial(ctx, faces, *part, materials);
}

template <typename T>
void DirectShininess(GLenum face, GLenum name, T value) {
  if (name != GL_SHININESS) return IcdSetGlError(GL_INVALID_ENUM);
  DirectMaterial(face, name, &value);
}

}  // namespace

void G3UpdateMaterialState(GlContext& ctx) {
  const PerFace<MaterialRecord>& materials = ctx.faceMaterials->materials;
  std::array<Color, 2 * 4> block;
  for (const Face face : {kFrontFace, kBackFace}) {
    const MaterialRecord& material = materials[face];
    Color* colors = &block[face == kBackFace ? 4 : 0];
    colors[kEmissionPart] = material.emission;
    colors[kAmbientPart] = material.ambient;
    colors[kDiffusePart] = material.diffuse;
    colors[kSpecularPart] = material.specular;
  }
  ReservePackets(ctx, PacketWords(2 * kFaceWords)).Write(Register{kFirst}, block);
  ReservePackets(ctx, PacketWords(2))
      .Write(kFrontShininess, materials[kFrontFace].shininess, materials[kBackFace].shininess);
}

void G3EndVertexMaterials(GlContext& ctx) {
  bool& inForce = G3(ctx).immediate->vertexMaterials;
  if (!inForce) return;
  inForce = false;
  // The next primitive's program lights from the constants again, which the material's validation loads.
  ctx.fixedFunction->vertexMaterialMap = 0;
  CoreMarkDirty(ctx, DirtyBitA::kLighting);
}

void G3InstallMaterialEntries(DispatchTable& table) {
  table.glMaterialfv = DirectMaterial<GLfloat>;
  table.glMaterialiv = DirectMaterial<GLint>;
  table.glMaterialf = DirectShininess<GLfloat>;
  table.glMateriali = DirectShininess<GLint>;
}

bool G3MaterialReadFromConstants(const GlContext& ctx) {
  return ctx.lightingEnables->Has(LightingEnable::kLighting) &&
         !ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading) && !ctx.path->SoftwareTransformActive &&
         ProgCurrentFixedFunctionProgram(ctx) != nullptr;
}

}  // namespace zrv::gl
