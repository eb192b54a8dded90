/*
 * Packs the attributes of a vertex array into a list of format fields for the engine, and keeps
 * the context in step with what has gone straight into the stream. The list lives in the layer's
 * state and needs a fixed order of calls: add a field for each attribute, mark the last one, then
 * emit. Attribute values that exist only in stream packets are read back into the current state
 * through remembered packet pointers. The rest chooses the transform's output format and settles
 * an open primitive or a pending dummy triangle.
 */
#include "opengl/layers/g2/draw/vertex_format.h"

#include <bit>

#include "opengl/kernel/device/filler_packets.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g2/state/emit.h"
#include "opengl/layers/g2/state/hooks.h"
#include "opengl/state/current_state.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/validation_state.h"
#include "opengl/state/vertex_path_settings.h"
#include "opengl/state/vertex_program_enables.h"

namespace zrv::gl {
namespace {

using namespace g2;

constexpr uint32_t kByteFormat = 4;
constexpr uint32_t kShortPairFormat = 6;
constexpr uint32_t kShortQuadFormat = 7;

// What one attribute's field says of its data, and how many stream words the attribute takes in a
// vertex.
struct FieldCode {
  uint32_t format;
  bool isSigned;
  bool normalise;
  uint32_t words;
};

// Normalised signed bytes and shorts get the same code as floats, one word a component. Three
// normalised GL_SHORTs give format 2 and three words, just as three GL_FLOATs do; without
// normalising they give format 7 and two words. Doubles too count one word a component, not two.
FieldCode CodeOf(GLenum type, uint32_t n, bool normalise) {
  const uint32_t shortFormat = n <= 2 ? kShortPairFormat : kShortQuadFormat;
  const uint32_t shortWords = n <= 2 ? 1 : 2;
  switch (type) {
    case GL_BYTE: return normalise ? FieldCode{n - 1, true, false, n} : FieldCode{kByteFormat, true, false, 1};
    case GL_UNSIGNED_BYTE: return {kByteFormat, false, normalise, 1};
    case GL_SHORT:
      return normalise ? FieldCode{n - 1, true, false, n} : FieldCode{shortFormat, true, false, shortWords};
    case GL_UNSIGNED_SHORT: return {shortFormat, false, normalise, shortWords};
    case GL_INT:
    case GL_UNSIGNED_INT:
    case GL_FLOAT:
    case GL_DOUBLE: return {n - 1, true, false, n};
    default: return {n, (n & 1) != 0, normalise, n};
  }
}

// The packet of the attribute last written by a direct entry point, and the header it begins with.
constexpr uint32_t kPackedColorHeader = RegistersHeader(kPackedColor, 1);
constexpr uint32_t kColor3Header = RegistersHeader(kColor, 3);
constexpr uint32_t kColor4Header = RegistersHeader(kColor, 4);
constexpr uint32_t kTexCoord2Header = RegistersHeader(kTexCoord0, 2);
constexpr uint32_t kTexCoord3Header = RegistersHeader(kTexCoord0, 3);
constexpr uint32_t kTexCoord4Header = RegistersHeader(kTexCoord0, 4);

// Word 0 is the first after the packet's header; its bits are reinterpreted, not converted.
float FloatAt(const uint32_t* packet, int word) { return std::bit_cast<float>(packet[1 + word]); }

// The header tells which form was written. Three components imply an alpha of 1, and any other
// header leaves the current colour as it was.
void SyncColor(GlContext& ctx, const uint32_t* packet) {
  Color& color = ctx.current->color;
  switch (packet[0]) {
    case kPackedColorHeader:
      // Red sits in the lowest byte: a byte of 0x80 becomes 128 / 255, about 0.502.
      for (int channel = 0; channel < 4; ++channel) color[channel] = (packet[1] >> 8 * channel & 0xFF) / 255.0f;
      break;
    case kColor3Header: color = {FloatAt(packet, 0), FloatAt(packet, 1), FloatAt(packet, 2), 1.0f}; break;
    case kColor4Header: color = {FloatAt(packet, 0), FloatAt(packet, 1), FloatAt(packet, 2), FloatAt(packet, 3)}; break;
    default: break;
  }
}

// Components that the packet lacks take GL's defaults, r = 0 and q = 1.
void SyncTexCoord0(GlContext& ctx, const uint32_t* packet) {
  Vec4& coords = ctx.current->texCoords[0];
  switch (packet[0]) {
    case kTexCoord2Header: coords = {FloatAt(packet, 0), FloatAt(packet, 1), 0.0f, 1.0f}; break;
    case kTexCoord3Header: coords = {FloatAt(packet, 0), FloatAt(packet, 1), FloatAt(packet, 2), 1.0f}; break;
    case kTexCoord4Header:
      coords = {FloatAt(packet, 0), FloatAt(packet, 1), FloatAt(packet, 2), FloatAt(packet, 3)};
      break;
    default: break;
  }
}

}  // namespace

// Returns the words that the attribute adds to a vertex, even when the list has no room for its
// field.
uint32_t G2AddVertexArrayFormat(GlContext& ctx, uint32_t attribute, GLenum type, uint32_t components, bool normalise) {
  using namespace array_field;
  ArrayFormatList& list = G2(ctx).arrayFormat;
  const FieldCode code = CodeOf(type, components, normalise);
  const uint32_t field = Format::Encode(code.format & Format::kMax) | Attribute::Encode(attribute & Attribute::kMax) |
                         Signed::Encode(code.isSigned) | Normalise::Encode(code.normalise);
  // A layout longer than the packet is counted, never sent.
  if (list.count / 2 >= list.words.size()) {
    // Counting on pushes the count past twice the array's size, which is how the finish and emit
    // steps know to leave the list alone.
    ++list.count;
    return code.words;
  }
  uint32_t& word = list.words[list.count / 2];
  // Two fields share a word, the even one in the low half: the fourth field, at count 3, goes to
  // the upper half of word 1.
  const uint32_t shift = list.count % 2 * kFieldBits;
  // The old field is cleared first, since the word may still hold one from an earlier layout,
  // perhaps with its last mark; the neighbouring field stays.
  word = (word & ~(LowBits(kFieldBits) << shift)) | field << shift;
  ++list.count;
  return code.words;
}

// Must follow the last added field, because a field added later would leave this mark in the
// middle of the list.
void G2FinishVertexArrayFormat(GlContext& ctx) {
  ArrayFormatList& list = G2(ctx).arrayFormat;
  // An empty list has no last field, and count - 1 would wrap round.
  if (list.count == 0 || list.count > 2 * list.words.size()) return;
  const uint32_t last = list.count - 1;
  list.words[last / 2] |= array_field::Last::kMask << (last % 2 * array_field::kFieldBits);
}

void G2EmitVertexArrayFormat(GlContext& ctx) {
  const ArrayFormatList& list = G2(ctx).arrayFormat;
  if (list.count == 0 || list.count > 2 * list.words.size()) return;
  // Rounded up, so three fields send two words.
  const uint32_t words = (list.count + 1) / 2;
  PacketWriter out = ReservePackets(ctx, PacketWords(words));
  out.Put(RegistersHeader(kArrayFormat, words));
  out.PutWords(std::span(list.words).first(words));
}

void G2ComputeTclVertexFormat(GlContext& ctx) {
  G2State& state = G2(ctx);
  G2UpdateSecondaryColorBit(ctx);
  uint32_t output = G2SecondaryColorNeeded(ctx) ? input_format::kSecondary : input_format::kPlain;
  if (ctx.fogEnables->Has(FogEnable::kFog)) output |= input_format::kFog;
  // The format goes into the shadow, and the dirty bits mark it as still to be written.
  state.shadow.tcl.inputFormat[0] = output;
  state.dirty[0] |= dirty0::kInputFormat | dirty0::kTclOutputControl;
}

// A null pointer means that there is no packet to read, so the current value stands.
void G2SyncCurrentAttributes(GlContext& ctx) {
  auto& packets = G2(ctx).attributePackets;
  if (packets.color) SyncColor(ctx, packets.color);
  if (packets.normal)
    ctx.current->normals[0] = {FloatAt(packets.normal, 0), FloatAt(packets.normal, 1), FloatAt(packets.normal, 2)};
  if (packets.texCoord0) SyncTexCoord0(ctx, packets.texCoord0);
  // Forgetting the packets keeps a later sync from putting old values over newer ones.
  packets = {};
}

// The primitive of a buffer that is submitted inside glBegin and glEnd is swallowed by a one-word no-op; the next
// buffer begins it again.
void G2CancelOpenPrimitive(GlContext& ctx) {
  constexpr uint32_t kSwallowOneWord = NopHeader(2);
  G2State& state = G2(ctx);
  const bool inside = ctx.validation->BeginMode == BeginState::kInsidePrimitive;
  if (!ctx.vertexPathSettings->FastTclEnabled || !inside || state.immediatePath || state.openPrimitive == nullptr)
    return;
  // The word before the one pointed to is replaced, so the word after it becomes the no-op's
  // payload.
  state.openPrimitive[-1] = kSwallowOneWord;
  ctx.validation->BeginMode = BeginState::kOutside;
}

// Written into the reserve behind the limit, which is there for it.
void G2ResumeOpenPrimitive(GlContext& ctx) {
  G2State& state = G2(ctx);
  if (!state.dummyTriangle) return;
  // While a vertex program is enabled no triangle is written, yet the request is still dropped
  // below.
  if (!ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading)) {
    PacketWriter out = StreamWriter(ctx);
    G2WriteDummyTriangle(out);
  }
  state.dummyTriangle = false;
}

}  // namespace zrv::gl
