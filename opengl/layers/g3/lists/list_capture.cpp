// Recording a small geometry node: the generic replay runs through the immediate entries with a dozen of them
// replaced by procedures that write the node's packets into its video buffer, exactly as sized beforehand.
#include <utility>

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

// The entries that a recording borrows from the immediate table, with what stands in them meanwhile.
#define G3_CAPTURED_ENTRIES(X)                                        \
  X(glBegin, G3CaptureBegin)                                          \
  X(glEnd, G3CaptureEnd)                                              \
  X(glVertex3fv, G3CaptureVertex3fv)                                  \
  X(glVertex4fv, (CaptureFloatsInto<vertex_input::kPosition4, 4>))    \
  X(glNormal3fv, (CaptureFloatsInto<vertex_input::kNormal, 3>))       \
  X(glColor3fv, G3CaptureColor3fv)                                    \
  X(glColor4fv, G3CaptureColor4fv)                                    \
  X(glColor4ubv, G3CaptureColor4ubv)                                  \
  X(glTexCoord1fv, CaptureCoordinateSInto<vertex_input::TexCoord(0)>) \
  X(glTexCoord2fv, (CaptureFloatsInto<vertex_input::TexCoord(0), 2>)) \
  X(glTexCoord3fv, (CaptureFloatsInto<vertex_input::TexCoord(0), 3>)) \
  X(glTexCoord4fv, (CaptureFloatsInto<vertex_input::TexCoord(0), 4>))

struct CaptureEntries {
#define G3_CAPTURE_ENTRY(entry, procedure) decltype(DispatchTable::entry) entry = procedure;
  G3_CAPTURED_ENTRIES(G3_CAPTURE_ENTRY)
#undef G3_CAPTURE_ENTRY

  // Twice gives the table back what it had.
  void SwapWith(DispatchTable& table) {
#define G3_SWAP_ENTRY(entry, procedure) std::swap(table.entry, entry);
    G3_CAPTURED_ENTRIES(G3_SWAP_ENTRY)
#undef G3_SWAP_ENTRY
  }
};

}  // namespace

bool G3DrawListBlock(GlContext& ctx, ListVideoBuffer& buffer) {
  return CaptureSmallNode<CaptureEntries>(ctx, buffer, kG3CapturedPrimitiveBytes);
}

}  // namespace zrv::gl
