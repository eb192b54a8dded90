#include "platform/adapter/engine/g3/engine.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "platform/adapter/engine/g3/raster_registers.h"
#include "platform/adapter/engine/g3/registers.h"
#include "platform/adapter/engine/g3/samples.h"

namespace sim::g3 {
namespace {

using Dwords = CommandProcessor::Dwords;

constexpr uint32_t kWaitForIdle = 0x26;
constexpr uint32_t kDrawVertexList = 0x28;
constexpr uint32_t kNormalsAndPositions = 0x2B;
constexpr uint32_t kPositions = 0x2D;
constexpr uint32_t kLoadArrays = 0x2F;
constexpr uint32_t kClearTileFlags = 0x32;
constexpr uint32_t kIndexBuffer = 0x33;
constexpr uint32_t kDrawStreams = 0x34;
constexpr uint32_t kDrawImmediate = 0x35;
constexpr uint32_t kDrawIndexed = 0x36;
constexpr uint32_t kClearHierarchicalDepth = 0x37;
constexpr uint32_t kClearSamples = 0x38;

enum Walk : uint32_t { kByIndex = 1, kInOrder, kInline };
constexpr uint32_t kLongIndices = 1u << 11;
constexpr uint32_t kLongestList = 32;

// Words of a stream's element, by its format code: floats, four bytes, two or four shorts.
constexpr uint32_t kFormatWords[] = {1, 2, 3, 4, 1, 0, 1, 2};
constexpr uint32_t kFormatComponents[] = {1, 2, 3, 4, 4, 0, 2, 4};

// The attributes that a register vertex brings, in the order in which they take the vertex engine's inputs when
// the input-format register names them.
constexpr uint32_t kInputFormat = 0x861;
constexpr uint32_t kInputRegisters = 0x8C0;  // four for each bit of the input format
enum InputBit : int { kPositionBit = 0, kNormalBit = 1, kColourBit = 2, kSecondaryBit = 3, kFogBit = 9, kUnitBit = 10 };

float FloatOf(uint32_t word) { return std::bit_cast<float>(word); }

Vector Unpacked(uint32_t word) {
  return {(word & 0xFF) / 255.0f, (word >> 8 & 0xFF) / 255.0f, (word >> 16 & 0xFF) / 255.0f, (word >> 24) / 255.0f};
}

bool Assembles(uint32_t code) { return (code >= 1 && code <= 6) || (code >= 0xC && code <= 0xF); }

std::vector<uint32_t> ShortIndices(Dwords words, uint32_t count) {
  std::vector<uint32_t> indices(count);
  for (uint32_t i = 0; i < count; ++i) indices[i] = words[i / 2] >> i % 2 * 16 & 0xFFFF;
  return indices;
}

}  // namespace

Engine::Engine(Chip& chip, CommandProcessor& processor, bool rasterises, Report report)
    : chip_(chip), report_(std::move(report)), vertexEngine_(chip) {
  if (rasterises) renderer_.emplace(chip, vertexEngine_);
  processor.OnCommand(kWaitForIdle, 1, 1, [](Dwords) {});
  processor.OnCommand(kLoadArrays, 1, SIZE_MAX, [this](Dwords data) { LoadArrays(data); });
  processor.OnCommand(kDrawImmediate, 1, SIZE_MAX, [this](Dwords data) { DrawImmediate(data); });
  processor.OnCommand(kDrawVertexList, 2, SIZE_MAX, [this](Dwords data) { DrawVertexList(data); });
  processor.OnCommand(kDrawIndexed, 1, 1, [this](Dwords data) { DrawIndexed(data); });
  processor.OnCommand(kIndexBuffer, 3, 3, [this](Dwords data) { IndexBuffer(data); });
  processor.OnCommand(kDrawStreams, 1, SIZE_MAX, [this](Dwords data) { DrawStreams(data); });
  processor.OnCommand(kPositions, 3, SIZE_MAX, [this](Dwords data) { AddPacketVertices(data, false); });
  processor.OnCommand(kNormalsAndPositions, 6, SIZE_MAX, [this](Dwords data) { AddPacketVertices(data, true); });
  processor.OnCommand(kClearTileFlags, 3, 3, [this](Dwords data) { ClearTileFlags(data); });
  // Every pixel is tested against its own depth here, so the coarse data changes no picture.
  processor.OnCommand(kClearHierarchicalDepth, 3, 3, [](Dwords) {});
  processor.OnCommand(kClearSamples, 3, 3, [this](Dwords data) { ClearSamples(data); });
  chip.OnWrite(reg::kDepthClearValue, [this](const RegisterWrite& write) { FillClearedTiles(write.value); });

  chip.OnWrite(reg::kPrimitiveStart, [this](const RegisterWrite& write) { BeginRegisterPrimitive(write.value & 0xF); });
  chip.OnWrite(reg::kPrimitiveEnd, [this](const RegisterWrite&) { EndRegisterPrimitive(); });
  chip.OnWrite(reg::kPosition2 + 1, [this](const RegisterWrite&) { AddRegisterVertex(reg::kPosition2, 2); });
  chip.OnWrite(reg::kPosition3 + 2, [this](const RegisterWrite&) { AddRegisterVertex(reg::kPosition3, 3); });
  chip.OnWrite(reg::kPosition4 + 3, [this](const RegisterWrite&) { AddRegisterVertex(reg::kPosition4, 4); });
  // A colour of three floats has an alpha of 1; a packed one has four bytes, red lowest.
  for (uint32_t c = 0; c < 4; ++c) {
    chip.OnWrite(reg::kColour + c, [this, c](const RegisterWrite& write) {
      colour_[c] = FloatOf(write.value);
      if (c == 0) colour_[3] = 1;
    });
  }
  chip.OnWrite(reg::kPackedColour, [this](const RegisterWrite& write) { colour_ = Unpacked(write.value); });
  // The secondary colour's registers are input 3's own four, whose fourth a shader's vector placed there writes.
  for (uint32_t c = 0; c < 4; ++c) {
    chip.OnWrite(reg::kSecondaryColour + c,
                 [this, c](const RegisterWrite& write) { secondaryColour_[c] = FloatOf(write.value); });
  }
  chip.OnWrite(reg::kPackedSecondaryColour, [this](const RegisterWrite& write) {
    secondaryColour_ = Unpacked(write.value);
    secondaryColour_[3] = 0;
  });
  // A unit's coordinates: s and t, then perhaps r and q, which a write of s takes back to 0 and 1.
  for (uint32_t unit = 0; unit < texCoords_.size(); ++unit) {
    for (uint32_t c = 0; c < 4; ++c) {
      chip.OnWrite(reg::kTexCoord0 + 4 * unit + c, [this, unit, c](const RegisterWrite& write) {
        Vector& coordinates = texCoords_[unit];
        coordinates[c] = FloatOf(write.value);
        if (c == 0) coordinates[2] = 0, coordinates[3] = 1;
      });
    }
  }
  chip.OnWrite(reg::kEdgeFlag, [this](const RegisterWrite& write) { edgeFlag_ = Flag(write.value, 0); });
  chip.OnWrite(reg::kCountersRestart, [this](const RegisterWrite&) {
    if (renderer_) renderer_->Counters() = {};
  });
  chip.OnWrite(reg::kCounterStore, [this](const RegisterWrite& write) { StoreCounters(write.value); });
}

void Engine::Reset() {
  vertexEngine_.Reset();
  if (renderer_) renderer_->Reset();
  arrays_.clear();
  pendingIndexed_.reset();
  registerDraw_.reset();
  registerVertices_.clear();
  registerEdgeFlags_.clear();
  edgeFlag_ = true;
  tileUnitsToClear_ = 0;
  colour_ = {0, 0, 0, 1};
  secondaryColour_ = {};
  texCoords_ = {};
  for (Vector& coordinates : texCoords_) coordinates[3] = 1;
  // Four pixel pipes on a board of four memory channels, two on the others.
  chip_.Stored(reg::kConfiguration) = (chip_.board().channels >= 4 ? 3 : 1) << 1;
}

// The list ends at the stream marked last; each half-word of the control and swizzle registers is one stream.
std::optional<std::vector<Engine::Stream>> Engine::ReadStreams() const {
  std::vector<Stream> streams;
  for (uint32_t n = 0; n < kLongestList; ++n) {
    const uint32_t control = chip_.Stored(reg::kStreamControl + n / 2) >> n % 2 * 16 & 0xFFFF;
    const uint32_t swizzle = chip_.Stored(reg::kStreamSwizzle + n / 2) >> n % 2 * 16 & 0xFFFF;
    const uint32_t format = Field(control, 3, 0);
    if (format >= std::size(kFormatWords) || kFormatWords[format] == 0) return std::nullopt;
    streams.push_back({format, Field(control, 12, 8), swizzle, Flag(control, 14), Flag(control, 15)});
    if (Flag(control, 13)) return streams;
  }
  return std::nullopt;
}

bool Engine::FetchVertex(const std::vector<Stream>& streams, std::span<const uint32_t> words, Inputs& inputs) const {
  for (const Stream& stream : streams) {
    const uint32_t needed = kFormatWords[stream.format];
    if (words.size() < needed) return false;
    std::array<float, 4> c{};
    const uint32_t count = kFormatComponents[stream.format];
    for (uint32_t i = 0; i < count; ++i) {
      float value = 0;
      if (stream.format < 4) {
        value = FloatOf(words[i]);
      } else {
        const uint32_t bits = stream.format == 4 ? 8 : 16;
        const uint32_t perWord = 32 / bits;
        const uint32_t raw = words[i / perWord] >> (i % perWord * bits) & ((1u << bits) - 1);
        const int32_t sign = static_cast<int32_t>(raw << (32 - bits)) >> (32 - bits);
        const float whole = stream.isSigned ? static_cast<float>(sign) : static_cast<float>(raw);
        const float most = static_cast<float>((1u << (stream.isSigned ? bits - 1 : bits)) - 1);
        value = stream.normalised ? std::max(whole / most, -1.0f) : whole;
      }
      c[i] = value;
    }
    Vector& input = inputs[stream.input];
    for (uint32_t lane = 0; lane < 4; ++lane) {
      if (!Flag(stream.swizzle, 12 + static_cast<int>(lane))) continue;
      const uint32_t select = Field(stream.swizzle, 2 + 3 * lane, 3 * lane);
      input[lane] = select < count ? c[select] : select == 5 ? 1.0f : 0.0f;
    }
    words = words.subspan(needed);
  }
  return true;
}

// Each pair of arrays shares a control word, which their addresses follow.
void Engine::LoadArrays(Dwords data) {
  const uint32_t count = data[0];
  arrays_.clear();
  if (count == 0 || count > kLongestList || data.size() != 1 + count + (count + 1) / 2) {
    return chip_.Fault("a vertex array packet of " + std::to_string(data.size()) + " words names " + Hex(count) +
                       " arrays");
  }
  for (uint32_t i = 0; i < count; ++i) {
    const Dwords pair = data.subspan(1 + i / 2 * 3);
    const uint32_t control = pair[0] >> i % 2 * 16;
    arrays_.push_back({pair[1 + i % 2], control & 0xFF, control >> 8 & 0xFF});
  }
}

bool Engine::Fetch(uint32_t control, Dwords rest, const std::vector<Array>& arrays,
                   std::optional<std::vector<uint32_t>> indices, const char* what) {
  const uint32_t code = control & 0xF, count = control >> 16, walk = control >> 4 & 3;
  const std::optional<std::vector<Stream>> streams = ReadStreams();
  const auto fail = [&](const std::string& why) {
    chip_.Fault(std::string("malformed ") + what + ": control " + Hex(control) + ", " + why);
    return false;
  };
  if (!streams) return fail("a stream list without an end or with a format that has no meaning");
  if (!Assembles(code) || count == 0) return fail("no primitive");

  Draw draw{.primitive = Primitive{code}, .format = 0, .fromArrays = walk != kInline, .control = control};
  // Unrecorded, every vertex is decoded into the one set of inputs.
  const bool record = recordsVertices_ || renderer_;
  Inputs unfetched;
  unfetched.fill({0, 0, 0, 1});
  std::vector<Inputs> vertices(record ? count : 1, unfetched);
  const auto target = [&](uint32_t v) -> Inputs& { return vertices[record ? v : 0]; };
  if (walk == kInline) {
    uint32_t size = 0;
    for (const Stream& stream : *streams) size += kFormatWords[stream.format];
    if (rest.size() != size_t{size} * count) return fail(std::to_string(rest.size()) + " vertex words");
    for (uint32_t v = 0; v < count; ++v) FetchVertex(*streams, rest.subspan(size_t{v} * size, size), target(v));
  } else {
    if (walk == kByIndex && !indices) {
      if (rest.size() != (count + 1) / 2) return fail(std::to_string(rest.size()) + " index words");
      indices = ShortIndices(rest, count);
    } else if (walk != kByIndex && (walk != kInOrder || !rest.empty() || indices)) {
      return fail("a walk that the packet does not take");
    }
    if (arrays.size() != streams->size()) {
      return fail(std::to_string(arrays.size()) + " arrays for " + std::to_string(streams->size()) + " streams");
    }
    // Each array's elements from the first to the last that the draw reads, where they lie together on the host.
    const uint32_t last = indices ? *std::ranges::max_element(*indices) : count - 1;
    std::vector<std::span<const uint8_t>> reached(arrays.size());
    for (size_t s = 0; s < arrays.size(); ++s) {
      const Array& array = arrays[s];
      const uint64_t bytes =
          4 * (uint64_t{last} * array.stride + std::min(array.words, kFormatWords[(*streams)[s].format]));
      if (array.words == 0 || array.address + bytes > uint64_t{1} << 32) continue;
      const std::span<const uint8_t> run = chip_.Reach(array.address, static_cast<uint32_t>(bytes));
      if (run.size() == bytes) reached[s] = run;
    }
    std::vector<uint32_t> words;
    for (uint32_t v = 0; v < count; ++v) {
      const uint32_t index = indices ? (*indices)[v] : v;
      words.clear();
      for (size_t s = 0; s < arrays.size(); ++s) {
        const Array& array = arrays[s];
        const uint32_t needed = kFormatWords[(*streams)[s].format];
        // An array may hold fewer words than the stream's format takes; the rest read as 0.
        std::array<uint32_t, 4> element{};
        const uint32_t held = 4 * std::min(array.words, needed);
        if (!reached[s].empty()) {
          std::memcpy(element.data(), reached[s].data() + 4 * size_t{index} * array.stride, held);
        } else if (array.words == 0 ||
                   !chip_.ReadMemory(array.address + 4 * index * array.stride, element.data(), held)) {
          return fail("an array that cannot be read");
        }
        words.insert(words.end(), element.begin(), element.begin() + needed);
      }
      FetchVertex(*streams, words, target(v));
    }
    if (indices) draw.indices.assign(indices->begin(), indices->end());
  }
  if (!record) {
    vertices.clear();
    draw.unrecorded = count;
  }
  // Vertices from the arrays all take the edge flag last written.
  std::vector<bool> edgeFlags = edgeFlag_ ? std::vector<bool>{} : std::vector<bool>(vertices.size(), false);
  Finish(draw, std::move(vertices), edgeFlags);
  return true;
}

// The draw keeps the vertices' inputs, taken over rather than copied: at 512 bytes a vertex, a copy of each draw's
// would sweep the host's caches between the driver's writes.
void Engine::Finish(Draw& draw, std::vector<Inputs> vertices, const std::vector<bool>& edgeFlags) {
  draw.inWindow = !ViewportMapsPositions(chip_);
  draw.inputs = std::move(vertices);
  const std::vector<Inputs>& inputs = draw.inputs;
  // Streams carry input numbers, not meanings: such a draw's vertices show only their first input.
  if (draw.vertices.empty()) {
    draw.vertices.resize(inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) draw.vertices[i].position = inputs[i][0];
  }
  // A point of the resolve pass averages the samples under it instead of drawing.
  if (renderer_ && draw.primitive == Primitive::kPoints && inputs.size() == 1 &&
      ResolveSamples(chip_, inputs[0][0][0], inputs[0][0][1])) {
    return report_(draw, {});
  }
  report_(draw, renderer_ ? renderer_->Render(draw.primitive, inputs, edgeFlags, draw.indices) : UnknownField{});
}

// Vertices in the packet, or, walked in order, from the streams of the stream-format registers as the stream draw
// takes them: a block of recorded vertices in video memory that a no-op packet steps over.
void Engine::DrawImmediate(Dwords data) {
  if ((data[0] >> 4 & 3) == kInOrder && data.size() == 1) {
    if (const std::optional<std::vector<Array>> arrays = StreamFormatArrays()) {
      Fetch(data[0], {}, *arrays, std::nullopt, "immediate draw");
    }
    return;
  }
  Fetch(data[0], data.subspan(1), arrays_, std::nullopt, "immediate draw");
}

// A word that the engine reads as 0, then the control word and any indices.
void Engine::DrawVertexList(Dwords data) {
  if (data[0] != 0) return chip_.Fault("a vertex list draw whose first word is " + Hex(data[0]));
  Fetch(data[1], data.subspan(2), arrays_, std::nullopt, "vertex list draw");
}

void Engine::DrawIndexed(Dwords data) {
  if (pendingIndexed_) chip_.Fault("an indexed draw without its index buffer");
  pendingIndexed_ = data[0];
}

// The index buffer completes the indexed draw before it: the indices lie some words into a 32-byte block.
void Engine::IndexBuffer(Dwords data) {
  const std::optional<uint32_t> control = std::exchange(pendingIndexed_, std::nullopt);
  const uint32_t offset = Field(data[0], 18, 16);
  if (!control || (data[0] & ~0x70000u) != 0x80000810 || (data[1] & 0x1C) != 0 || data[2] < offset) {
    return chip_.Fault("an index buffer " + Hex(data[0]) + ", " + Hex(data[1]) + ", " + Hex(data[2]) +
                       (control ? "" : " without an indexed draw"));
  }
  const uint32_t count = *control >> 16;
  const bool wide = *control & kLongIndices;
  std::vector<uint32_t> words(data[2] - offset);
  if (!chip_.ReadMemory(data[1] + 4 * offset, words.data(), 4 * words.size())) return;
  if (words.size() < (wide ? count : (count + 1) / 2)) return chip_.Fault("an index buffer shorter than its draw");
  std::vector<uint32_t> indices =
      wide ? std::vector<uint32_t>(words.begin(), words.begin() + count) : ShortIndices(words, count);
  Fetch(*control & ~kLongIndices, {}, arrays_, std::move(indices), "indexed draw");
}

// The streams come from the stream-format registers: their count, then for each pair a word of two sizes and
// strides and the two addresses.
std::optional<std::vector<Engine::Array>> Engine::StreamFormatArrays() const {
  // The low six bits count the streams; bit 6 says that more draws of the same format follow.
  const uint32_t count = chip_.Stored(reg::kStreamFormat) & 0x3F;
  if (count == 0 || count > kLongestList) {
    chip_.Fault("a stream draw with " + Hex(count) + " streams");
    return std::nullopt;
  }
  std::vector<Array> arrays;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t at = reg::kStreamFormat + 1 + i / 2 * 3;
    const uint32_t entry = chip_.Stored(at) >> i % 2 * 16;
    arrays.push_back({chip_.Stored(at + 1 + i % 2), entry & 0x3F, entry >> 8 & 0xFF});
  }
  return arrays;
}

void Engine::DrawStreams(Dwords data) {
  if (const std::optional<std::vector<Array>> arrays = StreamFormatArrays()) {
    Fetch(data[0], data.subspan(1), *arrays, std::nullopt, "stream draw");
  }
}

void Engine::BeginRegisterPrimitive(uint32_t code) {
  registerVertices_.clear();
  registerEdgeFlags_.clear();
  if (!Assembles(code)) {
    registerDraw_.reset();
    return chip_.Fault("no primitive has the code " + Hex(code));
  }
  registerDraw_ = Draw{.primitive = Primitive{code}, .format = chip_.Stored(kInputFormat), .fromArrays = false};
  recordsRegisterDraw_ = recordsVertices_ || renderer_;
}

// The latched attributes take the inputs that the input-format register names, in the order of its bits.
void Engine::LatchInputs(const Vector& position, const Vector& normal, Inputs& inputs) const {
  inputs.fill({0, 0, 0, 1});
  const uint32_t format = chip_.Stored(kInputFormat) | 1;
  uint32_t next = 0;
  for (uint32_t bits = format; bits != 0 && next < kInputs; bits &= bits - 1) {
    const int bit = std::countr_zero(bits);
    Vector& input = inputs[next++];
    if (bit == kPositionBit) input = position;
    if (bit == kNormalBit) input = normal;
    if (bit == kColourBit) input = colour_;
    if (bit == kSecondaryBit) input = secondaryColour_;
    if (bit >= kUnitBit && bit < kUnitBit + 8) input = texCoords_[bit - kUnitBit];
    // The other inputs hold what was written to their own four registers: the fixed functions' fog coordinate, a
    // shader's material colours, packed scalars, weights and values of its own.
    if ((bit > kSecondaryBit && bit < kUnitBit) || bit >= kUnitBit + 8) {
      for (uint32_t lane = 0; lane < 4; ++lane) input[lane] = FloatOf(chip_.Stored(kInputRegisters + 4 * bit + lane));
    }
  }
}

void Engine::AddRegisterVertex(uint32_t position, uint32_t components) {
  if (!registerDraw_) return;
  if (!recordsRegisterDraw_) {
    ++registerDraw_->unrecorded;
    return;
  }
  const auto at = [this](uint32_t index) { return FloatOf(chip_.Stored(index)); };
  const Vector place{at(position), at(position + 1), components > 2 ? at(position + 2) : 0.0f,
                     components > 3 ? at(position + 3) : 1.0f};
  // The engine takes a normal as a vector whose w is 1, as a stream gives it.
  const Vector normal{at(reg::kNormal), at(reg::kNormal + 1), at(reg::kNormal + 2), 1};
  LatchInputs(place, normal, registerVertices_.emplace_back());
  registerEdgeFlags_.push_back(edgeFlag_);
  DrawVertex& vertex = registerDraw_->vertices.emplace_back();
  vertex.position = place;
  vertex.normal = normal;
  vertex.colour = colour_;
  vertex.secondaryColour = secondaryColour_;
  vertex.fog[0] = at(kInputRegisters + 4 * kFogBit);
  for (size_t unit = 0; unit < vertex.texCoord.size(); ++unit) vertex.texCoord[unit] = texCoords_[unit];
}

// Whole vertices in a packet: a position each, or a normal and a position, taking the other attributes latched.
void Engine::AddPacketVertices(Dwords data, bool withNormals) {
  const size_t words = withNormals ? 6 : 3;
  if (!registerDraw_ || data.size() % words != 0) {
    return chip_.Fault("a run of " + std::to_string(data.size()) + " vertex words outside a primitive or its size");
  }
  for (size_t at = 0; at < data.size(); at += words) {
    if (withNormals) {
      for (uint32_t c = 0; c < 3; ++c) chip_.Stored(reg::kNormal + c) = data[at + c];
    }
    for (uint32_t c = 0; c < 3; ++c) chip_.Stored(reg::kPosition3 + c) = data[at + words - 3 + c];
    AddRegisterVertex(reg::kPosition3, 3);
  }
}

void Engine::EndRegisterPrimitive() {
  std::optional<Draw> draw = std::exchange(registerDraw_, std::nullopt);
  if (!draw || (draw->vertices.empty() && draw->unrecorded == 0)) return;
  Finish(*draw, std::move(registerVertices_), registerEdgeFlags_);
  // The next primitive's vertices go where these were, without growing their store again.
  registerVertices_ = std::move(draw->inputs);
  registerVertices_.clear();
  registerEdgeFlags_.clear();
}

// The counters that the select register names, added together, to the address written.
void Engine::StoreCounters(uint32_t address) {
  const uint32_t select = chip_.Stored(reg::kCounterSelect);
  uint64_t sum = 0;
  if (renderer_) {
    for (uint32_t pipe = 0; pipe < 2; ++pipe) {
      if (select >> pipe & 1) sum += renderer_->Counters()[pipe];
    }
  }
  const auto value = static_cast<uint32_t>(std::min<uint64_t>(sum, UINT32_MAX));
  chip_.WriteMemory(address, &value, sizeof value);
}

// A sample buffer's clear: its address, its size in units of 16 bytes for each of the board's memory channels (two on
// the boards whose layout field reads 3 to 5, else one), and a word that must be 0. Every word takes the clear colour.
void Engine::ClearSamples(Dwords data) {
  constexpr uint64_t kUnitBytes = 16;
  if (data[2] != 0) return chip_.Fault("a sample clear with a non-zero third word");
  const uint32_t layout = Field(chip_.Stored(reg::kConfiguration), 3, 1);
  const uint64_t channels = layout >= 3 && layout <= 5 ? 2 : 1;
  const uint64_t bytes = uint64_t{data[1]} * kUnitBytes * channels;
  if (bytes == 0) return;
  if (bytes > chip_.VideoMemory().size()) return chip_.Fault("a sample clear larger than video memory");
  const uint32_t colour = chip_.Stored(reg::kSampleClearColour);
  std::vector<uint8_t> words(bytes);
  for (uint64_t at = 0; at + sizeof colour <= bytes; at += sizeof colour)
    std::memcpy(&words[at], &colour, sizeof colour);
  const Surface samples{.address = data[0] & ~0x1Fu, .pitch = static_cast<uint32_t>(bytes), .bytesPerPixel = 4};
  samples.WriteRow(chip_, 0, 0, words);
}

}  // namespace sim::g3

namespace sim::g3 {

// A flag clear that writes 0 marks tiles as cleared, from the depth buffer's first pixel on; any other flag leaves
// the tiles reading what memory holds.
void Engine::ClearTileFlags(Dwords data) { tileUnitsToClear_ = data[2] == 0 ? data[1] : 0; }

// The real chip only marks the tiles, and reads them as the clear value until they are written. Here the value is
// written out as soon as it is known. A unit is 16 tiles of 16 pixels, taken row by row across the pitch.
void Engine::FillClearedTiles(uint32_t value) {
  constexpr uint64_t kPixelsPerUnit = 256;
  const uint64_t pixels = uint64_t{std::exchange(tileUnitsToClear_, 0)} * kPixelsPerUnit;
  if (pixels == 0) return;
  const Surface depth = DepthSurfaceOf(chip_);
  const uint32_t bytes = depth.bytesPerPixel;
  const bool sixteenBits = bytes == 2;
  const uint32_t pitchPixels = depth.pitch / bytes;
  if (pitchPixels == 0 || depth.address == 0) return chip_.Fault("a tile-flag clear without a depth buffer");
  if (pixels > chip_.VideoMemory().size()) return chip_.Fault("a tile-flag clear larger than video memory");
  const auto rows = static_cast<uint32_t>(pixels / pitchPixels);
  std::vector<uint8_t> row(depth.pitch);
  for (uint32_t x = 0; x < pitchPixels; ++x) {
    const uint32_t pixel = sixteenBits ? value & 0xFFFF : value;
    std::memcpy(&row[x * bytes], &pixel, bytes);
  }
  for (uint32_t y = 0; y < rows; ++y) {
    if (!depth.WriteRow(chip_, 0, y, row)) return;
  }
}

}  // namespace sim::g3
