#include "opengl/layers/g3/pixel/pixel_procs.h"

#include "opengl/base/driver.h"
#include "opengl/context/context.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/pixel/accum.h"
#include "opengl/layers/g3/pixel/bitmaps.h"
#include "opengl/layers/g3/pixel/depth_clear.h"
#include "opengl/layers/g3/pixel/draw_pixels.h"
#include "opengl/layers/g3/pixel/draw_pixels_stream.h"
#include "opengl/layers/g3/pixel/read_pixels.h"
#include "opengl/layers/g3/pixel/surface_copies.h"
#include "opengl/layers/g3/programs/fragment_stage.h"
#include "opengl/layers/g3/programs/pixel_shader_memory.h"
#include "opengl/layers/g3/surface/clear_point.h"
#include "opengl/layers/g3/texture/tex_env_shader.h"
#include "opengl/layers/g3/validate/validate_state.h"
#include "opengl/state/buffer_set_format.h"
#include "opengl/state/channel_format.h"
#include "opengl/state/drawable_layer.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/shader_settings.h"

namespace zrv::gl {
namespace {

// Wider than 32 bits a pixel, a double-buffered format draws to front and back through two colour outputs.
constexpr int32_t kOneOutputBits = 32;

}  // namespace

void G3InstallPixelProcs(GlContext& ctx) {
  ctx.layerSurfaces->EmitSurfaceCopy = G3EmitSurfaceCopy;
  ctx.layerSurfaces->FillBufferRect = G3FillBufferRect;
  ctx.layerSurfaces->Clear = G3Clear;
  ctx.layerSurfaces->InvalidateFastDepthClear = G3InvalidateFastDepthClear;
  ctx.layerSurfaces->DrawScreenQuad = G3DecompressDepthRegion;
  ctx.layerSurfaces->GetPreferredPixelFormat = G3GetPreferredPixelFormat;
  // Pixel draws go through the stream buffer unless the options leave them to the rectangle procedure.
  ctx.layerSurfaces->DrawPixels = HasCapability(kCapsGenericPixelPaths) ? G3DrawPixels : G3DrawPixelsDirect;
  ctx.layerSurfaces->CopyPixels = G3CopyPixels;
  ctx.layerSurfaces->GetDepthAddress = ctx.layerSurfaces->GetStencilAddress = G3GetDepthAddress;
  // The display driver's read first, unless the options leave reads to the engine alone, or to the software path.
  if (!HasCapability(kCapsGenericPixelPaths)) {
    ctx.layerSurfaces->ReadPixels = G3ReadPixelsDirect;
  } else if (!HasCapability(kCapsNoLayerReadPixels)) {
    ctx.layerSurfaces->ReadPixels = G3ReadPixels;
  }
  const ChannelFormat& format = *ctx.channelFormat;
  const bool wide = format.redBits + format.greenBits + format.blueBits + format.alphaBits > kOneOutputBits;
  ctx.layerValidation->SetDrawBufferFrontAndBack =
      wide && ctx.bufferSetFormat->doubleBuffered ? G3SetDrawBufferFrontAndBack : nullptr;
  // The setting that has newly generated programs optimised covers the pixel shaders as well as the vertex code.
  G3TexEnvContext& texEnv = *G3(ctx).texEnv;
  texEnv.shaderOptimizeEnabled = ctx.shaderSettings->vertexShaderPostOptimize;
  texEnv.outputs.secondFormatVariant = HasCapability(kCapsAlternateColorFormats);
  G3InstallFragmentStageProcs(ctx);
  G3InstallBitmapProcs(ctx);
  G3InstallAccumProcs(ctx);
}

void G3InstallDrawablePixelProcs(Drawable& drawable) {
  DrawableLayer& layer = *drawable.layer;
  layer.BlitRectOneShot = G3RunDrawableBlit;
  layer.CopySurfaceOneShot = G3RunDrawableBlit;
  layer.BlitSurfaceOneShot = G3RunDrawableBlit;
  // The slot answers nothing: a copy whose temporary surface could not be had is left undone, as the others leave it.
  layer.BlitSurfaceInStream = [](GlContext& ctx, const SurfaceCopyRequest& request) {
    static_cast<void>(G3DrawableBlit(ctx, request));
  };
  layer.CopyTiledSurface = G3RunDrawableCopy;
  layer.InitDepthTileFlags = G3ClearDrawableZMask;
}

}  // namespace zrv::gl
