// The commands that answer symbols for built-in parameters. Their values come from GL state, through the back end.
#include <algorithm>
#include <optional>

#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/core/vertex/selectors.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/shading/vshader/entries.h"
#include "opengl/shading/vshader/table.h"
#include "opengl/shading/vshader/values.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/shader_state.h"

namespace zrv::gl {
namespace {

using MaybeBuiltin = std::optional<VsBuiltin>;

// A built-in that is the same for every vertex: its storage is GL_INVARIANT_EXT, and `group` is
// the dirty bit of the GL state that feeds it. ProgBindBuiltinParameter tells parameters apart by
// key and index together, so the pair must be unique to the parameter.
constexpr VsBuiltin Invariant(uint32_t key, uint32_t index, GLenum dataType, DirtyBitA group) {
  return {key, index, dataType, GL_INVARIANT_EXT, group};
}

// The secondary colour, the fog coordinate, the weights and the point parameters are for vertex programs only, which
// bind theirs without these commands.
MaybeBuiltin PlainParameter(GLenum value) {
  // GLenum is unsigned, so a value below GL_CLIP_PLANE0 wraps to a huge number and fails the one
  // comparison that also checks the upper end. GL_CLIP_PLANE0 + 2 gives plane 2, while
  // GL_FOG_DENSITY wraps and goes on to the switch.
  if (const uint32_t plane = value - GL_CLIP_PLANE0; plane < kMaxClipPlanes) {
    return Invariant(value, plane, GL_VECTOR_EXT, DirtyBitA::kClipPlanes);
  }
  switch (value) {
    // The current vertex, normal and colour don't go through Invariant, so their symbols keep the
    // default storage of VsBuiltin.
    case GL_CURRENT_VERTEX_EXT: return VertexInputBuiltin(VS_BIND_VERTEX);
    case GL_CURRENT_NORMAL: return VertexInputBuiltin(VS_BIND_NORMAL);
    case GL_CURRENT_COLOR: return VertexInputBuiltin(VS_BIND_COLOR);
    case GL_LIGHT_MODEL_AMBIENT: return Invariant(value, 0, GL_VECTOR_EXT, DirtyBitA::kLighting);
    case GL_FOG_DENSITY:
    case GL_FOG_START:
    case GL_FOG_END: return Invariant(value, 0, GL_SCALAR_EXT, DirtyBitA::kFog);
    case GL_FOG_COLOR: return Invariant(value, 0, GL_VECTOR_EXT, DirtyBitA::kFog);
    case GL_MODELVIEW_MATRIX:
    case GL_PROJECTION_MATRIX:
    case GL_MVP_MATRIX_EXT: return Invariant(value, 0, GL_MATRIX_EXT, DirtyBitA::kTransform);
    default: return std::nullopt;
  }
}

MaybeBuiltin LightParameter(GLenum light, GLenum value) {
  const uint32_t index = light - GL_LIGHT0;
  // GL numbers the light properties without gaps from GL_AMBIENT to GL_QUADRATIC_ATTENUATION, so
  // two comparisons cover them. A light below GL_LIGHT0 wraps to a large index and is refused as
  // well.
  if (index >= kMaxLights || value < GL_AMBIENT || value > GL_QUADRATIC_ATTENUATION) return std::nullopt;
  // Ambient, diffuse, specular, position and spot direction come first in GL's numbering and are
  // vectors. The spot exponent, the cutoff and the three attenuation factors follow and are
  // scalars.
  return Invariant(value, index, value <= GL_SPOT_DIRECTION ? GL_VECTOR_EXT : GL_SCALAR_EXT, DirtyBitA::kLighting);
}

MaybeBuiltin MaterialParameter(GLenum face, GLenum value) {
  // GL_FRONT_AND_BACK is refused, since a symbol stands for the value of one face.
  if (face != GL_FRONT && face != GL_BACK) return std::nullopt;
  const bool front = face == GL_FRONT;
  if (value == GL_SHININESS) return VertexInputBuiltin(front ? VS_BIND_FRONT_SHININESS : VS_BIND_BACK_SHININESS);

  // GL_EMISSION is not numbered next to the other three, so the place in this array serves as the
  // offset. The order must match that of the VS_BIND keys after each face's ambient key:
  // GL_SPECULAR is at 2 and gives ambient + 2. A value that is not found gives 4, the array's
  // size.
  constexpr std::array<GLenum, 4> kColors{GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION};
  const auto color = static_cast<uint32_t>(std::ranges::find(kColors, value) - kColors.begin());
  if (color == kColors.size()) return std::nullopt;
  return VertexInputBuiltin((front ? VS_BIND_FRONT_AMBIENT : VS_BIND_BACK_AMBIENT) + color);
}

// A plain number is no name for a unit here.
std::optional<uint32_t> DecodeUnit(GLenum unit) {
  if (unit < kTextureUnitSlots) return std::nullopt;
  return DecodeTextureUnit(unit, CurrentContext().coordUnitCounts->MaxTextureCoordUnits);
}

MaybeBuiltin TexGenParameter(GLenum unit, GLenum coord, GLenum value) {
  const std::optional<uint32_t> index = DecodeUnit(unit);
  if (!index || coord < GL_S || coord > GL_Q || (value != GL_EYE_PLANE && value != GL_OBJECT_PLANE))
    return std::nullopt;
  // The key carries the kind of plane and the coordinate, and the index carries the unit. GL_T of
  // the object plane on unit 1 becomes key VS_BIND_OBJECT_PLANE + 1 with index 1, so each kind
  // needs four consecutive keys.
  const uint32_t planes = value == GL_EYE_PLANE ? VS_BIND_EYE_PLANE : VS_BIND_OBJECT_PLANE;
  return Invariant(planes + (coord - GL_S), *index, GL_VECTOR_EXT, DirtyBitA::kTexGen);
}

MaybeBuiltin TextureUnitParameter(GLenum unit, GLenum value) {
  const std::optional<uint32_t> index = DecodeUnit(unit);
  // Both answers need a decoded unit. An unknown unit and an unknown name end alike in nullopt,
  // which BindCommand reports as GL_INVALID_ENUM.
  if (index && value == GL_CURRENT_TEXTURE_COORDS) return VertexInputBuiltin(VS_BIND_TEXCOORD, *index);
  if (index && value == GL_TEXTURE_MATRIX) return Invariant(value, *index, GL_MATRIX_EXT, DirtyBitA::kTransform);
  return std::nullopt;
}

// Makes a GL command out of a decoder. The types of the arguments are deduced from the dispatch
// table's function pointer, so a decoder must take the same number of enumerants as its command.
// Decoding comes before ProgBindBuiltinParameter takes the lock, and a refused enumerant adds no
// symbol.
template <auto kDecode, typename... Enumerants>
GLuint BindCommand(Enumerants... enumerants) {
  if (const MaybeBuiltin parameter = kDecode(enumerants...))
    return ProgBindBuiltinParameter(CurrentContext(), *parameter);
  IcdSetGlError(GL_INVALID_ENUM);
  return 0;
}

// Adds the global symbol and records on it which state it follows. Answers 0 if the symbol could
// not be added. The caller holds the lock, as the list belongs to a table that contexts may share.
GLuint AddBoundSymbol(GlContext& ctx, const VsBuiltin& parameter) {
  VsSymbolList& globals = GlobalSymbols(ctx);
  VsSymbol* symbol = globals.Find(ProgAddSymbol(ctx, globals, {parameter.dataType, parameter.storage}, 0));
  if (!symbol) return 0;
  symbol->valueLocked = true;
  symbol->bindingKey = parameter.key;
  symbol->bindingIndex = parameter.index;
  symbol->bindingDirtyMask = parameter.dirtyMask;
  return symbol->id;
}

}  // namespace

VsBuiltin VertexInputBuiltin(uint32_t key, uint32_t unit) {
  VsBuiltin input{key, unit};
  // Shininess and the fog coordinate are single numbers; the other inputs keep the default data
  // type.
  if (key == VS_BIND_FRONT_SHININESS || key == VS_BIND_BACK_SHININESS || key == VS_BIND_FOG_COORD) {
    input.dataType = GL_SCALAR_EXT;
  }
  // Relies on the material keys being consecutive, from the front ambient colour to the back
  // shininess. These inputs can also change through the material state, hence the dirty bit.
  if (key >= VS_BIND_FRONT_AMBIENT && key <= VS_BIND_BACK_SHININESS) input.dirtyMask = DirtyBitA::kMaterial;
  return input;
}

// Binding the same parameter again answers the symbol it already has, so a parameter gets one
// symbol for each table, however many shaders use it.
GLuint ProgBindBuiltinParameter(GlContext& ctx, const VsBuiltin& parameter) {
  const HardwareLock lock(ctx.SharesObjects);
  if (!lock) return 0;
  auto& buckets = ctx.vertexShader->vsTable->bindingBuckets;
  // Different pairs can meet in one bucket: key k with index 1 and key k + 1 with index 0 have the
  // same sum. The search therefore compares both fields. `head` is a reference, so assigning to it
  // changes the bucket itself.
  Owned<VsParameterBinding>& head = buckets[(parameter.key + parameter.index) % buckets.size()];
  for (const VsParameterBinding* node = head.get(); node; node = node->next.get()) {
    if (node->key == parameter.key && node->index == parameter.index) return node->symbolId;
  }

  // The node is allocated before the symbol, so running out of memory here leaves no symbol that
  // the buckets don't know. If the symbol fails instead, the node is freed on return.
  Owned<VsParameterBinding> node = MakeOwned<VsParameterBinding>();
  const GLuint id = node ? AddBoundSymbol(ctx, parameter) : 0;
  if (id == 0) {
    IcdSetGlError(GL_OUT_OF_MEMORY);
    return 0;
  }
  *node = {parameter.key, parameter.index, id, std::move(head)};
  // The old chain has already moved into the new node's `next`. Assigning to `head` before that
  // would free the chain and forget its bindings.
  head = std::move(node);
  return id;
}

void InstallParameterBindingEntries(DispatchTable& table) {
  table.glBindParameterEXT = BindCommand<PlainParameter>;
  table.glBindLightParameterEXT = BindCommand<LightParameter>;
  table.glBindMaterialParameterEXT = BindCommand<MaterialParameter>;
  table.glBindTexGenParameterEXT = BindCommand<TexGenParameter>;
  table.glBindTextureUnitParameterEXT = BindCommand<TextureUnitParameter>;
}

}  // namespace zrv::gl
