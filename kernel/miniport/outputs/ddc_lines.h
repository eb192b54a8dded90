// The pair of open-drain lines on which VOX runs I2C: a line is either driven low or released to float high.
#pragma once

#include <cstdint>
#include <optional>

#include "common/flags.h"
#include "kernel/miniport/jqh/object_slots.h"
#include "kernel/miniport/jqh/shared_helpers.h"
#include "kernel/miniport/outputs/display_interface.h"

namespace zrv::mini {

// Without a line set, both lines read as released and nothing is driven.
class DdcLines {
 public:
  // A number that names no line set leaves the choice as it was.
  void Select(uint32_t number);

  // Makes a driven line go low.
  void Prepare(const ChipAccess& chip) const;
  bool Read(const ChipAccess& chip, DdcLine line) const;
  void Write(const ChipAccess& chip, bool level, DdcLine line) const;

 private:
  std::optional<DdcLineSet> set_;
};

constexpr size_t IndexOf(DdcLine line) { return line == DdcLine::kData ? 0 : 1; }

// The operations of an object that keeps its lines in a member `ddc`.
template <typename Data>
bool DdcPreQuery(const Data& object) {
  object.ddc.Prepare(object);
  return true;
}

template <typename Data>
bool DdcReadLine(const Data& object, DdcLine line) {
  return object.ddc.Read(object, line);
}

template <typename Data>
void DdcWriteLine(const Data& object, bool level, DdcLine line) {
  object.ddc.Write(object, level, line);
}

// Offers each of the four line operations whose hook is on.
template <typename Data, typename Hook>
void FillDdcSlots(Flags<Hook> hooks, bool (*preQuery)(void*), void (*postQuery)(void*, bool),
                  DisplayObjectInterface& table) {
  if (hooks.Has(Hook::kDdcPreQuery)) {
    table.DisplayDdcPreQuery = preQuery;
    table.FeatureCaps |= VOX_DISPLAY_FEATURE_DDC_PRE;
  }
  if (hooks.Has(Hook::kDdcReadLine)) {
    table.DisplayDdcReadLine = kSlot<DdcReadLine<Data>>;
    table.FeatureCaps |= VOX_DISPLAY_FEATURE_DDC_READ;
  }
  if (hooks.Has(Hook::kDdcWriteLine)) {
    table.DisplayDdcWriteLine = kSlot<DdcWriteLine<Data>>;
    table.FeatureCaps |= VOX_DISPLAY_FEATURE_DDC_WRITE;
  }
  if (hooks.Has(Hook::kDdcPostQuery)) {
    table.DisplayDdcPostQuery = postQuery;
    table.FeatureCaps |= VOX_DISPLAY_FEATURE_DDC_POST;
  }
}

}  // namespace zrv::mini
