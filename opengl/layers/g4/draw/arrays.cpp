#include "opengl/layers/g4/draw/arrays.h"

#include <algorithm>
#include <cstring>

#include "opengl/base/call_if_set.h"
#include "opengl/base/current_context.h"
#include "opengl/context/command_prologue.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/state_change.h"
#include "opengl/core/objects/buffer_group.h"
#include "opengl/core/objects/object_buffer.h"
#include "opengl/core/vertex/array_draw.h"
#include "opengl/core/vertex/draw_arguments.h"
#include "opengl/core/vertex/index_lists.h"
#include "opengl/kernel/device/command_buffer.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/device/video_memory.h"
#include "opengl/layers/common/array_draws.h"
#include "opengl/layers/common/data_buffer.h"
#include "opengl/layers/common/packets.h"
#include "opengl/layers/g4/draw/immediate.h"
#include "opengl/layers/g4/draw/streams.h"
#include "opengl/layers/g4/g4_context.h"
#include "opengl/layers/g4/programs/vertex_shader.h"
#include "opengl/layers/g4/state/state_words.h"
#include "opengl/layers/g4/surface/blits.h"
#include "opengl/layers/g4/validate/validate.h"
#include "opengl/shading/vshader/current_shader.h"
#include "opengl/shading/vshader/table.h"
#include "opengl/state/array_state.h"
#include "opengl/state/color_enables.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/face_materials.h"
#include "opengl/state/generator_state.h"
#include "opengl/state/geometry_state.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/path_state.h"
#include "opengl/state/shader_state.h"
#include "opengl/state/validation_state.h"
#include "opengl/state/vertex_path_settings.h"

namespace zrv::gl {
namespace {

using namespace g4;

using lwp_stream_word::kByteType, lwp_stream_word::kShortType, lwp_stream_word::kIntType, lwp_stream_word::kFloatType;
constexpr uint32_t kSmallestChunk = 24;

// Whole words, one block copy when the elements lie side by side.
template <uint32_t kWords>
uint32_t* Gather(uint32_t* destination, const std::byte* source, uint32_t count, uint32_t stride) {
  constexpr uint32_t kBytes = kWords * kWordBytes;
  if (stride == kBytes) {
    std::memcpy(destination, source, size_t{count} * kBytes);
    return destination + size_t{count} * kWords;
  }
  for (uint32_t i = 0; i < count; ++i, source += stride, destination += kWords) {
    std::memcpy(destination, source, kBytes);
  }
  return destination;
}

// Zero-extends the first `kBytes` bytes of each element into one word, in memory order.
template <uint32_t kBytes>
uint32_t* WidenIntoWord(uint32_t* destination, const std::byte* source, uint32_t count, uint32_t stride) {
  for (uint32_t i = 0; i < count; ++i, source += stride) {
    uint32_t word = 0;
    std::memcpy(&word, source, kBytes);
    *destination++ = word;
  }
  return destination;
}

uint32_t* G4WidenBytes(uint32_t* d, const std::byte* s, uint32_t n, uint32_t stride) {
  return WidenIntoWord<1>(d, s, n, stride);
}
uint32_t* G4WidenShorts(uint32_t* d, const std::byte* s, uint32_t n, uint32_t stride) {
  return WidenIntoWord<2>(d, s, n, stride);
}
uint32_t* G4WidenTriples(uint32_t* d, const std::byte* s, uint32_t n, uint32_t stride) {
  return WidenIntoWord<3>(d, s, n, stride);
}
uint32_t* G4WidenShortsStepped(uint32_t* d, const std::byte* s, uint32_t n, uint32_t stride) {
  return WidenIntoWord<2>(d, s, n, stride);
}

// Three 16-bit values: the first two make a word, the third the low half of the next.
uint32_t* G4WidenWordShortPairs(uint32_t* destination, const std::byte* source, uint32_t count, uint32_t stride) {
  for (uint32_t i = 0; i < count; ++i, source += stride) {
    uint32_t pair = 0;
    uint16_t third = 0;
    std::memcpy(&pair, source, sizeof pair);
    std::memcpy(&third, source + sizeof pair, sizeof third);
    *destination++ = pair;
    *destination++ = third;
  }
  return destination;
}

template <uint32_t kCount>
uint32_t* ConvertDoubles(uint32_t* destination, const std::byte* source, uint32_t count, uint32_t stride) {
  for (uint32_t i = 0; i < count; ++i, source += stride) {
    for (uint32_t c = 0; c < kCount; ++c) {
      double value = 0;
      std::memcpy(&value, source + c * sizeof value, sizeof value);
      const float narrowed = static_cast<float>(value);
      std::memcpy(destination++, &narrowed, sizeof narrowed);
    }
  }
  return destination;
}

constexpr std::array<G4ArrayFormat, 4> kByteRows(uint32_t isSigned) {
  return {{{G4WidenBytes, kByteType, isSigned, 1},
           {G4WidenShorts, kByteType, isSigned, 1},
           {G4WidenTriples, kByteType, isSigned, 1},
           {Gather<1>, kByteType, isSigned, 1}}};
}
constexpr std::array<G4ArrayFormat, 4> kShortRows(uint32_t isSigned) {
  return {{{G4WidenShortsStepped, kShortType, isSigned, 1},
           {Gather<1>, kShortType, isSigned, 1},
           {G4WidenWordShortPairs, kShortType, isSigned, 2},
           {Gather<2>, kShortType, isSigned, 2}}};
}
constexpr std::array<G4ArrayFormat, 4> kWordRows(uint32_t type, uint32_t isSigned) {
  return {{{Gather<1>, type, isSigned, 1},
           {Gather<2>, type, isSigned, 2},
           {Gather<3>, type, isSigned, 3},
           {Gather<4>, type, isSigned, 4}}};
}
constexpr std::array<G4ArrayFormat, 4> kDoubleRows{{{ConvertDoubles<1>, kFloatType, 1, 1},
                                                    {ConvertDoubles<2>, kFloatType, 1, 2},
                                                    {ConvertDoubles<3>, kFloatType, 1, 3},
                                                    {ConvertDoubles<4>, kFloatType, 1, 4}}};

constexpr std::array<G4ArrayFormat, kG4ArrayFormatRows> BuildFormatTable() {
  std::array<G4ArrayFormat, kG4ArrayFormatRows> table{};
  const auto put = [&](GLenum type, const std::array<G4ArrayFormat, 4>& rows) {
    for (uint32_t i = 0; i < 4; ++i) table[4 * (type - GL_BYTE) + i] = rows[i];
  };
  put(GL_BYTE, kByteRows(1));
  put(GL_UNSIGNED_BYTE, kByteRows(0));
  put(GL_SHORT, kShortRows(1));
  put(GL_UNSIGNED_SHORT, kShortRows(0));
  put(GL_INT, kWordRows(kIntType, 1));
  put(GL_UNSIGNED_INT, kWordRows(kIntType, 0));
  put(GL_FLOAT, kWordRows(kFloatType, 1));
  put(GL_DOUBLE, kDoubleRows);
  return table;
}

const G4ArrayFormat& FloatRow(uint32_t components) {
  return G4ArrayFormatTable[4 * (GL_FLOAT - GL_BYTE) + components - 1];
}

bool Enabled(const GlContext& ctx, uint32_t slot) { return HasBit(ctx.arrays->EnabledArrays, slot); }

// The colour array stands for a material colour that GL_COLOR_MATERIAL makes follow the colour.
bool TracksColor(const GlContext& ctx, uint32_t index) {
  if (!ctx.colorEnables->Has(ColorEnable::kColorMaterial)) return false;
  const FaceMaterials& faceMaterials = *ctx.faceMaterials;
  const bool front = index < kMaterialColors;
  const GLenum face = faceMaterials.ColorMaterialFace;
  if (face != GL_FRONT_AND_BACK && face != (front ? GL_FRONT : GL_BACK)) return false;
  const uint32_t color = index % kMaterialColors;
  switch (faceMaterials.ColorMaterialMode) {
    case GL_EMISSION: return color == kMaterialEmission;
    case GL_AMBIENT: return color == kMaterialAmbient;
    case GL_DIFFUSE: return color == kMaterialDiffuse;
    case GL_SPECULAR: return color == kMaterialSpecular;
    default: return color == kMaterialAmbient || color == kMaterialDiffuse;  // GL_AMBIENT_AND_DIFFUSE
  }
}

// The array that feeds an attribute, if one may.
std::optional<uint32_t> ArraySlotOf(const GlContext& ctx, const G4AttributeEntry& entry) {
  switch (entry.kind) {
    case G4Attribute::kPosition: return kVertexArray;
    case G4Attribute::kNormal: return kNormalArray;
    case G4Attribute::kColor: return kColorArray;
    case G4Attribute::kMaterial:
      if (TracksColor(ctx, entry.index)) return kColorArray;
      return std::nullopt;
    case G4Attribute::kSecondaryColor: return kSecondaryColorArray;
    case G4Attribute::kFogCoord: return kFogCoordArray;
    case G4Attribute::kTexCoord: return kTexCoordArray + entry.index;
    case G4Attribute::kWeights: return kWeightArray;
    case G4Attribute::kSecondPosition: return kVertexArray + 1;
    case G4Attribute::kSecondNormal: return kNormalArray + 1;
    case G4Attribute::kShininess:
    case G4Attribute::kShininessOf: return std::nullopt;
    case G4Attribute::kVariant: {
      // The variant's array, when this context has enabled one for it.
      const G4CompiledVertexShader* compiled = G4CompiledFormOf(ctx, CurrentVertexShader(ctx));
      const uint32_t variant = compiled != nullptr ? compiled->inputBindings[entry.index].variant : 0;
      const VertexArrayState& arrays = *ctx.arrays;
      for (uint32_t slots = arrays.EnabledGenericArrays; variant != 0 && slots != 0; slots &= slots - 1) {
        const uint32_t slot = kGenericArray + static_cast<uint32_t>(std::countr_zero(slots));
        if (arrays.ArrayRecords[slot].variantId == variant) return slot;
      }
      return std::nullopt;
    }
  }
  return std::nullopt;
}

bool Feeds(const GlContext& ctx, const std::optional<uint32_t>& slot) {
  if (!slot) return false;
  if (*slot >= kGenericArray) return true;  // Only the enabled arrays of variants are found.
  return HasBit(ctx.arrays->EnabledArrays, *slot);
}

G4ArrayStream StreamOf(const GlContext& ctx, const G4AttributeEntry& entry) {
  G4ArrayStream stream{.entry = entry};
  const std::optional<uint32_t> slot = ArraySlotOf(ctx, entry);
  if (Feeds(ctx, slot)) {
    const ArrayRecord& array = ctx.arrays->ArrayRecords[*slot];
    stream.array = &array;
    stream.format = G4ArrayFormatOf(array.type, array.size);
    stream.components = static_cast<uint32_t>(array.size);
    // A buffer object's elements are read where they lie, but the card reads no doubles.
    stream.fromObject = array.objectBuffer != nullptr && array.type != GL_DOUBLE;
    return stream;
  }
  stream.constant = G4CurrentValueOf(ctx, entry);
  stream.components = entry.components;
  stream.format = FloatRow(entry.components);
  return stream;
}

// A stream of the draw, with the room that its data takes: a current value's components once, or the elements copied
// of an array that no buffer object holds.
void AddStream(G4DrawState& draw, const G4ArrayStream& stream) {
  if (stream.array == nullptr) {
    draw.constantWords += stream.components;
  } else if (!stream.fromObject) {
    draw.copiedWords += stream.format.words;
  }
  draw.arrayStreams[draw.arrayStreamCount++] = stream;
}

}  // namespace

const std::array<G4ArrayFormat, kG4ArrayFormatRows> G4ArrayFormatTable = BuildFormatTable();

const G4ArrayFormat& G4ArrayFormatOf(GLenum type, int32_t size) {
  static constexpr G4ArrayFormat kNone{};
  if (type < GL_BYTE || type > GL_DOUBLE || size < 1 || size > 4) return kNone;
  return G4ArrayFormatTable[4 * (type - GL_BYTE) + static_cast<uint32_t>(size) - 1];
}

void G4SetupArrayFormats(GlContext& ctx) {
  G4ContextState& state = G4(ctx);
  G4DrawState& draw = state.draw;
  draw.arrayStreamCount = draw.copiedWords = draw.constantWords = 0;
  state.arrayFormatKind = ctx.vertexPathSettings->noBatchEmitters ? 0 : 1;
  if (!Enabled(ctx, kVertexArray)) {
    state.arrayFormatKind = 0;
    return;
  }
  const G4AttributeList attributes = G4ListVertexAttributes(ctx);
  for (const G4AttributeEntry& entry : attributes.Entries()) {
    G4ArrayStream stream = StreamOf(ctx, entry);
    if (stream.format.fetch == nullptr) {
      state.arrayFormatKind = 0;  // A type that no stream reads.
      return;
    }
    AddStream(draw, stream);
  }
}

// In vertex-shader mode, one stream for each input register of the compiled shader, from its array or its current
// value. A variant that is a matrix has no stream that the card could fetch: such draws go element by element.
void G4SetupShaderArrayFormats(GlContext& ctx) {
  G4ContextState& state = G4(ctx);
  G4DrawState& draw = state.draw;
  draw.arrayStreamCount = draw.copiedWords = draw.constantWords = 0;
  const HardwareLock lock(ctx.SharesObjects);
  const bool compiledHere =
      ctx.vertexShader->vsTable != nullptr && ctx.vertexShader->procs.CompileVertexShader == G4CompileVertexShader;
  const G4CompiledVertexShader* compiled =
      lock && compiledHere ? G4CompiledFormOf(ctx, CurrentVertexShader(ctx)) : nullptr;
  bool fastPath = compiled != nullptr && compiled->compiled;
  if (fastPath) {
    const VsSymbolList& symbols = CurrentVertexShader(ctx).symbols;
    for (const VsSymbol& symbol : symbols.All()) {
      const bool matrixVariant = symbol.storage == GL_VARIANT_EXT && symbol.dataType == GL_MATRIX_EXT;
      if (matrixVariant && symbol.usedByCompiled) fastPath = false;
    }
  }
  state.arrayFormatKind =
      fastPath && !ctx.vertexPathSettings->noBatchEmitters && !ctx.path->SoftwareTransformActive ? 1 : 0;
  if (state.arrayFormatKind == 0) return;
  const G4AttributeList inputs = G4ListShaderInputs(ctx);
  for (const G4AttributeEntry& entry : inputs.Entries()) {
    G4ArrayStream stream = StreamOf(ctx, entry);
    if (stream.format.fetch == nullptr || (stream.array == nullptr && stream.constant == nullptr)) {
      state.arrayFormatKind = 0;
      return;
    }
    AddStream(draw, stream);
  }
}

uint64_t G4ArrayDataWords(const GlContext& ctx, uint64_t count) {
  const G4DrawState& draw = G4(ctx).draw;
  return count * draw.copiedWords + draw.constantWords;
}

namespace {

// Whether the value went into the data buffer in use, from where the stream may fetch it again.
bool SentBefore(const G4SentConstant& sent, uint32_t generation, const G4ArrayStream& stream) {
  if (sent.generation != generation || sent.components != stream.components) return false;
  std::array<uint32_t, 4> value{};
  std::memcpy(value.data(), stream.constant, stream.components * kWordBytes);
  return value == sent.words;
}

}  // namespace

uint32_t* G4UploadArrayStreams(GlContext& ctx, uint32_t first, uint32_t count, uint32_t address) {
  G4ContextState& state = G4(ctx);
  G4TakeCurrentShininess(ctx);
  G4DrawState& draw = state.draw;
  const uint32_t generation = state.data->generation;
  LayerDataBuffer& data = *state.data->current;
  uint32_t* out = data.write;
  const auto addressOf = [&](const uint32_t* at) {
    return address + static_cast<uint32_t>((at - data.write) * kWordBytes);
  };
  for (uint32_t i = 0; i < draw.arrayStreamCount; ++i) {
    const G4ArrayStream& stream = draw.arrayStreams[i];
    const G4ArrayFormat& format = stream.format;
    G4StreamWords words{.dataType = format.dataType, .components = stream.components, .isSigned = format.isSigned};
    // Each stream's data follows the last one's: a current value too is passed, or the next copy would land on it.
    // An array's fetch word is its normalised flag: without it integer colours would be fetched as whole numbers.
    if (stream.array == nullptr) {
      G4SentConstant& sent = draw.sentConstants[i];
      if (!SentBefore(sent, generation, stream)) {
        sent = {.generation = generation, .address = addressOf(out), .components = stream.components};
        std::memcpy(sent.words.data(), stream.constant, stream.components * kWordBytes);
        std::memcpy(out, stream.constant, stream.components * kWordBytes);
        out += stream.components;
      }
      words.address = sent.address;
      words.sizeBytes = kConstantFetchBytes;
      words.isSigned = 1;
    } else if (stream.fromObject) {
      const ArrayRecord& array = *stream.array;
      words.fetch = array.normalized;
      words.address = array.deviceAddress + first * static_cast<uint32_t>(array.effectiveStride);
      words.strideBytes = static_cast<uint32_t>(array.effectiveStride);
      // The card reads the buffer when it gets to the draw: a map must wait for that.
      if (VideoMemoryRecord* memory = array.objectBuffer->videoRecord) KifAttachFence(*memory, KifCurrentFence(ctx));
    } else {
      const ArrayRecord& array = *stream.array;
      words.fetch = array.normalized;
      words.address = addressOf(out);
      // The card steps by the stride in bytes and refuses to read past the size: both are the copies', whose elements
      // may be wider (three bytes take a word) or narrower (doubles become floats) than the application's.
      words.strideBytes = format.words * kWordBytes;
      words.sizeBytes = count * format.words * kWordBytes;
      out = format.fetch(out, array.Element(first), count, static_cast<uint32_t>(array.effectiveStride));
    }
    G4SetStream(ctx, i, words);
  }
  G4FinishStreams(ctx, draw.arrayStreamCount);
  state.arrayDrawState = static_cast<uint32_t>(out - data.write);
  data.write = out;
  return out;
}

namespace {

// Marks an array draw that goes through the immediate entries for as long as it lasts.
class ByElement {
 public:
  explicit ByElement(GlContext& ctx) : draw_(G4(ctx).draw) { draw_.drawingArrayElements = true; }
  ~ByElement() { draw_.drawingArrayElements = false; }
  ByElement(const ByElement&) = delete;
  ByElement& operator=(const ByElement&) = delete;

 private:
  G4DrawState& draw_;
};

// One by one through the immediate entries; the layer's glBegin closes a line loop itself.
void DrawArraysByElement(GlContext& ctx, GLenum mode, uint32_t first, uint32_t count) {
  const ByElement byElement(ctx);
  if (mode != GL_LINE_LOOP) return HwDrawArraysByElement(ctx, mode, first, count);
  ctx.immediate->glBegin(mode);
  CoreArrayElementLoops[kLoopAnything](ctx, first, int64_t{first} + count);
  ctx.immediate->glEnd();
}

// False, with the error recorded or the call handed on, when the layer is not to draw.
bool Accept(GlContext& ctx, GLenum error) {
  if (ctx.validation->BeginMode == BeginState::kInsidePrimitive) error = GL_INVALID_OPERATION;
  if (error == GL_NO_ERROR && CoreDrawsFromMappedBuffer(ctx)) error = GL_INVALID_OPERATION;
  if (error != GL_NO_ERROR) {
    IcdSetGlError(error);
    return false;
  }
  return true;
}

// A pointer command marks no state: the streams follow it at the next draw.
void FollowArrayChanges(GlContext& ctx) {
  VertexArrayState& arrays = *ctx.arrays;
  if (!arrays.VertexFormatChanged && !arrays.ArrayLayoutChanged) return;
  CallIfSet(ctx.layerValidation->SetupArrayFormats, ctx);
  arrays.VertexFormatChanged = arrays.ArrayLayoutChanged = false;
}

bool FitsDataBuffer(const GlContext& ctx, uint64_t count) {
  return G4ArrayDataWords(ctx, count) * kWordBytes <= G4(ctx).data->ceilingBytes;
}

bool EmitArrayDraw(GlContext& ctx, GLenum mode, uint32_t first, uint32_t count) {
  const auto dataWords = static_cast<uint32_t>(G4ArrayDataWords(ctx, count));
  const bool committed = G4CommitWithStreams(
      ctx, kDrawPacketWords, dataWords, [&](uint32_t address) { G4UploadArrayStreams(ctx, first, count, address); });
  if (committed) G4WriteStreamDraw(ctx, mode, count);
  return committed;
}

void DrawRun(GlContext& ctx, GLenum mode, uint32_t first, uint32_t count) {
  uint32_t limit = std::min(count, kLargestDrawCount);
  while (limit > 0 && !FitsDataBuffer(ctx, limit)) limit /= 2;
  const auto drawChunk = [&](uint32_t start, uint32_t length) { DrawRun(ctx, mode, first + start, length); };
  const bool drawn =
      limit == count ? EmitArrayDraw(ctx, mode, first, count) : HwDrawInChunks(mode, count, limit, drawChunk);
  if (!drawn) DrawArraysByElement(ctx, mode, first, count);
}

bool EmitIndexedDraw(GlContext& ctx, GLenum mode, const IndexRange& range, const IndexList& list) {
  const auto count = static_cast<uint32_t>(list.count);
  const uint32_t indexWords = (count + 1) / 2;
  const auto span = static_cast<uint32_t>(range.span);
  const auto dataWords = static_cast<uint32_t>(G4ArrayDataWords(ctx, span));
  const bool committed = G4CommitWithStreams(ctx, kDrawPacketWords + indexWords, dataWords, [&](uint32_t address) {
    G4UploadArrayStreams(ctx, range.minimum, span, address);
  });
  if (!committed) return false;
  uint32_t*& out = ctx.cursor->CommandWritePointer;
  *out++ = CommandHeader(kDraw, 1 + indexWords);
  *out++ = draw_control::Count::Encode(count) | draw_control::IndicesInPacket::kMask |
           draw_control::Primitive::Encode(kPrimitiveCodes[mode]);
  out = CorePackIndices(out, list, range.minimum);
  return true;
}

void DrawList(GlContext& ctx, GLenum mode, const IndexList& list);

bool DrawListInChunks(GlContext& ctx, GLenum mode, const IndexList& list, uint32_t limit) {
  return HwDrawInChunks(mode, static_cast<uint32_t>(list.count), limit,
                        [&](uint32_t first, uint32_t count) { DrawList(ctx, mode, HwSublist(list, first, count)); });
}

bool TryDrawList(GlContext& ctx, GLenum mode, const IndexList& list) {
  if (list.count > kIndicesPerDrawPacket) return DrawListInChunks(ctx, mode, list, kIndicesPerDrawPacket);
  const IndexRange range = CoreIndexRangeOf(list);
  if (range.span <= kLargestRebasedIndexSpan && FitsDataBuffer(ctx, range.span)) {
    return EmitIndexedDraw(ctx, mode, range, list);
  }
  // The indices of a mesh mostly stay near their neighbours, so a part of the list needs a part of the range.
  if (list.count < 2 * kSmallestChunk) return false;
  return DrawListInChunks(ctx, mode, list, static_cast<uint32_t>(list.count / 2));
}

void DrawList(GlContext& ctx, GLenum mode, const IndexList& list) {
  if (TryDrawList(ctx, mode, list)) return;
  const ByElement byElement(ctx);
  HwDrawElementsByElement(ctx, mode, list);
}

// Validation first; then whether the software pipeline or another entry takes the draw.
enum class Route { kLayer, kSoftware, kOtherEntry, kDone };

template <typename Entry>
Route RouteOf(GlContext& ctx, Entry ours, Entry current) {
  ValidationState& validation = *ctx.validation;
  if (validation.BeginMode != BeginState::kNeedsValidation) return Route::kLayer;
  validation.ValidateProc(ctx);
  if (ctx.path->SoftwareTransformActive) return Route::kSoftware;
  validation.BeginMode = BeginState::kOutside;
  return current != ours ? Route::kOtherEntry : Route::kLayer;
}

// A draw of a kind of primitive that the processor draws under the state: the software pipeline takes it, and the
// next draw is offered to the card again, as the pipeline's glBegin offers a primitive.
template <typename Draw>
void DrawOnProcessor(GlContext& ctx, Draw draw) {
  SwGeometryState& geometry = *ctx.geometry;
  geometry.PolygonFallback = true;
  CoreMarkDirty(ctx, DirtyBitA::kGeneral);
  CoreValidateIfPending(ctx);
  draw();
  geometry.PolygonFallback = false;
  CoreMarkDirty(ctx, DirtyBitA::kGeneral);
}

}  // namespace

void G4DrawArrays(GLenum mode, GLint first, GLsizei count) {
  GlContext& ctx = CurrentContext();
  if (ctx.validation->BeginMode == BeginState::kInsidePrimitive) return IcdSetGlError(GL_INVALID_OPERATION);
  switch (RouteOf(ctx, &G4DrawArrays, ctx.immediate->glDrawArrays)) {
    case Route::kSoftware: return CoreDrawArrays(mode, first, count);
    case Route::kOtherEntry: return ctx.immediate->glDrawArrays(mode, first, count);
    default: break;
  }
  if (ctx.path->SoftwareTransformActive) return CoreDrawArrays(mode, first, count);
  if (!Accept(ctx, CheckArrayDraw(mode, first, count))) return;
  if (G4LeavesPrimitiveToProcessor(ctx, mode)) return DrawOnProcessor(ctx, [&] { CoreDrawArrays(mode, first, count); });
  const uint32_t whole = HwWholePrimitives(mode, static_cast<uint32_t>(count));
  if (whole == 0) return;
  FollowArrayChanges(ctx);
  // Without a layout of streams the elements still draw, one by one.
  if (G4(ctx).arrayFormatKind == 0) return DrawArraysByElement(ctx, mode, static_cast<uint32_t>(first), whole);
  DrawRun(ctx, mode, static_cast<uint32_t>(first), whole);
}

void G4DrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
  GlContext& ctx = CurrentContext();
  if (ctx.validation->BeginMode == BeginState::kInsidePrimitive) return IcdSetGlError(GL_INVALID_OPERATION);
  switch (RouteOf(ctx, &G4DrawElements, ctx.immediate->glDrawElements)) {
    case Route::kSoftware: return CoreDrawElements(mode, count, type, indices);
    case Route::kOtherEntry: return ctx.immediate->glDrawElements(mode, count, type, indices);
    default: break;
  }
  if (ctx.path->SoftwareTransformActive) return CoreDrawElements(mode, count, type, indices);
  if (!Accept(ctx, CheckIndexedDraw(mode, count, type))) return;
  if (G4LeavesPrimitiveToProcessor(ctx, mode)) {
    return DrawOnProcessor(ctx, [&] { CoreDrawElements(mode, count, type, indices); });
  }
  const IndexList list{type, indices, HwWholePrimitives(mode, static_cast<uint32_t>(count))};
  if (list.count == 0) return;
  FollowArrayChanges(ctx);
  if (G4(ctx).arrayFormatKind == 0) {
    const ByElement byElement(ctx);
    return HwDrawElementsByElement(ctx, mode, list);
  }
  DrawList(ctx, mode, list);
}

namespace {

// A primitive between glBegin and glEnd that the processor took leaves its pipeline in place, for the next glBegin to
// offer the card its primitive again: the array draws in between offer theirs in the same way.
void OfferTheCardAgain(GlContext& ctx) {
  SwGeometryState& geometry = *ctx.geometry;
  if (!geometry.PolygonFallback || ctx.validation->BeginMode == BeginState::kInsidePrimitive) return;
  geometry.PolygonFallback = false;
  CoreMarkDirty(ctx, DirtyBitA::kGeneral);
}

}  // namespace

void G4SoftwareDrawArrays(GLenum mode, GLint first, GLsizei count) {
  OfferTheCardAgain(CurrentContext());
  CoreDrawArrays(mode, first, count);
}

void G4SoftwareDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
  OfferTheCardAgain(CurrentContext());
  CoreDrawElements(mode, count, type, indices);
}

void G4SoftwareDrawRangeElements(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type,
                                 const void* indices) {
  GlContext& ctx = CurrentContext();
  OfferTheCardAgain(ctx);
  if (ctx.validation->BeginMode != BeginState::kInsidePrimitive && CoreValidateIfPending(ctx) &&
      !ctx.path->SoftwareTransformActive) {
    return ctx.immediate->glDrawRangeElements(mode, start, end, count, type, indices);
  }
  CoreDrawRangeElementsEXT(mode, start, end, count, type, indices);
}

}  // namespace zrv::gl
