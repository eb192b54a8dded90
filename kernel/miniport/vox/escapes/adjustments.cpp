// A display's adjustments, all at once or one kind at a time.
#include <bit>
#include <optional>

#include "common/vox_escape_records.h"

#include "kernel/miniport/vox/display_adjust.h"
#include "kernel/miniport/vox/escapes/functions.h"

namespace zrv::mini {
namespace {

using enum VoxStatus;

// The order of the kinds in the records that hold them all.
constexpr std::array kRecordOrder{
    VOX_ADJ_BRIGHTNESS,       VOX_ADJ_KIND_0002,  VOX_ADJ_SATURATION, VOX_ADJ_CONTRAST,    VOX_ADJ_H_POSITION,
    VOX_ADJ_V_POSITION,       VOX_ADJ_H_SIZE,     VOX_ADJ_V_SIZE,     VOX_ADJ_KIND_0100,   VOX_ADJ_KIND_0200,
    VOX_ADJ_KIND_0400,        VOX_ADJ_KIND_0800,  VOX_ADJ_KIND_1000,  VOX_ADJ_TV_STANDARD, VOX_ADJ_SIGNAL_FORMAT,
    VOX_ADJ_KIND_2000,        VOX_ADJ_KIND_10000, VOX_ADJ_H_SYNC,     VOX_ADJ_V_SYNC,      VOX_ADJ_C_SYNC,
    VOX_ADJ_FRAME_MODULATION,
};
static_assert(kRecordOrder.size() <= std::tuple_size_v<decltype(VoxAdjustmentValues::values)>);

// The entries of `byPosition` for `kinds`, in that order; those of other kinds are zero.
template <typename Entry, size_t kPositions, typename Record, size_t kPlaces>
void InRecordOrder(const std::array<Entry, kPositions>& byPosition, uint32_t kinds,
                   std::array<Record, kPlaces>& record) {
  std::ranges::transform(kRecordOrder, record.begin(), [&](uint32_t kind) {
    return std::bit_cast<Record>(kinds & kind ? byPosition[AdjustmentPosition(kind)] : Entry{});
  });
}

// The functions for one kind number the kinds from 1, in the order of their bits and without the unused one.
std::optional<uint32_t> PositionNamedBy(const VoxEscapeCall& call) {
  const uint32_t number = call.Read<VoxAdjustmentRequest>().kind;
  if (number == 0 || number > kRecordOrder.size()) return std::nullopt;
  const uint32_t position = number <= AdjustmentPosition(kUnusedAdjustmentKind) ? number - 1 : number;
  return call.Display().HasCap(1u << position) ? std::optional(position) : std::nullopt;
}

VoxStatus Apply(const VoxEscapeCall& call, const DisplayAdjustValues& values) {
  if (!VoxValidateAdjustments(call.Display(), values)) return kRefused;
  return VoxApplyAdjustments(call.vox, call.Display(), values) == AdjustResult::kNeedsModeSet ? kDoneAtNextModeSet
                                                                                              : kDone;
}

}  // namespace

VoxStatus VoxEscGetDisplayAdjustmentRanges(VoxEscapeCall& call) {
  const VoxDisplayRecord& display = call.Display();
  uint32_t kinds = VoxGetAdjustableKinds(display);
  if (!VoxIsPositionAdjustable(call.vox, display)) kinds &= ~kPositionKinds;
  if (!VoxIsSizeAdjustable(call.vox, display)) kinds &= ~kSizeKinds;
  VoxAdjustmentRanges reply{.size = sizeof reply};
  InRecordOrder(display.AdjustmentRanges, kinds, reply.ranges);
  return call.Reply(reply);
}

VoxStatus VoxEscGetDisplayAdjustment(VoxEscapeCall& call) {
  VoxAdjustmentValues reply{.size = sizeof reply};
  InRecordOrder(call.Display().AdjustmentValues, call.Display().object->AdjustCaps, reply.values);
  return call.Reply(reply);
}

VoxStatus VoxEscSetDisplayAdjustment(VoxEscapeCall& call) {
  const auto wanted = call.Read<VoxAdjustmentValues>();
  if (wanted.size != sizeof wanted) return kInputTooShort;
  DisplayAdjustValues values{};
  for (size_t place = 0; uint32_t kind : kRecordOrder) values[AdjustmentPosition(kind)] = wanted.values[place++];
  return Apply(call, values);
}

VoxStatus VoxEscGetAdjustmentKindRange(VoxEscapeCall& call) {
  const std::optional<uint32_t> position = PositionNamedBy(call);
  if (!position) return kNotSupported;
  return call.Reply(VoxAdjustmentRangeReply{
      sizeof(VoxAdjustmentRangeReply), std::bit_cast<VoxAdjustmentRange>(call.Display().AdjustmentRanges[*position])});
}

VoxStatus VoxEscGetAdjustmentKind(VoxEscapeCall& call) {
  const std::optional<uint32_t> position = PositionNamedBy(call);
  if (!position) return kNotSupported;
  return call.Reply(VoxValueRecord{.value = static_cast<uint32_t>(call.Display().AdjustmentValues[*position])});
}

VoxStatus VoxEscSetAdjustmentKind(VoxEscapeCall& call) {
  const std::optional<uint32_t> position = PositionNamedBy(call);
  if (!position) return kNotSupported;
  DisplayAdjustValues values = call.Display().AdjustmentValues;
  values[*position] = call.Read<VoxAdjustmentRequest>().value;
  return Apply(call, values);
}

}  // namespace zrv::mini
