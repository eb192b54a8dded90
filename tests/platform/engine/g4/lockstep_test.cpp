// A program whose lanes run in lockstep computes on each lane, bit for bit, what a run on that lane alone computes:
// every vector and scalar operation, with modifiers, clamps and constants, on values that include signed zeros,
// infinities, NaN and denormals; each vertex fetch format, at each lane's own index; and a pixel's texture fetches,
// with the gradients from its own neighbours' places, the level of detail it set, its kills and its fog share. A
// program whose lanes could part ways is left to run one lane at a time.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/adapter/engine/g4/program_batch.h"
#include "platform/adapter/engine/g4/program_code.h"
#include "platform/adapter/engine/g4/program_run.h"

namespace sim::g4 {
namespace {

using Slot = std::array<uint32_t, 3>;

// One clause of slots, ending the program; slot k of `fetches` marks a fetch.
std::vector<std::byte> Program(const std::vector<Slot>& slots, uint32_t fetches = 0) {
  uint32_t serialize = 0;
  for (size_t k = 0; k < slots.size(); ++k) serialize |= ((fetches >> k) & 1) << 2 * k;
  const uint64_t cf = 1 | uint64_t{slots.size()} << 12 | uint64_t{serialize} << 16 | 2ull << 44;
  std::vector<std::byte> image(12 * (1 + slots.size()));
  std::memcpy(image.data(), &cf, 6);
  for (size_t k = 0; k < slots.size(); ++k) std::memcpy(image.data() + 12 * (k + 1), slots[k].data(), 12);
  return image;
}

// The sources of an ALU slot: a temporary, or a constant where `constant`; with a swizzle rotation, negation and
// (for a temporary) the absolute value.
struct Source {
  uint32_t index = 0;
  bool constant = false;
  uint32_t rotation = 0;  // Each component reads the one this many after it.
  bool negate = false;
  bool absolute = false;
};

// Export 0 = the vector half of `vectorOp` on three sources, export 1 = the scalar half of `scalarOp`, which reads the
// third source; clamped where asked.
Slot Alu(uint32_t vectorOp, uint32_t scalarOp, const std::array<Source, 3>& sources, bool clamp = false) {
  uint32_t w0 = 0 | 1u << 8 | 1u << 15 | 0xFu << 16 | 0xFu << 20 | scalarOp << 26;
  if (clamp) w0 |= 3u << 24;
  uint32_t w1 = 0, w2 = vectorOp << 24;
  for (uint32_t k = 0; k < 3; ++k) {
    const Source& s = sources[k];
    const uint32_t rotation = s.rotation & 3;
    w1 |= (rotation | rotation << 2 | rotation << 4 | rotation << 6) << (16 - 8 * k);
    if (s.negate) w1 |= 1u << (26 - k);
    uint32_t byte = s.index;
    if (!s.constant) {
      w2 |= 1u << (31 - k);
      if (s.absolute) byte |= 0x80;
    }
    w2 |= byte << (16 - 8 * k);
  }
  return {w0, w1, w2};
}

// A vertex fetch from stream 0 of `format` at (r0.x * stride + offset) dwords into r`dest`, all four components.
Slot VertexFetch(uint32_t dest, uint32_t format, uint32_t stride, uint32_t offset, bool isSigned, bool integer) {
  return {0 | 0u << 5 | dest << 12 | 0u << 20,
          (0 | 1u << 3 | 2u << 6 | 3u << 9) | (isSigned ? 1u << 12 : 0) | (integer ? 1u << 13 : 0) | format << 16,
          stride | offset << 8};
}

// A stream of words, which a fetch past its end does not reach.
struct Stream {
  std::vector<uint32_t> words;

  bool HasStreams() const { return true; }
  std::optional<uint32_t> FetchWord(uint32_t constant, uint32_t dword) const {
    if (constant != 0 || dword >= words.size()) return std::nullopt;
    return words[dword];
  }
  bool Samples(FetchSlot::Kind) const { return false; }
  Vector Sample(FetchSlot::Kind, uint32_t, const Vector&, const FetchGradient&, std::optional<float>) const {
    return {};
  }
  const FetchCoordinates* Neighbour(uint32_t, size_t) const { return nullptr; }
};

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Values of r1-r3 on each lane of several batches: each register's four components on a lane differ. An operation
// that sets a0 takes a whole number of its operand, which only a finite value of the integers' range has.
std::vector<std::array<float, 16>> LaneValues(bool finite) {
  std::vector<float> pool = {-2.5f, -1, -0.0f, 0, 0.25f, 1, 1.5f, 3, 1e-40f, 2, -0.75f, 0.5f, 7.25f, -3};
  if (!finite) pool.insert(pool.end(), {kNaN, kInf, -kInf, 1e30f});
  std::vector<std::array<float, 16>> lanes;
  for (size_t start = 0; start < 3 * pool.size(); start += 5) {
    std::array<float, 16> values;
    for (size_t i = 0; i < values.size(); ++i) values[i] = pool[(start + 7 * i + i / 4) % pool.size()];
    lanes.push_back(values);
  }
  return lanes;
}

// The same float: bit for bit, but for a NaN, whose sign and payload, where two NaNs meet in an operation, follow
// the order in which the compiler gives the processor the operands.
bool Same(float a, float b) {
  return std::isnan(a) ? std::isnan(b) : std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// Runs `image` on each lane alone and on all lanes in lockstep, from the same registers, and expects the same
// exports on each lane.
void ExpectSameOnEveryLane(const std::vector<std::byte>& image, Stream& stream, const std::string& what,
                           bool finite = false) {
  SCOPED_TRACE(what);
  const ProgramCode code = DecodeProgram(image);
  ASSERT_TRUE(RunsInLockstep(code));
  std::array<Vector, 256> constants{};
  constants[0] = {0.5f, -2, 0, finite ? 4 : kInf};
  constants[1] = {-0.0f, 3, finite ? -1 : kNaN, 1};
  std::array<Vector, 32> literals{};
  std::array<uint32_t, 32> loops{};
  const ProgramBank bank{constants, literals, loops};
  // The same bank with its constants spread across the lanes once, as a draw's batches read them.
  SpreadBank spread;
  Spread(bank, spread);
  const ProgramBank spreadBank{constants, literals, loops, &spread};
  const std::vector<std::array<float, 16>> values = LaneValues(finite);
  for (size_t first = 0; first < values.size(); first += kBatchLanes) {
    ProgramBatch batch;
    std::array<ProgramLane, kBatchLanes> lanes;
    for (uint32_t lane = 0; lane < kBatchLanes; ++lane) {
      const std::array<float, 16>& v = values[(first + lane) % values.size()];
      lanes[lane].registers[0] = {float(lane), float(lane), float(lane), float(lane)};
      for (uint32_t r = 1; r < 4; ++r) lanes[lane].registers[r] = {v[4 * r], v[4 * r + 1], v[4 * r + 2], v[4 * r + 3]};
      for (uint32_t r = 0; r < 4; ++r) {
        for (uint32_t i = 0; i < 4; ++i) batch.registers[r].component[i][lane] = lanes[lane].registers[r][i];
      }
    }
    ProgramBatch spreadBatch = batch;
    // And through the steps made once for a batch, as a draw runs them.
    ProgramBatch stepBatch = batch;
    const std::optional<BatchProgram> steps = PrepareBatch(code, spreadBank, stepBatch);
    ASSERT_TRUE(steps);
    EXPECT_FALSE(PrepareBatch(code, bank, stepBatch)) << "a bank whose constants are not spread";
    ASSERT_TRUE(RunProgram(code, bank, batch, stream)) << batch.fault;
    ASSERT_TRUE(RunProgram(code, spreadBank, spreadBatch, stream)) << spreadBatch.fault;
    ASSERT_TRUE(RunProgram(*steps, code, stepBatch, stream)) << stepBatch.fault;
    EXPECT_EQ(stepBatch.killed, batch.killed);
    for (uint32_t lane = 0; lane < kBatchLanes; ++lane) {
      ASSERT_TRUE(RunProgram(code, bank, lanes[lane], stream)) << lanes[lane].fault;
      for (const ProgramBatch* ran : {&batch, &spreadBatch, &stepBatch}) {
        const char* how = ran == &batch ? "" : ran == &spreadBatch ? ", spread constants" : ", steps";
        uint64_t written = 0;
        lanes[lane].exports.ForEach([&](uint32_t number, const Vector& alone) {
          written |= uint64_t{1} << number;
          const Vector together = ProgramBatch::Lane(ran->exports[number], lane);
          for (uint32_t i = 0; i < 4; ++i) {
            EXPECT_PRED2(Same, together[i], alone[i]) << "export " << number << " component " << i << " lane " << lane
                                                      << how << ": " << together[i] << " against " << alone[i];
          }
        });
        EXPECT_EQ(ran->exported, written) << how;
      }
    }
  }
}

TEST(Lockstep, EveryOperationGivesEachLaneWhatItsOwnRunGives) {
  Stream none;
  const std::array<Source, 3> temporaries{Source{1}, Source{2, false, 1, true}, Source{3, false, 2, false, true}};
  const std::array<Source, 3> withConstants{Source{1, false, 3}, Source{0, true, 1}, Source{1, true, 0, true}};
  const std::array<Source, 3> constantThird{Source{2}, Source{1}, Source{0, true, 3, true}};
  for (uint32_t vectorOp = 0; vectorOp <= 29; ++vectorOp) {
    // The vector half alone, which writes every component, clamped and not.
    for (const bool clamp : {false, true}) {
      Slot alone = Alu(vectorOp, 0, withConstants, clamp);
      alone[0] &= ~(0xFu << 20);
      ExpectSameOnEveryLane(Program({alone}), none,
                            "vector " + std::to_string(vectorOp) + " alone" + (clamp ? ", clamped" : ""));
    }
    // Each scalar operation beside it in turn; 4 is refused and 1, 3 and 26 read the run before.
    const uint32_t scalarOp = (vectorOp * 3) % 41;
    const uint32_t other = (vectorOp * 7 + 11) % 41;
    for (uint32_t s : {scalarOp, other}) {
      if (s == 1 || s == 3 || s == 4 || s == 26) continue;
      const std::string what = "vector " + std::to_string(vectorOp) + ", scalar " + std::to_string(s);
      const bool finite = vectorOp == 29 || s == 23 || s == 24;
      ExpectSameOnEveryLane(Program({Alu(vectorOp, s, temporaries)}), none, what, finite);
      ExpectSameOnEveryLane(Program({Alu(vectorOp, s, withConstants, true)}), none, what + ", constants, clamped",
                            finite);
      ExpectSameOnEveryLane(Program({Alu(vectorOp, s, constantThird)}), none, what + ", a constant third", finite);
    }
  }
  for (uint32_t scalarOp = 0; scalarOp <= 40; ++scalarOp) {
    if (scalarOp == 1 || scalarOp == 3 || scalarOp == 4 || scalarOp == 26) continue;
    ExpectSameOnEveryLane(Program({Alu(0, scalarOp, temporaries)}), none, "scalar " + std::to_string(scalarOp),
                          scalarOp == 23 || scalarOp == 24);
  }
}

// Lanes turned into rows and back give each lane's own value, component for component.
TEST(Lockstep, LanesTurnedIntoRowsAndBackAreEachLanesOwn) {
  std::array<Vector, kBatchLanes> lanes;
  for (uint32_t lane = 0; lane < kBatchLanes; ++lane) {
    for (uint32_t i = 0; i < 4; ++i) lanes[lane][i] = float(10 * lane + i);
  }
  BatchVector rows;
  LoadLanes(rows, {&lanes[0], &lanes[1], &lanes[2], &lanes[3]});
  for (uint32_t lane = 0; lane < kBatchLanes; ++lane) {
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(rows.component[i][lane], float(10 * lane + i)) << lane << " " << i;
  }
  std::array<Vector, kBatchLanes> back;
  StoreLanes(rows, back);
  EXPECT_EQ(back, lanes);
}

TEST(Lockstep, ASlotReadsWhatTheSlotBeforeItWroteOnTheSameLane) {
  Stream none;
  // r1 = r1 * r2, then r2 = max(r1, r1) (a copy, rotated), then the exports of r1 + r2 and of r2's scalar.
  const Slot multiply = {1 | 0xFu << 16, 0, 1u << 24 | 1u << 31 | 1u << 30 | 1u << 16 | 2u << 8};
  const Slot copy = {2 | 0xFu << 16, 0x55u << 16 | 0x55u << 8, 2u << 24 | 1u << 31 | 1u << 30 | 1u << 16 | 1u << 8};
  ExpectSameOnEveryLane(Program({multiply, copy, Alu(0, 14, {Source{1}, Source{2}, Source{2}})}), none, "a chain");
}

TEST(Lockstep, EachLaneFetchesItsOwnVertexInEveryFormat) {
  Stream stream;
  for (uint32_t k = 0; k < 64; ++k) stream.words.push_back(0x9E3779B9u * (k + 1) ^ (k << 7));
  stream.words[5] = std::bit_cast<uint32_t>(-1.5f);
  struct Case {
    uint32_t format;
    bool isSigned;
    bool integer;
  };
  for (const Case& c : {Case{36, false, false}, Case{37, false, false}, Case{38, false, false}, Case{6, false, false},
                        Case{6, true, false}, Case{6, true, true}, Case{7, false, false}, Case{7, true, false},
                        Case{25, false, true}, Case{25, true, false}, Case{26, false, false}, Case{26, true, true}}) {
    // r1 = the element at r0.x * 3 + 1 dwords; export 0 = r1, and export 1 the scalar of r3.
    const std::vector<std::byte> image = Program(
        {VertexFetch(1, c.format, 3, 1, c.isSigned, c.integer), Alu(2, 0, {Source{1}, Source{1}, Source{3}})}, 0b01);
    ExpectSameOnEveryLane(
        image, stream,
        "format " + std::to_string(c.format) + (c.isSigned ? " signed" : "") + (c.integer ? " integer" : ""));
  }
}

TEST(Lockstep, AFetchPastTheStreamOnAnyLaneFailsTheBatch) {
  Stream stream{.words = std::vector<uint32_t>(10, 0)};
  const ProgramCode code = DecodeProgram(Program({VertexFetch(1, 38, 3, 0, false, false)}, 0b1));
  ASSERT_TRUE(RunsInLockstep(code));
  std::array<Vector, 256> constants{};
  std::array<Vector, 32> literals{};
  std::array<uint32_t, 32> loops{};
  ProgramBatch batch;
  // Lanes 0-2 read within the ten words; lane 3 reads words 9-12.
  batch.registers[0].component[0] = LaneRow{0, 1, 2, 3};
  EXPECT_FALSE(RunProgram(code, {constants, literals, loops}, batch, stream));
  EXPECT_EQ(batch.fault, "a fetch past the end of its stream");
  batch.registers[0].component[0] = LaneRow{0, 1, 2, 2};
  EXPECT_TRUE(RunProgram(code, {constants, literals, loops}, batch, stream));
}

// A lane's index of NaN or below 0 reads the first element and one that is not whole is rounded, as a run on that
// lane alone does; one past the dword addresses fails the batch.
TEST(Lockstep, EachLaneTakesAnyFloatAsItsFetchIndex) {
  Stream stream;
  for (uint32_t k = 0; k < 12; ++k) stream.words.push_back(std::bit_cast<uint32_t>(float(k) + 0.5f));
  const ProgramCode code = DecodeProgram(Program({VertexFetch(1, 36, 3, 2, false, false)}, 0b1));
  ASSERT_TRUE(RunsInLockstep(code));
  std::array<Vector, 256> constants{};
  std::array<Vector, 32> literals{};
  std::array<uint32_t, 32> loops{};
  const ProgramBank bank{constants, literals, loops};
  ProgramBatch batch;
  batch.registers[0].component[0] = LaneRow{kNaN, -1e30f, -kInf, 2.6f};
  ASSERT_TRUE(RunProgram(code, bank, batch, stream)) << batch.fault;
  EXPECT_EQ(ProgramBatch::Lane(batch.registers[1], 0)[0], 2.5f);
  EXPECT_EQ(ProgramBatch::Lane(batch.registers[1], 1)[0], 2.5f);
  EXPECT_EQ(ProgramBatch::Lane(batch.registers[1], 2)[0], 2.5f);
  EXPECT_EQ(ProgramBatch::Lane(batch.registers[1], 3)[0], 11.5f);
  for (float far : {kInf, 1e30f, 2147483648.0f}) {
    batch.registers[0].component[0] = LaneRow{0, 1, 2, far};
    EXPECT_FALSE(RunProgram(code, bank, batch, stream)) << far;
    EXPECT_EQ(batch.fault, "a fetch past the end of its stream");
  }
}

// A vertex's own index, a whole number, places its fetches where the same index as a float does, up to the dword
// addresses' end.
TEST(Lockstep, AWholeIndexPlacesAFetchAsItsFloatDoes) {
  for (const uint32_t stride : {1u, 3u, 255u}) {
    FetchSlot fetch{.stride = static_cast<uint8_t>(stride), .offset = 7};
    for (const uint32_t index :
         {0u, 1u, 2u, 65535u, 1u << 24, (1u << 24) + 1, (1u << 24) + 3, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
      EXPECT_EQ(VertexElementAtWhole(fetch, index), VertexElementAt(fetch, static_cast<float>(index)))
          << index << " by " << stride;
    }
  }
}

// A texture fetch of constant `constant` at r`from` (its y, z and x) into r`dest`, at the computed level of detail or
// at the one that SetTexLOD gave.
Slot TextureFetch(uint32_t from, uint32_t dest, uint32_t constant, bool registerLod) {
  return {1 | from << 5 | dest << 12 | constant << 20 | 1u << 26 | 2u << 28 | 0u << 30,
          0x688 | 1u << 28 | (registerLod ? 1u << 29 : 0), 0};
}
// SetTexLOD from r`from`.z.
Slot SetLod(uint32_t from) { return {24 | from << 5 | 2u << 26, 0, 0}; }

// Samples that tell apart every input of a fetch: its constant, place, gradients and level of detail; and the places
// that one lane's neighbours fetched from.
struct Sampling {
  const std::array<std::vector<FetchCoordinates>, 2>* neighbours = nullptr;

  bool HasStreams() const { return false; }
  std::optional<uint32_t> FetchWord(uint32_t, uint32_t) const { return std::nullopt; }
  bool Samples(FetchSlot::Kind) const { return true; }
  Vector Sample(FetchSlot::Kind kind, uint32_t constant, const Vector& at, const FetchGradient& change,
                std::optional<float> lod) const {
    const float border = kind == FetchSlot::Kind::kBorderShare ? 100 : 0;
    return {at[0] + 3 * change.perX[0] + 5 * change.perY[2] + border, at[1] - 7 * change.perX[1] + float(constant),
            at[2] * 2 + 11 * change.perY[0], lod.value_or(-1) + at[3]};
  }
  const FetchCoordinates* Neighbour(uint32_t axis, size_t nth) const {
    if (neighbours == nullptr || nth >= (*neighbours)[axis].size()) return nullptr;
    return &(*neighbours)[axis][nth];
  }
};

TEST(Lockstep, EachPixelSamplesWithItsOwnNeighboursPlacesAndLevelOfDetail) {
  // r1 = the sample of constant 16 at r1; r3 = that of constant 17 at the level of detail from r2.z; r2 = the border
  // share of constant 18 at r1; then export 0 = r1 + r3, export 1 = r2 with a kill where r2.x != r3.x, and the fog
  // share from r3.
  Slot border = TextureFetch(1, 2, 18, false);
  border[0] = (border[0] & ~0x1Fu) | 16;
  Slot kill = Alu(27, 0, {Source{2}, Source{3}, Source{3}});
  kill[0] = (kill[0] & ~0x3Fu) | 1;  // The mask into export 1.
  Slot fog = Alu(0, 0, {Source{1}, Source{3}, Source{3}});
  fog[0] = (fog[0] & ~(0x3Fu << 8)) | 16u << 8;  // The scalar half gives the fogged colour's share.
  const ProgramCode code = DecodeProgram(
      Program({TextureFetch(1, 1, 16, false), SetLod(2), TextureFetch(1, 3, 17, true), border, fog, kill}, 0b001111));
  ASSERT_TRUE(RunsInLockstep(code));
  std::array<Vector, 256> constants{};
  std::array<Vector, 32> literals{};
  std::array<uint32_t, 32> loops{};
  const ProgramBank bank{constants, literals, loops};

  // Lane 2 has no neighbours; lane 1's neighbour along y fetched only once.
  const std::vector<std::array<float, 16>> values = LaneValues(true);
  std::array<std::array<std::vector<FetchCoordinates>, 2>, kBatchLanes> neighbours;
  for (uint32_t lane = 0; lane < kBatchLanes; ++lane) {
    for (uint32_t axis = 0; axis < 2; ++axis) {
      for (uint32_t nth = 0; nth < 3; ++nth) {
        const float f = float(lane * 10 + axis * 5 + nth);
        neighbours[lane][axis].push_back({f * 0.5f, 1 - f, f * f});
      }
    }
  }
  neighbours[1][1].resize(1);
  ProgramBatch batch;
  std::array<ProgramLane, kBatchLanes> lanes;
  for (uint32_t lane = 0; lane < kBatchLanes; ++lane) {
    const std::array<float, 16>& v = values[lane];
    for (uint32_t r = 1; r < 4; ++r) lanes[lane].registers[r] = {v[4 * r], v[4 * r + 1], v[4 * r + 2], v[4 * r + 3]};
    for (uint32_t r = 1; r < 4; ++r) {
      for (uint32_t i = 0; i < 4; ++i) batch.registers[r].component[i][lane] = lanes[lane].registers[r][i];
    }
    if (lane != 2) batch.neighbours[lane] = {&neighbours[lane][0], &neighbours[lane][1]};
  }
  // The same batch again through its steps, with the constants spread.
  ProgramBatch stepBatch = batch;
  SpreadBank spread;
  Spread(bank, spread);
  const std::optional<BatchProgram> steps =
      PrepareBatch(code, ProgramBank{constants, literals, loops, &spread}, stepBatch);
  ASSERT_TRUE(steps);
  Sampling none;
  ASSERT_TRUE(RunProgram(code, bank, batch, none)) << batch.fault;
  ASSERT_TRUE(RunProgram(*steps, code, stepBatch, none)) << stepBatch.fault;
  for (uint32_t lane = 0; lane < kBatchLanes; ++lane) {
    SCOPED_TRACE("lane " + std::to_string(lane));
    Sampling own{lane != 2 ? &neighbours[lane] : nullptr};
    ProgramLane& alone = lanes[lane];
    ASSERT_TRUE(RunProgram(code, bank, alone, own)) << alone.fault;
    for (const ProgramBatch* ran : {&batch, &stepBatch}) {
      SCOPED_TRACE(ran == &batch ? "slots" : "steps");
      for (const uint32_t number : {0u, 1u}) {
        const Vector* expected = alone.exports.Find(number);
        ASSERT_NE(expected, nullptr);
        ASSERT_NE(ran->exported >> number & 1, 0u);
        const Vector together = ProgramBatch::Lane(ran->exports[number], lane);
        for (uint32_t i = 0; i < 4; ++i) EXPECT_PRED2(Same, together[i], (*expected)[i]) << number << " " << i;
      }
      EXPECT_EQ(ran->killed >> lane & 1, alone.killed ? 1u : 0u);
      ASSERT_TRUE(alone.fogShare && ran->fogShared);
      EXPECT_PRED2(Same, ran->fogShare[lane], *alone.fogShare);
      EXPECT_EQ(ran->fetchedCoordinates[lane], alone.fetchedCoordinates);
    }
  }
  // The values chosen kill some lanes and keep others.
  EXPECT_NE(batch.killed, 0u);
  EXPECT_NE(batch.killed, (1u << kBatchLanes) - 1);
}

TEST(Lockstep, AProgramWhoseLanesCouldPartWaysRunsOneLaneAtATime) {
  const Slot add = Alu(0, 0, {Source{1}, Source{2}, Source{3}});
  Slot predicated = add;
  predicated[1] |= 1u << 28;
  Slot relative = add;
  relative[2] |= 0x40u << 16;  // The first source moves by a0.
  const Slot previous = Alu(0, 1, {Source{1}, Source{2}, Source{3}});
  Slot refused = add;
  refused[0] = (refused[0] & ~(0x3Fu << 26)) | 4u << 26;
  EXPECT_TRUE(RunsInLockstep(DecodeProgram(Program({add}))));
  struct Case {
    const char* what;
    std::vector<std::byte> image;
  };
  for (const Case& c :
       {Case{"a predicated slot", Program({add, predicated})}, Case{"a source through a0", Program({relative})},
        Case{"the scalar result of the run before", Program({previous})},
        Case{"a refused opcode", Program({refused})}}) {
    EXPECT_FALSE(RunsInLockstep(DecodeProgram(c.image))) << c.what;
  }
  // A loop does not go straight to its end.
  const uint64_t loop = 2 | 7ull << 44, exec = 3 | 1ull << 12 | 1ull << 44, end = 3 | 8ull << 44,
                 last = 3 | 1ull << 12 | 2ull << 44;
  std::vector<std::byte> looped(12 * 4);
  for (size_t e = 0; e < 4; ++e)
    std::memcpy(looped.data() + 6 * e, e == 0 ? &loop : e == 1 ? &exec : e == 2 ? &end : &last, 6);
  std::memcpy(looped.data() + 36, add.data(), 12);
  EXPECT_FALSE(RunsInLockstep(DecodeProgram(looped)));
}

// A vertex program's exports follow from what its fetches read only where register 0, the vertex's index, is read by
// nothing but the fetches' places and written by nothing.
TEST(Lockstep, AVertexProgramReadsOnlyItsFetchesWhereNothingElseReachesItsIndex) {
  const Slot fetch = VertexFetch(1, 36, 1, 0, false, false);
  Slot fromR1 = fetch;
  fromR1[0] |= 1u << 5;  // The index from r1.
  const Slot copy = Alu(2, 0, {Source{1}, Source{1}, Source{3}});
  Slot intoR0 = copy;
  intoR0[0] &= ~(1u << 15);  // Into the temporaries: r0, and r1 by the scalar half.
  Slot vectorOnly = Alu(0, 0, {Source{1}, Source{1}, Source{0}});
  vectorOnly[0] &= ~(0xFu << 20);  // Without its scalar half, an add reads no third source.
  struct Case {
    const char* what;
    std::vector<std::byte> image;
    bool fetchesOnly;
  };
  for (const Case& c : {
           Case{"a fetch and a copy of what it read", Program({fetch, copy}, 0b01), true},
           Case{"a third source that no half reads", Program({fetch, vectorOnly}, 0b01), true},
           Case{"the index read by the vector half",
                Program({fetch, Alu(2, 0, {Source{0}, Source{0}, Source{3}})}, 0b01), false},
           Case{"the index read by the scalar half",
                Program({fetch, Alu(2, 0, {Source{1}, Source{1}, Source{0}})}, 0b01), false},
           Case{"the index written over", Program({intoR0, fetch, copy}, 0b010), false},
           Case{"a fetch placed by another register", Program({fromR1, copy}, 0b01), false},
       }) {
    const ProgramCode code = DecodeProgram(c.image);
    ASSERT_TRUE(RunsInLockstep(code)) << c.what;
    EXPECT_EQ(ReadsOnlyItsFetches(code), c.fetchesOnly) << c.what;
  }
}

}  // namespace
}  // namespace sim::g4
