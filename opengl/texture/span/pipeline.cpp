/*
 * Plans the conversion of pixels from one layout to another as a short list of stages, and runs
 * that list over rows. The long route swaps the source's bytes, unpacks them to components,
 * changes these or takes them through RGBA, packs them and swaps again for the destination. The
 * builder leaves out what has no effect: equal formats and types need at most the swaps, and a
 * direct converter may replace all the stages from unpacking to packing. A row is then either
 * copied or cut into spans, which pass from stage to stage through two small buffers.
 */
#include "opengl/texture/span/pipeline.h"

#include <algorithm>

#include "opengl/context/context.h"
#include "opengl/state/proc_slots.h"
#include "opengl/texture/span/format_shapes.h"
#include "opengl/texture/span/transfer_state.h"

namespace zrv::gl {
namespace {

bool IsBumpFormat(GLenum format) { return format == GL_DUDV_ZRV || format == GL_DU8DV8_ZRV; }
bool IsLuminanceFormat(GLenum format) { return format == GL_LUMINANCE || format == GL_LUMINANCE_ALPHA; }

// Formats with one representative hold the same components in the same order.
GLenum Representative(GLenum format) {
  // Luminance is carried in red, so between GL_LUMINANCE and GL_RED the component can stay as it
  // is, without the way through RGBA.
  switch (format) {
    case GL_LUMINANCE: return GL_RED;
    case GL_LUMINANCE_ALPHA: return kFormatRedAlpha;
    case GL_DU8DV8_ZRV: return GL_DUDV_ZRV;
    default: return format;
  }
}

// Signed types hold negative values and floats hold anything; the other types need no clamp.
bool CanLeaveUnitRange(GLenum type) {
  return type == GL_BYTE || type == GL_SHORT || type == GL_INT || type == GL_FLOAT || type == kTypeHalf;
}

// The stage of the pixel transfer that has work to do on this format, if any.
SpanStage TransferStage(const PixelTransferSummary& summary, GLenum format) {
  // These formats are exempt from the pixel transfer, whatever its state. Without this test they
  // would reach the default below and be changed as colours.
  if (format == GL_INTENSITY || IsBumpFormat(format)) return nullptr;
  switch (format) {
    case GL_COLOR_INDEX: return summary.indexModified ? PixModifyIndex : nullptr;
    case GL_STENCIL_INDEX: return summary.stencilModified ? PixModifyStencil : nullptr;
    case GL_DEPTH_COMPONENT: return summary.depthModified ? PixModifyDepth : nullptr;
    default: return summary.rgbaModified ? PixModifyRgba : nullptr;
  }
}

class PipelineBuilder {
 public:
  PipelineBuilder(const GlContext& ctx, const ImageDescriptor& descriptor, const PixelPipelineRequest& request)
      : descriptor_(descriptor),
        source_(descriptor.source),
        destination_(descriptor.destination),
        transfer_(request.applyTransfer ? TransferStage(PixSummarizeTransfer(ctx), source_.format) : nullptr),
        sumsLuminance_(request.sumLuminance && IsLuminanceFormat(destination_.format)),
        pipeline_({ctx, descriptor}) {}

  // The swaps stand outside the shortcut, so they are kept when it is taken. If neither side swaps
  // and format and type agree, no stage is added and the rows are copied.
  SpanPipeline Build() {
    AddSwap(source_);
    if (!TakeShortcut()) {
      pipeline_.Add(StagesOf(source_).unpack, source_.components);
      if (IsIndexFormat(source_.format)) {
        AddIndexStages();
      } else {
        AddComponentStages();
      }
      pipeline_.Add(StagesOf(destination_).pack, destination_.components);
    }
    AddSwap(destination_);
    return pipeline_;
  }

 private:
  bool FormatsMatch() const { return Representative(source_.format) == Representative(destination_.format); }

  // The transfer clamps what it produces.
  bool Clamps() const {
    return descriptor_.clampColors && !descriptor_.rawIntegers && !transfer_ && CanLeaveUnitRange(source_.type) &&
           !IsIndexFormat(source_.format) && !IsBumpFormat(source_.format);
  }

  // Intensity feeds its component to alpha too, so its shape shows no missing alpha and it has to
  // be named here.
  bool ZeroesAlpha() const {
    return descriptor_.zeroAlpha &&
           (source_.format == GL_INTENSITY || ShapeOf(source_.format).componentOf[kAlpha] == kAbsent);
  }

  ElementStages StagesOf(const ImageLayout& layout) const {
    if (IsIndexFormat(layout.format)) return PixIndexStages(layout.type);
    return descriptor_.rawIntegers ? PixRawComponentStages(layout.type) : PixComponentStages(layout.type);
  }

  void AddSwap(const ImageLayout& layout) {
    if (layout.SwapsBytes()) pipeline_.Add(PixSwapStage(layout.elementSize), layout.components);
  }

  bool TakeShortcut() {
    if (transfer_ || Clamps()) return false;
    // A bitmap may begin within a byte, which copying whole bytes cannot allow for, so it takes
    // the long route even to another bitmap.
    if (FormatsMatch() && source_.type == destination_.type) return source_.type != GL_BITMAP;
    // A converter reads the source as it lies in memory. A swap on the destination's side is no
    // obstacle, as it follows the converter.
    if (source_.SwapsBytes() || ZeroesAlpha()) return false;
    const SpanStage converter = PixFindDirectConverter(source_, destination_);
    // The converter may be null, and the long route is then built on the same pipeline, so Add has
    // to leave the pipeline unchanged for a null stage.
    pipeline_.Add(converter);
    return converter != nullptr;
  }

  // Only a transfer from index to index uses transfer_. PixIndexToRgba does the shift and offset
  // itself, and with both they would be applied twice.
  void AddIndexStages() {
    if (IsIndexFormat(destination_.format)) return pipeline_.Add(transfer_);
    pipeline_.Add(PixIndexToRgba);
    AddReduction();
  }

  void AddComponentStages() {
    if (Clamps()) pipeline_.Add(PixClampSource, source_.components);

    // The colour transfer needs all four channels and so waits for the expansion; a depth transfer
    // works on the bare component. Without a colour transfer, matching formats are done here:
    // GL_RGB bytes to GL_RGB floats need only the clamp.
    const bool modifiesColors = transfer_ == PixModifyRgba;
    if (!modifiesColors) pipeline_.Add(transfer_);
    if (!modifiesColors && FormatsMatch()) return;

    pipeline_.Add(PixExpandStage(source_.format));
    if (modifiesColors) pipeline_.Add(transfer_);
    // After the transfer, whose alpha bias could otherwise turn the 0 into something else.
    if (ZeroesAlpha()) pipeline_.Add(PixZeroAlpha);
    AddReduction();
  }

  void AddReduction() {
    if (sumsLuminance_) pipeline_.Add(PixSumLuminance);
    pipeline_.Add(PixReduceStage(destination_.format));
  }

  const ImageDescriptor& descriptor_;
  // This and the next are declared before transfer_ and sumsLuminance_, whose initialisers read
  // them.
  const ImageLayout& source_;
  const ImageLayout& destination_;
  const SpanStage transfer_;
  const bool sumsLuminance_;
  SpanPipeline pipeline_;
};

}  // namespace

bool PixTransferChanges(const GlContext& ctx, GLenum format) {
  return TransferStage(PixSummarizeTransfer(ctx), format) != nullptr;
}

SpanPipeline PixBuildSpanPipeline(const GlContext& ctx, const ImageDescriptor& descriptor,
                                  const PixelPipelineRequest& request) {
  return PipelineBuilder(ctx, descriptor, request).Build();
}

void SpanPipeline::ConvertRow(const std::byte* in, std::byte* out, int32_t width) const {
  const ImageDescriptor& descriptor = environment_.descriptor;
  if (IsCopy()) return environment_.ctx.procs->CopyMemoryBlock(out, in, descriptor.source.BytesBefore(width));

  // A lone stage has nothing between it and the two rows.
  const int64_t spanPixels = stageCount_ == 1 ? width : kSpanPixels;
  // For a bitmap BytesBefore drops the odd bits, so each span but the first must also begin on a
  // byte, which needs a span length divisible by 8.
  for (int64_t first = 0; first < width; first += spanPixels) {
    ConvertSpan(in + descriptor.source.BytesBefore(first), out + descriptor.destination.BytesBefore(first),
                std::min(spanPixels, width - first));
  }
}

// The two buffers take turns, so a stage never writes where it reads: three stages go from in to
// the first buffer, to the second, to out. With more than one stage, pixels must not exceed
// kSpanPixels.
void SpanPipeline::ConvertSpan(const std::byte* in, std::byte* out, size_t pixels) const {
  alignas(16) std::array<SpanBuffer, 2> between;
  for (size_t i = 0; i < stageCount_; ++i) {
    std::byte* result = i + 1 == stageCount_ ? out : between[i % between.size()].data();
    // Stages count in their own units: a swap of GL_RGB shorts handles three elements a pixel, a
    // stage on whole colours one.
    stages_[i].stage(environment_, in, result, pixels * stages_[i].countPerPixel);
    in = result;
  }
}

}  // namespace zrv::gl
