// The part of a context's layer state that every generation has. A layer's own record derives from it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "opengl/base/allocation.h"
#include "opengl/context/context.h"

namespace zrv::gl {

class PatchList;
struct DataStreamState;
struct LinearBlock;
struct VertexStaging;
struct VetchContextState;

// Room for a record that the state keeps in place but names only with a declaration. The state's layout depends on the
// room alone, so that a change to the record rebuilds only the code that reads it, and a reader reaches the record at a
// fixed offset, as it would reach a member.
template <typename Record, size_t Bytes, size_t Alignment = alignof(void*)>
class InPlace {
 public:
  // Value-initialises the record, where its type is complete.
  InPlace() { std::construct_at(Pointer()); }
  ~InPlace() { std::destroy_at(Pointer()); }
  InPlace(const InPlace&) = delete;
  InPlace& operator=(const InPlace&) = delete;

  Record* operator->() { return Pointer(); }
  const Record* operator->() const { return Pointer(); }
  Record& operator*() { return *Pointer(); }
  const Record& operator*() const { return *Pointer(); }

 private:
  Record* Pointer() {
    static_assert(sizeof(Record) <= Bytes, "the record has outgrown its room: give it more");
    static_assert(alignof(Record) <= Alignment);
    // Not laundered: the record lives from the state's construction to its end, and laundering would keep the compiler
    // from folding the record's offset into each access.
    return reinterpret_cast<Record*>(bytes_);
  }
  const Record* Pointer() const { return const_cast<InPlace*>(this)->Pointer(); }

  alignas(Alignment) std::byte bytes_[Bytes];
};

// The room of the records that the state holds in place and names only with a declaration. A record that outgrows its
// room fails to compile where it is read: give it more here, which rebuilds every layer.
inline constexpr size_t kDataStreamBytes = 128;
inline constexpr size_t kVertexStagingBytes = 47104;
inline constexpr size_t kVetchStateBytes = 512;
inline constexpr size_t kLinearBlockBytes = 32;

inline constexpr uint32_t kOcclusionTestSlots = 128;

// The part of a query's count that the occlusion test's collections hold. The counter starts again with every buffer
// while the test is on, so each collection holds what passed since the one before, and a query that counts at the
// same time takes it from there.
struct CarriedCount {
  uint32_t pixels = 0;   // From the collections looked at.
  uint32_t pending = 0;  // Collections that also count for it and have not been looked at.
};

// Whether the test is on, and its result, are in FeatureState.
struct OcclusionTestState {
  InPlace<LinearBlock, kLinearBlockBytes> results;  // One count for each submission.
  uint32_t pending = 0;                             // Counts asked for and not yet looked at.
  bool paused = false;  // During a clear, whose pixels the flushes inside it must not collect.
  // Where a layer hands collections on to the query that counts with the test: that query, and for each pending
  // collection the query that was counting when it was asked for.
  CarriedCount* carrier = nullptr;
  std::array<CarriedCount*, kOcclusionTestSlots> carriedFor{};
};

// The patch list lies in a block of its own, made with the record, so that only the code that records or applies
// patches reads its record. The data stream, the staging arrays and the recorder's state stay in place, as a per-vertex
// or per-call path reads each of them without a further load, but only the code that reads one names its type.
struct HwLayerState {
  HwLayerState();
  ~HwLayerState();
  HwLayerState(const HwLayerState&) = delete;
  HwLayerState& operator=(const HwLayerState&) = delete;

  // False when memory ran out for one of the blocks: the attach then fails.
  bool BlocksMade() const { return patches != nullptr; }

  InPlace<DataStreamState, kDataStreamBytes> data;  // data_buffer.h
  Owned<PatchList> patches;
  std::span<const uint32_t> savedFirstVertex;  // The packets that gave the open primitive its first vertex.
  // The smooth-point coverage texture's block, made on first use (helpers.h), and its card address, which is all that
  // the per-point path reads of it.
  Owned<LinearBlock> SmoothPointTexture;
  uint32_t smoothPointAddress = 0;
  OcclusionTestState occlusionTest;
  InPlace<VertexStaging, kVertexStagingBytes> staging;  // staging.h
  // The immediate-mode recorder, for the layers that run it (vetch/recording.h, which reaches it as Vetch).
  InPlace<VetchContextState, kVetchStateBytes> vetch;
};

inline HwLayerState& Hw(const GlContext& ctx) { return *static_cast<HwLayerState*>(ctx.layerState); }

// Gives back the video memory of the blocks that the common state made on the context's device, which is still open.
void HwReleaseLayerBlocks(GlContext& ctx);

// A layer's attach begins with the first of these, and its DestroyContext ends with the second.
template <std::derived_from<HwLayerState> State>
State& ConstructLayerState(GlContext& ctx) {
  State* state = std::construct_at(static_cast<State*>(ctx.layerState));
  ctx.layerState = static_cast<HwLayerState*>(state);
  return *state;
}

template <std::derived_from<HwLayerState> State>
void DestroyLayerState(GlContext& ctx) {
  HwReleaseLayerBlocks(ctx);
  std::destroy_at(&static_cast<State&>(Hw(ctx)));
}

}  // namespace zrv::gl
