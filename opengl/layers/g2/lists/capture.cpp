// Recording a small geometry node: the generic replay runs through the immediate entries with a dozen of them
// replaced by procedures that write the node's packets into its video buffer, exactly as sized beforehand.
#include "opengl/layers/common/list_capture.h"
#include "opengl/layers/g2/attribute_packets.h"
#include "opengl/layers/g2/draw/primitive_codes.h"
#include "opengl/layers/g2/lists/nodes.h"
#include "opengl/state/dispatch_table.h"

namespace zrv::gl {
namespace {

using namespace g2;

}  // namespace

void G2CaptureBegin(GLenum mode) { CaptureOut().Write(kTclPrimitive, kPrimitiveCodes[mode] | kStreamedPrimitive); }
void G2CaptureEnd() { CaptureOut().Write(kPrimitiveEnd, uint32_t{0}); }
void G2CaptureVertex3fv(const GLfloat* v) { CaptureFloats<3>(kPosition, v); }
void G2CaptureColor3fv(const GLfloat* v) { CaptureFloats<3>(kColor, v); }
void G2CaptureColor4fv(const GLfloat* v) { CaptureFloats<4>(kColor, v); }
void G2CaptureColor4ubv(const GLubyte* v) { CapturePackedColor(kPackedColor, v); }

namespace {

constexpr CaptureStandIns kStandIns{
    .glBegin = G2CaptureBegin,
    .glEnd = G2CaptureEnd,
    .glVertex3fv = G2CaptureVertex3fv,
    .glVertex4fv = CaptureFloatsInto<kPosition4, 4>,
    .glNormal3fv = CaptureFloatsInto<kNormal, 3>,
    .glColor3fv = G2CaptureColor3fv,
    .glColor4fv = G2CaptureColor4fv,
    .glColor4ubv = G2CaptureColor4ubv,
    .glTexCoord1fv = CaptureCoordinateSInto<kTexCoord0>,
    .glTexCoord2fv = CaptureFloatsInto<kTexCoord0, 2>,
    .glTexCoord3fv = CaptureFloatsInto<kTexCoord0, 3>,
    .glTexCoord4fv = CaptureFloatsInto<kTexCoord0, 4>,
};

}  // namespace

bool G2DrawListBlock(GlContext& ctx, ListVideoBuffer& buffer) {
  return CaptureSmallNode(ctx, buffer, kG2CapturedPrimitiveBytes, kStandIns);
}

}  // namespace zrv::gl
