// What a context keeps of the vertex streams that its array and list draws point the engine at: the data of the
// stream-format packet, and the streams whose values went inline into the current command buffer.
#pragma once

#include <array>
#include <cstdint>

namespace zrv::gl::g3 {

inline constexpr uint32_t kMaxArrayStreams = 16;
// Each pair of streams takes a word of size entries and a word for each address.
inline constexpr uint32_t kStreamImageWords = kMaxArrayStreams / 2 * 3;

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

struct ArrayStreams {
  StreamFormatImage image;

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
