// An I2C master that drives a display's two DDC lines bit by bit. All of its waits are busy stalls.
#pragma once

#include <cstdint>
#include <span>

#include "kernel/miniport/vox/records.h"

namespace zrv::mini {

bool VoxHasDdcLines(const VoxDisplayRecord& display);

bool VoxI2cWaitClockHigh(const VoxDisplayRecord& display);

// Holds the clock low for long enough that a monitor leaves its DDC1 stream and listens.
bool VoxI2cWake(const VoxDisplayRecord& display);

bool VoxI2cStart(const VoxDisplayRecord& display);
bool VoxI2cStop(const VoxDisplayRecord& display);

// A run of start conditions, which resets a device that was left in the middle of a byte.
bool VoxI2cBeginTransaction(const VoxDisplayRecord& display);

// True when the byte was acknowledged.
bool VoxI2cWriteByte(const VoxDisplayRecord& display, uint8_t byte);
bool VoxI2cReadByte(const VoxDisplayRecord& display, uint8_t& byte, bool acknowledge);

// Whole transactions. A read ends early when its first bytes announce a shorter EDID.
bool VoxI2cWrite(const VoxDisplayRecord& display, std::span<const uint8_t> bytes);
bool VoxI2cRead(const VoxDisplayRecord& display, std::span<uint8_t> bytes, uint8_t address);

}  // namespace zrv::mini
