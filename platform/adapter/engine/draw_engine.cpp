#include "platform/adapter/engine/draw_engine.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "platform/adapter/engine/g2/registers.h"
#include "platform/adapter/engine/rectangle.h"

namespace sim {
namespace {

using Dwords = CommandProcessor::Dwords;

constexpr uint32_t kLongestAttribute = 4;  // Words

constexpr uint32_t kDrawInline = 0x25;
constexpr uint32_t kWaitForIdle = 0x26;
constexpr uint32_t kDrawArrays = 0x28;
constexpr uint32_t kLoadArrays = 0x2F;
constexpr uint32_t kMarkDepthCleared = 0x32;
constexpr uint32_t kDrawWindowRectangle = 0x35;  // The second generation's: four vertices in window coordinates.
constexpr uint32_t kDrawWindowVertices = 0x29;   // A word of 0, the control, then x, y and the coordinates of each.
constexpr uint32_t kStreamedNormalsAndPositions = 0x2B;
constexpr uint32_t kStreamedPositions = 0x2D;
// The second generation's draw from the arrays: the control word, then any indices. What a vertex brings is in the
// input-format registers.
constexpr uint32_t kDrawFromInputArrays = 0x34;
constexpr uint32_t kInputArrayFormat = 0x822;
constexpr uint32_t kInputArrayCoordinates = 0x823;
// The array packet of the second generation marks its count with this bit.
constexpr uint32_t kSecondFormArrays = 0x4000;

constexpr uint32_t kPrimitiveStart = 0x821;
constexpr uint32_t kCoordinateOutput = 0x823;  // Three bits for each unit; 2 sends s and t.
constexpr uint32_t kCurrentNormal = 0x8C4;
constexpr uint32_t kPrimitiveEnd = 0x927;
// The format word of a streamed draw: position with z, and a normal.
constexpr uint32_t kStreamedFormat = vertex_bits::kZ | vertex_bits::kNormal;
// The current attributes that a vertex takes when its position is written to the three position registers.
constexpr uint32_t kCurrentColour = 0x910;  // Four floats, red first.
constexpr uint32_t kCurrentPackedColour = 0x923;
constexpr uint32_t kCurrentTexCoord0 = 0x8E8;  // s, t, r, q: a write of s takes r back to 0 and q to 1.
constexpr uint32_t kTexCoordStep = 4;          // The second generation's next units follow.
constexpr uint32_t kCurrentFogFactor = 0x901;
constexpr uint32_t kMaterialRegisters = 0x8C8;   // Both faces' four colours, four floats each.
constexpr uint32_t kShininessRegisters = 0x902;  // The front face's, then the back face's.
constexpr uint32_t kVertexPosition = 0x924;      // x, y, z: the write of z completes the vertex.
constexpr uint32_t kVertexPositionLast = kVertexPosition + 2;
constexpr uint32_t kVertexPosition2 = 0x920;  // x, y: the write of y completes the vertex.
constexpr uint32_t kVertexPosition4 = 0x8C0;  // x, y, z, w: the write of w completes it.
// Position with z, a normal, a colour of four floats and the coordinates s, t of the first unit.
constexpr uint32_t kRegisterVertexFormat =
    kStreamedFormat | vertex_bits::kColour | vertex_bits::kColourAlpha | vertex_bits::kUnitCoordinates[0];

constexpr uint32_t kDepthAddress = 0x709;
constexpr uint32_t kDepthControl = 0x70B;
constexpr uint32_t kDepthClearValue = 0x70C;
constexpr uint32_t kVectorIndex = 0x880;
constexpr uint32_t kVectorData = 0x881;
constexpr uint32_t kScalarIndex = 0x882;
constexpr uint32_t kScalarData = 0x883;
constexpr uint32_t kCompressedClearValue = 0xC8C;
constexpr uint32_t kPassedPixels = 0xCA4;
constexpr uint32_t kPassedPixelsAddress = 0xCA5;
constexpr std::pair<uint32_t, uint32_t> kStateRegisters[] = {{0x700, 0x790}, {0x820, 0x910}, {0x9B0, 0x9C0}};

constexpr uint32_t kMaxArrays = 12;
enum Walk : uint32_t { kByIndex = 1, kInOrder, kInline };

struct Attribute {
  size_t offset;
  uint32_t words;
  bool packed = false;

  // An array may hold more or fewer components than the format takes.
  void Store(Dwords data, DrawVertex& vertex) const {
    auto& vector = *reinterpret_cast<DrawVertex::Vector*>(reinterpret_cast<char*>(&vertex) + offset);
    for (size_t i = 0; i < (packed ? vector.size() : std::min<size_t>(words, data.size())); ++i) {
      vector[i] = packed ? (data[0] >> 8 * i & 0xFF) / 255.0f : std::bit_cast<float>(data[i]);
    }
  }
};

// In the order in which a vertex holds them.
std::vector<Attribute> AttributesOf(uint32_t format) {
  using namespace vertex_bits;
  const auto has = [format](uint32_t bit) { return (format & bit) != 0 ? 1u : 0u; };
  const auto unit = [&](size_t n) {
    return Attribute{offsetof(DrawVertex, texCoord) + n * sizeof(DrawVertex::Vector),
                     2 * has(kUnitCoordinates[n]) + has(kUnitR[n])};
  };
  std::vector<Attribute> attributes = {
      {offsetof(DrawVertex, position), 2 + has(kZ) + has(kW)},
      {offsetof(DrawVertex, weights), std::min(Field(format, kWeightsHigh, kWeightsLow), 4u)},
      {offsetof(DrawVertex, normal), 3 * has(kNormal)},
      {offsetof(DrawVertex, colour), 3 * has(kColour) + has(kColourAlpha)},
      {offsetof(DrawVertex, colour), has(kPackedColour), true},
      {offsetof(DrawVertex, secondaryColour), 3 * has(kSecondaryColour)},
      {offsetof(DrawVertex, fog), has(kFog)},
      {offsetof(DrawVertex, secondaryColour), has(kPackedSecondaryColour), true},
      unit(0),
      unit(1),
      unit(2),
      {offsetof(DrawVertex, secondPosition), 2 * has(kSecondPosition) + has(kSecondZ) + has(kSecondW)},
      {offsetof(DrawVertex, secondNormal), 3 * has(kSecondNormal)},
  };
  std::erase_if(attributes, [](const Attribute& attribute) { return attribute.words == 0; });
  return attributes;
}

bool IsPrimitive(uint32_t code) { return code >= 1 && code <= 10 && code != 7; }

// The input-format words as the vertex format of a draw: x, y, z and perhaps w; a normal; a colour of four bytes,
// three or four floats; one to four coordinates of the first unit, of which a vertex keeps three.
std::optional<uint32_t> FormatOfInputArrays(uint32_t format, uint32_t coordinates) {
  constexpr uint32_t kKnownBits = 0x3 | 0x40 | 0x1800;
  const uint32_t position = format & 0x3;
  if ((format & ~kKnownBits) != 0 || (position != 1 && position != 3) || coordinates > 4) return std::nullopt;
  using namespace vertex_bits;
  uint32_t vertex = kZ | (position == 3 ? kW : 0);
  if (format & 0x40) vertex |= kNormal;
  constexpr uint32_t kColours[] = {0, kPackedColour, kColour, kColour | kColourAlpha};
  vertex |= kColours[format >> 11 & 3];
  if (coordinates != 0) vertex |= kUnitCoordinates[0] | (coordinates > 2 ? kUnitR[0] : 0);
  return vertex;
}

// A window rectangle's vertices are x, y, z and a colour, to which fog adds a secondary colour and a fog value.
constexpr uint32_t kRectangleFormat = vertex_bits::kZ | vertex_bits::kColour | vertex_bits::kColourAlpha;
constexpr uint32_t kFoggedRectangleFormat = kRectangleFormat | vertex_bits::kSecondaryColour | vertex_bits::kFog;
constexpr uint32_t kRectangleCorners = 4;
// Only x and y: a rectangle in the flat colour, as fills draw it.
constexpr uint32_t kFlatRectangleFormat = 0;
// x, y, z, then s and t of unit 0 in its texels: an image, drawn by its texture.
constexpr uint32_t kImageRectangleFormat = vertex_bits::kZ | vertex_bits::kUnitCoordinates[0];
// Of register 0x822, for the window draws: each vertex brings a depth after x and y.
constexpr uint32_t kWindowVertexDepth = 0x1;

std::optional<Primitive> StreamedPrimitiveOf(uint32_t code) {
  constexpr uint32_t kPointsToo = 0xB;
  if (code == kPointsToo) return Primitive::kPoints;
  if ((code >= 1 && code <= 6) || (code >= 0xC && code <= 0xF)) return Primitive{code};
  return std::nullopt;
}

DrawVertex::Vector VectorOf(Dwords words, float w) {
  return {std::bit_cast<float>(words[0]), std::bit_cast<float>(words[1]), std::bit_cast<float>(words[2]), w};
}

}  // namespace

DrawEngine::DrawEngine(Chip& chip, CommandProcessor& processor, bool rasterises, bool recordsVertices)
    : chip_(chip), recordsVertices_(recordsVertices) {
  // The third generation's packets and registers are its own.
  if (chip.board().generation == Generation::kG3) {
    thirdEngine_.emplace(chip, processor, rasterises,
                         [this](Draw& draw, const UnknownField& unknown) { Report(draw, unknown); });
    thirdEngine_->RecordVertices(recordsVertices);
    return;
  }
  // The fourth generation's shader-state packets take three of the codes of the earlier draw packets.
  const bool fourth = chip.board().generation == Generation::kG4;
  if (fourth) {
    fourthEngine_.emplace(chip, processor, [this](Draw& draw, const UnknownField& unknown) { Report(draw, unknown); });
  } else {
    processor.OnCommand(kDrawInline, 2, SIZE_MAX, [this](Dwords data) { ExecuteDraw(data, false); });
    processor.OnCommand(kStreamedPositions, 3, SIZE_MAX, [this](Dwords data) { AddStreamedVertices(data, false); });
    processor.OnCommand(kStreamedNormalsAndPositions, 6, SIZE_MAX,
                        [this](Dwords data) { AddStreamedVertices(data, true); });
  }
  processor.OnCommand(kDrawArrays, 2, SIZE_MAX, [this](Dwords data) { ExecuteDraw(data, true); });
  processor.OnCommand(kLoadArrays, 1, SIZE_MAX, [this](Dwords data) { LoadArrays(data); });
  processor.OnCommand(kDrawFromInputArrays, 1, SIZE_MAX, [this](Dwords data) { ExecuteInputArrayDraw(data); });
  processor.OnCommand(kWaitForIdle, 1, 1, [](Dwords) {});
  processor.OnCommand(kMarkDepthCleared, 3, 3, [this](Dwords data) { unitsToClear_ = data[1]; });
  processor.OnCommand(kDrawWindowRectangle, 1, SIZE_MAX, [this](Dwords data) { ExecuteWindowRectangle(data); });
  processor.OnCommand(kDrawWindowVertices, 2, SIZE_MAX, [this](Dwords data) { ExecuteWindowVertices(data); });
  chip.OnWrite(kPrimitiveStart, [this](const RegisterWrite& write) { BeginStreamedPrimitive(write.value & 0xF); });
  chip.OnWrite(kPrimitiveEnd, [this](const RegisterWrite&) { EndStreamedPrimitive(); });
  // A colour of three floats has an alpha of 1.
  for (uint32_t component = 0; component < 4; ++component) {
    chip.OnWrite(kCurrentColour + component, [this, component](const RegisterWrite& write) {
      colour_[component] = std::bit_cast<float>(write.value);
      if (component == 0) colour_[3] = 1;
      NoteColour();
    });
    const uint32_t units = chip.board().generation == Generation::kG2 ? texCoords_.size() : 1;
    for (uint32_t unit = 0; unit < units; ++unit) {
      chip.OnWrite(kCurrentTexCoord0 + kTexCoordStep * unit + component,
                   [this, unit, component](const RegisterWrite& write) {
                     std::array<float, 4>& coordinates = texCoords_[unit];
                     coordinates[component] = std::bit_cast<float>(write.value);
                     if (component == 0) coordinates[2] = 0, coordinates[3] = 1;
                   });
    }
  }
  chip.OnWrite(kCurrentPackedColour, [this](const RegisterWrite& write) {
    for (uint32_t component = 0; component < 4; ++component)
      colour_[component] = (write.value >> 8 * component & 0xFF) / 255.0f;
    NoteColour();
  });
  chip.OnWrite(kVertexPositionLast, [this](const RegisterWrite&) { AddRegisterVertex(kVertexPosition, 3); });
  chip.OnWrite(kVertexPosition2 + 1, [this](const RegisterWrite&) { AddRegisterVertex(kVertexPosition2, 2); });
  chip.OnWrite(kVertexPosition4 + 3, [this](const RegisterWrite&) { AddRegisterVertex(kVertexPosition4, 4); });

  chip.OnWrite(kDepthClearValue, [this](const RegisterWrite& write) { FastClear(write.value, 128); });
  chip.OnWrite(kCompressedClearValue, [this](const RegisterWrite& write) { FastClear(write.value, 256); });
  chip.OnWrite(kVectorIndex,
               [this](const RegisterWrite& write) { TclMemory::Aim(tclMemory_.vectorPort, write.value); });
  chip.OnWrite(kVectorData, [this](const RegisterWrite& write) {
    if (!tclMemory_.WriteVector(write.value)) chip_.Fault("a write past the end of the vector memory");
  });
  chip.OnWrite(kScalarIndex,
               [this](const RegisterWrite& write) { TclMemory::Aim(tclMemory_.scalarPort, write.value); });
  chip.OnWrite(kScalarData, [this](const RegisterWrite& write) {
    if (!tclMemory_.WriteScalar(write.value)) chip_.Fault("a write past the end of the scalar memory");
  });
  if (rasterises && chip.board().generation == Generation::kG1) {
    renderer_.emplace(chip, tclMemory_);
  } else if (rasterises && chip.board().generation == Generation::kG2) {
    secondRenderer_.emplace(chip, tclMemory_);
  }
  // The second generation's memory is twice the first's, and holds its programs too.
  if (chip.board().generation != Generation::kG1) tclMemory_.vectorCount = TclMemory::kVectors;
  if (chip.board().generation == Generation::kG2) shaderInputs_.emplace(chip);
  chip.OnWrite(kPassedPixelsAddress, [&chip](const RegisterWrite& write) {
    chip.WriteMemory(write.value, &chip.Stored(kPassedPixels), sizeof(uint32_t));
  });
}

void DrawEngine::Watch(std::function<void(const Draw&)> watcher) {
  const auto lock = chip_.Lock();
  watcher_ = std::move(watcher);
  if (thirdEngine_) thirdEngine_->RecordVertices(recordsVertices_ || watcher_);
}

bool DrawEngine::Records() const { return recordsVertices_ || watcher_ || renderer_ || secondRenderer_; }

DrawEngine::Totals DrawEngine::GetTotals() const {
  const auto lock = chip_.Lock();
  return totals_;
}

std::vector<g4::StatePacket> DrawEngine::StatePackets() const {
  const auto lock = chip_.Lock();
  return fourthEngine_ ? fourthEngine_->Packets() : std::vector<g4::StatePacket>{};
}

void DrawEngine::Reset() {
  if (fourthEngine_) fourthEngine_->Reset();
  arrays_.clear();
  tclMemory_ = {.vectorCount = tclMemory_.vectorCount};
  unitsToClear_ = 0;
  if (renderer_) renderer_->Reset();
  if (secondRenderer_) secondRenderer_->Reset();
  streamed_.reset();
  colour_ = {0, 0, 0, 1};
  texCoords_.fill({0, 0, 0, 1});
  if (shaderInputs_) shaderInputs_->Reset();
  if (thirdEngine_) thirdEngine_->Reset();
}

void DrawEngine::Count(const UnknownField& unknown) {
  if (!unknown) return;
  ++totals_.unknownState;
  ++totals_.unknownFields[unknown.Field()];
}

void DrawEngine::Report(Draw& draw, const UnknownField& unknown) {
  ++totals_.draws;
  totals_.vertices += draw.vertices.size() + draw.unrecorded;
  Count(unknown);
  if (!watcher_) return;
  for (const auto& [first, end] : g3::kWatchedRegisters) {
    for (uint32_t index = first; index < end; ++index) draw.registers[index] = chip_.Stored(index);
  }
  if (thirdEngine_) draw.vectors = thirdEngine_->Constants();
  watcher_(draw);
}

// Each pair of arrays shares a descriptor word, which their addresses follow.
void DrawEngine::LoadArrays(Dwords data) {
  const uint32_t count = data[0] & kSecondFormArrays ? data[0] & ~kSecondFormArrays : data[0];
  arrays_.clear();
  if (count > kMaxArrays || data.size() != 1 + count + (count + 1) / 2) {
    return chip_.Fault("an array packet of " + std::to_string(data.size()) + " words names " + Hex(count) + " arrays");
  }
  for (uint32_t i = 0; i < count; ++i) {
    const Dwords pair = data.subspan(1 + i / 2 * 3);
    const uint32_t descriptor = pair[0] >> i % 2 * 16;
    arrays_.push_back({pair[1 + i % 2], descriptor & 0xFF, descriptor >> 8 & 0xFF});
  }
}

void DrawEngine::ExecuteDraw(Dwords data, bool mayUseArrays) {
  const uint32_t control = data[1];
  const uint32_t count = control >> 16;
  const uint32_t walk = control >> 4 & 3;
  const Dwords body = data.subspan(2);
  Draw draw{
      .primitive = Primitive{control & 0xF}, .format = data[0], .fromArrays = walk != kInline, .control = control};

  // A draw of four vertices or fewer may be a plain rectangle, which the card fills even when it does not rasterise.
  const bool record = Records() || count <= kRectangleCorners || ProgramRuns();
  bool fetched = false;
  if (walk == kInline) {
    fetched = FetchInline(body, count, draw);
  } else if (walk == kInOrder && mayUseArrays) {
    fetched = body.empty() && FetchFromArrays(count, draw, record);
  } else if (walk == kByIndex && mayUseArrays && body.size() == (count + 1) / 2) {
    for (uint32_t i = 0; i < count; ++i) draw.indices.push_back(static_cast<uint16_t>(body[i / 2] >> i % 2 * 16));
    fetched = FetchFromArrays(count, draw, record);
  }

  if (fetched && IsPrimitive(control & 0xF)) {
    return Finish(draw, ShadeFetched(draw));
  }
  chip_.Fault("malformed draw: format " + Hex(draw.format) + ", control " + Hex(control) + ", " +
              std::to_string(body.size()) + " further words, " + std::to_string(arrays_.size()) + " arrays");
}

void DrawEngine::ExecuteInputArrayDraw(Dwords data) {
  const uint32_t control = data[0];
  const uint32_t count = control >> 16;
  const uint32_t walk = control >> 4 & 3;
  const Dwords indices = data.subspan(1);
  const std::optional<uint32_t> format =
      FormatOfInputArrays(chip_.Stored(kInputArrayFormat), chip_.Stored(kInputArrayCoordinates));
  const std::optional<Primitive> primitive = StreamedPrimitiveOf(control & 0xF);
  bool fetched = false;
  if (format && primitive && count != 0) {
    Draw draw{
        .primitive = *primitive, .format = *format, .fromArrays = true, .fromInputArrays = true, .control = control};
    const bool record = Records() || count <= kRectangleCorners || ProgramRuns();
    if (walk == kInOrder && indices.empty()) {
      fetched = FetchFromArrays(count, draw, record);
    } else if (walk == kByIndex && indices.size() == (count + 1) / 2) {
      for (uint32_t i = 0; i < count; ++i) draw.indices.push_back(static_cast<uint16_t>(indices[i / 2] >> i % 2 * 16));
      fetched = FetchFromArrays(count, draw, record);
    }
    if (fetched) return Finish(draw, ShadeFetched(draw));
  }
  chip_.Fault("malformed array draw: input format " + Hex(chip_.Stored(kInputArrayFormat)) + " and " +
              Hex(chip_.Stored(kInputArrayCoordinates)) + ", control " + Hex(control) + ", " +
              std::to_string(indices.size()) + " index words, " + std::to_string(arrays_.size()) + " arrays");
}

// A bitmap's rows or a clear's rectangle; the second generation's card draws them, the first's only decodes.
void DrawEngine::ExecuteWindowRectangle(Dwords data) {
  const uint32_t control = data[0];
  const size_t vertexWords = (data.size() - 1) / kRectangleCorners;
  const bool sound = control >> 16 == kRectangleCorners && (control >> 4 & 3) == kInline &&
                     IsPrimitive(control & 0xF) && (data.size() - 1) % kRectangleCorners == 0 &&
                     (vertexWords == 2 || vertexWords == 5 || vertexWords == 7 || vertexWords == 11);
  const uint32_t format = vertexWords == 2   ? kFlatRectangleFormat
                          : vertexWords == 5 ? kImageRectangleFormat
                          : vertexWords == 7 ? kRectangleFormat
                                             : kFoggedRectangleFormat;
  Draw draw{.primitive = Primitive{control & 0xF}, .format = format, .fromArrays = false, .inWindow = true};
  if (!sound || !FetchInline(data.subspan(1), kRectangleCorners, draw)) {
    return chip_.Fault("malformed window rectangle: control " + Hex(control) + ", " + std::to_string(data.size()) +
                       " words");
  }
  // The corners are the surface's whatever the vertex engine's control word holds: a fill leaves its bits 0x240000
  // set and its programs and tessellation off, a copy writes 0 there, and neither runs the vertex engine.
  if (format == kFlatRectangleFormat && paintsPlainRectangles_ && RasteriseIfPlainRectangle(chip_, draw)) {
    ++totals_.rectangles;
    return;
  }
  FinishWindowRectangle(draw);
}

void DrawEngine::FinishWindowRectangle(Draw& draw) {
  ++totals_.draws;
  totals_.vertices += draw.vertices.size();
  if (secondRenderer_) Count(secondRenderer_->RenderWindowRectangle(draw));
  if (!watcher_) return;
  for (const auto& [first, end] : kStateRegisters) {
    for (uint32_t index = first; index < end; ++index) draw.registers[index] = chip_.Stored(index);
  }
  watcher_(draw);
}

bool DrawEngine::FetchInline(Dwords data, uint32_t count, Draw& draw) const {
  const std::vector<Attribute> attributes = AttributesOf(draw.format);
  draw.vertices.resize(count);
  for (DrawVertex& vertex : draw.vertices) {
    for (const Attribute& attribute : attributes) {
      if (data.size() < attribute.words) return false;
      attribute.Store(data.first(attribute.words), vertex);
      data = data.subspan(attribute.words);
    }
  }
  return data.empty();
}

bool DrawEngine::FetchFromArrays(uint32_t count, Draw& draw, bool record) const {
  const std::vector<Attribute> attributes = AttributesOf(draw.format);
  const auto isSound = [](const Array& array) { return array.words != 0 && array.words <= kLongestAttribute; };
  if (attributes.size() != arrays_.size() || !std::ranges::all_of(arrays_, isSound)) return false;

  // A vertex whose arrays hold no colour takes the current colour register, as one given by registers does.
  DrawVertex blank;
  if ((draw.format & (vertex_bits::kColour | vertex_bits::kPackedColour)) == 0) blank.colour = colour_;
  if (record) draw.vertices.resize(count, blank);
  for (size_t a = 0; a < arrays_.size(); ++a) {
    const Array& array = arrays_[a];
    std::array<uint32_t, kLongestAttribute> words;
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t element = draw.indices.empty() ? i : draw.indices[i];
      if (!chip_.ReadMemory(array.address + 4 * element * array.stride, words.data(), 4 * array.words)) return false;
      if (record) attributes[a].Store(std::span(words).first(array.words), draw.vertices[i]);
    }
  }
  if (!record) draw.unrecorded = count;
  return true;
}

void DrawEngine::Finish(Draw& draw, bool throughVertexEngine) {
  if (!throughVertexEngine && paintsPlainRectangles_ && RasteriseIfPlainRectangle(chip_, draw)) {
    ++totals_.rectangles;
    return;
  }
  ++totals_.draws;
  totals_.vertices += draw.vertices.size() + draw.unrecorded;
  if (renderer_) Count(renderer_->Render(draw));
  if (secondRenderer_) Count(secondRenderer_->Render(draw));
  if (!watcher_) return;

  for (const auto& [first, end] : kStateRegisters) {
    for (uint32_t index = first; index < end; ++index) draw.registers[index] = chip_.Stored(index);
  }
  draw.vectors.assign(tclMemory_.vectors.begin(), tclMemory_.vectors.begin() + 4 * tclMemory_.vectorCount);
  watcher_(draw);
}

// The units that take coordinates say how long a vertex is, and 0x822 whether it has a depth. The second generation
// draws a strip of four corners that does more than replace pixels as it draws its window rectangles.
void DrawEngine::ExecuteWindowVertices(Dwords data) {
  constexpr uint32_t kUnitFormats[] = {0x80, 0x100, 0x400};
  uint32_t format = chip_.Stored(kInputArrayFormat) & kWindowVertexDepth ? vertex_bits::kZ : 0;
  for (uint32_t unit = 0; unit < std::size(kUnitFormats); ++unit) {
    if ((chip_.Stored(kCoordinateOutput) >> 3 * unit & 7) == 2) format |= kUnitFormats[unit];
  }
  const uint32_t control = data[1];
  Draw draw{.primitive = Primitive{control & 0xF}, .format = format, .fromArrays = false, .inWindow = true};
  if (data[0] != 0 || (control >> 4 & 3) != kInline || !IsPrimitive(control & 0xF) ||
      !FetchInline(data.subspan(2), control >> 16, draw)) {
    return chip_.Fault("malformed window draw: control " + Hex(control) + ", " + std::to_string(data.size()) +
                       " words, coordinate output " + Hex(chip_.Stored(kCoordinateOutput)));
  }
  const bool corners = draw.primitive == Primitive::kTriangleStrip && draw.vertices.size() == kRectangleCorners;
  if (!secondRenderer_ || !corners) return Finish(draw);
  // An image's texels are addressed in its own coordinates, which only the units read.
  if (paintsPlainRectangles_ && !g2::IsImageRouting(chip_.Stored(g2::reg::kUnitRouting)) &&
      RasteriseIfPlainRectangle(chip_, draw)) {
    ++totals_.rectangles;
    return;
  }
  FinishWindowRectangle(draw);
}

void DrawEngine::BeginStreamedPrimitive(uint32_t code) {
  const std::optional<Primitive> primitive = StreamedPrimitiveOf(code);
  if (!primitive) return chip_.Fault("no primitive has the code " + Hex(code));
  streamed_ = Draw{.primitive = *primitive, .format = kStreamedFormat, .fromArrays = false};
  recordsStreamed_ = Records();
}

// A run of positions takes the current normal.
void DrawEngine::AddStreamedVertices(Dwords data, bool withNormals) {
  const size_t words = withNormals ? 6 : 3;
  if (!streamed_ || data.size() % words != 0 || streamed_->format != kStreamedFormat) {
    return chip_.Fault("a run of " + std::to_string(data.size()) + " vertex words outside a primitive or its size");
  }
  const DrawVertex::Vector current = {std::bit_cast<float>(chip_.Stored(kCurrentNormal)),
                                      std::bit_cast<float>(chip_.Stored(kCurrentNormal + 1)),
                                      std::bit_cast<float>(chip_.Stored(kCurrentNormal + 2)), 0};
  for (size_t at = 0; at < data.size(); at += words) {
    DrawVertex unrecorded;
    DrawVertex& vertex = recordsStreamed_ ? streamed_->vertices.emplace_back() : unrecorded;
    if (!recordsStreamed_) ++streamed_->unrecorded;
    vertex.normal = withNormals ? VectorOf(data.subspan(at), 0) : current;
    vertex.position = VectorOf(data.subspan(at + words - 3), 1);
    if (recordsStreamed_) TakeCurrentValues(vertex);
    // A run's vertices reach the program's inputs as the registers would: the run's normal is input 1.
    ShadeVertex(vertex.position, withNormals ? &vertex : nullptr, 0);
  }
}

// Each unit's coordinates go as s, t and q; the secondary colour and fog factor are read as the renderer needs.
void DrawEngine::TakeCurrentValues(DrawVertex& vertex) {
  const auto stored = [this](uint32_t index) { return std::bit_cast<float>(chip_.Stored(index)); };
  vertex.colour = colour_;
  vertex.texCoord[0] = {texCoords_[0][0], texCoords_[0][1], texCoords_[0][3], 0};
  if (chip_.board().generation != Generation::kG2) return;
  // The second generation's vertex engine also takes r, behind q, through the first unit's texture matrix.
  for (size_t unit = 0; unit < texCoords_.size(); ++unit) {
    vertex.texCoord[unit] = {texCoords_[unit][0], texCoords_[unit][1], texCoords_[unit][3], texCoords_[unit][2]};
  }
  // Its float registers or its packed register, whichever was written last.
  vertex.secondaryColour = shaderInputs_->SecondaryColour();
  vertex.fog[0] = stored(kCurrentFogFactor);
  // The engine lights each vertex with the material that stood in the registers when the vertex was given.
  if (!streamed_) return;
  MaterialWords& material = streamed_->materials.emplace_back();
  for (uint32_t i = 0; i < 32; ++i) material[i] = chip_.Stored(kMaterialRegisters + i);
  material[32] = chip_.Stored(kShininessRegisters);
  material[33] = chip_.Stored(kShininessRegisters + 1);
}

// The vertex takes the current normal, colour and first coordinates.
void DrawEngine::AddRegisterVertex(uint32_t position, uint32_t components) {
  if (!streamed_) return;
  if (streamed_->vertices.empty() && streamed_->unrecorded == 0) streamed_->format = kRegisterVertexFormat;
  if (streamed_->format != kRegisterVertexFormat)
    return chip_.Fault("a primitive mixes vertex runs and vertex registers");
  const auto stored = [this](uint32_t index) { return std::bit_cast<float>(chip_.Stored(index)); };
  DrawVertex unrecorded;
  DrawVertex& vertex = recordsStreamed_ ? streamed_->vertices.emplace_back() : unrecorded;
  if (!recordsStreamed_) ++streamed_->unrecorded;
  vertex.position = {stored(position), stored(position + 1), components > 2 ? stored(position + 2) : 0,
                     components > 3 ? stored(position + 3) : 1};
  vertex.normal = {stored(kCurrentNormal), stored(kCurrentNormal + 1), stored(kCurrentNormal + 2), 0};
  if (recordsStreamed_) TakeCurrentValues(vertex);
  ShadeVertex(vertex.position, nullptr, 0);
}

void DrawEngine::NoteColour() {
  if (shaderInputs_) shaderInputs_->NoteColour(colour_);
}

bool DrawEngine::ProgramRuns() const {
  return shaderInputs_ && (chip_.Stored(g2::kEngineControl) & g2::kProgramRuns) == g2::kProgramRuns;
}

void DrawEngine::ShadeVertex(const DrawVertex::Vector& position, const DrawVertex* fetched, uint32_t format,
                             Draw* draw) {
  if (!ProgramRuns()) return;
  g2::VertexProgramRun run{.memory = std::span(tclMemory_.vectors).first(4 * g2::kMemorySlots),
                           .programRange = chip_.Stored(g2::kProgramRange),
                           .constantRange = chip_.Stored(g2::kConstantRange),
                           .inputs = shaderInputs_->Gather(position)};
  if (fetched) FeedFetchedInputs(*fetched, format, run.inputs);
  g2::VertexOutputs& outputs = (draw ? *draw : *streamed_).shaded.emplace_back();
  if (const std::string fault = g2::RunVertexProgram(run, outputs); !fault.empty()) chip_.Fault(fault);
}

// The vertices of a draw from the stream or from arrays go through the program as those of the registers do.
bool DrawEngine::ShadeFetched(Draw& draw) {
  if (!ProgramRuns()) return false;
  for (const DrawVertex& vertex : draw.vertices) ShadeVertex(vertex.position, &vertex, draw.format, &draw);
  return true;
}

// What a fetched vertex brings goes to the inputs of the same meanings; the registers give the rest. A run's format
// is 0: it brings its normal alone.
void DrawEngine::FeedFetchedInputs(const DrawVertex& vertex, uint32_t format,
                                   std::array<g2::Vector, g2::kInputRegisters>& inputs) {
  constexpr uint32_t kNormalInput = 1, kColourInput = 2, kSecondaryInput = 3, kFirstUnitInput = 6;
  using namespace vertex_bits;
  if (format == 0 || format & kNormal) inputs[kNormalInput] = {vertex.normal[0], vertex.normal[1], vertex.normal[2], 0};
  if (format & (kColour | kColourAlpha | kPackedColour)) inputs[kColourInput] = vertex.colour;
  if (format & (kSecondaryColour | kPackedSecondaryColour)) inputs[kSecondaryInput] = vertex.secondaryColour;
  for (uint32_t unit = 0; unit < std::size(kUnitCoordinates); ++unit) {
    if ((format & (kUnitCoordinates[unit] | kUnitR[unit])) == 0) continue;
    const DrawVertex::Vector& coordinates = vertex.texCoord[unit];
    const bool third = (format & kUnitR[unit]) != 0;
    inputs[kFirstUnitInput + unit] = {coordinates[0], coordinates[1], third ? coordinates[2] : 0, 1};
  }
}

void DrawEngine::EndStreamedPrimitive() {
  std::optional<Draw> draw = std::exchange(streamed_, std::nullopt);
  if (draw && (!draw->vertices.empty() || draw->unrecorded != 0)) Finish(*draw, true);
}

// The real chip only marks tiles as clear. Here the value is written out, as soon as it is known.
void DrawEngine::FastClear(uint32_t value, uint32_t pixelsPerUnit) {
  const uint64_t pixels = uint64_t{std::exchange(unitsToClear_, 0)} * pixelsPerUnit;
  if (pixels == 0) return;
  const bool sixteenBits = (chip_.Stored(kDepthControl) & 0xF) == 0;
  if (pixels > chip_.VideoMemory().size()) return chip_.Fault("a fast clear is larger than video memory");
  const std::vector<uint32_t> words(sixteenBits ? pixels / 2 : pixels,
                                    sixteenBits ? (value & 0xFFFF) * 0x10001 : value);
  chip_.WriteMemory(chip_.Stored(kDepthAddress) & ~0xFu, words.data(), 4 * words.size());
}

}  // namespace sim
