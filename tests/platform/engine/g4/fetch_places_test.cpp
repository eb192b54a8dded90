// A neighbour of a pixel runs only the part of the program that places its texture fetches, without sampling: that
// part must place them where the whole program does, and a program whose fetches follow what it sampled, or whose
// runs carry a scalar result from one to the next, has no such part.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "platform/adapter/engine/g4/program_code.h"
#include "platform/adapter/engine/g4/program_run.h"
#include "platform/adapter/engine/g4/shader_machine.h"

namespace sim::g4 {
namespace {

using Slot = std::array<uint32_t, 3>;

// One clause of slots, ending the program; slot k of `fetches` marks a fetch.
std::vector<std::byte> Program(const std::vector<Slot>& slots, uint32_t fetches) {
  uint32_t serialize = 0;
  for (size_t k = 0; k < slots.size(); ++k) serialize |= ((fetches >> k) & 1) << 2 * k;
  const uint64_t cf = 1 | uint64_t{slots.size()} << 12 | uint64_t{serialize} << 16 | 2ull << 44;
  std::vector<std::byte> image(12 * (1 + slots.size()));
  std::memcpy(image.data(), &cf, 6);
  for (size_t k = 0; k < slots.size(); ++k) std::memcpy(image.data() + 12 * (k + 1), slots[k].data(), 12);
  return image;
}

constexpr uint32_t kAdd = 0, kMultiply = 1;

// dest = r`a` op c`n`, all four components.
Slot WithConstant(uint32_t op, uint32_t dest, uint32_t a, uint32_t n) {
  return {dest | 0xFu << 16, 0, op << 24 | 1u << 31 | a << 16 | n << 8};
}
// dest = r`a` op r`b`; `exported` writes export `dest` instead.
Slot WithTemporary(uint32_t op, uint32_t dest, uint32_t a, uint32_t b, bool exported = false) {
  return {dest | (exported ? 1u << 15 : 0) | 0xFu << 16, 0, op << 24 | 1u << 31 | 1u << 30 | a << 16 | b << 8};
}
// A texture fetch of constant 16 at r`from`.xyz into r`dest`, at the computed level of detail; with `predicate`,
// only where the predicate is true.
Slot Fetch(uint32_t from, uint32_t dest, uint32_t predicate = 0) {
  return {1 | from << 5 | dest << 12 | 16u << 20 | 1u << 28 | 2u << 30,
          0x688 | 1u << 28 | (predicate != 0 ? 1u << 31 : 0), predicate != 0 ? 1u << 31 : 0};
}
// A scalar operation of constant n's x into r`dest`.x.
Slot Scalar(uint32_t opcode, uint32_t dest, uint32_t n) { return {dest << 8 | 1u << 20 | opcode << 26, 0x40, n}; }

// Reads nothing but tells where the fetches read.
struct NoSamples {
  bool HasStreams() const { return false; }
  std::optional<uint32_t> FetchWord(uint32_t, uint32_t) const { return std::nullopt; }
  bool Samples(FetchSlot::Kind) const { return true; }
  Vector Sample(FetchSlot::Kind, uint32_t, const Vector&, const FetchGradient&, std::optional<float>) const {
    return {0, 0, 0, 1};
  }
  const FetchCoordinates* Neighbour(uint32_t, size_t) const { return nullptr; }
};

TEST(FetchPlaces, TheNeighboursPartPlacesEachFetchWhereTheWholeProgramDoes) {
  const struct {
    const char* what;
    std::vector<Slot> slots;
    uint32_t fetches;
  } programs[] = {
      {"coordinates scaled, beside a colour that the sample is multiplied by",
       {WithConstant(kMultiply, 5, 2, 0), WithConstant(kAdd, 6, 1, 1), Fetch(5, 7),
        WithTemporary(kMultiply, 0, 7, 6, true)},
       0b0100},
      {"two fetches, the second at coordinates that the first's do not reach",
       {Fetch(2, 7), WithTemporary(kAdd, 8, 3, 3), Fetch(8, 9), WithTemporary(kAdd, 0, 7, 9, true)},
       0b0101},
      {"a fetch where a comparison of a constant holds",
       {Scalar(29, 10, 2), WithConstant(kAdd, 5, 2, 0), Fetch(5, 7, 1), WithTemporary(kAdd, 0, 7, 1, true)},
       0b0100},
  };
  for (const auto& program : programs) {
    SCOPED_TRACE(program.what);
    const std::vector<std::byte> image = Program(program.slots, program.fetches);
    const ProgramCode code = DecodeProgram(image);
    const std::optional<ProgramCode> places = FetchPlaces(code);
    ASSERT_TRUE(places);
    EXPECT_LT(places->slots.size(), code.slots.size()) << "the colour's slots are left out";
    for (float sign : {1.0f, -1.0f}) {
      ShaderMachine whole;
      whole.sample = [](uint32_t, const Vector& at, const FetchGradient&, std::optional<float>) {
        return Vector{at[1] * 3, at[0] - 1, 7, 0.5f};
      };
      std::array<Vector, 256> constants{};
      constants[0] = {0.5f, 2, -1, 1};
      constants[1] = {0.25f, 0.25f, 0.25f, 0};
      constants[2] = {sign, 0, 0, 0};
      const std::array<Vector, 32> literals{};
      const std::array<uint32_t, 32> loops{};
      whole.constants = constants;
      ProgramLane lane;
      for (uint32_t r = 1; r < 4; ++r) {
        whole.registers[r] = {0.1f * r, 0.2f * r + sign, 0.3f, 1};
        lane.registers[r] = whole.registers[r];
      }
      ASSERT_TRUE(whole.Run(image)) << whole.fault;
      NoSamples reads;
      ASSERT_TRUE(RunProgram(*places, {constants, literals, loops}, lane, reads)) << lane.fault;
      EXPECT_FALSE(whole.fetchedCoordinates.empty() && sign > 0);
      EXPECT_EQ(lane.fetchedCoordinates, whole.fetchedCoordinates);
    }
  }
}

TEST(FetchPlaces, NoneWhereAFetchFollowsASampleOrARunCarriesAResult) {
  const struct {
    const char* what;
    std::vector<Slot> slots;
    uint32_t fetches;
  } programs[] = {
      {"a fetch at what an earlier one sampled", {Fetch(2, 7), WithConstant(kAdd, 8, 7, 0), Fetch(8, 9)}, 0b101},
      {"a fetch where a comparison of a sample holds",
       {Fetch(2, 7), {10u << 8 | 1u << 20 | 29u << 26, 0x40, 1u << 29 | 7}, Fetch(3, 9, 1)},
       0b101},
      {"a scalar operation on the result of the one before", {Scalar(1, 5, 0), Fetch(2, 7)}, 0b10},
  };
  for (const auto& program : programs) {
    SCOPED_TRACE(program.what);
    EXPECT_FALSE(FetchPlaces(DecodeProgram(Program(program.slots, program.fetches))));
  }
}

}  // namespace
}  // namespace sim::g4
