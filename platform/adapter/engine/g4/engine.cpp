#include "platform/adapter/engine/g4/engine.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/adapter/engine/g4/program_batch.h"
#include "platform/adapter/engine/g4/program_run.h"
#include "platform/adapter/engine/g4/registers.h"
#include "platform/adapter/engine/g4/texture_fetch.h"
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
  const std::vector<uint32_t> words = ReadCode(1);
  if (words.empty()) return UnknownField::Of("pixel program: none");
  const DecodedProgram& program = Decoded(1, words);
  std::array<Vector, 32> literals;
  std::array<Vector, 256> constants{};
  for (uint32_t v = 0; v < kLiterals; ++v) literals[v] = state_.Vector(v);
  for (uint32_t v = 0; v < kPixelBankVectors; ++v) constants[v] = state_.Vector(kPixelBank + v);
  // A texture fetch names its fetch constant, whose texture is read once for the whole draw.
  TextureFetches textures(chip_, state_);
  ProgramBank bank{.constants = constants, .literals = literals, .loopConstants = state_.LoopConstants(1)};
  // A program that runs in lockstep reads its constants spread across the lanes, once for the draw.
  std::unique_ptr<SpreadBank> spread;
  if (program.lockstep) {
    spread = std::make_unique<SpreadBank>();
    Spread(bank, *spread);
    bank.spread = spread.get();
  }
  const PixelShader shader{.code = program.code,
                           .fetchPlaces = program.fetchPlaces ? &*program.fetchPlaces : nullptr,
                           .bank = bank,
                           .textures = textures,
                           .lockstep = program.lockstep};
  UnknownField drawn = renderer_.Render(draw.primitive, draw.exported, shader, LevelsMatter());
  drawn.Note(textures.Unknown());
  return drawn;
}

const Engine::DecodedProgram& Engine::Decoded(uint32_t unit, const std::vector<uint32_t>& words) {
  std::vector<DecodedProgram>& kept = decoded_[unit];
  for (const DecodedProgram& program : kept) {
    if (program.words == words) return program;
  }
  DecodedProgram decoded{.words = words, .code = DecodeProgram(std::as_bytes(std::span(words)))};
  if (unit == 1) decoded.fetchPlaces = FetchPlaces(decoded.code);
  // A pixel program's neighbours run its fetches' part in lockstep too.
  decoded.lockstep = RunsInLockstep(decoded.code) && (!decoded.fetchPlaces || RunsInLockstep(*decoded.fetchPlaces));
  decoded.fetchesOnly = unit == 0 && ReadsOnlyItsFetches(decoded.code);
  if (kept.size() < kKeptPrograms) return kept.emplace_back(std::move(decoded));
  DecodedProgram& replaced = kept[nextReplaced_[unit]];
  nextReplaced_[unit] = (nextReplaced_[unit] + 1) % kKeptPrograms;
  replaced = std::move(decoded);
  return replaced;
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

namespace {

// What a vertex program's fetches read: the vertex streams that the fetch constants name, and no textures. Vertices
// fetch their words one at a time, each stream from the page it read last, which is found once.
class StreamReads {
 public:
  StreamReads(const Chip& chip, const ShaderState& state) : chip_(chip) {
    for (uint32_t k = 0; k < kStreams; ++k) streams_[k] = state.FetchConstant(k);
  }

  bool HasStreams() const { return true; }
  std::optional<uint32_t> FetchWord(uint32_t constant, uint32_t dword) {
    if (constant >= kStreams || !streams_[constant]) return std::nullopt;
    const uint32_t address = (*streams_[constant])[0] & kStreamAddressBits;
    const uint32_t size = (*streams_[constant])[1] & kStreamSizeBits;
    if (uint64_t{dword} * 4 + 4 > size) return std::nullopt;
    return ReadWord(pages_[constant], address + 4 * dword);
  }
  // The same for the dwords from `dword` on: at once where all lie in the stream and together on the host, or in
  // one mapped page.
  [[gnu::always_inline]] bool FetchWords(uint32_t constant, uint32_t dword, std::span<uint32_t> words) {
    if (constant < kStreams && leadingFound_[constant] &&
        (uint64_t{dword} + words.size()) * 4 <= leading_[constant].size()) {
      CopyWords(words, leading_[constant].data() + 4 * uint64_t{dword});
      return true;
    }
    return FetchWordsElsewhere(constant, dword, words);
  }
  [[gnu::noinline]] bool FetchWordsElsewhere(uint32_t constant, uint32_t dword, std::span<uint32_t> words) {
    if (constant < kStreams && streams_[constant] && dword <= UINT32_MAX - words.size()) {
      const std::span<const uint8_t> leading = Leading(constant);
      if ((uint64_t{dword} + words.size()) * 4 <= leading.size()) {
        CopyWords(words, leading.data() + 4 * uint64_t{dword});
        return true;
      }
      const uint32_t address = (*streams_[constant])[0] & kStreamAddressBits;
      const uint32_t size = (*streams_[constant])[1] & kStreamSizeBits;
      const uint32_t first = address + 4 * dword;
      const uint32_t start = first & ~(kPageBytes - 1);
      Page& page = pages_[constant];
      if ((uint64_t{dword} + words.size()) * 4 <= size && first - start + 4 * words.size() <= kPageBytes &&
          Reached(page, start)) {
        CopyWords(words, page.bytes + (first - start));
        return true;
      }
    }
    for (uint32_t k = 0; k < words.size(); ++k) {
      const std::optional<uint32_t> word = FetchWord(constant, dword + k);
      if (!word) return false;
      words[k] = *word;
    }
    return true;
  }
  bool Samples(FetchSlot::Kind) const { return false; }
  Vector Sample(FetchSlot::Kind, uint32_t, const Vector&, const FetchGradient&, std::optional<float>) const {
    return {};
  }
  const FetchCoordinates* Neighbour(uint32_t, size_t) const { return nullptr; }

  // The leading part of a stream that lies together on the host, as much of it as the stream holds; empty for a
  // fetch constant without a stream. Found at its first read.
  std::span<const uint8_t> Leading(uint32_t constant) {
    if (constant >= kStreams || !streams_[constant]) return {};
    if (!leadingFound_[constant]) {
      leadingFound_[constant] = true;
      const uint32_t address = (*streams_[constant])[0] & kStreamAddressBits;
      const uint32_t size = (*streams_[constant])[1] & kStreamSizeBits;
      const std::span<const uint8_t> reached = chip_.Reach(address, size);
      leading_[constant] = reached.first(std::min<size_t>(reached.size(), size));
    }
    return leading_[constant];
  }

 private:
  static constexpr uint32_t kPageBytes = 4096;
  // The page of memory that a stream read last, where it is mapped whole.
  struct Page {
    uint32_t start = 0;
    const uint8_t* bytes = nullptr;
  };

  // An element's one, two or four dwords are copied whole.
  static void CopyWords(std::span<uint32_t> words, const uint8_t* from) {
    switch (words.size()) {
      case 1: std::memcpy(words.data(), from, 4); break;
      case 2: std::memcpy(words.data(), from, 8); break;
      case 4: std::memcpy(words.data(), from, 16); break;
      default: std::memcpy(words.data(), from, 4 * words.size()); break;
    }
  }

  // Whether the page at `start` is mapped whole, making it the stream's page where it is.
  bool Reached(Page& page, uint32_t start) const {
    if (page.bytes == nullptr || page.start != start) {
      const std::span<uint8_t> whole = chip_.Reach(start, kPageBytes);
      page = {start, whole.size() == kPageBytes ? whole.data() : nullptr};
    }
    return page.bytes != nullptr;
  }

  std::optional<uint32_t> ReadWord(Page& page, uint32_t address) const {
    const uint32_t start = address & ~(kPageBytes - 1);
    uint32_t word = 0;
    if (Reached(page, start)) {
      std::memcpy(&word, page.bytes + (address - start), 4);
      return word;
    }
    if (!chip_.ReadMemory(address, &word, 4)) return std::nullopt;  // A page that is not mapped whole.
    return word;
  }

  const Chip& chip_;
  std::array<std::optional<std::array<uint32_t, ShaderState::kFetchDwords>>, kStreams> streams_;
  std::array<Page, kStreams> pages_{};
  std::array<std::span<const uint8_t>, kStreams> leading_{};
  std::array<bool, kStreams> leadingFound_{};
};

// Of a program that reads only its fetches (ReadsOnlyItsFetches), drops the runs of `runs` whose fetches read the
// same words as an earlier run's, giving each run its place among the distinct ones, which are left in `runs`. False,
// with `runs` as they were, where some fetch reads past what lies together on the host, which the runs themselves then
// read.
bool DropAlikeRuns(const ProgramCode& code, StreamReads& reads, std::vector<uint32_t>& runs,
                   std::vector<uint32_t>& distinctOf) {
  // Each fetch's stream, where it lies together on the host, with its place and size.
  struct Fetch {
    const uint8_t* stream;
    uint64_t streamDwords;
    const FetchSlot* slot;
  };
  std::vector<Fetch> fetches;
  size_t keyWords = 0;
  for (const uint32_t n : code.straight->slots) {
    if (code.slots[n].kind != Slot::Kind::kFetch) continue;
    const FetchSlot& fetch = code.slots[n].fetch;
    const std::span<const uint8_t> stream = reads.Leading(fetch.constant);
    fetches.push_back({stream.data(), stream.size() / 4, &fetch});
    keyWords += fetch.dwords;
  }
  // The words that each run's fetches read, one after the other.
  std::vector<uint32_t> keys(runs.size() * keyWords);
  for (size_t r = 0; r < runs.size(); ++r) {
    uint32_t* key = keys.data() + r * keyWords;
    for (const Fetch& fetch : fetches) {
      const uint32_t dwords = fetch.slot->dwords;
      const std::optional<uint32_t> at = VertexElementAtWhole(*fetch.slot, runs[r]);
      if (!at || uint64_t{*at} + dwords > fetch.streamDwords) return false;
      const uint8_t* from = fetch.stream + 4 * uint64_t{*at};
      if (dwords == 1) {
        std::memcpy(key, from, 4);
      } else {
        std::memcpy(key, from, 4 * dwords);
      }
      key += dwords;
    }
  }
  const auto keyOf = [&](size_t r) { return std::span<const uint32_t>(keys.data() + r * keyWords, keyWords); };
  const auto hash = [](std::span<const uint32_t> key) {
    uint64_t h = 0x9E3779B97F4A7C15u;
    for (const uint32_t word : key) h = (h ^ word) * 0xFF51AFD7ED558CCDu;
    return h ^ h >> 29;
  };
  // Open addressing over the distinct runs' places, at most half full.
  const size_t slots = std::bit_ceil(2 * runs.size() + 1);
  std::vector<uint32_t> table(slots, UINT32_MAX);
  std::vector<uint32_t> distinct;
  distinctOf.resize(runs.size());
  for (size_t r = 0; r < runs.size(); ++r) {
    const std::span<const uint32_t> key = keyOf(r);
    size_t at = hash(key) & (slots - 1);
    while (table[at] != UINT32_MAX && !std::ranges::equal(keyOf(distinct[table[at]]), key)) at = (at + 1) & (slots - 1);
    if (table[at] == UINT32_MAX) {
      table[at] = static_cast<uint32_t>(distinct.size());
      distinct.push_back(static_cast<uint32_t>(r));
    }
    distinctOf[r] = table[at];
  }
  for (uint32_t& run : distinct) run = runs[run];
  runs = std::move(distinct);
  return true;
}

// The exports of each vertex that `runs` names, a batch of them at a time, into `exported` in that order; false, with
// nothing kept, where some run cannot.
bool ShadeInBatches(const ProgramCode& code, const ProgramBank& bank, StreamReads& reads,
                    const std::vector<uint32_t>& runs, std::vector<Exports>& exported) {
  ProgramBatch batch;
  const std::optional<BatchProgram> steps = PrepareBatch(code, bank, batch);
  for (size_t first = 0; first < runs.size(); first += kBatchLanes) {
    const size_t lanes = std::min<size_t>(kBatchLanes, runs.size() - first);
    ClearRead(code, batch);
    // The lanes past the last vertex run the first one again, and what they export is dropped.
    LaneRow& index = batch.registers[0].component[0];
    for (uint32_t lane = 0; lane < kBatchLanes; ++lane)
      index[lane] = static_cast<float>(runs[first + (lane < lanes ? lane : 0)]);
    for (uint32_t i = 1; i < 4; ++i) batch.registers[0].component[i] = index;
    if (!(steps ? RunProgram(*steps, code, batch, reads) : RunProgram(code, bank, batch, reads))) return false;
    for (uint32_t lane = 0; lane < lanes; ++lane) {
      Exports& exports = exported.emplace_back();
      exports.reserve(static_cast<size_t>(std::popcount(batch.exported)));
      for (uint64_t bits = batch.exported; bits != 0; bits &= bits - 1) {
        const auto number = static_cast<uint32_t>(std::countr_zero(bits));
        exports.emplace(number, ProgramBatch::Lane(batch.exports[number], lane));
      }
    }
  }
  return true;
}

}  // namespace

bool Engine::ShadeVertices(Draw& draw, const std::vector<uint32_t>& order) {
  const std::vector<uint32_t> words = ReadCode(0);
  if (words.empty()) return false;
  const DecodedProgram& program = Decoded(0, words);
  const ProgramCode& code = program.code;
  std::array<Vector, 32> literals;
  std::array<Vector, 256> constants;
  for (uint32_t v = 0; v < kLiterals; ++v) literals[v] = state_.Vector(v);
  for (uint32_t v = 0; v < constants.size(); ++v) constants[v] = state_.Vector(kVertexBank + v);
  ProgramBank bank{.constants = constants, .literals = literals, .loopConstants = state_.LoopConstants(0)};
  std::unique_ptr<SpreadBank> spread;
  if (program.lockstep) {
    spread = std::make_unique<SpreadBank>();
    Spread(bank, *spread);
    bank.spread = spread.get();
  }
  StreamReads reads(chip_, state_);

  // A program that reads no result carried from the vertex before gives each index the same exports each time it
  // comes, so a vertex that the indices name again takes what its first run exported.
  std::vector<int32_t> firstOf;
  if (!code.readsPreviousScalar && !draw.indices.empty()) {
    firstOf.assign(size_t{*std::max_element(order.begin(), order.end())} + 1, -1);
  }
  std::vector<Exports> exported;
  exported.reserve(order.size());
  if (program.lockstep) {
    // Each vertex runs once, in the order it first comes, and each place of the draw takes its vertex's exports.
    std::vector<uint32_t> runs;
    std::vector<uint32_t> runOf(order.size());
    runs.reserve(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
      const uint32_t index = order[i];
      if (!firstOf.empty() && firstOf[index] >= 0) {
        runOf[i] = static_cast<uint32_t>(firstOf[index]);
        continue;
      }
      if (!firstOf.empty()) firstOf[index] = static_cast<int32_t>(runs.size());
      runOf[i] = static_cast<uint32_t>(runs.size());
      runs.push_back(index);
    }
    // Vertices whose fetches read the same words as one before them take its exports too.
    std::vector<uint32_t> distinctOf;
    if (program.fetchesOnly && DropAlikeRuns(code, reads, runs, distinctOf)) {
      for (uint32_t& run : runOf) run = distinctOf[run];
    }
    std::vector<Exports> ran;
    ran.reserve(runs.size());
    if (!ShadeInBatches(code, bank, reads, runs, ran)) return false;
    if (runs.size() == order.size()) {
      exported = std::move(ran);
    } else {
      for (size_t i = 0; i < order.size(); ++i) exported.push_back(ran[runOf[i]]);
    }
  } else {
    ProgramLane lane;
    for (uint32_t index : order) {
      if (!firstOf.empty() && firstOf[index] >= 0) {
        exported.push_back(exported[static_cast<size_t>(firstOf[index])]);
        continue;
      }
      if (!firstOf.empty()) firstOf[index] = static_cast<int32_t>(exported.size());
      ClearRead(code, lane);
      const auto at = static_cast<float>(index);
      lane.registers[0] = {at, at, at, at};
      if (!RunProgram(code, bank, lane, reads)) return false;
      Exports& exports = exported.emplace_back();
      lane.exports.ForEach([&](uint32_t number, const Vector& value) { exports.emplace(number, value); });
    }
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
