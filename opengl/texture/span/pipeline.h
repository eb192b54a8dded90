// The chain of stages that turns pixels of a descriptor's source layout into pixels of its destination layout. It is
// chosen once for an operation and run for every row. The frame buffer takes part as a layout like any other.
#pragma once

#include <array>

#include "opengl/texture/span/stages.h"

namespace zrv::gl {

// Rows go through in spans of this many pixels, so that what lies between two stages fits on the stack and stays in the
// cache. A multiple of 8: every span of a bitmap row begins at the same bit.
inline constexpr int32_t kSpanPixels = 256;
inline constexpr size_t kLargestPixelBytes = 4 * sizeof(float);
using SpanBuffer = std::array<std::byte, kSpanPixels * kLargestPixelBytes>;

struct PixelPipelineRequest {
  bool applyTransfer = true;
  bool sumLuminance = false;  // luminance is red + green + blue, and not red alone
};

class SpanPipeline {
 public:
  explicit SpanPipeline(const StageEnvironment& environment) : environment_(environment) {}

  // A null stage is none. One that works element by element is told how many of them a pixel has.
  void Add(SpanStage stage, int32_t countPerPixel = 1) {
    if (stage) stages_[stageCount_++] = {stage, countPerPixel};
  }

  // Whether the two layouts hold the same bytes.
  bool IsCopy() const { return stageCount_ == 0; }
  // Whether one stage takes the pixels straight from the source row to the destination row.
  bool IsLoneStage() const { return stageCount_ == 1; }

  void ConvertRow(const std::byte* in, std::byte* out, int32_t width) const;

 private:
  struct Step {
    SpanStage stage;
    int32_t countPerPixel;
  };

  void ConvertSpan(const std::byte* in, std::byte* out, size_t pixels) const;

  StageEnvironment environment_;
  size_t stageCount_ = 0;
  std::array<Step, 13> stages_{};
};

// Whether the pixel transfer, when applied, does anything to pixels of this format.
bool PixTransferChanges(const GlContext& ctx, GLenum format);

// Both layouts are complete. The pipeline refers to the descriptor, which has to outlive it.
SpanPipeline PixBuildSpanPipeline(const GlContext& ctx, const ImageDescriptor& descriptor,
                                  const PixelPipelineRequest& request = {});

}  // namespace zrv::gl
