// The compile functions whose records take their size from a parameter name or a count. They check only what that
// size depends on; a command that fails the check leaves an error record and is not executed.
#include "opengl/base/current_context.h"
#include "opengl/base/vertex_unit_counts.h"
#include "opengl/dlist/compile/entries.h"
#include "opengl/dlist/compile/writer.h"
#include "opengl/dlist/store/execute.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/point_state.h"

namespace zrv::gl {
namespace {

// How many values a parameter has; 0 for a name that the command does not know.
using ValueCountProc = size_t (*)(GLenum pname);

constexpr size_t kColorValues = 4;
// The coefficients of a plane equation, for clip planes as well as for texture coordinate
// generation.
constexpr size_t kPlaneValues = 4;

// Both ends are included. The functions below rely on the GL names between the two being numbered
// consecutively, and return the bool as a count: true becomes 1 value, false becomes 0, an unknown
// name.
constexpr bool IsBetween(GLenum name, GLenum first, GLenum last) { return name >= first && name <= last; }

size_t FogValues(GLenum pname) {
  // GL_FOG_COLOR must be singled out, as its number follows GL_FOG_MODE directly and the range
  // below holds only names with one value.
  if (pname == GL_FOG_COLOR) return kColorValues;
  return IsBetween(pname, GL_FOG_INDEX, GL_FOG_MODE) || pname == GL_FOG_COORDINATE_SOURCE_EXT;
}

size_t LightValues(GLenum pname) {
  // GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR and GL_POSITION are consecutive, and the position has four
  // values just as the colours have.
  if (IsBetween(pname, GL_AMBIENT, GL_POSITION)) return kColorValues;
  // The direction lies between the two ranges with three values, so neither range may be widened
  // to take it in.
  if (pname == GL_SPOT_DIRECTION) return 3;
  return IsBetween(pname, GL_SPOT_EXPONENT, GL_QUADRATIC_ATTENUATION);
}

size_t LightModelValues(GLenum pname) {
  switch (pname) {
    case GL_LIGHT_MODEL_AMBIENT: return kColorValues;
    case GL_LIGHT_MODEL_LOCAL_VIEWER:
    case GL_LIGHT_MODEL_TWO_SIDE:
    case GL_LIGHT_MODEL_COLOR_CONTROL: return 1;
    default: return 0;
  }
}

size_t MaterialValues(GLenum pname) {
  switch (pname) {
    case GL_AMBIENT:
    case GL_DIFFUSE:
    case GL_SPECULAR:
    case GL_EMISSION:
    // One set of four values serves both colours, so the combined name does not double the count.
    case GL_AMBIENT_AND_DIFFUSE: return kColorValues;
    // One index each for the ambient, diffuse and specular colour.
    case GL_COLOR_INDEXES: return 3;
    case GL_SHININESS: return 1;
    default: return 0;
  }
}

size_t TexParameterValues(GLenum pname) {
  switch (pname) {
    case GL_TEXTURE_BORDER_COLOR: return kColorValues;
    case GL_TEXTURE_PRIORITY:
    case GL_TEXTURE_WRAP_R:
    case GL_GENERATE_MIPMAP:
    case GL_TEXTURE_MAX_ANISOTROPY_EXT:
    case GL_DEPTH_TEXTURE_MODE_ARB:
    case GL_TEXTURE_COMPARE_MODE:
    case GL_TEXTURE_COMPARE_FUNC:
    case GL_TEXTURE_COMPARE_FAIL_VALUE_ARB: return 1;
    default:
      // The first range holds the two filters and the wrap modes for S and T. GL_TEXTURE_WRAP_R
      // has a number far from theirs and is listed above. The second range holds the two LOD
      // limits and the base and maximum level.
      return IsBetween(pname, GL_TEXTURE_MAG_FILTER, GL_TEXTURE_WRAP_T) ||
             IsBetween(pname, GL_TEXTURE_MIN_LOD, GL_TEXTURE_MAX_LEVEL);
  }
}

size_t TexEnvValues(GLenum pname) {
  switch (pname) {
    case GL_TEXTURE_ENV_COLOR: return kColorValues;
    case GL_TEXTURE_ENV_MODE:
    case GL_ALPHA_SCALE:
    case GL_TEXTURE_OUTPUT_RGB_ZRVX:
    case GL_TEXTURE_OUTPUT_ALPHA_ZRVX:
    case GL_BUMP_TARGET_ZRV:
    case GL_TEXTURE_LOD_BIAS:
    case GL_COORD_REPLACE_ARB: return 1;
    default:
      // Names for the three combiner arguments 0 to 2 are accepted in separate ranges for RGB and
      // alpha, sources and operands. A name outside them yields 0 and is refused.
      return IsBetween(pname, GL_COMBINE_RGB, GL_RGB_SCALE) || IsBetween(pname, GL_SOURCE0_RGB, GL_SOURCE2_RGB) ||
             IsBetween(pname, GL_SOURCE0_ALPHA, GL_SOURCE2_ALPHA) ||
             IsBetween(pname, GL_OPERAND0_RGB, GL_OPERAND2_RGB) ||
             IsBetween(pname, GL_OPERAND0_ALPHA, GL_OPERAND2_ALPHA);
  }
}

size_t TexGenValues(GLenum pname) {
  // The two planes have four values; otherwise the comparison itself is the count, 1 for the mode
  // and 0 for any other name.
  return pname == GL_OBJECT_PLANE || pname == GL_EYE_PLANE ? kPlaneValues : pname == GL_TEXTURE_GEN_MODE;
}

size_t PointValues(GLenum pname) {
  // The attenuation has three coefficients: constant, linear and quadratic.
  if (pname == GL_POINT_DISTANCE_ATTENUATION) return 3;
  return IsBetween(pname, GL_POINT_SIZE_MIN, GL_POINT_FADE_THRESHOLD_SIZE) || pname == GL_POINT_SPRITE_R_MODE_NV ||
         pname == kPointQuadModeParameter;
}

// The matrix is two by two. No bump parameter has a single value here, which is why these commands
// are installed without a scalar form.
size_t BumpValues(GLenum pname) { return pname == GL_BUMP_ROT_MATRIX_ZRV ? 4 : 0; }

// The commands that set a named parameter. `Object` is the light, face, target or coordinate, where they name one.
template <ListOpcode kOpcode, ValueCountProc kValueCount, typename T, typename... Object>
struct Parameters {
  // Records as many values as the name calls for. `Object` comes from the struct because a pack
  // ahead of other parameters cannot be deduced; it is empty for commands such as glFogfv and a
  // GLenum for glLightfv.
  template <auto kCommand>
  static void Vector(Object... object, GLenum pname, const T* values) {
    GlContext& ctx = CurrentContext();
    const size_t count = kValueCount(pname);
    // An unknown name gives no length for the array, so the command is refused before `values` is
    // read.
    if (count == 0) return DlSaveError(GL_INVALID_ENUM);
    // The values are stored in the type of the command: glLightfv with GL_POSITION copies 4 * 4 =
    // 16 bytes. The light, face or target in front of the name is recorded unchecked.
    DlAppendWithData(ctx, kOpcode, values, count * sizeof(T), object..., pname);
    if (DlAlsoExecutes(ctx)) (ctx.immediate->*kCommand)(object..., pname, values);
  }

  template <auto kCommand>
  static void Scalar(Object... object, GLenum pname, T value) {
    GlContext& ctx = CurrentContext();
    // A single value can only stand for a parameter that has exactly one. glLightf with
    // GL_POSITION counts 4 and is refused, just as an unknown name with 0 is.
    if (kValueCount(pname) != 1) return DlSaveError(GL_INVALID_ENUM);
    // The opcode is that of the vector form, so the record must look the same as one with a
    // single-element array: object, name, value.
    DlAppend(ctx, kOpcode, object..., pname, value);
    if (DlAlsoExecutes(ctx)) (ctx.immediate->*kCommand)(object..., pname, value);
  }
};

// Declared for use in decltype and never called, so there is no body. The two overloads read the
// value type from a vector slot and tell whether the command names an object before the parameter.
template <ListOpcode kOpcode, ValueCountProc kValueCount, typename T>
auto ParametersOf(void (*)(GLenum, const T*)) -> Parameters<kOpcode, kValueCount, T>;
template <ListOpcode kOpcode, ValueCountProc kValueCount, typename T>
auto ParametersOf(void (*)(GLenum, GLenum, const T*)) -> Parameters<kOpcode, kValueCount, T, GLenum>;

template <ListOpcode kOpcode, ValueCountProc kValueCount, auto kVectorForm, auto kScalarForm = nullptr>
void InstallParameters(DispatchTable& table) {
  using Forms = decltype(ParametersOf<kOpcode, kValueCount>(table.*kVectorForm));
  // The member pointer is both the slot that is filled and the immediate command that the function
  // calls.
  table.*kVectorForm = Forms::template Vector<kVectorForm>;
  // With the default of nullptr the branch is discarded at compile time; otherwise it would try to
  // dereference a null pointer constant as a member pointer.
  if constexpr (!std::is_null_pointer_v<decltype(kScalarForm)>)
    table.*kScalarForm = Forms::template Scalar<kScalarForm>;
}

void DlClipPlane(GLenum plane, const GLdouble* equation) {
  GlContext& ctx = CurrentContext();
  // The equation is stored as four doubles, 32 bytes. The padding word is a field of the record
  // like the plane, so code that reads the record has to step over it.
  DlAppendWithData(ctx, DL_OP_CLIP_PLANE, equation, kPlaneValues * sizeof *equation, plane, kPaddingWord);
  if (DlAlsoExecutes(ctx)) ctx.immediate->glClipPlane(plane, equation);
}

template <ListOpcode kOpcode, auto kCommand, typename T>
void DlPixelMap(GLenum map, GLsizei size, const T* values) {
  GlContext& ctx = CurrentContext();
  // The size has to be acceptable before anything is copied: 256 entries of GLushort are 512
  // bytes. An empty result, as for a negative size, is refused and leaves the application's array
  // unread.
  const std::optional<size_t> bytes = DlDataBytes(size, sizeof(T));
  if (!bytes) return DlSaveError(GL_INVALID_VALUE);
  DlAppendWithData(ctx, kOpcode, values, *bytes, map, size);
  if (DlAlsoExecutes(ctx)) (ctx.immediate->*kCommand)(map, size, values);
}

// The reserved slots have room in their records for data that nothing reads.
enum class Elements { kCopied, kLeftOut };

// Stores a count followed by that many values of T. DlWeights uses it after a check of its own,
// and the reserved slots use it directly.
template <ListOpcode kOpcode, auto kCommand, Elements kElements = Elements::kCopied, typename T>
void DlCountedArray(GLsizei count, const T* values) {
  GlContext& ctx = CurrentContext();
  const std::optional<size_t> bytes = DlDataBytes(count, sizeof(T));
  if (!bytes) return DlSaveError(GL_INVALID_VALUE);
  // With kLeftOut the record keeps its full size but gets a null source, so the application's
  // array is not read for it. The immediate call below still receives the original pointer.
  const T* recorded = kElements == Elements::kCopied ? values : nullptr;
  // Records of doubles have a padding word after the count, as in DlClipPlane, and the other types
  // do not. The choice is made per type at compile time, so one opcode has one layout.
  if constexpr (std::is_same_v<T, GLdouble>) {
    DlAppendWithData(ctx, kOpcode, recorded, *bytes, count, kPaddingWord);
  } else {
    DlAppendWithData(ctx, kOpcode, recorded, *bytes, count);
  }
  if (DlAlsoExecutes(ctx)) (ctx.immediate->*kCommand)(count, values);
}

// A weight count beyond the vertex units fails when it is executed, so its weights are not read from the application.
template <ListOpcode kOpcode, auto kCommand, typename T>
void DlWeights(GLsizei count, const T* weights) {
  // The test for a positive count protects the cast, which would turn a negative count into a huge
  // one. Negative counts go on to DlDataBytes in DlCountedArray, and a count equal to the maximum
  // passes.
  if (count > 0 && static_cast<uint32_t>(count) > CurrentContext().vertexUnitCounts->MaxVertexUnits) {
    return DlSaveError(GL_INVALID_VALUE);
  }
  DlCountedArray<kOpcode, kCommand>(count, weights);
}

void DlPrioritizeTextures(GLsizei n, const GLuint* names, const GLclampf* priorities) {
  GlContext& ctx = CurrentContext();
  // Two arrays share one data area, so an element costs a name and a priority, 8 bytes together.
  const std::optional<size_t> bytes = DlDataBytes(n, sizeof *names + sizeof *priorities);
  if (!bytes) return DlSaveError(GL_INVALID_VALUE);
  const auto fill = [=](std::byte* area) {
    // The names come first and the priorities directly after them. For three textures the names
    // take bytes 0 to 11 and the priorities bytes 12 to 23. Each array is copied or cleared by
    // itself, so one may be null without affecting the other.
    DlCopyOrClear(area, names, n * sizeof *names);
    DlCopyOrClear(area + n * sizeof *names, priorities, n * sizeof *priorities);
  };
  DlAppendFilled(ctx, DL_OP_PRIORITIZE_TEXTURES, *bytes, fill, n);
  if (DlAlsoExecutes(ctx)) ctx.immediate->glPrioritizeTextures(n, names, priorities);
}

void DlCallLists(GLsizei n, GLenum type, const void* lists) {
  GlContext& ctx = CurrentContext();
  // The width of a name depends on the type: five names of GL_UNSIGNED_SHORT take 10 bytes, five
  // of GL_3_BYTES take 15.
  const std::optional<size_t> bytes = DlDataBytes(n, DlListNameBytes(type));
  if (!bytes) return DlSaveError(GL_INVALID_VALUE);
  // An unknown type has a width of 0. It is tested after the count, so a call that is wrong in
  // both reports GL_INVALID_VALUE.
  if (DlListNameBytes(type) == 0) return DlSaveError(GL_INVALID_ENUM);
  // The names are copied in their packed form, and the type is recorded with them because the
  // bytes cannot be divided into names without it.
  DlAppendWithData(ctx, DL_OP_CALL_LISTS, lists, *bytes, n, type);
  if (DlAlsoExecutes(ctx)) ctx.immediate->glCallLists(n, type, lists);
}

using Slot = DispatchTable;

void InstallNamedParameters(DispatchTable& table) {
  // The float and integer forms have separate opcodes, since their values are stored unconverted
  // and the record does not otherwise show their type. The scalar and vector form of one type
  // share theirs.
  InstallParameters<DL_OP_FOGF, FogValues, &Slot::glFogfv, &Slot::glFogf>(table);
  InstallParameters<DL_OP_FOGI, FogValues, &Slot::glFogiv, &Slot::glFogi>(table);
  InstallParameters<DL_OP_LIGHTF, LightValues, &Slot::glLightfv, &Slot::glLightf>(table);
  InstallParameters<DL_OP_LIGHTI, LightValues, &Slot::glLightiv, &Slot::glLighti>(table);
  InstallParameters<DL_OP_LIGHT_MODELF, LightModelValues, &Slot::glLightModelfv, &Slot::glLightModelf>(table);
  InstallParameters<DL_OP_LIGHT_MODELI, LightModelValues, &Slot::glLightModeliv, &Slot::glLightModeli>(table);
  InstallParameters<DL_OP_MATERIALF, MaterialValues, &Slot::glMaterialfv, &Slot::glMaterialf>(table);
  InstallParameters<DL_OP_MATERIALI, MaterialValues, &Slot::glMaterialiv, &Slot::glMateriali>(table);
  InstallParameters<DL_OP_TEX_PARAMETERF, TexParameterValues, &Slot::glTexParameterfv, &Slot::glTexParameterf>(table);
  InstallParameters<DL_OP_TEX_PARAMETERI, TexParameterValues, &Slot::glTexParameteriv, &Slot::glTexParameteri>(table);
  InstallParameters<DL_OP_TEX_ENVF, TexEnvValues, &Slot::glTexEnvfv, &Slot::glTexEnvf>(table);
  InstallParameters<DL_OP_TEX_ENVI, TexEnvValues, &Slot::glTexEnviv, &Slot::glTexEnvi>(table);
  // Texture coordinate generation comes in doubles too, and hence has three opcodes.
  InstallParameters<DL_OP_TEX_GEND, TexGenValues, &Slot::glTexGendv, &Slot::glTexGend>(table);
  InstallParameters<DL_OP_TEX_GENF, TexGenValues, &Slot::glTexGenfv, &Slot::glTexGenf>(table);
  InstallParameters<DL_OP_TEX_GENI, TexGenValues, &Slot::glTexGeniv, &Slot::glTexGeni>(table);
  InstallParameters<DL_OP_POINT_PARAMETERF, PointValues, &Slot::glPointParameterfvARB, &Slot::glPointParameterfARB>(
      table);
  InstallParameters<DL_OP_POINT_PARAMETERI, PointValues, &Slot::glPointParameterivNV, &Slot::glPointParameteriNV>(
      table);
  InstallParameters<DL_OP_TEX_BUMP_PARAMETERF, BumpValues, &Slot::glTexBumpParameterfvZRV>(table);
  InstallParameters<DL_OP_TEX_BUMP_PARAMETERI, BumpValues, &Slot::glTexBumpParameterivZRV>(table);
  table.glClipPlane = DlClipPlane;
}

void InstallArrays(DispatchTable& table) {
  // The value type is deduced from the slot. The three pixel map commands keep separate opcodes
  // because their values are recorded in their own type.
  table.glPixelMapfv = DlPixelMap<DL_OP_PIXEL_MAPF, &Slot::glPixelMapfv>;
  table.glPixelMapuiv = DlPixelMap<DL_OP_PIXEL_MAPUI, &Slot::glPixelMapuiv>;
  table.glPixelMapusv = DlPixelMap<DL_OP_PIXEL_MAPUS, &Slot::glPixelMapusv>;
  // Weights are recorded as given, in eight types with an opcode for each; nothing is normalised
  // or converted to float at this point.
  table.glWeightbvARB = DlWeights<DL_OP_WEIGHTB, &Slot::glWeightbvARB>;
  table.glWeightsvARB = DlWeights<DL_OP_WEIGHTS, &Slot::glWeightsvARB>;
  table.glWeightivARB = DlWeights<DL_OP_WEIGHTI, &Slot::glWeightivARB>;
  table.glWeightfvARB = DlWeights<DL_OP_WEIGHTF, &Slot::glWeightfvARB>;
  table.glWeightdvARB = DlWeights<DL_OP_WEIGHTD, &Slot::glWeightdvARB>;
  table.glWeightubvARB = DlWeights<DL_OP_WEIGHTUB, &Slot::glWeightubvARB>;
  table.glWeightusvARB = DlWeights<DL_OP_WEIGHTUS, &Slot::glWeightusvARB>;
  table.glWeightuivARB = DlWeights<DL_OP_WEIGHTUI, &Slot::glWeightuivARB>;
  // These commands pass kLeftOut, so the count is recorded and room is reserved, but the values
  // are not taken from the application.
  table.reservedSlot687 = DlCountedArray<DL_OP_RESERVED_SLOT_687, &Slot::reservedSlot687, Elements::kLeftOut>;
  table.reservedSlot688 = DlCountedArray<DL_OP_RESERVED_SLOT_688, &Slot::reservedSlot688, Elements::kLeftOut>;
  table.reservedSlot689 = DlCountedArray<DL_OP_RESERVED_SLOT_689, &Slot::reservedSlot689, Elements::kLeftOut>;
  table.glPrioritizeTextures = DlPrioritizeTextures;
  table.glCallLists = DlCallLists;
}

}  // namespace

void InstallVariableCompileEntries(DispatchTable& table) {
  InstallNamedParameters(table);
  InstallArrays(table);
}

}  // namespace zrv::gl
