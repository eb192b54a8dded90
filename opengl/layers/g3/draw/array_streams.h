// What a context keeps of the vertex streams that its array and list draws point the engine at: the data of the
// stream-format packet, and the streams whose values went inline into the current command buffer.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>

namespace zrv::gl::g3 {

inline constexpr uint32_t kMaxArrayStreams = 16;
// Each pair of streams takes a word of size entries and a word for each address.
inline constexpr uint32_t kStreamImageWords = kMaxArrayStreams / 2 * 3;
// The largest index that a draw's 16-bit indices carry, the base they are counted from included.
inline constexpr uint32_t kLargestShortIndex = 0xFFFF;

// What a stream of the current vertex layout carries, in the numbering of the layout's stream list.
enum class StreamKind : uint8_t { kPosition = 0, kNormal = 5, kColor = 10, kTexCoord0 = 18, kOther = 0xFF };

struct StreamFormatImage {
  std::array<uint32_t, kStreamImageWords> words{};
  uint32_t streams = 0;
};

struct InlineStream {
  uint8_t stream = 0;
  StreamKind kind = StreamKind::kOther;
};

// What a stream input of an array draw carries, for the vertex engine's input that takes it.
enum class InputKind : uint8_t {
  kPosition,
  kWeights,
  kNormal,
  kColor,
  kSecondaryColor,
  kTexCoord,  // of `unit`
  kStreamPosition,
  kStreamNormal,
  kFogCoord,
};

// One input of the array draws' streams: an enabled array, or the current value that stands for one.
struct StreamInput {
  InputKind kind = InputKind::kPosition;
  uint8_t unit = 0;
  uint8_t slot = 0;  // of the array record
  bool constant = false;
  GLenum type = GL_FLOAT;
  uint32_t components = 0;
  bool normalized = false;
  uint32_t elementWords = 0;
  const float* current = nullptr;  // the value of a constant input
  int8_t engineInput = -1;         // the input that a vertex shader reads it from; else the program's map says
  bool xAlsoInY = false;           // y repeats the fetched x (a shader's fog coordinate)
};

// The inputs that validation laid out for the array draws, and what a streamed draw has to copy.
struct StreamLayout {
  std::array<StreamInput, kMaxArrayStreams> inputs{};
  uint32_t count = 0;
  uint32_t vertexDwords = 0;  // of the inputs copied from arrays, for each vertex
  uint32_t fixedDwords = 0;   // of the constant inputs, once a draw
  bool pathAvailable = false;
  // The input of each attribute's stream, or -1: position, normal, colour, secondary colour, the eight units, fog
  // coordinate, weights, then the second stream's position and normal.
  std::array<int32_t, 26> slotWords{};

  // The draw in progress: its vertex range and its index width. The stream lies in the command buffer, so each draw
  // copies what it reads, a locked range too.
  uint32_t rangeFirst = 0;
  uint32_t rangeCount = 0;
  bool indices32 = false;
  uint32_t indexOffset = 0;  // the stream words that the vertices take, before the indices

  // The stream-control words that the engine was last given for the array streams.
  std::array<uint32_t, kMaxArrayStreams / 2> controlSent{};
  std::array<uint32_t, kMaxArrayStreams / 2> swizzleSent{};
  uint64_t controlSubmission = 0;  // the submission after which they were sent

  // What the chip was last programmed for: streams (1) or register packets (0), and the primitive class.
  uint8_t layout = 0xFF;
  uint32_t primitiveClass = 0;
  bool classRevalidation = false;
};

using PackedValue = std::array<float, 4>;

struct ArrayStreams {
  StreamFormatImage image;
  StreamLayout layout;
  // The constant inputs of a shader's streams that no one attribute holds: lanes of several scalars.
  std::array<PackedValue, 4> shaderValues{};

  // The streams of the current vertex layout, the position first; validation builds the list.
  std::array<StreamKind, kMaxArrayStreams> layoutKinds{};
  uint32_t layoutStreams = 0;

  // Streams that read a current value written into the command buffer: it goes again after every flush.
  std::array<InlineStream, kMaxArrayStreams> inlineStreams{};
  uint32_t inlineCount = 0;

  // Whether the last list replay drew through the streams, and the emulation that the replays last validated for.
  bool streamDrawMode = false;
  uint32_t emulationClass = 0;
};

}  // namespace zrv::gl::g3
