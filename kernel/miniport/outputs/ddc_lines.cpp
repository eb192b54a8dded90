#include "kernel/miniport/outputs/ddc_lines.h"

namespace zrv::mini {

void DdcLines::Select(uint32_t number) {
  if (const auto set = JqhGetDdcLineRecord(number)) set_ = set;
}

void DdcLines::Prepare(const ChipAccess& chip) const {
  if (set_) chip.ClearBits(set_->reg, set_->lines[0].outputMask | set_->lines[1].outputMask);
}

bool DdcLines::Read(const ChipAccess& chip, DdcLine line) const {
  return !set_ || chip.AnySet(set_->reg, set_->lines[IndexOf(line)].inputMask);
}

void DdcLines::Write(const ChipAccess& chip, bool level, DdcLine line) const {
  if (set_) chip.AssignBits(set_->reg, set_->lines[IndexOf(line)].driveMask, !level);
}

}  // namespace zrv::mini
