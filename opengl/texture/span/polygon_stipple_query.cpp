// glGetPolygonStipple, which packs the stored pattern as the pixel path packs an image.
#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/context/primitive_check.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/polygon_stipple_state.h"
#include "opengl/texture/image/level_transfer.h"
#include "opengl/texture/object/lifecycle.h"
#include "opengl/texture/span/image_descriptor.h"
#include "opengl/texture/span/image_transfer.h"

namespace zrv::gl {
namespace {

// The pixel transfer has no say in storing a stipple, and so none in reading it back.
void CoreGetPolygonStipple(GLubyte* mask) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;

  constexpr int32_t kSize = PolygonStippleState::kSize;
  const ImageLayout stored{.format = GL_COLOR_INDEX, .type = GL_BITMAP, .rowLength = kSize, .imageHeight = kSize};
  ImageDescriptor descriptor{.source = {stored, ctx.polygonStipple->bytes.data()}, .destination = {}};
  PixSetupPackDescriptor(ctx, descriptor, kSize, kSize, 1, GL_COLOR_INDEX, GL_BITMAP, mask);
  PixInitImageDescriptor(descriptor);
  PixComputeImageStart(descriptor);
  PixTransferImage(ctx, descriptor, false);
}

}  // namespace

void InstallPolygonStippleQuery(DispatchTable& table) { table.glGetPolygonStipple = CoreGetPolygonStipple; }

}  // namespace zrv::gl
