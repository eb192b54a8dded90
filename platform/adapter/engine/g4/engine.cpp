#include "platform/adapter/engine/g4/engine.h"

#include <cstddef>
#include <cstring>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "platform/adapter/engine/g4/registers.h"
#include "platform/adapter/engine/g4/shader_machine.h"
#include "platform/adapter/engine/g4/textures.h"
#include "platform/machine/report.h"

namespace sim::g4 {
namespace {

using Dwords = CommandProcessor::Dwords;

constexpr uint32_t kDraw = 0x36;

// The control word: the primitive in the low six bits, how the vertices come, and their number in the high half.
constexpr uint32_t kPrimitiveBits = 0x3F;
constexpr uint32_t kCarriedIndices = 0x40;
constexpr uint32_t kStreamedVertices = 0x80;
constexpr uint32_t kCountShift = 16;

// A vertex program's position export, and the first of the constant address space's vertex bank.
constexpr uint32_t kPositionExport = 62;
constexpr uint32_t kVertexBank = 256;
constexpr uint32_t kPixelBank = 32;
constexpr uint32_t kPixelBankVectors = 224;
constexpr uint32_t kLiterals = 32;
constexpr uint32_t kStreams = 16;
constexpr uint32_t kSamplers = 16;  // Fetch constants 16-31.
constexpr uint32_t kFirstSampler = 16;
constexpr uint32_t kNoMipFilter = 2;
// A stream's fetch constant: its card address with the two low bits set, then its size in bytes in bits 2-25.
constexpr uint32_t kStreamAddressBits = ~3u;
constexpr uint32_t kStreamSizeBits = 0x03FFFFFC;

// The direction of unit major axis through place (s, t) of a cube map's face, the inverse of the cube operation.
std::array<float, 3> DirectionThroughFace(float s, float t, float face) {
  const float across = 2 * s - 1, down = 2 * t - 1;
  switch (static_cast<int>(face)) {
    case 0: return {1, -down, -across};
    case 1: return {-1, -down, across};
    case 2: return {across, 1, down};
    case 3: return {across, -1, -down};
    case 4: return {across, -down, 1};
    default: return {-across, -down, -1};
  }
}

// Code 8 is a screen-aligned rectangle given by three of its corners.
bool Assembles(uint32_t code) { return (code >= 1 && code <= 6) || code == 8 || (code >= 0xC && code <= 0xF); }

}  // namespace

Engine::Engine(Chip& chip, CommandProcessor& processor, Report report)
    : chip_(chip), report_(std::move(report)), state_(chip, processor), renderer_(chip) {
  processor.OnCommand(kDraw, 1, SIZE_MAX, [this](Dwords data) { ExecuteDraw(data); });
}

void Engine::ExecuteDraw(Dwords data) {
  const uint32_t control = data[0];
  const uint32_t code = control & kPrimitiveBits, count = control >> kCountShift;
  const uint32_t how = control & (kCarriedIndices | kStreamedVertices);
  const Dwords rest = data.subspan(1);
  const auto fail = [&](const std::string& why) {
    chip_.Fault("malformed draw: control " + Hex(control) + ", " + why);
  };
  if (!Assembles(code)) return fail("no primitive has the code " + Hex(code));
  if (count == 0) return fail("no vertices");
  if (how == (kCarriedIndices | kStreamedVertices) || how == 0) return fail("vertices that come neither way or both");
  if ((control & ~(kPrimitiveBits | kCarriedIndices | kStreamedVertices | 0xFFFFu << kCountShift)) != 0) {
    return fail("bits that have no meaning");
  }

  Draw draw{.primitive = Primitive{code}, .format = 0, .fromArrays = true, .control = control};
  if (how == kStreamedVertices) {
    if (!rest.empty()) return fail(std::to_string(rest.size()) + " words after a draw from the streams");
  } else {
    const size_t words = (count + 1) / 2;
    if (rest.size() != words) {
      return fail(std::to_string(count) + " indices in " + std::to_string(rest.size()) + " words");
    }
    draw.indices.resize(count);
    for (uint32_t i = 0; i < count; ++i) draw.indices[i] = static_cast<uint16_t>(rest[i / 2] >> i % 2 * 16);
  }
  draw.inWindow = field::kViewportTransform.Read(chip_) == 0;
  std::vector<uint32_t> order(draw.indices.begin(), draw.indices.end());
  if (order.empty()) {
    order.resize(count);
    std::iota(order.begin(), order.end(), 0u);
  }
  if (!ShadeVertices(draw, order))
    return report_(draw, UnknownField::Of("vertex program: none, or one the engine cannot run"));
  report_(draw, Rasterise(draw));
}

UnknownField Engine::Rasterise(const Draw& draw) {
  const std::vector<uint32_t> code = ReadCode(1);
  if (code.empty()) return UnknownField::Of("pixel program: none");
  std::vector<std::byte> image(4 * code.size());
  std::memcpy(image.data(), code.data(), image.size());
  ShaderMachine pixel;
  for (uint32_t v = 0; v < kLiterals; ++v) pixel.literals[v] = state_.Vector(v);
  for (uint32_t v = 0; v < kPixelBankVectors; ++v) pixel.constants[v] = state_.Vector(kPixelBank + v);
  pixel.loopConstants = state_.LoopConstants(1);
  // A texture fetch names its fetch constant, whose texture is read once for the whole draw.
  UnknownField unknown;
  std::map<std::pair<uint32_t, Reading>, std::optional<texture::Sampler>> samplers;
  const auto sampleAs = [&](Reading reading, uint32_t constant, const ShaderMachine::Vector& at,
                            const ShaderMachine::Gradient& change, std::optional<float> lod) -> ShaderMachine::Vector {
    auto found = samplers.find({constant, reading});
    if (found == samplers.end()) {
      const std::optional<std::array<uint32_t, ShaderState::kFetchDwords>> words = state_.FetchConstant(constant);
      std::optional<texture::Sampler> sampler;
      if (words) sampler = SamplerOf(chip_, *words, unknown, reading);
      unknown.Note(!words, "fetch constant: none");
      found = samplers.emplace(std::pair{constant, reading}, std::move(sampler)).first;
    }
    if (!found->second) return {0, 0, 0, 1};
    const texture::Sampler& sampler = *found->second;
    if (!sampler.CubeMap()) {
      return sampler.Sample({.at = {at[0], at[1], at[2]}, .perX = change.perX, .perY = change.perY, .lod = lod});
    }
    // A cube map's coordinates are a place on a face and the face; the sampler takes the direction through it.
    const std::array<float, 3> direction = DirectionThroughFace(at[0], at[1], at[2]);
    const auto step = [&](const std::array<float, 3>& by) {
      std::array<float, 3> change{};
      if (by[2] != 0) return change;  // The neighbour lies on another face.
      const std::array<float, 3> there = DirectionThroughFace(at[0] + by[0], at[1] + by[1], at[2]);
      for (uint32_t k = 0; k < 3; ++k) change[k] = there[k] - direction[k];
      return change;
    };
    return sampler.Sample({.at = direction, .perX = step(change.perX), .perY = step(change.perY), .lod = lod});
  };
  pixel.sample = [&](uint32_t constant, const ShaderMachine::Vector& at, const ShaderMachine::Gradient& change,
                     std::optional<float> lod) { return sampleAs(Reading::kTexels, constant, at, change, lod); };
  pixel.borderShare = [&](uint32_t constant, const ShaderMachine::Vector& at, const ShaderMachine::Gradient& change,
                          std::optional<float> lod) {
    const ShaderMachine::Vector share = sampleAs(Reading::kBorderShare, constant, at, change, lod);
    return ShaderMachine::Vector{share[0], share[0], share[0], share[0]};
  };
  UnknownField drawn = renderer_.Render(draw.primitive, draw.exported, std::move(image), pixel, LevelsMatter());
  drawn.Note(unknown);
  return drawn;
}

// Whether a loaded texture constant chooses between levels or filters, which takes the gradients of its coordinates.
bool Engine::LevelsMatter() const {
  for (uint32_t sampler = 0; sampler < kSamplers; ++sampler) {
    const auto words = state_.FetchConstant(kFirstSampler + sampler);
    if (!words) continue;
    const uint32_t d3 = (*words)[3];
    const uint32_t magnify = d3 >> 19 & 3, minify = d3 >> 21 & 3, mip = d3 >> 23 & 3, anisotropy = d3 >> 25 & 7;
    if (mip != kNoMipFilter || magnify != minify || anisotropy > 1) return true;
  }
  return false;
}

std::vector<uint32_t> Engine::ReadCode(uint32_t unit) const {
  const CodeBlock& block = state_.Code(unit);
  if (!block.loaded) return {};
  if (block.isInline) return state_.InlineCode(unit);
  std::vector<uint32_t> code(block.dwords);
  if (!chip_.ReadMemory(block.address, code.data(), 4 * block.dwords)) return {};
  return code;
}

bool Engine::ShadeVertices(Draw& draw, const std::vector<uint32_t>& order) {
  const std::vector<uint32_t> code = ReadCode(0);
  if (code.empty()) return false;
  std::vector<std::byte> image(4 * code.size());
  std::memcpy(image.data(), code.data(), image.size());

  ShaderMachine machine;
  for (uint32_t v = 0; v < kLiterals; ++v) machine.literals[v] = state_.Vector(v);
  for (uint32_t v = 0; v < machine.constants.size(); ++v) machine.constants[v] = state_.Vector(kVertexBank + v);
  machine.loopConstants = state_.LoopConstants(0);
  std::array<std::optional<std::array<uint32_t, ShaderState::kFetchDwords>>, kStreams> streams;
  for (uint32_t k = 0; k < kStreams; ++k) streams[k] = state_.FetchConstant(k);
  // Vertices fetch their words one at a time; memory is read a page at a time for them.
  constexpr uint32_t kPageBytes = 4096;
  std::vector<uint32_t> page(kPageBytes / 4);
  std::optional<uint32_t> pageAddress;
  const auto readWord = [&](uint32_t address) -> std::optional<uint32_t> {
    const uint32_t start = address & ~(kPageBytes - 1);
    if (pageAddress != start) {
      pageAddress.reset();
      if (const std::span<uint8_t> whole = chip_.Reach(start, kPageBytes); whole.size() == kPageBytes) {
        std::memcpy(page.data(), whole.data(), kPageBytes);
        pageAddress = start;
      }
    }
    if (pageAddress == start) return page[(address - start) / 4];
    uint32_t word = 0;  // A page that is not mapped whole.
    if (!chip_.ReadMemory(address, &word, 4)) return std::nullopt;
    return word;
  };
  machine.fetchWord = [&](uint32_t constant, uint32_t dword) -> std::optional<uint32_t> {
    if (constant >= kStreams || !streams[constant]) return std::nullopt;
    const uint32_t address = (*streams[constant])[0] & kStreamAddressBits;
    const uint32_t size = (*streams[constant])[1] & kStreamSizeBits;
    if (uint64_t{dword} * 4 + 4 > size) return std::nullopt;
    return readWord(address + 4 * dword);
  };

  std::vector<std::map<uint32_t, std::array<float, 4>>> exported;
  for (uint32_t index : order) {
    machine.registers = {};
    machine.registers[0] = {static_cast<float>(index), static_cast<float>(index), static_cast<float>(index),
                            static_cast<float>(index)};
    if (!machine.Run(image)) return false;
    exported.push_back(machine.exports);
  }
  draw.exported = std::move(exported);
  draw.vertices.resize(order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    const auto position = draw.exported[i].find(kPositionExport);
    if (position != draw.exported[i].end()) draw.vertices[i].position = position->second;
  }
  return true;
}

}  // namespace sim::g4
