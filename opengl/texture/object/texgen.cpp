/*
 * Stores the glTexGen settings of each texture unit and makes a vertex's texture coordinates from
 * them. The commands check their arguments, write the active unit's mode or plane, and mark that
 * unit so that later validation sees the change. For a vertex, TexCoordWithGen runs the generator
 * that TexGenProcs holds for the unit and then applies the texture matrix; TexCoordRectangle adds
 * its scaling after both. The vertex functions work in place on the active unit's texCoord, so
 * ActiveTextureUnit has to name the unit being processed before one is called.
 */
#include "opengl/texture/object/texgen.h"

#include <algorithm>
#include <optional>

#include "opengl/base/call_if_set.h"
#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/part_marks.h"
#include "opengl/context/primitive_check.h"
#include "opengl/core/transform/stacks.h"
#include "opengl/core/transform/vector_math.h"
#include "opengl/state/active_texture.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/matrix_stack_entry.h"
#include "opengl/state/sw_texture_state.h"
#include "opengl/state/texture_enables.h"
#include "opengl/state/texture_object.h"
#include "opengl/state/texture_target.h"
#include "opengl/state/texture_units.h"
#include "opengl/state/transform_state.h"
#include "opengl/state/unit_enable.h"
#include "opengl/state/unit_textures.h"
#include "opengl/state/vertex.h"
#include "opengl/state/vertex_proc_slots.h"
#include "opengl/texture/object/arguments.h"
#include "opengl/texture/object/entries.h"

namespace zrv::gl {
namespace {

// Indexed like texGen: 0 for s up to 3 for q.
constexpr std::array kCoordinateBits{UnitEnable::kGenS, UnitEnable::kGenT, UnitEnable::kGenR, UnitEnable::kGenQ};

struct GenMode {
  GLenum mode;
  size_t coordinates;  // how many of s, t, r, q it can make
  bool readsNormal;
  bool readsEyePosition;
};

// The coordinate count is an exclusive limit on the index: GL_SPHERE_MAP with GL_R is coordinate
// 2, and 2 >= 2 makes SetMode refuse it.
constexpr std::array<GenMode, 5> kGenModes{{
    {GL_OBJECT_LINEAR, 4, false, false},
    {GL_EYE_LINEAR, 4, false, true},
    {GL_SPHERE_MAP, 2, true, true},
    {GL_REFLECTION_MAP, 3, true, true},
    {GL_NORMAL_MAP, 3, true, false},
}};

// Changes nothing when it refuses. The needs are kept as one bit for each coordinate, so moving s
// from GL_SPHERE_MAP to GL_OBJECT_LINEAR clears the s bits while t, still a sphere map, keeps the
// normal and eye position required.
bool SetMode(TexGenState& state, size_t coordinate, GLenum mode) {
  const auto row = std::ranges::find(kGenModes, mode, &GenMode::mode);
  if (row == kGenModes.end() || coordinate >= row->coordinates) return false;
  state.texGen[coordinate].genMode = mode;
  state.texGenNeedsNormal.Set(kCoordinateBits[coordinate], row->readsNormal);
  state.texGenNeedsEyePosition.Set(kCoordinateBits[coordinate], row->readsEyePosition);
  return true;
}

template <typename T>
Vec4 ReadPlane(const T* values) {
  Vec4 plane;
  std::copy_n(values, plane.size(), plane.begin());
  return plane;
}

template <typename T>
void TexTexGenv(GLenum coord, GLenum name, const T* values) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  const uint32_t unit = ctx.activeTexture->ActiveTextureUnit;
  // The active unit can lie beyond the units that have coordinates, so this must come before it
  // indexes the units.
  if (unit >= ctx.coordUnitCounts->MaxTextureCoordUnits) return IcdSetGlError(GL_INVALID_OPERATION);
  // GL_S to GL_Q are consecutive values, which lets coord - GL_S serve as the index below: GL_R
  // gives 2.
  if (coord < GL_S || coord > GL_Q) return IcdSetGlError(GL_INVALID_ENUM);

  TexGenState& state = ctx.textureUnits->units[unit];
  TexGenCoord& generation = state.texGen[coord - GL_S];
  switch (name) {
    case GL_TEXTURE_GEN_MODE:
      // Setting the same mode again leaves before the unit is marked, which saves a needless
      // validation. A plane is not compared and marks the unit each time.
      if (AsEnum(values[0]) == generation.genMode) return;
      if (!SetMode(state, coord - GL_S, AsEnum(values[0]))) return IcdSetGlError(GL_INVALID_ENUM);
      break;
    case GL_OBJECT_PLANE: generation.objectPlane = ReadPlane(values); break;
    // The plane is converted once, when it is set, with the matrix of that moment. Each vertex
    // then needs just a dot product with its eye position, and later matrix changes leave the
    // stored plane alone.
    case GL_EYE_PLANE: generation.eyePlane = CorePlaneToEyeSpace(ctx, ReadPlane(values)); break;
    default: return IcdSetGlError(GL_INVALID_ENUM);
  }
  CoreMarkTexGenUnits(ctx, 1u << unit);
}

// A plane takes four values and this form has one, so other names are refused before TexTexGenv
// could read past value.
template <typename T>
void TexTexGen(GLenum coord, GLenum name, T value) {
  if (name != GL_TEXTURE_GEN_MODE) return IcdSetGlError(GL_INVALID_ENUM);
  TexTexGenv(coord, name, &value);
}

// Vertices.

const TexGenState& ActiveState(const GlContext& ctx) {
  return ctx.textureUnits->units[ctx.activeTexture->ActiveTextureUnit];
}
Vec4& ActiveCoords(const GlContext& ctx, SwVertex& vertex) {
  return vertex.texCoord[ctx.activeTexture->ActiveTextureUnit];
}

Vec2 TexComputeSphereMap(GlContext& ctx, const SwVertex& vertex) {
  Vec2 coords;
  CoreComputeSphereMapCoords(ctx, vertex, coords);
  return coords;
}

// Computes u - 2(n.u)n, with u the normalized eye position; the normal must already have unit
// length. For u = (0, 0, -1) and n = (0, 0, 1), alongNormal is -2 and the result is (0, 0, 1).
Vec3 Reflection(GlContext& ctx, const SwVertex& vertex) {
  Vec3 view;
  ctx.vertexProcs->NormalizeVector3(view.data(), vertex.eye.data());
  const float alongNormal = 2.0f * Dot3(vertex.normal.data(), view.data());
  for (size_t i = 0; i < view.size(); ++i) view[i] -= alongNormal * vertex.normal[i];
  return view;
}

// Writes the first kCount coordinates without looking at enables or modes, so it suits a unit
// where exactly these are generated from the same kind of plane. The rest keep their current
// values.
template <size_t kCount>
void GenerateLinear(GlContext& ctx, SwVertex& vertex, Vec4 TexGenCoord::*plane, const Vec4& position) {
  const TexGenState& state = ActiveState(ctx);
  Vec4& coords = ActiveCoords(ctx, vertex);
  for (size_t i = 0; i < kCount; ++i) coords[i] = Dot4(state.texGen[i].*plane, position);
}

}  // namespace

// Handles any mix of modes, one coordinate at a time; a coordinate whose generation is off keeps
// its current value. The sphere and reflection vectors are worked out on first need and shared by
// the coordinates that follow.
void TexGenGeneral(GlContext& ctx, SwVertex& vertex) {
  const Flags<UnitEnable> enabled = ctx.textureEnables->TexCoordUnitEnables[ctx.activeTexture->ActiveTextureUnit];
  Vec4& coords = ActiveCoords(ctx, vertex);
  std::optional<Vec2> sphere;
  std::optional<Vec3> reflection;
  for (size_t i = 0; i < coords.size(); ++i) {
    if (!enabled.Has(kCoordinateBits[i])) continue;
    const TexGenCoord& generation = ActiveState(ctx).texGen[i];
    switch (generation.genMode) {
      case GL_OBJECT_LINEAR: coords[i] = Dot4(generation.objectPlane, vertex.obj); break;
      case GL_EYE_LINEAR: coords[i] = Dot4(generation.eyePlane, vertex.eye); break;
      case GL_NORMAL_MAP: coords[i] = vertex.normal[i]; break;
      case GL_SPHERE_MAP:
        if (!sphere) sphere = TexComputeSphereMap(ctx, vertex);
        // SetMode accepts this mode for s and t alone, which keeps i inside the two elements.
        coords[i] = (*sphere)[i];
        break;
      case GL_REFLECTION_MAP:
        if (!reflection) reflection = Reflection(ctx, vertex);
        coords[i] = (*reflection)[i];
        break;
    }
  }
}

void TexGenEyeLinearST(GlContext& ctx, SwVertex& vertex) {
  GenerateLinear<2>(ctx, vertex, &TexGenCoord::eyePlane, vertex.eye);
}

void TexGenEyeLinearSTRQ(GlContext& ctx, SwVertex& vertex) {
  GenerateLinear<4>(ctx, vertex, &TexGenCoord::eyePlane, vertex.eye);
}

void TexGenObjectLinearST(GlContext& ctx, SwVertex& vertex) {
  GenerateLinear<2>(ctx, vertex, &TexGenCoord::objectPlane, vertex.obj);
}

void TexGenObjectLinearSTRQ(GlContext& ctx, SwVertex& vertex) {
  GenerateLinear<4>(ctx, vertex, &TexGenCoord::objectPlane, vertex.obj);
}

void TexGenSphereMapST(GlContext& ctx, SwVertex& vertex) {
  std::ranges::copy(TexComputeSphereMap(ctx, vertex), ActiveCoords(ctx, vertex).begin());
}

// The count of three leaves q as it was.
void TexGenNormalMapSTR(GlContext& ctx, SwVertex& vertex) {
  std::copy_n(vertex.normal.begin(), 3, ActiveCoords(ctx, vertex).begin());
}

void TexGenReflectionMapSTR(GlContext& ctx, SwVertex& vertex) {
  std::ranges::copy(Reflection(ctx, vertex), ActiveCoords(ctx, vertex).begin());
}

// The transform reads and writes the same array, so transform4 has to cope with its source being
// its destination.
void TexCoordNoGen(GlContext& ctx, SwVertex& vertex) {
  const MatrixRecord& matrix = ctx.transform->TextureMatrix(ctx.activeTexture->ActiveTextureUnit).matrix;
  Vec4& coords = ActiveCoords(ctx, vertex);
  if (matrix.type != MATRIX_TYPE_IDENTITY) matrix.transform4(coords, coords.data(), matrix);
}

// Generation comes first because the matrix applies to generated coordinates too. With no
// generator set, the current coordinates go through the matrix unchanged.
void TexCoordWithGen(GlContext& ctx, SwVertex& vertex) {
  CallIfSet(ctx.swTexture->TexGenProcs[ctx.activeTexture->ActiveTextureUnit], ctx, vertex);
  TexCoordNoGen(ctx, vertex);
}

// The scale comes last, so the matrix sees unscaled coordinates. It touches s and t alone: with a
// rectScaleS of 0.5, an s of 64 becomes 32.
void TexCoordRectangle(GlContext& ctx, SwVertex& vertex) {
  TexCoordWithGen(ctx, vertex);
  const TextureObject* texture = ctx.unitTextures->unitTexture[ctx.activeTexture->ActiveTextureUnit];
  if (!texture || texture->targetIndex != kTextureRectangle) return;
  Vec4& coords = ActiveCoords(ctx, vertex);
  coords[kX] *= texture->rectScaleS;
  coords[kY] *= texture->rectScaleT;
}

// Writes just the ones, giving s the plane (1, 0, 0, 0) and t (0, 1, 0, 0) provided the state
// starts zeroed. The planes of r and q are left alone.
void TexInitTexGen(GlContext& ctx) {
  for (TexGenState& state : ctx.textureUnits->units) {
    for (const Axis axis : {kX, kY}) state.texGen[axis].objectPlane[axis] = state.texGen[axis].eyePlane[axis] = 1.0f;
  }
}

void TexInstallTexGenEntries(DispatchTable& table) {
  table.glTexGend = TexTexGen<GLdouble>;
  table.glTexGenf = TexTexGen<GLfloat>;
  table.glTexGeni = TexTexGen<GLint>;
  table.glTexGendv = TexTexGenv<GLdouble>;
  table.glTexGenfv = TexTexGenv<GLfloat>;
  table.glTexGeniv = TexTexGenv<GLint>;
}

}  // namespace zrv::gl
