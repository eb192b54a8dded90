/*
 * Turns a straight run of vertex-engine instructions into nodes and the order that has to be kept
 * between them. Build walks the input backwards, drops results that nothing reads, and then finds
 * the writer of each component read. Link comes after it, since it works from those producers: it
 * groups temporaries into webs, collects each node's predecessors and measures the longest chain
 * that waits on it. One flag chooses between two instruction generations, whose destination codes
 * and operand use differ. Link can be repeated with another choice of renaming, as it resets what
 * it computes.
 */
#include "opengl/shading/fixed/dependency_graph.h"

#include <algorithm>
#include <numeric>
#include <optional>

#include "opengl/base/vector.h"

namespace zrv::gl::vep {
namespace {

constexpr uint32_t kAllLanes = LowBits(kLanes);
constexpr uint32_t kLaneX = 1u << kX, kLaneY = 1u << kY, kLaneZ = 1u << kZ, kLaneW = 1u << kW;

// The second generation has a destination type for each kind of output.
constexpr uint32_t kG2Address = 3;
constexpr uint32_t kG2Position = 4;
constexpr uint32_t kG2Fog = 7;
constexpr uint32_t kG2PointSize = 8;

// The third generation's first output and the second's position are both numbered 0.
std::optional<Access> DestinationOf(uint32_t control, bool thirdGeneration) {
  const uint32_t type = VeDstType::Get(control);
  const uint32_t index = VeDstIndex::Get(control);
  const uint32_t mask = VeWriteMask::Get(control);
  if (type == kVeDstTemporary) {
    return index < kVeTemporaryLimit ? std::optional(Access{File::kTemporary, index, mask}) : std::nullopt;
  }
  if (type == (thirdGeneration ? kVeDstAddress : kG2Address)) return Access{File::kAddress, 0, mask};
  if (thirdGeneration ? type > kVeDstReplicatedOutput : type < kG2Position || type > kG2PointSize) return std::nullopt;
  // Multiplying by the size of the index field keeps outputs of different types apart: index 0 of
  // the position type becomes 0, and index 0 of the next type becomes VeDstIndex::kMax + 1.
  return Access{File::kOutput, thirdGeneration ? index : (type - kG2Position) * (VeDstIndex::kMax + 1) + index, mask};
}

// Some outputs take x whatever the mask says.
uint32_t LanesComputed(uint32_t control, bool thirdGeneration) {
  const uint32_t type = VeDstType::Get(control);
  const bool takesX = thirdGeneration ? type == kVeDstReplicatedOutput : type >= kG2Fog;
  // Without x here, an operand component that only such an output needs would look unread, and its
  // writer could be dropped.
  return VeWriteMask::Get(control) | (takesX ? kLaneX : 0);
}

// The lanes of an operand that go into the result. The second generation's math unit finds all it needs in the first.
uint32_t LanesRead(uint32_t control, uint32_t operand, bool thirdGeneration) {
  const VeOpcode opcode = VeOpcodeByte::Get(control);
  const bool math = VeMathUnit::Get(control) && opcode != MATH_NO_OP;
  if (math && !thirdGeneration) return operand == 0 ? kAllLanes : 0;
  if (!HasBit(VeSourcesRead(opcode), operand)) return 0;
  if (math) return kLaneW;

  const uint32_t computed = LanesComputed(control, thirdGeneration);
  switch (opcode) {
    case VE_DOT_PRODUCT: return kAllLanes;
    case VE_MULTIPLY_CLAMP: return kLaneX | kLaneW;
    // The y result multiplies both operands, z comes from the first and w from the second. A mask
    // of y and z thus reads lanes y and z of operand 0 but only y of operand 1.
    case VE_DISTANCE_VECTOR: return computed & (kLaneY | (operand == 0 ? kLaneZ : kLaneW));
    default: return computed;
  }
}

uint32_t ComponentsSelected(uint32_t operand, uint32_t lanes) {
  uint32_t components = 0;
  for (uint32_t lane = 0; lane < kLanes; ++lane) {
    // Selects above 3 name no component, and the final mask drops their bits. Lanes x and y that
    // both select z give 0b0100.
    if (HasBit(lanes, lane)) components |= 1u << VeSelect(operand, lane);
  }
  return components & kAllLanes;
}

// Runs after the write mask has been cut to the live lanes and before the operands are decoded,
// since it tests the mask and can change the opcode and selects that decoding goes by.
void ApplyRewrites(VertexEngineInstruction& instruction, uint32_t flags) {
  const bool thirdGeneration = flags & VPO_FLAG_VERTEX_ENGINE;
  const VeOpcode opcode = instruction.Opcode();
  if (flags & VPO_FLAG_TWO_CLOCK) {
    if (opcode == VE_MULTIPLY_ADD) VeOpcodeByte::Set(instruction.control, MACRO_2CLK_MADD);
    if (opcode == VE_MULTIPLYX2_ADD && thirdGeneration) VeOpcodeByte::Set(instruction.control, MACRO_2CLK_M2X_ADD);
  }
  if ((flags & VPO_FLAG_FRACTIONS) && opcode == ME_EXP_BASE2_DX &&
      LanesComputed(instruction.control, thirdGeneration) == kLaneY) {
    // The exponential's y result is the fraction of its operand's w lane. VE_FRACTION works lane
    // by lane, so y takes over the select of w, and the negation of w is spread over all lanes.
    uint32_t& operand = instruction.sources[0];
    VeOpcodeByte::Set(instruction.control, VE_FRACTION);
    operand = VeWithSelect(operand, kY, VeSelect(operand, kW));
    VeNegateMask::Set(operand, HasBit(VeNegateMask::Get(operand), kW) ? kAllLanes : 0);
  }
}

// False for an operand that cannot be followed: a temporary that is relative or does not exist.
bool DecodeReads(Node& node, bool thirdGeneration) {
  const uint32_t control = node.instruction.control;
  for (uint32_t i = 0; i < kOperands; ++i) {
    uint32_t& operand = node.instruction.sources[i];
    Access& read = node.reads[i];
    const bool unused = !HasBit(VeSourcesRead(VeOpcodeByte::Get(control)), i);
    // For the second generation's math unit only the first operand counts; anywhere else the
    // opcode decides. Marking the rest unused keeps leftover register numbers from binding
    // anything.
    if (VeMathUnit::Get(control) && !thirdGeneration ? i > 0 : unused) {
      VeSrcType::Set(operand, kVeSrcUnused);
    } else if (VeSrcType::Get(operand) == kVeSrcTemporary) {
      if (VeSrcRelative::Get(operand) || VeSrcIndex::Get(operand) >= kVeTemporaryLimit) return false;
      const uint32_t lanes = LanesRead(control, i, thirdGeneration);
      read = {File::kTemporary, VeSrcIndex::Get(operand), ComponentsSelected(operand, lanes)};
    } else if (VeSrcRelative::Get(operand)) {
      read = {File::kAddress, 0, 1u << VeRelativeComponent::Get(operand)};
    }
  }
  return true;
}

// Temporaries are told apart by their webs, since it is those that get registers.
bool Overlap(const Access& a, NodeId webOfA, const Access& b, NodeId webOfB) {
  if (a.file != b.file || !(a.components & b.components)) return false;
  return a.file == File::kTemporary ? webOfA == webOfB : a.index == b.index;
}

bool ReadsResultOf(const Node& reader, const Node& writer) {
  return std::ranges::any_of(reader.reads,
                             [&](const Read& read) { return Overlap(read, read.web, writer.write, writer.web); });
}

bool MustKeepOrder(const Node& a, const Node& b) {
  return Overlap(a.write, a.web, b.write, b.web) || ReadsResultOf(a, b) || ReadsResultOf(b, a);
}

class WebSets {
 public:
  WebSets() { std::iota(parents_.begin(), parents_.end(), NodeId{0}); }

  NodeId Find(NodeId id) const {
    while (id != kNone && parents_[id] != id) id = parents_[id];
    return id;
  }

  // Puts `id` into `web`, which may be kNone so far.
  void Join(NodeId& web, NodeId id) {
    if (id == kNone) return;
    const NodeId a = Find(web == kNone ? id : web), b = Find(id);
    // The lower root wins, so a web is named after its first writer: joining 3 and 5 makes 3 the
    // parent of 5 and sets web to 3.
    web = parents_[std::max(a, b)] = std::min(a, b);
  }

 private:
  std::array<NodeId, kVeInstructionLimit> parents_;
};

}  // namespace

VepResult DependencyGraph::Build(const VepOptimizerRequest& request) {
  const bool thirdGeneration = request.flags & VPO_FLAG_VERTEX_ENGINE;
  RegisterTable<uint32_t> live;

  for (size_t i = request.input.size(); i-- > 0;) {
    Node node;
    node.instruction = request.input[i];
    const std::optional<Access> write = DestinationOf(node.instruction.control, thirdGeneration);
    // Checked before dead code is dropped, so such an instruction fails the build even if nothing
    // reads its result.
    if (!write || VePaired::Get(node.instruction.control)) return VepResult::kInconsistent;

    node.write = *write;
    if (write->file != File::kOutput) {
      node.write.components &= live[*write];
      // The lanes written cease to be live before this instruction's own reads are added below.
      // The other order would lose the earlier value of a register that it both reads and writes.
      live[*write] &= ~write->components;
    }
    if (!node.write.components) continue;

    VeWriteMask::Set(node.instruction.control, node.write.components);
    ApplyRewrites(node.instruction, request.flags);
    if (!DecodeReads(node, thirdGeneration)) return VepResult::kInconsistent;
    for (const Read& read : node.reads) live[read] |= read.components;
    // Filling the storage from its end puts the nodes back into program order.
    storage_[storage_.size() - ++count_] = node;
  }

  FindProducers();
  return count_ ? VepResult::kSuccess : VepResult::kNothingToSchedule;
}

void DependencyGraph::FindProducers() {
  const std::span<Node> nodes = MutableNodes();
  RegisterTable<Writers> lastWriters;
  for (size_t id = 0; id < nodes.size(); ++id) {
    Node& node = nodes[id];
    for (uint32_t c = 0; c < kLanes; ++c) {
      for (Read& read : node.reads) {
        // The look-up comes before this node records its own write, so an instruction that updates
        // a register finds the earlier writer.
        if (HasBit(read.components, c)) read.producers.ofComponent[c] = lastWriters[read].ofComponent[c];
      }
      if (node.write.file != File::kOutput && HasBit(node.write.components, c)) {
        lastWriters[node.write].ofComponent[c] = static_cast<NodeId>(id);
      }
    }
  }

  // Producers stand before their readers, so one backward pass carries the mark through chains of
  // any length.
  for (size_t id = nodes.size(); id-- > 0;) {
    Node& node = nodes[id];
    node.feedsPosition |= node.write.file == File::kOutput && node.write.index == 0;
    for (const Read& read : node.reads) {
      for (NodeId producer : read.producers.ofComponent) {
        if (producer != kNone) nodes[producer].feedsPosition |= node.feedsPosition;
      }
    }
  }
}

void DependencyGraph::FormWebs(bool rename) {
  const std::span<Node> nodes = MutableNodes();
  WebSets sets;
  std::array<NodeId, kVeTemporaryLimit> webOfRegister;
  webOfRegister.fill(kNone);

  for (size_t id = 0; id < nodes.size(); ++id) {
    Node& node = nodes[id];
    node.web = node.write.file == File::kTemporary ? static_cast<NodeId>(id) : kNone;
    // Without renaming, all writes of a register share one web. With it, if node 2 writes a
    // register for node 3 and node 5 writes it anew for node 6, there are two webs, 2 and 5, which
    // no longer bind each other.
    if (!rename && node.web != kNone) sets.Join(webOfRegister[node.write.index], node.web);

    // Operands that name one register go on doing so: the engine fetches only two temporaries in a clock.
    for (Read& read : node.reads) {
      read.web = kNone;
      for (const Read& other : node.reads) {
        if (!read.components || read.file != File::kTemporary) break;
        if (other.file != read.file || other.index != read.index) continue;
        for (NodeId producer : other.producers.ofComponent) sets.Join(read.web, producer);
      }
    }
  }

  for (Node& node : nodes) {
    // A later join may have put a web under a lower root, so the names are settled once all joins
    // are done.
    node.web = sets.Find(node.web);
    for (Read& read : node.reads) read.web = sets.Find(read.web);
  }
}

void DependencyGraph::Link(bool rename) {
  FormWebs(rename);
  const std::span<Node> nodes = MutableNodes();
  // Two instructions can only have to keep their order where they touch the same web, or both the address register
  // or an output. The earlier ones that share such a place with an instruction are the candidates, each checked.
  std::array<NodeSet, kVeInstructionLimit> touchingWeb;
  NodeSet touchingOther;
  const auto forEachPlace = [&](const Node& node, auto visit) {
    const auto place = [&](const Access& access, NodeId web) {
      if (!access.components) return;
      visit(access.file == File::kTemporary && web != kNone ? touchingWeb[web] : touchingOther);
    };
    place(node.write, node.web);
    for (const Read& read : node.reads) place(read, read.web);
  };
  for (size_t later = 0; later < nodes.size(); ++later) {
    Node& node = nodes[later];
    NodeSet candidates;
    forEachPlace(node, [&](const NodeSet& touching) { candidates |= touching; });
    node.predecessors = {};
    candidates.ForEach([&](size_t earlier) {
      if (MustKeepOrder(nodes[earlier], node)) node.predecessors.Add(earlier);
    });
    forEachPlace(node, [&](NodeSet& touching) { touching.Add(later); });
  }

  for (Node& node : nodes) node.height = 0;
  // Successors have higher numbers, so a height is final before it is handed on. In a chain of
  // three nodes the heights are 2, 1 and 0.
  for (size_t later = nodes.size(); later-- > 0;) {
    const int32_t height = nodes[later].height + 1;
    nodes[later].predecessors.ForEach(
        [&](size_t earlier) { nodes[earlier].height = std::max(nodes[earlier].height, height); });
  }
}

}  // namespace zrv::gl::vep
