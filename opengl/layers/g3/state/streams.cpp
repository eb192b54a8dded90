/*
 * Turns vertex state into packed stream words, two streams to a word, along two separate paths.
 * Array draws append streams one at a time to a list in the context, which the ending call packs
 * into the caller's spans and empties. The transform path rebuilds its output list whole from
 * lighting, texture, fog and blend state and leaves the words and their count in the context for a
 * later emit. The split of vertex memory into slots and controllers is worked out apart from both
 * lists, and is sent when it changes or is marked pending.
 */
#include "opengl/layers/g3/state/streams.h"

#include <algorithm>
#include <array>

#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/texture_unit_counts.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/state/color_enables.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/fog_state.h"
#include "opengl/state/fragment_input_enables.h"
#include "opengl/state/fragment_program_enables.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/unit_textures.h"
#include "opengl/state/vertex_blend_state.h"
#include "opengl/state/vertex_enables.h"

namespace zrv::gl {
namespace {

using namespace g3;

// Both arrays are indexed by the component count less one. Three GL_SHORT components read index 2,
// format 7 and 2 words, since their six bytes are rounded up to whole words.
struct TypeRow {
  std::array<uint8_t, 4> formats;  // By component count.
  std::array<uint8_t, 4> words;
  bool isSigned;
};

// By GL type, GL_BYTE to GL_DOUBLE. Integers and doubles are converted to floats as they are copied.
constexpr std::array<TypeRow, 11> kTypeRows{{
    {{4, 4, 4, 4}, {1, 1, 1, 1}, true},   // GL_BYTE
    {{4, 4, 4, 4}, {1, 1, 1, 1}, false},  // GL_UNSIGNED_BYTE
    {{6, 6, 7, 7}, {1, 1, 2, 2}, true},   // GL_SHORT
    {{6, 6, 7, 7}, {1, 1, 2, 2}, false},  // GL_UNSIGNED_SHORT
    {{0, 1, 2, 3}, {1, 2, 3, 4}, true},   // GL_INT
    {{0, 1, 2, 3}, {1, 2, 3, 4}, true},   // GL_UNSIGNED_INT
    {{0, 1, 2, 3}, {1, 2, 3, 4}, true},   // GL_FLOAT
    {{0, 0, 0, 0}, {0, 0, 0, 0}, false},  // GL_2_BYTES
    {{0, 0, 0, 0}, {0, 0, 0, 0}, false},  // GL_3_BYTES
    {{0, 0, 0, 0}, {0, 0, 0, 0}, false},  // GL_4_BYTES
    {{0, 1, 2, 3}, {1, 2, 3, 4}, true},   // GL_DOUBLE
}};

// Components that the array does not supply come from the constants in the swizzle. A count of 1
// takes the same swizzle as 2.
uint16_t SwizzleFor(uint32_t components) {
  if (components >= 4) return streams::kSwizzleXyzw;
  return components == 3 ? streams::kSwizzleXyz1 : streams::kSwizzleXy01;
}

// The engine's vertex memory, in entries, and the configurations that share it out.
constexpr uint32_t kVertexMemory = 72;
constexpr uint32_t kMostSlots = 10;
constexpr uint32_t kMostControllers = 5;
struct Budget {
  uint32_t slots, controllers;
};
// The context's engineBudget is an index into this table, and G3EmitVertexEngineControl picks 0, 1
// or 2 by number, so the rows must stay in order from the largest share to the smallest.
constexpr std::array<Budget, 3> kBudgets{{{10, 5}, {5, 4}, {2, 3}}};
// Two single-register writes, a header and a word each.
constexpr uint32_t kEngineControlWords = 4;
constexpr uint32_t kFixedFunctionCoordUnits = 8;

// Hands each output attribute that the state asks for the next stream, four floats wide, in the engine's order.
class OutputStreamList {
 public:
  // Starts from nothing, so that an attribute missing from the new list reads as kNoStream and the
  // spare half after an odd count keeps no stream of an earlier, longer list.
  explicit OutputStreamList(GlContext& ctx) : ctx_(ctx), state_(G3(ctx)) {
    state_.outputStreams.fill(kNoStream);
    state_.streamControlWords.fill(0);
    state_.streamSwizzleWords.fill(0);
  }

  // Attributes named in one call share one stream and get the same number. That number is also the
  // stream's destination, so the order of the calls decides both.
  void Add(std::initializer_list<OutputAttribute> attributes) {
    for (const OutputAttribute attribute : attributes) {
      state_.outputStreams[static_cast<size_t>(attribute)] = static_cast<int8_t>(next_);
    }
    G3SetStreamFormat(ctx_, next_, streams::kFourFloats, 0, next_, false, false, false);
    ++next_;
  }
  // The one of a run of attributes at `offset` from its first.
  void Add(OutputAttribute first, uint32_t offset) {
    // Counts on the enumerators of a run being consecutive: kTexCoord0 with offset 3 is the
    // attribute of unit 3.
    Add({static_cast<OutputAttribute>(static_cast<uint32_t>(first) + offset)});
  }
  uint32_t Count() const { return next_; }

 private:
  GlContext& ctx_;
  G3ContextState& state_;
  uint32_t next_ = 0;
};

// Two-sided lighting adds nine streams here: kColor0, the primary colour, three front and four
// back. Without lighting, a secondary colour makes it three, and otherwise the primary colour goes
// alone.
void AddColorStreams(const GlContext& ctx, OutputStreamList& list, bool lighting) {
  const FragmentInputEnables& fragmentInputEnables = *ctx.fragmentInputEnables;
  const bool secondary = ctx.colorEnables->Has(ColorEnable::kColorSum) ||
                         fragmentInputEnables.Has(FragmentInputEnable::kCombinerSecondaryColor) ||
                         fragmentInputEnables.Has(FragmentInputEnable::kFragmentShaderInForce);
  if (lighting || secondary) list.Add({OutputAttribute::kColor0});
  list.Add({OutputAttribute::kPrimaryColor});
  if (lighting) {
    for (uint32_t i = 0; i < 3; ++i) list.Add(OutputAttribute::kFrontColor0, i);
    if (ctx.lighting->TwoSidedLighting) {
      for (uint32_t i = 0; i < 4; ++i) list.Add(OutputAttribute::kBackColor0, i);
    }
  } else if (secondary) {
    list.Add({OutputAttribute::kSecondaryColor});
  }
}

// A unit's coordinates where its texture, or the fragment program, reads them.
void AddTexCoordStreams(const GlContext& ctx, OutputStreamList& list) {
  const uint32_t units =
      std::min(ctx.textureUnitCounts->MaxActiveTextureUnits, ctx.coordUnitCounts->MaxTextureCoordUnits);
  const uint32_t shaded = ctx.features->fragmentTexCoordUnits;
  for (uint32_t unit = 0; unit < std::min(units, kFixedFunctionCoordUnits); ++unit) {
    // With fragment shading on, the bit mask of units decides and bound textures do not count; a
    // mask of 0b101 adds units 0 and 2. Otherwise a unit needs a texture.
    const bool wanted = ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentShading)
                            ? (shaded >> unit & 1) != 0
                            : ctx.unitTextures->unitTexture[unit] != nullptr;
    if (wanted) list.Add(OutputAttribute::kTexCoord0, unit);
  }
}

// Lighting takes a kLightingFog stream even with fog off. When the fog coordinate is wanted as
// well, both attributes share that one stream, so at most one is added here.
void AddFogStreams(const GlContext& ctx, G3ContextState& state, OutputStreamList& list, bool lighting) {
  const bool fogged = ctx.fogEnables->Has(FogEnable::kFixedFog) ||
                      ctx.fragmentInputEnables->Has(FragmentInputEnable::kFragmentProgramFog);
  const bool fogCoordinate = fogged && ctx.fog->coordinateSource == GL_FOG_COORDINATE;
  state.fogFromCoordinate = fogCoordinate;
  if (lighting && fogCoordinate) {
    list.Add({OutputAttribute::kFogCoordinate, OutputAttribute::kLightingFog});
  } else if (lighting) {
    list.Add({OutputAttribute::kLightingFog});
  } else if (fogCoordinate) {
    list.Add({OutputAttribute::kFogCoordinate});
  }
}

// Runs last of the helpers, so these streams come after the others. Two vertex units or more add a
// second weight stream, and lighting adds the one at offset 2 whatever the unit count.
void AddVertexBlendStreams(const GlContext& ctx, OutputStreamList& list, bool lighting) {
  if (!ctx.vertexEnables->Has(VertexEnable::kVertexBlend)) return;
  list.Add({OutputAttribute::kPointSize, OutputAttribute::kWeights0});
  if (ctx.vertexBlend->VertexUnitCount >= 2) list.Add(OutputAttribute::kWeights0, 1);
  if (lighting) list.Add(OutputAttribute::kWeights0, 2);
}

// Marks the last stream as the last and gives the layout register the count.
void CloseStreamLayout(G3ContextState& state, uint32_t count) {
  // Needs a count of at least 1, which the position stream guarantees. With 3 streams the last is
  // number 2, in the low half of word 1; with 4 it is number 3, in the high half of the same word.
  const uint32_t last = count - 1;
  const uint32_t shift = (last & 1) * streams::kHighHalf;
  state.streamControlWords[last / 2] |= streams::Last::kMask << shift;
  state.streamCount = count;
  uint32_t& layout = state.registerShadow[vertex_format::kStreamLayout];
  vertex_format::StreamCountLow::Set(layout, 0);
  vertex_format::StreamCount::Set(layout, count);
  state.streamLayoutChanged = {true, true};
}

}  // namespace

// Answers 0 and appends nothing when the type is outside the table or the list is full. A type
// below GL_BYTE wraps round to a huge row and fails the same test.
uint32_t G3AddVertexStream(GlContext& ctx, uint32_t destination, GLenum type, uint32_t components, bool normalized) {
  G3ContextState& state = G3(ctx);
  const uint32_t row = type - GL_BYTE;
  const uint32_t count = std::clamp<uint32_t>(components, 1, 4);
  if (row >= kTypeRows.size() || state.arrayStreamCount >= state.arrayStreamControl.size()) return 0;
  const TypeRow& entry = kTypeRows[row];
  const uint32_t control = streams::ArrayFormat::Encode(entry.formats[count - 1]) |
                           streams::ArrayDestination::Encode(destination) |
                           streams::ArraySigned::Encode(entry.isSigned) | streams::ArrayNormalized::Encode(normalized);
  state.arrayStreamControl[state.arrayStreamCount] = static_cast<uint16_t>(control);
  state.arrayStreamSwizzle[state.arrayStreamCount] = SwizzleFor(components);
  ++state.arrayStreamCount;
  return entry.words[count - 1];
}

// Both spans must hold (count + 1) / 2 words. Five streams fill words 0 to 2 and the answer is 2.
// An empty list answers 0, just as one or two streams do, so the answer alone does not tell them
// apart.
uint32_t G3EndVertexStreams(GlContext& ctx, std::span<uint32_t> control, std::span<uint32_t> swizzle) {
  G3ContextState& state = G3(ctx);
  const uint32_t count = state.arrayStreamCount;
  // The mark has to be in place before the loop copies the halves out.
  if (count > 0) state.arrayStreamControl[count - 1] |= streams::Last::kMask;
  for (uint32_t stream = 0; stream < count; ++stream) {
    streams::SetStreamHalf(control[stream / 2], stream, state.arrayStreamControl[stream]);
    streams::SetStreamHalf(swizzle[stream / 2], stream, state.arrayStreamSwizzle[stream]);
  }
  state.arrayStreamCount = 0;
  return count == 0 ? 0 : (count - 1) / 2;
}

// Changes the context's words alone; G3EmitStreamControl sends them. The swizzle passes all four
// components through, and a stream number beyond the words is ignored.
void G3SetStreamFormat(GlContext& ctx, uint32_t stream, uint32_t format, uint32_t source, uint32_t destination,
                       bool last, bool flagA, bool flagB) {
  G3ContextState& state = G3(ctx);
  if (stream >= 2 * kStreamWords) return;
  const uint32_t half = streams::Format::Encode(format) | streams::Source::Encode(source) |
                        streams::Destination::Encode(destination) | streams::Last::Encode(last) |
                        streams::FlagA::Encode(flagA) | streams::FlagB::Encode(flagB);
  streams::SetStreamHalf(state.streamControlWords[stream / 2], stream, half);
  streams::SetStreamHalf(state.streamSwizzleWords[stream / 2], stream, streams::kSwizzleXyzw);
}

// The order of these calls fixes the stream numbers: position is stream 0 and the rest follow in
// turn. Moving a helper renumbers the streams after it.
void G3SetupTclOutputStreams(GlContext& ctx) {
  G3ContextState& state = G3(ctx);
  OutputStreamList list(ctx);
  const bool lighting = ctx.lightingEnables->Has(LightingEnable::kLighting);
  list.Add({OutputAttribute::kPosition});
  AddColorStreams(ctx, list, lighting);
  AddTexCoordStreams(ctx, list);
  AddFogStreams(ctx, state, list, lighting);
  AddVertexBlendStreams(ctx, list, lighting);
  CloseStreamLayout(state, list.Count());
}

// Sends the words in use and no more: five streams make three words, so two packets of a header
// and three words, eight in all. Before any list has been built the count is 0 and nothing is
// sent.
void G3EmitStreamControl(GlContext& ctx) {
  const G3ContextState& state = G3(ctx);
  const uint32_t count = state.streamCount;
  if (count == 0) return;
  const uint32_t words = (count + 1) / 2;
  PacketWriter out = ReservePackets(ctx, 2 * words + 2);
  out.Put(RegistersHeader(streams::kControl, words));
  out.PutWords({state.streamControlWords.data(), words});
  out.Put(RegistersHeader(streams::kSwizzle, words));
  out.PutWords({state.streamSwizzleWords.data(), words});
}

// Sizes are in entries of the 72. An input of 9 and an output of 12 allow min(8, 6, 10) = 6 slots,
// and an extra size of 16 allows 4 controllers, which gives budget 1. An output of 20 allows 3
// slots and gives budget 2. Zero sizes set no limit.
void G3EmitVertexEngineControl(GlContext& ctx, uint32_t inputSize, uint32_t outputSize, uint32_t extraSize) {
  G3ContextState& state = G3(ctx);
  const uint32_t slots =
      std::min({kVertexMemory / std::max(inputSize, 1u), kVertexMemory / std::max(outputSize, 1u), kMostSlots});
  const uint32_t controllers =
      extraSize == 0 ? kMostControllers : std::min(kVertexMemory / extraSize, kMostControllers);
  int32_t budget = 1;
  if (slots == kMostSlots && controllers == kMostControllers) {
    budget = 0;
  } else if (slots < 5 || controllers < 4) {
    budget = 2;
  }
  uint32_t& control = state.registerShadow[engine_control::kRegister];
  if (budget != state.engineBudget) {
    engine_control::Slots::Set(control, kBudgets[budget].slots);
    engine_control::Controllers::Set(control, kBudgets[budget].controllers);
    state.engineBudget = budget;
    state.vertexEngineControlPending = true;
  }
  // An unchanged budget sends nothing unless the flag is up. G3ResetRegisterState raises it, and
  // so does a full state that does not go through EmitPerDrawState.
  if (!state.vertexEngineControlPending) return;
  PacketWriter out = ReservePackets(ctx, kEngineControlWords);
  out.Write(vertex_program::kReg08A1, uint32_t{0});
  out.Write(engine_control::kRegister, control);
  state.vertexEngineControlPending = false;
}

}  // namespace zrv::gl
