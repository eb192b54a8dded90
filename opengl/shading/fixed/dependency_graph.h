// What the optimiser knows of a program: which instructions matter, what each reads, and what each must wait for.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <span>

#include "opengl/shading/fixed/optimize.h"

namespace zrv::gl::vep {

using NodeId = int16_t;
inline constexpr NodeId kNone = -1;
inline constexpr uint32_t kLanes = 4;
inline constexpr uint32_t kOperands = 3;

// Instructions by their place among the nodes.
class NodeSet {
 public:
  void Add(size_t id) { words_[id / kWordBits] |= uint64_t{1} << id % kWordBits; }
  // Whether some member is not one of `others`.
  bool AnyOutside(const NodeSet& others) const {
    for (size_t i = 0; i < words_.size(); ++i) {
      if (words_[i] & ~others.words_[i]) return true;
    }
    return false;
  }
  NodeSet& operator|=(const NodeSet& other) {
    for (size_t i = 0; i < words_.size(); ++i) words_[i] |= other.words_[i];
    return *this;
  }

  // In ascending order.
  template <typename Visit>
  void ForEach(Visit visit) const {
    for (size_t i = 0; i < words_.size(); ++i) {
      for (uint64_t rest = words_[i]; rest != 0; rest &= rest - 1) {
        visit(i * kWordBits + static_cast<size_t>(std::countr_zero(rest)));
      }
    }
  }

 private:
  static constexpr size_t kWordBits = 64;
  static_assert(kVeInstructionLimit % kWordBits == 0, "every instruction number needs a bit of the set");
  std::array<uint64_t, kVeInstructionLimit / kWordBits> words_{};
};

enum class File : uint8_t { kTemporary, kAddress, kOutput };

// Some components of a register.
struct Access {
  File file = File::kTemporary;
  uint32_t index = 0;
  uint32_t components = 0;
};

// By register and component, for the temporaries and then the address register.
template <typename T>
struct RegisterTable {
  T& operator[](const Access& access) { return rows[access.file == File::kAddress ? kVeTemporaryLimit : access.index]; }
  std::array<T, kVeTemporaryLimit + 1> rows{};
};

struct Writers {
  std::array<NodeId, kLanes> ofComponent{kNone, kNone, kNone, kNone};
};

struct Read : Access {
  Writers producers;
  NodeId web = kNone;
};

// A web is the writes that have to share a register, because an operand takes its components from them. It is known
// by the first of them.
struct Node {
  VertexEngineInstruction instruction;
  Access write;
  std::array<Read, kOperands> reads;  // an operand that is neither a temporary nor relative has no components
  NodeId web = kNone;                 // of a temporary that it writes
  bool feedsPosition = false;
  int32_t height = 0;    // the longest chain of instructions that wait for it
  NodeSet predecessors;  // the earlier instructions that it must follow
};

class DependencyGraph {
 public:
  // Keeps the instructions whose results are used, cut down to the components that are.
  VepResult Build(const VepOptimizerRequest& request);

  // Unless `rename` is set, all of the writes of one temporary make one web.
  void Link(bool rename);

  std::span<const Node> Nodes() const { return std::span(storage_).last(count_); }

 private:
  std::span<Node> MutableNodes() { return std::span(storage_).last(count_); }
  void FindProducers();
  void FormWebs(bool rename);

  std::array<Node, kVeInstructionLimit> storage_;  // filled from the end
  size_t count_ = 0;
};

}  // namespace zrv::gl::vep
