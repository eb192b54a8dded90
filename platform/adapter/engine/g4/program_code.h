// A fourth-generation shader program decoded once into a form that runs directly: its control flow as a list of
// entries, each clause's ALU and fetch slots with their fields taken apart, and what would make the machine refuse a
// slot kept as a fault that fires where the program reaches it, as the machine reading the image would.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sim::g4 {

// One source of an ALU slot: a temporary, a constant of the bank or a literal, with its swizzle and modifiers.
struct AluSource {
  enum class From : uint8_t { kTemporary, kConstant, kLiteral };
  From from = From::kTemporary;
  uint8_t index = 0;    // Before relative addressing.
  bool byA0 = false;    // Adds a0.
  bool byLoop = false;  // Adds the innermost loop's index.
  bool absolute = false;
  bool negate = false;
  std::array<uint8_t, 4> swizzle{};  // The component that each result component reads.
  // Read as the register holds it: no relative address, swizzle or modifier.
  bool plain = false;
  // Resolved once: whether an address register moves the index, whether a fixed index lies outside the literal
  // block, and the sign bits that the modifiers clear and then flip.
  bool relative = false;
  bool outside = false;
  uint32_t clearSign = 0;
  uint32_t flipSign = 0;
};

struct AluSlot {
  bool predicated = false;
  bool condition = false;
  std::array<AluSource, 3> sources;
  uint8_t vectorOp = 0;
  uint8_t vectorMask = 0;
  uint8_t scalarOp = 0;
  uint8_t scalarMask = 0;
  // The scalar half reads the third source unswizzled: its first operand from one component, its second from another.
  uint8_t scalarFirst = 0;
  uint8_t scalarSecond = 0;
  bool exported = false;
  bool fogShare = false;  // The scalar half goes to the fogged colour export's share.
  uint8_t vectorDest = 0;
  uint8_t scalarDest = 0;
  bool vectorDestByA0 = false;
  bool scalarDestByA0 = false;
  bool vectorClamp = false;
  bool scalarClamp = false;
  // The sources that the vector half reads through their swizzles, one bit each; none while it writes nothing.
  uint8_t vectorReads = 0;
  // The whole slot copies its first source: its vector half takes the larger of that source and itself, which is
  // the source bit for bit, NaN included; its scalar half writes nothing, and no address or fault is in play.
  bool copies = false;
  // Faults of a slot whose halves do what the machine refuses, found where the half runs.
  int16_t vectorFault = -1;
  int16_t scalarFault = -1;
};

struct FetchSlot {
  enum class Kind : uint8_t { kVertex, kSetLod, kTexture, kBorderShare, kRefused };
  Kind kind = Kind::kVertex;
  bool predicated = false;
  bool condition = false;
  uint8_t source = 0;
  uint8_t dest = 0;
  uint8_t constant = 0;
  // A vertex fetch: the component of the source that holds the index, and the stream's stride, offset and format.
  uint8_t indexComponent = 0;
  uint8_t stride = 0;
  uint32_t offset = 0;
  uint8_t format = 0;
  uint8_t dwords = 0;
  bool isSigned = false;
  bool integer = false;
  bool truncateIndex = false;  // Clear: the index is rounded to the nearest whole one.
  int16_t fault = -1;          // Of a refused opcode, or a vertex data format that the machine does not read.
  int16_t noStreamFault = -1;  // Fires when the machine has no streams.
  // A texture fetch: its coordinates' components, and where its level of detail comes from.
  std::array<uint8_t, 3> swizzle{};
  uint8_t lodComponent = 0;  // SetTexLOD's.
  bool registerLod = false;
  bool computedLod = false;
  std::array<uint8_t, 4> select{};  // Per destination component: 0-3 a fetched one, 4 zero, 5 one, else kept.
};

struct Slot {
  enum class Kind : uint8_t { kAlu, kFetch, kFault };
  Kind kind = Kind::kAlu;
  int16_t fault = -1;
  AluSlot alu;
  FetchSlot fetch;
};

struct FlowEntry {
  enum class Kind : uint8_t { kNop, kExec, kExecEnd, kLoop, kLoopEnd, kAlloc, kFault };
  Kind kind = Kind::kNop;
  int16_t fault = -1;
  // An EXEC's slots, [first, first + count) of the program's.
  uint32_t first = 0;
  uint32_t count = 0;
  uint8_t loopConstant = 0;
  // A LOOP's LOOP_END, found by nesting; its fault when that is missing or its addresses disagree.
  uint32_t loopEnd = 0;
  int16_t loopFault = -1;
  uint8_t buffer = 0;  // ALLOC's buffer and size.
  uint32_t size = 0;
};

struct ProgramCode {
  std::vector<FlowEntry> flow;
  std::vector<Slot> slots;
  std::vector<std::string> faults;
  // Whether what a texture fetch reads can reach where a later fetch reads, or whether it reads at all: then a run
  // that only tells where its fetches read must still sample.
  bool fetchesFollowSamples = true;
  // Whether a scalar operation reads the result of the one before, which a lane carries from run to run.
  bool readsPreviousScalar = true;
  // The temporaries that some slot reads, one bit each; the others' values never matter.
  uint64_t readRegisters = ~uint64_t{0};
  // A program whose control flow goes straight to its EXEC_END: the slots in the order they run, and the buffers
  // reserved on the way, each before the slot it came before. None where it loops or where its flow faults.
  struct Straight {
    struct Reserve {
      uint32_t before;  // The place in `slots` of the first slot run after it.
      uint8_t buffer;
      uint32_t size;
    };
    std::vector<uint32_t> slots;
    std::vector<Reserve> reserves;
  };
  std::optional<Straight> straight;

  const std::string& Fault(int16_t index) const { return faults[static_cast<size_t>(index)]; }
};

ProgramCode DecodeProgram(std::span<const std::byte> image);

// The part of a pixel program that decides where its texture fetches read and whether the run ends early, with the
// same control flow: what a neighbour's run needs for the level of detail. None where the fetches follow what the
// samples give, or where a run carries a result into the next one.
std::optional<ProgramCode> FetchPlaces(const ProgramCode& code);

}  // namespace sim::g4
