// The EDID 1.3 blocks of the two simulated monitors.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace sim {

// A 21-inch CRT that prefers 1280x1024 at 85 Hz and reaches 2048x1536.
std::vector<uint8_t> CrtEdid();
// A digital panel of 1280x1024 pixels.
std::vector<uint8_t> PanelEdid();

// Makes the bytes of a block sum to 0 again after an edit.
void SetEdidChecksum(std::span<uint8_t> block);

}  // namespace sim
