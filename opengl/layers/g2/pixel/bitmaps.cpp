// Bitmaps of up to 32 rows, drawn by the polygon-stipple unit as one rectangle in window coordinates.
#include "opengl/layers/g2/pixel/bitmaps.h"

#include <algorithm>
#include <array>

#include "opengl/base/implementation_limits.h"
#include "opengl/base/limits.h"
#include "opengl/layers/common/engine_registers.h"
#include "opengl/layers/common/patch_list.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g2/state/emit.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/fragment_program_enables.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/state/raster_enables.h"
#include "opengl/state/raster_position.h"
#include "opengl/state/vertex.h"
#include "opengl/swrast/bitmap/bitmap.h"

namespace zrv::gl {
namespace {

using namespace g2;

constexpr uint32_t kBitmapRouting = unit_routing::kBitmap;
// A corner brings its position and colour; a fogged one its secondary colour and fog factor as well.
constexpr uint32_t kBitmapInputFormat = input_format::kWindowCorner;
constexpr uint32_t kFoggedBitmapInputFormat = kBitmapInputFormat | input_format::kFog;
// Three bits for each unit: a bitmap has no coordinates.
constexpr uint32_t kCoordinateFields = (1u << input_coordinates::Shift(kTextureUnits)) - 1;
constexpr uint32_t kPatternWords = 32;
// Bit 16 of the stipple control word, which a bitmap's pattern has clear.
constexpr uint32_t kBitmapClearedBit = 1u << 16;

constexpr Register kViewportXOffset{kViewport.index + 1};
constexpr Register kViewportYOffset{kViewport.index + 3};

// The stipple unit starts its pattern at the bitmap's corner.
uint32_t BitmapAlignment(int rowCount, float left, float top) {
  constexpr uint32_t kPeriod = 32;
  const auto start = [](float edge) { return static_cast<uint32_t>(-static_cast<int32_t>(edge)) % kPeriod; };
  using namespace stipple_control;
  return (static_cast<uint32_t>(rowCount) & ~(StartColumn::kMask | StartRow::kMask | kBitmapClearedBit)) |
         StartColumn::Encode(start(left)) | StartRow::Encode(start(top));
}

// A block is drawn in the raster position's colour, fogged, and through the stages after the fragment's colour: the
// bitmap's routing gives no unit a texture and runs no fragment shader.
bool EngineDrawsBitmaps(const GlContext& ctx) {
  return ctx.pipeline->texturedUnits == 0 && !ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentShading);
}

// Turns the engine over to the bitmap: no viewport offset, the rows as the stipple pattern, the corners as they come.
void WriteBitmapSetup(GlContext& ctx, PacketWriter& out, int rowCount, float left, float top, const uint32_t* rows,
                      uint32_t patternRows, bool fogged, bool patching) {
  const RegisterShadow& shadow = G2(ctx).shadow;
  out.Write(kViewportXOffset, 0u);
  out.Write(kViewportYOffset, 0u);
  if (patching) Hw(ctx).patches->Add(PatchKind::kBitmapAlignment, out.Position() + 1);
  out.Write(stipple_control::kRegister, BitmapAlignment(rowCount, left, top), 0u);
  out.Write(kTclSelect, 0u);
  out.Write(tcl_control::kRegister, shadow.tcl.control);
  out.Write(unit_routing::kRegister, kBitmapRouting);
  out.Write(input_format::kRegister, fogged ? kFoggedBitmapInputFormat : kBitmapInputFormat,
            shadow.tcl.inputFormat[1] & ~kCoordinateFields);
  out.Write(wait_until::kRegister, wait_until::k3dIdle);
  out.Put(PortHeader(kStipplePattern, patternRows));
  out.PutWords(std::span(rows, patternRows));
  // The rectangle comes unclipped, and only the scissor keeps it inside the buffer (see G2UpdateScissor): of the
  // raster switches the bitmap turns off all but that one.
  out.Write(raster_b::kRegister, shadow.rasterB & raster_b::Scissor::kMask);
}

// The rectangle's four corners, in the raster position's colour and depth.
void WriteBitmapRectangle(GlContext& ctx, PacketWriter& out, const std::array<float, 4>& edges, float z,
                          uint32_t vertexWords, bool fogged, bool patching) {
  const auto [left, right, top, bottom] = edges;
  const SwVertex& raster = ctx.raster->RasterVertex;
  const float depth = z * ctx.limits->inverseDepthMaximum * (raster.clip[kW] != 0 ? 1.0f / raster.clip[kW] : 1.0f);
  out.Put(CommandHeader(kDrawRectangle, 1 + 4 * vertexWords), kStripOfFour);
  for (const float x : {left, right}) {
    for (const float y : {top, bottom}) {
      if (patching) Hw(ctx).patches->Add(PatchKind::kWindowVertex, out.Position());
      out.Put(x, y, depth, raster.frontColor);
      if (fogged) {
        out.Put(raster.frontSecondary[kRed], raster.frontSecondary[kGreen], raster.frontSecondary[kBlue]);
        out.Put(raster.fogFactor);
      }
    }
  }
}

// Gives the engine back the context's words that the bitmap replaced.
void RestoreAfterBitmap(GlContext& ctx, PacketWriter& out) {
  const RegisterShadow& shadow = G2(ctx).shadow;
  out.Write(raster_b::kRegister, shadow.rasterB);
  out.Write(input_format::kRegister, shadow.tcl.inputFormat);
  out.Write(unit_routing::kRegister, shadow.unitRouting);
  out.Write(tcl_control::kRegister, shadow.tcl.control);
  if (HwPatchingApplies(ctx)) Hw(ctx).patches->Add(PatchKind::kViewport, out.Position() + 2);
  out.Write(kViewport, shadow.viewport.xScale, shadow.viewport.xOffset, shadow.viewport.yScale,
            shadow.viewport.yOffset);
  // The bitmap's rows took the pattern's place, and polygons that follow need it back.
  if (ctx.rasterEnables->Has(RasterEnable::kPolygonStipple)) {
    out.Write(wait_until::kRegister, wait_until::k3dIdle);
    G2EmitPolygonStipple(ctx, out);
  } else {
    out.Write(stipple_control::kRegister, shadow.stippleControl);
  }
}

}  // namespace

void G2RasterizeBitmap(GlContext& ctx, GLsizei width, GLsizei height, float xOrigin, float yOrigin, float xMove,
                       float yMove, const GLubyte* bitmap) {
  const auto rasterize = EngineDrawsBitmaps(ctx) ? SwRasterizeBitmapTiled : SwRasterizeBitmap;
  rasterize(ctx, width, height, xOrigin, yOrigin, xMove, yMove, bitmap);
}

void G2DrawBitmap(GlContext& ctx, const BitmapRecord& record, const GLubyte* bits) {
  (EngineDrawsBitmaps(ctx) ? SwDrawBitmapRecordTiled : SwDrawBitmap)(ctx, record, bits);
}

void G2DrawImageRect(GlContext& ctx, float left, float right, float top, float bottom, float z, int rowCount,
                     const uint32_t* rows) {
  G2State& state = G2(ctx);
  const bool fogged = ctx.fogEnables->Has(FogEnable::kFog);
  const uint32_t vertexWords = fogged ? 11 : 7;
  const auto patternRows = static_cast<uint32_t>(std::clamp(rowCount, 1, static_cast<int>(kPatternWords)));

  if (state.dummyTriangle) {
    PacketWriter out = ReservePackets(ctx, kG2DummyTriangleWords);
    G2WriteDummyTriangle(out);
    state.dummyTriangle = false;
  }
  PacketWriter out = ReservePackets(ctx, patternRows + 4 * vertexWords + 40 + kG2PolygonStippleWords);
  // The engine draws a window rectangle at its corners as they are given: in a buffer that the window shares with
  // the screen, the corners are moved by the window's place, as a clear's are, and no viewport offset moves them.
  const bool patching = HwPatchingApplies(ctx);
  WriteBitmapSetup(ctx, out, rowCount, left, top, rows, patternRows, fogged, patching);
  WriteBitmapRectangle(ctx, out, {left, right, top, bottom}, z, vertexWords, fogged, patching);
  RestoreAfterBitmap(ctx, out);
}

}  // namespace zrv::gl
