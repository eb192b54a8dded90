// List scheduling, with registers given out as instructions are placed.
#include "opengl/shading/fixed/optimize.h"

#include <algorithm>
#include <bitset>
#include <optional>

#include "common/bounded_list.h"
#include "opengl/shading/fixed/cache.h"
#include "opengl/shading/fixed/dependency_graph.h"

namespace zrv::gl {
namespace vep {
namespace {

// The fewer temporaries a program uses, the more vertices the engine has in flight.
constexpr uint32_t kG3Windows[] = {14, 18, 24, 32};
constexpr uint32_t kG2Windows[] = {12};

constexpr int32_t kSettledBonus = 100;  // it does not wait for the instruction just placed
constexpr int32_t kHeightWeight = 2;
constexpr int32_t kPressureWeight = 2;
constexpr int32_t kPositionBonus = 32;

using Occupancy = std::array<uint32_t, kVeTemporaryLimit>;  // the components in use

struct Placement {
  NodeId id = kNone;
  VertexEngineInstruction instruction;  // with its registers
};

class Scheduler {
 public:
  Scheduler(std::span<const Node> nodes, const VepOptimizerRequest& request)
      : nodes_(nodes), windows_(kG2Windows), temporaryLimit_(request.temporaryLimit) {
    if (request.flags & VPO_FLAG_VERTEX_ENGINE) windows_ = kG3Windows;
    for (size_t id = 0; id < nodes.size(); ++id) {
      const Node& node = nodes[id];
      if (node.web != kNone) webs_[node.web].components |= node.write.components;
      ForEachWeb(node, [&](NodeId web) { ++webs_[web].remainingUses; });
      node.predecessors.ForEach([&](size_t earlier) {
        followers_[earlier].Add(id);
        ++waiting_[id];
      });
      if (waiting_[id] == 0) unblocked_.Add(id);
    }
  }

  // False when no instruction that is ready can be given a register.
  bool Run() {
    AdmitReady(false);
    while (readyCount_ > 0) {
      if (const std::optional<Candidate> best = ChooseCandidate()) {
        Place(*best);
        AdmitReady(true);
      } else if ((windows_ = windows_.subspan(1)).empty()) {
        return false;
      }
    }
    return true;
  }

  std::span<const Placement> Schedule() const { return schedule_.Span(); }

 private:
  struct Web {
    uint32_t components = 0;
    uint32_t remainingUses = 0;  // instructions that write or read it
    std::optional<uint32_t> home;
  };

  struct Ready {
    NodeId id;
    bool fresh;
  };

  struct Candidate {
    size_t readyIndex;
    int32_t score;
    uint32_t home;
  };

  // Once for each web that the instruction touches.
  template <typename Visit>
  static void ForEachWeb(const Node& node, Visit visit) {
    const std::array webs{node.web, node.reads[0].web, node.reads[1].web, node.reads[2].web};
    for (auto web = webs.begin(); web != webs.end(); ++web) {
      if (*web != kNone && std::find(webs.begin(), web, *web) == web) visit(*web);
    }
  }

  uint32_t Window() const { return std::min(windows_.front(), temporaryLimit_); }

  // In program order, the instructions whose predecessors have all been placed since the last admission.
  void AdmitReady(bool fresh) {
    for (size_t i = 0; i < readyCount_; ++i) ready_[i].fresh = false;
    unblocked_.ForEach([&](size_t id) { ready_[readyCount_++] = {static_cast<NodeId>(id), fresh}; });
    unblocked_ = {};
  }

  // Frees the values that the instruction is the last to use, and answers how many they are.
  int32_t ReleaseDying(const Node& node, Occupancy& occupancy) const {
    int32_t count = 0;
    ForEachWeb(node, [&](NodeId id) {
      const Web& web = webs_[id];
      if (web.remainingUses > 1 || !web.home) return;
      occupancy[*web.home] &= ~web.components;
      ++count;
    });
    return count;
  }

  std::optional<uint32_t> FindHome(const Node& node, const Occupancy& occupancy) const {
    if (node.web == kNone) return node.write.index;
    const Web& web = webs_[node.web];
    if (web.home) return web.home;

    const auto fits = [&](uint32_t index) { return index < Window() && !(occupancy[index] & web.components); };
    if (fits(node.write.index)) return node.write.index;
    for (uint32_t index = 0; index < Window(); ++index) {
      if (fits(index)) return index;
    }
    return std::nullopt;
  }

  std::optional<Candidate> ChooseCandidate() const {
    const auto inUse = static_cast<int32_t>(std::ranges::count_if(occupancy_, [](uint32_t used) { return used != 0; }));
    std::optional<Candidate> best;
    for (size_t i = 0; i < readyCount_; ++i) {
      const Node& node = nodes_[ready_[i].id];
      Occupancy occupancy = occupancy_;
      const int32_t dying = ReleaseDying(node, occupancy);
      const std::optional<uint32_t> home = FindHome(node, occupancy);
      if (!home) continue;

      const int32_t score = (ready_[i].fresh ? 0 : kSettledBonus) + kHeightWeight * node.height +
                            kPressureWeight * inUse * dying + (node.feedsPosition ? kPositionBonus : 0);
      if (!best || score > best->score) best = {i, score, *home};
    }
    return best;
  }

  // An operand that reads no value, such as the 1.0 of a move, must not make the engine fetch another temporary.
  VertexEngineInstruction Renamed(const Node& node) const {
    const auto holdsValue = [](const Read& read) { return read.web != kNone; };
    const auto anyValue = std::ranges::find_if(node.reads, holdsValue);
    const uint32_t fetchedAnyway = anyValue != node.reads.end() ? *webs_[anyValue->web].home : 0;

    VertexEngineInstruction instruction = node.instruction;
    if (node.web != kNone) VeDstIndex::Set(instruction.control, *webs_[node.web].home);
    for (uint32_t i = 0; i < kOperands; ++i) {
      if (VeSrcType::Get(instruction.sources[i]) != kVeSrcTemporary) continue;
      const Read& read = node.reads[i];
      VeSrcIndex::Set(instruction.sources[i], holdsValue(read) ? *webs_[read.web].home : fetchedAnyway);
    }
    return instruction;
  }

  void Place(const Candidate& winner) {
    const NodeId id = ready_[winner.readyIndex].id;
    const Node& node = nodes_[id];
    std::shift_left(ready_.begin() + winner.readyIndex, ready_.begin() + readyCount_--, 1);

    ReleaseDying(node, occupancy_);
    if (node.web != kNone) {
      webs_[node.web].home = winner.home;
      occupancy_[winner.home] |= webs_[node.web].components;
    }
    ForEachWeb(node, [&](NodeId web) { --webs_[web].remainingUses; });
    followers_[id].ForEach([&](size_t follower) {
      if (--waiting_[follower] == 0) unblocked_.Add(follower);
    });
    schedule_.Append({id, Renamed(node)});
  }

  std::span<const Node> nodes_;
  std::span<const uint32_t> windows_;  // the present one and those still to be tried
  uint32_t temporaryLimit_;

  std::array<Web, kVeInstructionLimit> webs_{};
  Occupancy occupancy_{};
  std::array<Ready, kVeInstructionLimit> ready_{};
  size_t readyCount_ = 0;
  std::array<NodeSet, kVeInstructionLimit> followers_{};  // the instructions that must follow each one
  std::array<uint32_t, kVeInstructionLimit> waiting_{};   // the predecessors of each that are not placed yet
  NodeSet unblocked_;                                     // not admitted yet, although they wait for nothing
  BoundedList<Placement, kVeInstructionLimit> schedule_;
};

bool NeedsThreeTemporariesInOneClock(const VertexEngineInstruction& instruction) {
  const VeOpcode opcode = instruction.Opcode();
  if (opcode != ME_LIGHT_COEFF_DX && opcode != ME_POWER_FUNC_FF_CLAMP_B && opcode != ME_POWER_FUNC_FF_CLAMP_B1) {
    return false;
  }
  std::bitset<VeSrcIndex::kMax + 1> temporaries;
  for (uint32_t operand : instruction.sources) {
    if (VeSrcType::Get(operand) == kVeSrcTemporary) temporaries.set(VeSrcIndex::Get(operand));
  }
  return temporaries.count() == kOperands;
}

// Replays the schedule: each component that is read must come from the instruction that it came from before.
VepResult Verify(std::span<const Node> nodes, std::span<const Placement> schedule) {
  RegisterTable<Writers> lastWriters;
  NodeSet placed;
  for (const auto& [id, instruction] : schedule) {
    const Node& node = nodes[id];
    if (NeedsThreeTemporariesInOneClock(instruction)) return VepResult::kThreeTemporaries;
    if (node.predecessors.AnyOutside(placed)) return VepResult::kBrokenDependency;
    placed.Add(static_cast<size_t>(id));

    for (uint32_t c = 0; c < kLanes; ++c) {
      for (uint32_t i = 0; i < kOperands; ++i) {
        const NodeId producer = node.reads[i].producers.ofComponent[c];
        const Access renamed{node.reads[i].file, VeSrcIndex::Get(instruction.sources[i])};
        if (producer != kNone && lastWriters[renamed].ofComponent[c] != producer) return VepResult::kBrokenDependency;
      }
      if (node.write.file != File::kOutput && HasBit(node.write.components, c)) {
        lastWriters[{node.write.file, VeDstIndex::Get(instruction.control)}].ofComponent[c] = id;
      }
    }
  }
  return schedule.size() == nodes.size() ? VepResult::kSuccess : VepResult::kInconsistent;
}

void Deliver(std::span<const Node> nodes, std::span<const Placement> schedule, VepOptimizerRequest& request) {
  request.outputCount = request.positionProgramCount = request.positionDoneInstruction = request.temporariesUsed = 0;
  for (const auto& [id, instruction] : schedule) {
    if (nodes[id].feedsPosition) {
      request.positionDoneInstruction = request.outputCount;
      if (!request.positionProgram.empty()) request.positionProgram[request.positionProgramCount++] = instruction;
    }
    if (nodes[id].write.file == File::kTemporary) {
      request.temporariesUsed = std::max(request.temporariesUsed, VeDstIndex::Get(instruction.control) + 1);
    }
    request.output[request.outputCount++] = instruction;
  }
}

VepResult Reorder(std::span<const Node> nodes, VepOptimizerRequest& request) {
  const Owned<Scheduler> scheduler = MakeOwned<Scheduler>(nodes, request);
  if (!scheduler) return VepResult::kOutOfMemory;
  if (!scheduler->Run()) return VepResult::kNoRegister;

  const VepResult result = request.flags & VPO_FLAG_VERIFY ? Verify(nodes, scheduler->Schedule()) : VepResult::kSuccess;
  if (result == VepResult::kSuccess) Deliver(nodes, scheduler->Schedule(), request);
  return result;
}

}  // namespace
}  // namespace vep

VepResult ProgOptimizeVertexProgram(VepOptimizerRequest& request) {
  if (request.input.size() > kVeInstructionLimit) return VepResult::kTooLong;
  if (request.input.empty()) return VepResult::kEmpty;
  const Owned<vep::DependencyGraph> graph = MakeOwnedCleared<vep::DependencyGraph>();
  if (!graph) return VepResult::kOutOfMemory;

  VepResult result = graph->Build(request);
  if (result != VepResult::kSuccess || (request.flags & VPO_FLAG_ANALYSE_ONLY)) return result;

  // Free to rename, the scheduler can start more values than it has room to finish. Held to the program's own
  // sharing of registers, it never needs more of them than the program did.
  for (const bool rename : {true, false}) {
    graph->Link(rename);
    result = vep::Reorder(graph->Nodes(), request);
    if (result != VepResult::kNoRegister) break;
  }
  return result;
}

VepResult ProgOptimizeFixedFunctionProgram(FixedFunctionCacheEntry& entry) {
  VertexProgramBuilder& program = *entry.program;
  VepOptimizerRequest request{
      .flags = VPO_FLAG_VERTEX_ENGINE | VPO_FLAG_VERIFY, .input = program.Code(), .output = program.Code()};
  const VepResult result = ProgOptimizeVertexProgram(request);
  if (result == VepResult::kSuccess) {
    program.instructionCount = request.outputCount;
    entry.positionDoneInstruction = request.positionDoneInstruction;
    entry.temporariesUsed = request.temporariesUsed;
  } else {
    entry.positionDoneInstruction = std::max(program.instructionCount, 1u) - 1;
  }
  return result;
}

}  // namespace zrv::gl
