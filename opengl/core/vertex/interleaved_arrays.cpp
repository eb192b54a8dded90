// glInterleavedArrays.
#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/primitive_check.h"
#include "opengl/context/state_change.h"
#include "opengl/core/vertex/entries.h"
#include "opengl/state/component_types.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dispatch_table.h"

namespace zrv::gl {
namespace {

// The components of each attribute, in the order in which they lie in an element; 0 where it has none.
struct InterleavedFormat {
  // A format's offsets are summed from left to right through these counts, so a new field has to
  // stand where its data lies in the element.
  GLint texCoord;
  GLint color;
  GLint normal;
  GLint vertex;
  GLenum colorType = GL_FLOAT;
};

// Indexed by the format name less GL_V2F, so the rows must keep the order of the enumerants, which
// are consecutive. The assertion below checks the number of rows, not their order.
constexpr InterleavedFormat kFormats[] = {
    {0, 0, 0, 2},                    // GL_V2F
    {0, 0, 0, 3},                    // GL_V3F
    {0, 4, 0, 2, GL_UNSIGNED_BYTE},  // GL_C4UB_V2F
    {0, 4, 0, 3, GL_UNSIGNED_BYTE},  // GL_C4UB_V3F
    {0, 3, 0, 3},                    // GL_C3F_V3F
    {0, 0, 3, 3},                    // GL_N3F_V3F
    {0, 4, 3, 3},                    // GL_C4F_N3F_V3F
    {2, 0, 0, 3},                    // GL_T2F_V3F
    {4, 0, 0, 4},                    // GL_T4F_V4F
    {2, 4, 0, 3, GL_UNSIGNED_BYTE},  // GL_T2F_C4UB_V3F
    {2, 3, 0, 3},                    // GL_T2F_C3F_V3F
    {2, 0, 3, 3},                    // GL_T2F_N3F_V3F
    {2, 4, 3, 3},                    // GL_T2F_C4F_N3F_V3F
    {4, 4, 3, 4},                    // GL_T4F_C4F_N3F_V4F
};
static_assert(std::size(kFormats) == GL_T4F_C4F_N3F_V4F - GL_V2F + 1);

// No interleaved format carries these arrays, so choosing one turns them all off.
constexpr GLenum kNeverInterleaved[] = {GL_EDGE_FLAG_ARRAY, GL_FOG_COORDINATE_ARRAY_EXT, GL_WEIGHT_ARRAY_ARB,
                                        GL_SECONDARY_COLOR_ARRAY_EXT, GL_INDEX_ARRAY};

void CoreInterleavedArrays(GLenum formatName, GLsizei stride, const void* pointer) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  if (stride < 0) return IcdSetGlError(GL_INVALID_VALUE);
  // The subtraction is unsigned: a name below GL_V2F wraps to a huge number, and one comparison
  // rejects names on both sides of the table.
  if (formatName - GL_V2F >= std::size(kFormats)) return IcdSetGlError(GL_INVALID_ENUM);

  const InterleavedFormat& format = kFormats[formatName - GL_V2F];
  constexpr GLsizei kFloatBytes = sizeof(GLfloat);
  // Each offset is the end of the attribute before it, and an absent one adds nothing.
  // GL_T2F_C4UB_V3F has its colour at 8, its normal and position both at 12, and ends at 24.
  const GLsizei colorOffset = format.texCoord * kFloatBytes;
  const GLsizei normalOffset = colorOffset + format.color * ComponentBytes(format.colorType);
  const GLsizei vertexOffset = normalOffset + format.normal * kFloatBytes;
  // Zero means tightly packed elements. It must be replaced here, because the pointer commands
  // would take a zero as the size of their own attribute alone and not of the whole element.
  if (stride == 0) stride = vertexOffset + format.vertex * kFloatBytes;

  const DispatchTable& gl = *ctx.immediate;
  const auto* element = static_cast<const std::byte*>(pointer);
  // Answers whether the format has the attribute, so that the pointer of an array that has just
  // been disabled is left as it was.
  const auto enableIf = [&](GLenum array, GLint components) {
    (components != 0 ? gl.glEnableClientState : gl.glDisableClientState)(array);
    return components != 0;
  };
  for (const GLenum array : kNeverInterleaved) gl.glDisableClientState(array);
  if (enableIf(GL_TEXTURE_COORD_ARRAY, format.texCoord))
    gl.glTexCoordPointer(format.texCoord, GL_FLOAT, stride, element);
  if (enableIf(GL_COLOR_ARRAY, format.color)) {
    gl.glColorPointer(format.color, format.colorType, stride, element + colorOffset);
  }
  if (enableIf(GL_NORMAL_ARRAY, format.normal)) gl.glNormalPointer(GL_FLOAT, stride, element + normalOffset);
  // Every format has a position, so this needs no test.
  gl.glEnableClientState(GL_VERTEX_ARRAY);
  gl.glVertexPointer(format.vertex, GL_FLOAT, stride, element + vertexOffset);
  CoreMarkDirty(ctx, DirtyBitA::kArrays);
}

}  // namespace

void InstallInterleavedArrayEntry(DispatchTable& table) { table.glInterleavedArrays = CoreInterleavedArrays; }

}  // namespace zrv::gl
