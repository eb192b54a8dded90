// A draw packet whose vertices the software pipeline has finished.
#pragma once

#include "opengl/layers/common/packet_codes.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g1/state.h"

namespace zrv::gl {

// Reserves the whole packet and writes its head. Exactly `vertices` vertices must be added.
class G1WindowPacket {
 public:
  // What the caller puts behind every vertex itself.
  struct Suffix {
    uint32_t format;
    uint32_t words;
  };

  G1WindowPacket(GlContext& ctx, g1::PrimitiveCode primitive, uint32_t vertices, Suffix suffix = {0, 0})
      : ctx_(ctx), layout_(G1(ctx).software.Layout()) {
    using namespace g1::primitive_control;
    const uint32_t words = g1::kDrawHeadWords + vertices * (layout_.words + suffix.words);
    ReservePackets(ctx, PacketWords(words))
        .Put(CommandHeader(Opcode::kDrawInline, words), layout_.format | suffix.format,
             Inline(primitive, vertices) | RgbaOrder::kMask);
  }

  void Add(const SwVertex& vertex) const { Add(vertex, vertex); }
  void Add(const SwVertex& vertex, const SwVertex& colored) const { layout_.emit(ctx_, vertex, colored); }

 private:
  GlContext& ctx_;
  const G1WindowLayout& layout_;
};

}  // namespace zrv::gl
