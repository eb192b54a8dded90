// The registers that MM reaches by channel, made from the one list (support/chip_registers.h), where the registers and
// their bits are named. Registers of the PLL space stay beside their single user.
#pragma once

#include <cstdint>

#include "kernel/miniport/support/chip_registers.h"

namespace zrv::mini::mm::reg {

// The descriptor list that a VIP channel runs.
constexpr ChipRegister VipListStart(uint32_t vipChannel) {
  constexpr ChipRegister kLists[] = {vip_list::kChannel0, vip_list::kChannel1, vip_list::kChannel2,
                                     vip_list::kChannel3};
  return kLists[vipChannel];
}

// The channel still moves data.
constexpr uint32_t VipChannelBusy(uint32_t channel) { return vip_dma_status::kFirstChannelBusy << channel; }
constexpr uint32_t VipChannelResetBit(uint32_t channel) { return vip_channel_reset::kFirstChannel << channel; }

// Each of the four stream channels of the VIP port: the FIFO it moves, its length and what is left of it.
constexpr ChipRegister VipChannelTarget(uint32_t channel) {
  constexpr ChipRegister kTargets[] = {vip_channel::kTarget0, vip_channel::kTarget1, vip_channel::kTarget2,
                                       vip_channel::kTarget3};
  return kTargets[channel];
}
constexpr ChipRegister VipChannelLength(uint32_t channel) {
  constexpr ChipRegister kLengths[] = {vip_channel::kLength0, vip_channel::kLength1, vip_channel::kLength2,
                                       vip_channel::kLength3};
  return kLengths[channel];
}
constexpr ChipRegister VipChannelRemainder(uint32_t channel) {
  constexpr ChipRegister kRemainders[] = {vip_channel::kRemainder0, vip_channel::kRemainder1, vip_channel::kRemainder2,
                                          vip_channel::kRemainder3};
  return kRemainders[channel];
}

}  // namespace zrv::mini::mm::reg
