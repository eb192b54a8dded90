// Conversions between the components of every format and RGBA.
#include <utility>

#include "opengl/texture/span/format_shapes.h"
#include "opengl/texture/span/stages.h"

namespace zrv::gl {
namespace {

template <size_t kRow>
using Components = std::array<float, kFormatShapes[kRow].components>;

// Starts from the values of absent channels, opaque black, and overwrites only what the format
// holds. A GL_LUMINANCE_ALPHA pixel {0.5, 0.25} has the row {0, 0, 0, 1} and becomes (0.5, 0.5,
// 0.5, 0.25).
template <size_t kRow>
Color Expand(const Components<kRow>& components) {
  Color color{0.0f, 0.0f, 0.0f, 1.0f};
#pragma GCC unroll 4
  for (size_t channel = 0; channel <= kAlpha; ++channel) {
    const size_t component = kFormatShapes[kRow].componentOf[channel];
    if (component != kAbsent) color[channel] = components[component];
  }
  return color;
}

// The inverse of Expand for one row. Where a component feeds several channels the others are
// dropped: GL_INTENSITY keeps red and loses green, blue and alpha.
template <size_t kRow>
Components<kRow> Reduce(const Color& color) {
  return [&]<size_t... kComponents>(std::index_sequence<kComponents...>) {
    return Components<kRow>{std::get<kFormatShapes[kRow].ChannelOf(kComponents)>(color)...};
  }
  (std::make_index_sequence<kFormatShapes[kRow].components>{});
}

struct FormatStages {
  SpanStage expand;
  SpanStage reduce;
};

// In the row order of kFormatShapes, so that ShapeIndexOf finds a format's stages as well as its
// shape.
constexpr auto kFormatStages = []<size_t... kRows>(std::index_sequence<kRows...>) {
  return std::array{FormatStages{MapSpan<Components<kRows>, Expand<kRows>>, MapSpan<Color, Reduce<kRows>>}...};
}
(std::make_index_sequence<kFormatShapes.size()>{});

}  // namespace

SpanStage PixExpandStage(GLenum format) {
  return format == GL_RGBA ? nullptr : kFormatStages[ShapeIndexOf(format)].expand;
}

SpanStage PixReduceStage(GLenum format) {
  return format == GL_RGBA ? nullptr : kFormatStages[ShapeIndexOf(format)].reduce;
}

// Works on expanded pixels, so it has to follow the expansion, which gives a missing alpha 1.
void PixZeroAlpha(const StageEnvironment&, const std::byte* in, std::byte* out, size_t count) {
  TransformSpan<Color>(in, out, count, [](Color color) {
    color[kAlpha] = 0.0f;
    return color;
  });
}

// Only red is replaced, since the reduction to a luminance format reads red. The sum stops at 1:
// (0.5, 0.25, 0.5) gives 1 and not 1.25.
void PixSumLuminance(const StageEnvironment&, const std::byte* in, std::byte* out, size_t count) {
  TransformSpan<Color>(in, out, count, [](Color color) {
    color[kRed] = std::min(color[kRed] + color[kGreen] + color[kBlue], 1.0f);
    return color;
  });
}

}  // namespace zrv::gl
