#include "opengl/swrast/stages.h"

#include <algorithm>
#include <bit>

#include "common/numeric.h"
#include "opengl/base/empty_proc.h"
#include "opengl/context/context.h"
#include "opengl/core/query/fog.h"
#include "opengl/core/state/draw_buffers.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/state/alpha_test_table.h"
#include "opengl/state/buffer_set.h"
#include "opengl/state/color_buffer_record.h"
#include "opengl/state/color_mode_format.h"
#include "opengl/state/color_scaling.h"
#include "opengl/state/depth_buffer_record.h"
#include "opengl/state/draw_buffer_state.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/object_state.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/state/polygon_stipple_state.h"
#include "opengl/state/stencil_buffer_record.h"
#include "opengl/state/surface_selection.h"
#include "opengl/swrast/buffers/access.h"
#include "opengl/swrast/buffers/fused_span.h"
#include "opengl/swrast/buffers/stencil.h"
#include "opengl/swrast/float4.h"
#include "opengl/swrast/programs/fragment_program.h"
#include "opengl/swrast/raster/line.h"
#include "opengl/swrast/raster/shading.h"
#include "opengl/swrast/texturing.h"

namespace zrv::gl {
namespace {

// Calls `visit(record)` for every buffer that the draw buffers name and that has memory, in the order of their bits.
template <typename Visitor>
void SwForEachDrawnBuffer(GlContext& ctx, Visitor visit) {
  for (uint32_t buffers = ctx.surfaces->DrawSurfaceMask; buffers != 0; buffers &= buffers - 1) {
    SwColorBufferRecord& record = CoreColorRecordOf(ctx, buffers & -buffers);
    if (record.buffer) visit(record);
  }
}

// The same for the buffers that draw buffer `slot` names.
template <typename Visitor>
void SwForEachBufferOfSlot(GlContext& ctx, uint32_t slot, Visitor visit) {
  const uint32_t named = CoreBuffersOf(ctx, ctx.drawBuffers->resolved[slot]);
  for (uint32_t buffers = ctx.surfaces->DrawSurfaceMask & named; buffers != 0; buffers &= buffers - 1) {
    SwColorBufferRecord& record = CoreColorRecordOf(ctx, buffers & -buffers);
    if (record.buffer) visit(record);
  }
}

// A program that writes several colours gives draw buffer n its output n, where more than the first draw buffer is
// named; otherwise its one colour goes to every buffer.
bool WritesEachOutput(const GlContext& ctx) {
  return (SwProgramColorOutputs(ctx) & ~1u) != 0 && (ctx.drawBuffers->DrawBufferMask & ~1u) != 0;
}

bool PassesAlphaTest(const AlphaTestTable& table, float alpha) {
  static_assert(AlphaTestTable::kLevels == UINT8_MAX + 1);
  return table.passes[SaturatingCast<uint8_t>(alpha * table.levelScale)];
}

bool PolygonStipple(GlContext& ctx) {
  SwSpan& span = ctx.pipeline->span;
  const uint32_t pattern = SwStippleFrom(ctx, span.x, span.y);
  for (uint32_t& word : span.mask.Words()) word &= pattern;
  return span.mask.Empty();
}

// Calls `visit(fragment colour, value)` for the live fragments, with a value that changes linearly along the span.
template <typename Visitor>
void Interpolate(SwSpan& span, const Color& start, const Color& change, Visitor visit) {
  span.mask.ForEachRun([&span, visit, origin = ToFloat4(start), step = ToFloat4(change)](int32_t first, int32_t count) {
    Float4 value = origin + step * static_cast<float>(first);
    for (Color& color : std::span(&span.colors[first], count)) {
      visit(color, value);
      value += step;
    }
  });
}

// Flat shading has no change.
bool InterpolateColor(GlContext& ctx) {
  SwSpan& span = ctx.pipeline->span;
  Interpolate(span, span.color, span.dColorDx, [](Color& color, Float4 value) { color = ToVec4(value); });
  return false;
}

bool SumColors(GlContext& ctx) {
  SwSpan& span = ctx.pipeline->span;
  Interpolate(span, span.secondaryColor, span.dSecondaryColorDx,
              [maximum = ToFloat4(ctx.scaling->bufferScale)](Color& color, Float4 secondary) {
                color = ToVec4(Min(ToFloat4(color) + secondary, maximum));
              });
  return false;
}

// The fog hint changes without validation, so each span looks at it afresh, as the planes that it was stepped on did.
bool Fog(GlContext& ctx) { return FogsByDistance(ctx) ? CoreFogSpanDistance(ctx) : CoreFogSpanFactor(ctx); }

bool AlphaTest(GlContext& ctx) {
  SwSpan& span = ctx.pipeline->span;
  return span.mask.KeepIf([&](int32_t i) { return PassesAlphaTest(*ctx.alphaTest, span.colors[i][kAlpha]); });
}

bool CountSamples(GlContext& ctx) {
  uint32_t& count = ctx.pipeline->samplesPassed;
  for (const uint32_t word : ctx.pipeline->span.mask.Words()) count += std::popcount(word);
  return false;
}

bool WriteDrawBuffer(GlContext& ctx) {
  SwColorBufferRecord& record = *ctx.surfaces->DrawSurfaces[0];
  record.WriteSpan(record, ctx.pipeline->span);
  return false;
}

// Each buffer blends with what it holds itself, and the span's colours stay as they were for the next.
bool WriteEveryDrawnBuffer(GlContext& ctx) {
  SwForEachDrawnBuffer(ctx, [&](SwColorBufferRecord& record) { record.WriteSpan(record, ctx.pipeline->span); });
  return false;
}

// Draw buffer n takes output n, each buffer blending with its own pixels. The span holds output 0, and is given the
// others in turn by running the program again on its fragments, which the tests have left, and the coverage stage
// of a smoothed line again on those colours.
template <bool kSmoothLine>
bool WriteEachOutput(GlContext& ctx) {
  SwSpan& span = ctx.pipeline->span;
  for (uint32_t slot = 0; slot < kDrawBufferSlots; ++slot) {
    if (!HasBit(ctx.drawBuffers->DrawBufferMask, slot)) continue;
    if (slot > 0) {
      span.mask.ForEachRun([&](int32_t first, int32_t count) {
        std::array<SwProgramOutputs, FragmentMask::kWordBits> outputs;
        SwFragmentProgramOutputs(ctx, first, count, outputs.data());
        for (int32_t lane = 0; lane < count; ++lane) span.colors[first + lane] = outputs[lane][slot];
      });
      if constexpr (kSmoothLine) SwLineCoverage(ctx);
    }
    SwForEachBufferOfSlot(ctx, slot, [&](SwColorBufferRecord& record) { record.WriteSpan(record, span); });
  }
  return false;
}

// Whether the draw buffers name other buffers than the first draw buffer's alone: front and back, both eyes, or
// several draw buffers, the first of which may be none.
bool DrawsSeveralBuffers(const GlContext& ctx) {
  const SurfaceSelection& surfaces = *ctx.surfaces;
  return surfaces.DrawSurfaceMask != 0 && (std::popcount(surfaces.DrawSurfaceMask) > 1 || !surfaces.DrawSurfaces[0]);
}

void AddDepthAndStencil(const SwPipelineState& pipeline, SwStageList& list) {
  if (pipeline.Has(RASTER_STENCIL_TEST)) {
    list.Add(SwSpanStencilTest);
    list.Add(pipeline.Has(RASTER_DEPTH_TEST) ? SwSpanDepthStencilTest : SwSpanStencilPass);
  } else if (pipeline.Has(RASTER_DEPTH_TEST)) {
    list.Add(pipeline.DepthTestProc);
  }
}

// A program takes the place of texturing and colour sum. The pipeline's fog is off under an ARB program, which has
// fog options of its own instead, and follows a shader.
void AddShading(const GlContext& ctx, SwStageList& list) {
  const SwPipelineState& pipeline = *ctx.pipeline;
  list.Add(InterpolateColor);
  if (SwRunsFragmentProgram(ctx)) {
    list.Add(SwSpanFragmentProgram);
  } else {
    if (pipeline.texturedUnits) list.Add(SwPickTextureStage(ctx));
    if (pipeline.Has(RASTER_SECONDARY_COLOR)) list.Add(SumColors);
  }
  if (pipeline.Has(RASTER_FOG)) list.Add(Fog);
}

// Fragments whose depths a program gave go through the tests one by one, as single fragments do, with the colours
// of the program's other outputs where the write takes them.
bool DeliverEachFragment(GlContext& ctx) {
  SwSpan& span = ctx.pipeline->span;
  const bool eachOutput = WritesEachOutput(ctx);
  span.mask.ForEachRun([&](int32_t first, int32_t count) {
    std::array<SwProgramOutputs, FragmentMask::kWordBits> outputs;
    if (eachOutput) SwFragmentProgramOutputs(ctx, first, count, outputs.data());
    for (int32_t lane = 0; lane < count; ++lane) {
      const int32_t i = first + lane;
      const PixelPosition pixel = span.PixelAt(i);
      if (eachOutput) ctx.pipeline->programOutputs = outputs[lane];
      DeliverFragment(ctx, {pixel.x, pixel.y, span.depths[i], span.colors[i]});
    }
  });
  return true;
}

// The index into SW_FRAGMENT_TESTS.
constexpr size_t kTestsAlpha = 1;
constexpr size_t kTestsStencil = 2;
constexpr size_t kTestsDepth = 4;

template <size_t kTests>
void TestFragment(SwColorBufferRecord& record, const SwFragment& fragment) {
  GlContext& ctx = *record.context;
  SwStencilBufferRecord& stencil = ctx.buffers->stencil;
  SwDepthBufferRecord& depth = ctx.buffers->depth;
  const auto updateStencil = [&](const SwStencilBufferRecord::Table& op) {
    if (kTests & kTestsStencil) SwApplyStencilOp(stencil, op, fragment.x, fragment.y);
  };

  if (!SwScissorRect(ctx).Contains(fragment.x, fragment.y)) return;
  if ((kTests & kTestsAlpha) && !PassesAlphaTest(*ctx.alphaTest, fragment.color[kAlpha])) return;
  if ((kTests & kTestsStencil) && !SwTestStencil(stencil, fragment.x, fragment.y)) {
    return updateStencil(stencil.Tables().stencilFailTable);
  }
  if ((kTests & kTestsDepth) && !depth.DepthPixelTest(depth, fragment.x, fragment.y, fragment.z)) {
    return updateStencil(stencil.Tables().depthFailTable);
  }
  updateStencil(stencil.Tables().depthPassTable);
  if (ctx.pipeline->countsSamples) ++ctx.pipeline->samplesPassed;
  ctx.pipeline->FragmentProcUnclipped(record, fragment);
}

constexpr std::array<SwFragmentProc, 8> SW_FRAGMENT_TESTS{TestFragment<0>, TestFragment<1>, TestFragment<2>,
                                                          TestFragment<3>, TestFragment<4>, TestFragment<5>,
                                                          TestFragment<6>, TestFragment<7>};

void WriteFragment(SwColorBufferRecord& record, const SwFragment& fragment) { record.WritePixel(record, fragment); }

void WriteFragmentToEveryDrawnBuffer(SwColorBufferRecord& active, const SwFragment& fragment) {
  SwForEachDrawnBuffer(*active.context, [&](SwColorBufferRecord& record) { WriteFragment(record, fragment); });
}

// Draw buffer n takes output n of the program, which waits in the pipeline.
void WriteFragmentOutputs(SwColorBufferRecord& active, const SwFragment& fragment) {
  GlContext& ctx = *active.context;
  for (uint32_t slot = 0; slot < kDrawBufferSlots; ++slot) {
    if (!HasBit(ctx.drawBuffers->DrawBufferMask, slot)) continue;
    SwFragment output = fragment;
    if (slot > 0) output.color = ctx.pipeline->programOutputs[slot];
    SwForEachBufferOfSlot(ctx, slot, [&](SwColorBufferRecord& record) { WriteFragment(record, output); });
  }
}

bool TestsAlpha(const GlContext& ctx) {
  return ctx.pipeline->Has(RASTER_ALPHA_TEST) && !ctx.colorModeFormat->colorIndex;
}

}  // namespace

void SwPickFragmentStages(GlContext& ctx) {
  SwStageList& list = ctx.pipeline->fragmentStages;
  list.Clear();
  SwForgetLaneProgram(ctx);
  if (ctx.pipeline->Has(RASTER_STIPPLE)) list.Add(PolygonStipple);
  SwAddFragmentStages(ctx, list);
  ctx.pipeline->fusedSpanProc = SwPickFusedSpan(ctx);
}

void SwAddFragmentStages(const GlContext& ctx, SwStageList& list, SwStage coverage) {
  // Hidden fragments need no colour, unless it is their colour that decides whether they reach the depth test.
  // A program may kill fragments, which then must leave the depth and stencil buffers alone.
  const bool testsEarly = !coverage && !TestsAlpha(ctx) && !SwRunsFragmentProgram(ctx);
  if (testsEarly) AddDepthAndStencil(*ctx.pipeline, list);
  AddShading(ctx, list);
  if (coverage) list.Add(coverage);
  if (SwProgramWritesDepth(ctx)) return list.Add(DeliverEachFragment);
  if (TestsAlpha(ctx)) list.Add(AlphaTest);
  if (!testsEarly) AddDepthAndStencil(*ctx.pipeline, list);
  if (ctx.pipeline->countsSamples) list.Add(CountSamples);

  if (WritesEachOutput(ctx)) {
    list.Add(coverage == SwLineCoverage ? WriteEachOutput<true> : WriteEachOutput<false>);
  } else if (DrawsSeveralBuffers(ctx)) {
    list.Add(WriteEveryDrawnBuffer);
  } else if (ctx.surfaces->DrawSurfaces[0]) {
    list.Add(WriteDrawBuffer);
  }
}

void SwPickFragmentProc(GlContext& ctx) {
  SwPipelineState& pipeline = *ctx.pipeline;
  pipeline.countsSamples = ctx.features->occlusionTestActive || ctx.objects->activeQuery != 0;
  pipeline.FragmentProc =
      SW_FRAGMENT_TESTS[(TestsAlpha(ctx) ? kTestsAlpha : 0) | (pipeline.Has(RASTER_STENCIL_TEST) ? kTestsStencil : 0) |
                        (pipeline.Has(RASTER_DEPTH_TEST) ? kTestsDepth : 0)];
  if (WritesEachOutput(ctx)) {
    pipeline.FragmentProcUnclipped = WriteFragmentOutputs;
  } else if (DrawsSeveralBuffers(ctx)) {
    pipeline.FragmentProcUnclipped = WriteFragmentToEveryDrawnBuffer;
  } else if (ctx.surfaces->DrawSurfaces[0]) {
    pipeline.FragmentProcUnclipped = WriteFragment;
  } else {
    pipeline.FragmentProcUnclipped = CoreEmptyProc;
  }
}

bool SwShadeSpan(GlContext& ctx) {
  SwStageList list;
  AddShading(ctx, list);
  list.Run(ctx);
  return ctx.pipeline->span.mask.Empty();
}

uint32_t SwStippleFrom(const GlContext& ctx, int32_t x, int32_t y) {
  constexpr int32_t kWrap = PolygonStippleState::kSize - 1;
  static_assert((kWindowOrigin & kWrap) == 0);
  const Drawable& drawable = *ctx.drawable;
  const int32_t row = drawable.yInverted ? drawable.height - 1 - y : y;
  return std::rotl(ctx.polygonStipple->rows[row & kWrap], x & kWrap);
}

float SwMergeCoverage(float index, float coverage) {
  constexpr int32_t kCoverageBits = 15;
  return static_cast<float>((SaturatingCast<int32_t>(index) & ~kCoverageBits) |
                            SaturatingCast<int32_t>(coverage * kCoverageBits + 0.5f));
}

void SwCoverFragment(GlContext& ctx, SwFragment& fragment, float coverage) {
  SwApplyCoverage(ctx, fragment.color, coverage);
  for (Color& color : ctx.pipeline->programOutputs) SwApplyCoverage(ctx, color, coverage);
}

void SwApplyCoverage(const GlContext& ctx, Color& color, float coverage) {
  if (ctx.colorModeFormat->colorIndex) {
    color[kRed] = SwMergeCoverage(color[kRed], coverage);
  } else {
    color[kAlpha] *= coverage;
  }
}

}  // namespace zrv::gl
