// Recording a small geometry node: the generic replay runs through the immediate entries with a dozen of them
// replaced by procedures that write the node's packets into its video buffer, exactly as sized beforehand.
#include <utility>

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

// The entries that a recording borrows from the immediate table, with what stands in them meanwhile.
#define G2_CAPTURED_ENTRIES(X)                         \
  X(glBegin, G2CaptureBegin)                           \
  X(glEnd, G2CaptureEnd)                               \
  X(glVertex3fv, G2CaptureVertex3fv)                   \
  X(glVertex4fv, (CaptureFloatsInto<kPosition4, 4>))   \
  X(glNormal3fv, (CaptureFloatsInto<kNormal, 3>))      \
  X(glColor3fv, G2CaptureColor3fv)                     \
  X(glColor4fv, G2CaptureColor4fv)                     \
  X(glColor4ubv, G2CaptureColor4ubv)                   \
  X(glTexCoord1fv, CaptureCoordinateSInto<kTexCoord0>) \
  X(glTexCoord2fv, (CaptureFloatsInto<kTexCoord0, 2>)) \
  X(glTexCoord3fv, (CaptureFloatsInto<kTexCoord0, 3>)) \
  X(glTexCoord4fv, (CaptureFloatsInto<kTexCoord0, 4>))

struct CaptureEntries {
#define G2_CAPTURE_ENTRY(entry, procedure) decltype(DispatchTable::entry) entry = procedure;
  G2_CAPTURED_ENTRIES(G2_CAPTURE_ENTRY)
#undef G2_CAPTURE_ENTRY

  // Twice gives the table back what it had.
  void SwapWith(DispatchTable& table) {
#define G2_SWAP_ENTRY(entry, procedure) std::swap(table.entry, entry);
    G2_CAPTURED_ENTRIES(G2_SWAP_ENTRY)
#undef G2_SWAP_ENTRY
  }
};

}  // namespace

bool G2DrawListBlock(GlContext& ctx, ListVideoBuffer& buffer) {
  return CaptureSmallNode<CaptureEntries>(ctx, buffer, kG2CapturedPrimitiveBytes);
}

}  // namespace zrv::gl
