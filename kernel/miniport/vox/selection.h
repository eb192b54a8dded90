// The schemes that decide which displays to light, and on which controller, for every set that could be connected.
#pragma once

#include <array>
#include <cstdint>

#include "kernel/miniport/vox/instance.h"

namespace zrv::mini {

enum class SelectionScheme : uint32_t {
  kDefault = 0,
  kPrimaryOnly = 1,    // The mobile scheme leaves the second controller alone.
  kExternalFirst = 2,  // An external display takes the place of the built-in panel.
  kComponentVideoFirst = 3,
};

enum class SelectionTableId { kObjectData, kSelectObjectData };

SelectionScheme VoxChooseScheme(const VoxInstance& vox, SelectionTableId table);

// Also marks the table for storing.
void VoxBuildSelectionTable(VoxInstance& vox, SelectionTableId table);

VoxSelectionRecord VoxSelectForTypes(const VoxInstance& vox, uint32_t viewCount, uint32_t types,
                                     SelectionScheme scheme);

// The types of a set, the most wanted first.
struct TypeOrder {
  const uint32_t* begin() const { return types.data(); }
  const uint32_t* end() const { return types.data() + count; }

  std::array<uint32_t, kMaxDisplays> types;
  uint32_t count;
};
TypeOrder VoxOrderByPriority(const VoxInstance& vox, SelectionScheme scheme, uint32_t types);

// Drops the least wanted types until at most `count` displays are left.
uint32_t VoxLimitTypes(const VoxInstance& vox, uint32_t types, uint32_t count);

// The first display of that type, if there is one.
const VoxDisplayRecord* VoxFindDisplayByType(const VoxInstance& vox, uint32_t type);

// The first display of the first of these types that exists within the vector `among`.
const VoxDisplayRecord* VoxFindPreferredDisplay(const VoxInstance& vox, std::initializer_list<uint32_t> types,
                                                uint32_t among = ~0u);

// The display to light when none is found.
const VoxDisplayRecord& VoxDefaultDisplay(const VoxInstance& vox);

// The record in which the controllers that have displays all serve one view, or else one view each.
VoxSelectionRecord VoxMakeSelection(uint32_t viewCount, uint32_t firstDisplays, uint32_t secondDisplays);

}  // namespace zrv::mini
