// Two draws for modelling programs, whose meshes index each attribute separately and hide some of their edges.
#include "opengl/base/current_context.h"
#include "opengl/base/vector.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/primitive_check.h"
#include "opengl/core/vertex/entries.h"
#include "opengl/core/vertex/wire_triangles.h"
#include "opengl/state/array_state.h"
#include "opengl/state/dispatch_table.h"

namespace zrv::gl {
namespace {

// A mesh keeps three floats for every element of every attribute, whatever the array's declared layout.
const GLfloat* MeshElement(const void* elements, ptrdiff_t index) {
  return static_cast<const GLfloat*>(elements) + index * std::tuple_size_v<Vec3>;
}

void CoreDrawElementsQVL(GLenum mode, GLsizei count, const GLuint* vertexIndices, const GLuint* normalIndices,
                         const GLuint* texCoordIndices) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  // Without positions there is nothing to draw, as for the other draws.
  if (vertexIndices == nullptr || !HasBit(ctx.arrays->EnabledArrays, kVertexArray)) return;
  const DispatchTable& gl = *ctx.immediate;
  const auto& records = ctx.arrays->ArrayRecords;
  const bool normals = normalIndices && HasBit(ctx.arrays->EnabledArrays, kNormalArray);
  const bool texCoords = texCoordIndices && HasBit(ctx.arrays->EnabledArrays, kTexCoordArray);

  gl.glBegin(mode);
  for (GLsizei i = 0; i < count; ++i) {
    if (normals) gl.glNormal3fv(MeshElement(records[kNormalArray].pointer, normalIndices[i]));
    if (texCoords) gl.glTexCoord2fv(MeshElement(records[kTexCoordArray].pointer, texCoordIndices[i]));
    gl.glVertex3fv(MeshElement(records[kVertexArray].pointer, vertexIndices[i]));
  }
  gl.glEnd();
}

// Callers count on finding the polygon mode at GL_FILL afterwards.
void CoreDrawWireTrianglesQVL(GLsizei count, const void* triangles, const void* vertexCount, const GLfloat* vertices) {
  GlContext& ctx = CurrentContext();
  if (count == 0) return;
  if (const GLenum error = CheckWireTriangles(count, triangles, vertexCount, vertices); error != GL_NO_ERROR) {
    return IcdSetGlError(error);
  }
  if (RefusedInsidePrimitive(ctx)) return;
  const DispatchTable& gl = *ctx.immediate;

  gl.glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  gl.glBegin(GL_TRIANGLES);
  for (const WireTriangle& triangle : std::span(static_cast<const WireTriangle*>(triangles), size_t(count))) {
    if (triangle.flags & WireTriangle::kHidden) continue;
    for (size_t corner = 0; corner < triangle.corners.size(); ++corner) {
      gl.glEdgeFlag(HasBit(triangle.flags, corner));
      gl.glVertex3fv(MeshElement(vertices, triangle.corners[corner]));
    }
  }
  gl.glEnd();
  gl.glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

}  // namespace

void InstallMeshDrawEntries(DispatchTable& table) {
  table.glDrawElementsQVL = CoreDrawElementsQVL;
  table.glDrawWireTrianglesQVL = CoreDrawWireTrianglesQVL;
}

}  // namespace zrv::gl
