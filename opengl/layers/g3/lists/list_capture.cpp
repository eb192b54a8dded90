// Recording a small geometry node: the generic replay runs through the immediate entries with a dozen of them
// replaced by procedures that write the node's packets into its video buffer, exactly as sized beforehand.
#include "opengl/layers/common/list_capture.h"
#include "opengl/layers/g3/draw/stream_packets.h"
#include "opengl/layers/g3/g3_packets.h"
#include "opengl/layers/g3/input_regs.h"
#include "opengl/layers/g3/lists/list_blocks.h"
#include "opengl/state/dispatch_table.h"

namespace zrv::gl {
namespace {

using namespace g3;

}  // namespace

void G3CaptureBegin(GLenum mode) { CaptureOut().Write(vertex_input::kPrimitiveType, StreamPrimitiveCode(mode)); }
void G3CaptureEnd() { CaptureOut().Write(vertex_input::kPrimitiveEnd, uint32_t{0}); }
void G3CaptureColor3fv(const GLfloat* v) { CaptureFloats<3>(vertex_input::kColor, v); }
void G3CaptureColor4fv(const GLfloat* v) { CaptureFloats<4>(vertex_input::kColor, v); }
void G3CaptureColor4ubv(const GLubyte* v) { CapturePackedColor(vertex_input::kPackedColor, v); }
void G3CaptureVertex3fv(const GLfloat* v) { CaptureFloats<3>(vertex_input::kPosition3, v); }

namespace {

constexpr CaptureStandIns kStandIns{
    .glBegin = G3CaptureBegin,
    .glEnd = G3CaptureEnd,
    .glVertex3fv = G3CaptureVertex3fv,
    .glVertex4fv = CaptureFloatsInto<vertex_input::kPosition4, 4>,
    .glNormal3fv = CaptureFloatsInto<vertex_input::kNormal, 3>,
    .glColor3fv = G3CaptureColor3fv,
    .glColor4fv = G3CaptureColor4fv,
    .glColor4ubv = G3CaptureColor4ubv,
    .glTexCoord1fv = CaptureCoordinateSInto<vertex_input::TexCoord(0)>,
    .glTexCoord2fv = CaptureFloatsInto<vertex_input::TexCoord(0), 2>,
    .glTexCoord3fv = CaptureFloatsInto<vertex_input::TexCoord(0), 3>,
    .glTexCoord4fv = CaptureFloatsInto<vertex_input::TexCoord(0), 4>,
};

}  // namespace

bool G3DrawListBlock(GlContext& ctx, ListVideoBuffer& buffer) {
  return CaptureSmallNode(ctx, buffer, kG3CapturedPrimitiveBytes, kStandIns);
}

}  // namespace zrv::gl
