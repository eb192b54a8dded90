// The steps that a span of pixels can be taken through. Between them, colour components and depths are floats in unit
// scale, and indices are 32-bit integers. A stage assumes no alignment, and its input and output never overlap.
#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>

#include "common/numeric.h"
#include "opengl/texture/span/image_descriptor.h"

namespace zrv::gl {

struct StageEnvironment {
  const GlContext& ctx;
  const ImageDescriptor& descriptor;
};

// `count` is in pixels, except for the stages that treat every element alike.
using SpanStage = void (*)(const StageEnvironment&, const std::byte* in, std::byte* out, size_t count);

template <typename T>
T LoadAt(const std::byte* span, size_t index) {
  return LoadUnaligned<T>(span + index * sizeof(T));
}

template <typename T>
void StoreAt(std::byte* span, size_t index, const T& value) {
  StoreUnaligned(span + index * sizeof(T), value);
}

template <typename In, typename Convert>
void TransformSpan(const std::byte* in, std::byte* out, size_t count, Convert convert) {
  for (size_t i = 0; i < count; ++i) StoreAt(out, i, convert(LoadAt<In>(in, i)));
}

// The stage that applies a function of one value.
template <typename In, auto kConvert>
void MapSpan(const StageEnvironment&, const std::byte* in, std::byte* out, size_t count) {
  TransformSpan<In>(in, out, count, [](const In& value) { return kConvert(value); });
}

// The bit of a bitmap row's pixel in its byte.
constexpr std::byte BitmapMask(size_t pixel, bool lsbFirst) {
  return lsbFirst ? std::byte{0x01} << pixel % 8 : std::byte{0x80} >> pixel % 8;
}

// A type's two conversions, element by element. Both are null where the elements already are what travels.
struct ElementStages {
  SpanStage unpack = nullptr;
  SpanStage pack = nullptr;
};

ElementStages PixComponentStages(GLenum type);
ElementStages PixRawComponentStages(GLenum type);  // without normalisation
ElementStages PixIndexStages(GLenum type);
SpanStage PixSwapStage(int32_t elementSize);
void PixClampSource(const StageEnvironment&, const std::byte* in, std::byte* out, size_t count);

// A format's components to RGBA and back. Null for GL_RGBA itself.
SpanStage PixExpandStage(GLenum format);
SpanStage PixReduceStage(GLenum format);
void PixZeroAlpha(const StageEnvironment&, const std::byte* in, std::byte* out, size_t count);
// Replaces red by the sum of the three colour channels, which is how luminance is read from the frame buffer.
void PixSumLuminance(const StageEnvironment&, const std::byte* in, std::byte* out, size_t count);

// The pixel transfer.
void PixModifyRgba(const StageEnvironment&, const std::byte* in, std::byte* out, size_t count);
void PixModifyDepth(const StageEnvironment&, const std::byte* in, std::byte* out, size_t count);
void PixModifyStencil(const StageEnvironment&, const std::byte* in, std::byte* out, size_t count);
void PixModifyIndex(const StageEnvironment&, const std::byte* in, std::byte* out, size_t count);
void PixIndexToRgba(const StageEnvironment&, const std::byte* in, std::byte* out, size_t count);

// The stage that takes common client data to a texel layout without floats, dropping low bits; null without one.
SpanStage PixFindDirectConverter(const ImageLayout& source, const ImageLayout& destination);

}  // namespace zrv::gl
