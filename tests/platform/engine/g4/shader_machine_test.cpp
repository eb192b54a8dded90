// The card's shader machine runs predicated code: scalar compares set the predicate, an instruction runs only where
// its condition bit matches it, and clear and restore change it, for ALU instructions and fetches alike.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include "platform/adapter/engine/g4/shader_machine.h"

namespace sim::g4 {
namespace {

using Vector = ShaderMachine::Vector;

constexpr uint32_t kWhereTrue = 3u << 27, kWhereFalse = 1u << 28;

// One clause of ALU slots, ending the program; slot k of `fetches` marks a fetch.
std::vector<std::byte> Program(const std::vector<std::array<uint32_t, 3>>& slots, uint32_t fetches) {
  uint32_t serialize = 0;
  for (size_t k = 0; k < slots.size(); ++k) serialize |= ((fetches >> k) & 1) << 2 * k;
  const uint64_t cf = 1 | uint64_t{slots.size()} << 12 | uint64_t{serialize} << 16 | 2ull << 44;
  std::vector<std::byte> image(12 * (1 + slots.size()));
  std::memcpy(image.data(), &cf, 6);
  for (size_t k = 0; k < slots.size(); ++k) std::memcpy(image.data() + 12 * (k + 1), slots[k].data(), 12);
  return image;
}

// A scalar operation of constant n's x into temporary `dest`.x.
std::array<uint32_t, 3> Scalar(uint32_t opcode, uint32_t dest, uint32_t n) {
  return {dest << 8 | 1u << 20 | opcode << 26, 0x40, n};
}
// A move of constant n into temporary `dest`, under a predicate condition.
std::array<uint32_t, 3> Move(uint32_t dest, uint32_t n, uint32_t predicate) {
  return {dest | 0xFu << 16, predicate, 2u << 24 | n << 16 | n << 8};
}

TEST(ShaderMachine, RunsEachInstructionWhereItsPredicateConditionHolds) {
  const std::vector<std::byte> image = Program(
      {
          Scalar(29, 1, 0),                    // predicate: c0.x > 0
          Move(2, 1, kWhereTrue),              // r2 = c1 where it holds
          Move(2, 2, kWhereFalse),             // r2 = c2 where it does not
          Scalar(33, 5, 0),                    // clear
          Move(3, 1, kWhereTrue),              // never
          Scalar(34, 6, 3),                    // restore: c3.x == 0
          Move(4, 1, kWhereTrue),              // r4 = c1
          {7u << 12 | 1u << 19, 1u << 31, 0},  // a fetch where the predicate is false, which would find no stream
      },
      1u << 7);
  for (float x : {1.0f, -1.0f, 0.0f}) {
    SCOPED_TRACE(x);
    ShaderMachine machine;
    machine.constants[0] = {x, 0, 0, 0};
    machine.constants[1] = {1, 2, 3, 4};
    machine.constants[2] = {5, 6, 7, 8};
    machine.constants[3] = {0, 9, 9, 9};
    ASSERT_TRUE(machine.Run(image)) << machine.fault;
    EXPECT_EQ(machine.registers[1][0], x > 0 ? 0.0f : 1.0f);
    EXPECT_EQ(machine.registers[2], x > 0 ? machine.constants[1] : machine.constants[2]);
    EXPECT_EQ(machine.registers[3], (Vector{0, 0, 0, 0}));
    EXPECT_EQ(machine.registers[4], machine.constants[1]);
  }
}

// SetTexLOD keeps a component of its source, which a texture fetch that reads its level of detail from there samples
// at; a fetch that does not samples without one.
TEST(ShaderMachine, AFetchSamplesAtTheLevelOfDetailThatSetTexLodGave) {
  constexpr uint32_t kSetTextureLod = 24, kTextureFetch = 1, kIdentity = 0x688, kRegisterLod = 1u << 29;
  constexpr uint32_t kFromW = 3u << 26 | 3u << 28 | 3u << 30, kFromXyz = 0u << 26 | 1u << 28 | 2u << 30;
  const std::vector<std::byte> image = Program(
      {
          {kSetTextureLod | 1u << 5 | kFromW, 0, 0},
          {kTextureFetch | 1u << 5 | 2u << 12 | 3u << 20 | kFromXyz, kIdentity | kRegisterLod, 0},
          {kTextureFetch | 1u << 5 | 3u << 12 | 3u << 20 | kFromXyz, kIdentity, 0},
      },
      0x7);
  std::vector<std::optional<float>> levels;
  ShaderMachine machine;
  machine.sample = [&](uint32_t constant, const Vector& at, const sim::g4::ShaderMachine::Gradient&,
                       std::optional<float> lod) {
    EXPECT_EQ(constant, 3u);
    levels.push_back(lod);
    return Vector{at[0], at[1], at[2], lod.value_or(-1)};
  };
  machine.registers[1] = {0.25f, 0.5f, 0.75f, 1.5f};
  ASSERT_TRUE(machine.Run(image)) << machine.fault;
  EXPECT_THAT(levels, testing::ElementsAre(std::optional<float>(1.5f), std::nullopt));
  EXPECT_EQ(machine.registers[2], (Vector{0.25f, 0.5f, 0.75f, 1.5f}));
  EXPECT_EQ(machine.registers[3], (Vector{0.25f, 0.5f, 0.75f, -1}));
}

}  // namespace
}  // namespace sim::g4

namespace sim::g4 {
namespace {

// A fetch that uses the computed level of detail takes its gradient from the same fetch of the neighbours' runs; one
// that does not, or that has no neighbours, has none.
TEST(ShaderMachine, AFetchsGradientIsHowItsCoordinatesDifferAtTheNeighbours) {
  constexpr uint32_t kTextureFetch = 1, kIdentity = 0x688, kComputedLod = 1u << 28, kFromXyz = 1u << 28 | 2u << 30;
  const std::vector<std::byte> image = Program(
      {
          {kTextureFetch | 1u << 5 | 2u << 12 | 16u << 20 | kFromXyz, kIdentity | kComputedLod, 0},
          {kTextureFetch | 1u << 5 | 3u << 12 | 16u << 20 | kFromXyz, kIdentity, 0},
      },
      0x3);
  std::vector<ShaderMachine::Gradient> changes;
  ShaderMachine machine;
  machine.sample = [&](uint32_t, const Vector&, const ShaderMachine::Gradient& change, std::optional<float>) {
    changes.push_back(change);
    return Vector{};
  };
  machine.registers[1] = {0.5f, 0.25f, 1, 1};
  ASSERT_TRUE(machine.Run(image)) << machine.fault;
  const std::vector<ShaderMachine::Coordinates> right{{0.75f, 0.25f, 1}, {}}, below{{0.5f, 0.0f, 1}, {}};
  EXPECT_EQ(machine.fetchedCoordinates, (std::vector<ShaderMachine::Coordinates>{{0.5f, 0.25f, 1}, {0.5f, 0.25f, 1}}));
  machine.neighbourFetches = {&right, &below};
  ASSERT_TRUE(machine.Run(image)) << machine.fault;
  ASSERT_EQ(changes.size(), 4u);
  for (size_t i : {0, 1, 3}) EXPECT_EQ(changes[i].perX, (std::array<float, 3>{})) << i;
  EXPECT_EQ(changes[2].perX, (std::array<float, 3>{0.25f, 0, 0}));
  EXPECT_EQ(changes[2].perY, (std::array<float, 3>{0, -0.25f, 0}));
}

// The cube operation: twice the major axis, the face, and the places down and across it.
TEST(ShaderMachine, TheCubeOperationFindsTheFaceADirectionPointsAt) {
  const struct {
    Vector direction, want;
  } cases[] = {
      {{2, 0.5f, -1, 0}, {4, 0, -0.5f, 1}}, {{-2, 0.5f, -1, 0}, {4, 1, -0.5f, -1}},
      {{0.5f, 3, 1, 0}, {6, 2, 1, 0.5f}},   {{0.5f, -3, 1, 0}, {6, 3, -1, 0.5f}},
      {{0.5f, 1, 4, 0}, {8, 4, -1, 0.5f}},  {{0.5f, 1, -4, 0}, {8, 5, -1, -0.5f}},
  };
  constexpr uint32_t kCube = 18;
  const std::vector<std::byte> image = Program({{2u | 0xFu << 16, 0, kCube << 24 | 1u << 31 | 1u << 16}}, 0);
  for (const auto& c : cases) {
    ShaderMachine machine;
    machine.registers[1] = c.direction;
    ASSERT_TRUE(machine.Run(image)) << machine.fault;
    EXPECT_EQ(machine.registers[2], c.want);
  }
}

// An ALLOC reserves its buffer where the control flow reaches it: a run that faults in the clause before the second
// ALLOC has reserved only the first buffer.
TEST(ShaderMachine, ReservesEachBufferWhereTheFlowReachesIt) {
  constexpr uint64_t kAlloc = 12, kExec = 1, kExecEnd = 2, kRefusedScalar = 4, kSubtract = 25;
  const auto image = [&](uint32_t first) {
    const uint64_t flow[] = {kAlloc << 44 | 1ull << 41 | 1, kExec << 44 | 1ull << 12 | 2, kAlloc << 44 | 2ull << 41 | 2,
                             kExecEnd << 44 | 1ull << 12 | 3};
    const std::array<uint32_t, 3> slots[] = {Scalar(first, 1, 0), Move(2, 1, 0)};
    std::vector<std::byte> bytes(48);
    for (size_t k = 0; k < 4; ++k) std::memcpy(bytes.data() + 6 * k, &flow[k], 6);
    for (size_t k = 0; k < 2; ++k) std::memcpy(bytes.data() + 12 * (k + 2), slots[k].data(), 12);
    return bytes;
  };
  ShaderMachine machine;
  machine.constants[1] = {1, 2, 3, 4};
  EXPECT_FALSE(machine.Run(image(kRefusedScalar)));
  EXPECT_EQ(machine.allocations, (std::map<uint32_t, uint32_t>{{1, 2}}));
  ASSERT_TRUE(machine.Run(image(kSubtract))) << machine.fault;
  EXPECT_EQ(machine.allocations, (std::map<uint32_t, uint32_t>{{1, 2}, {2, 3}}));
  EXPECT_EQ(machine.registers[2], machine.constants[1]);
}

// a0 takes any float: NaN gives 0, and a value past every address, infinite or beyond the integers, leaves the
// registers whichever way it points, so a read through it is refused. A whole number in range is what it reads.
TEST(ShaderMachine, SetsA0FromEveryFloatAndReadsThroughIt) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  // r2 = r[5 + a0], the vector maximum of it with itself.
  const std::array<uint32_t, 3> readRelative = {2 | 0xFu << 16, 0, 2u << 24 | 3u << 30 | 0x45u << 16 | 0x45u << 8};
  const std::array<uint32_t, 3> vectorMova = {9 | 0xFu << 16, 0, 29u << 24};  // from c0.x
  struct Case {
    float x;
    std::optional<int32_t> roundedA0, flooredA0;  // None: the read leaves the registers.
  };
  for (const Case& c :
       {Case{2.6f, 3, 2}, Case{-1.5f, -1, -2}, Case{kNaN, 0, 0}, Case{kInf, {}, {}}, Case{-kInf, {}, {}},
        Case{1e30f, {}, {}}, Case{-1e30f, {}, {}}, Case{3e9f, {}, {}}, Case{-3e9f, {}, {}}}) {
    for (const auto& [name, setA0, expected] :
         {std::tuple{"vector mova", vectorMova, c.roundedA0}, std::tuple{"scalar mova", Scalar(23, 1, 0), c.roundedA0},
          std::tuple{"scalar mova floor", Scalar(24, 1, 0), c.flooredA0}}) {
      SCOPED_TRACE(testing::Message() << name << " of " << c.x);
      ShaderMachine machine;
      machine.constants[0] = {c.x, 0, 0, 0};
      for (uint32_t r = 3; r < 9; ++r) machine.registers[r] = {float(r), 0, 0, 1};
      const bool ran = machine.Run(Program({setA0, readRelative}, 0));
      if (!expected) {
        EXPECT_FALSE(ran);
        EXPECT_EQ(machine.fault, "a relative temporary outside the registers");
        continue;
      }
      ASSERT_TRUE(ran) << machine.fault;
      EXPECT_EQ(machine.registers[2][0], float(5 + *expected));
    }
  }
}

// A vertex fetch rounds its index to the nearest whole one, or truncates it where word 1's bit 15 says so; NaN and
// negative indices read the first element, and an index whose element lies past the dword addresses is past the
// stream's end, though those addresses, taken modulo 2^32, fall inside it.
TEST(ShaderMachine, AVertexFetchTakesAnyFloatAsItsIndex) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr uint32_t kTruncate = 1u << 15;
  // r1 = the one-dword element at r0.x * 2 + 1 dwords of stream 0.
  const auto fetch = [](uint32_t truncate) {
    return std::array<uint32_t, 3>{0 | 1u << 12 | 1u << 19, 0 | 1u << 3 | 2u << 6 | 3u << 9 | 36u << 16 | truncate,
                                   2 | 1u << 8};
  };
  struct Case {
    float index;
    uint32_t truncate;
    std::optional<uint32_t> dword;  // None: past the stream.
  };
  for (const Case& c : {Case{3.9f, kTruncate, 7},  Case{3.9f, 0, 9},
                        Case{3.4f, 0, 7},          Case{3.4f, kTruncate, 7},
                        Case{0.6f, 0, 3},          Case{0.6f, kTruncate, 1},
                        Case{6.7f, 0, 15},         Case{7.6f, 0, {}},
                        Case{7.6f, kTruncate, 15}, Case{-0.5f, 0, 1},
                        Case{-0.5f, kTruncate, 1}, Case{-5, 0, 1},
                        Case{-1e30f, 0, 1},        Case{-kInf, kTruncate, 1},
                        Case{kNaN, 0, 1},          Case{kNaN, kTruncate, 1},
                        Case{kInf, 0, {}},         Case{1e30f, kTruncate, {}},
                        Case{4e9f, 0, {}},         Case{2147483648.0f, kTruncate, {}}}) {
    SCOPED_TRACE(testing::Message() << c.index << (c.truncate != 0 ? " truncated" : " rounded"));
    ShaderMachine machine;
    machine.registers[0] = {c.index, 0, 0, 0};
    machine.fetchWord = [](uint32_t, uint32_t dword) { return dword < 16 ? std::optional(dword) : std::nullopt; };
    const bool ran = machine.Run(Program({fetch(c.truncate)}, 1));
    if (!c.dword) {
      EXPECT_FALSE(ran);
      EXPECT_EQ(machine.fault, "a fetch past the end of its stream");
      continue;
    }
    ASSERT_TRUE(ran) << machine.fault;
    EXPECT_EQ(std::bit_cast<uint32_t>(machine.registers[1][0]), *c.dword);
  }
}

}  // namespace
}  // namespace sim::g4
