// The host port of the VIP bus, the devices on it, and its four bus-master channels.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>

#include "platform/adapter/chip.h"

namespace sim {

class VipPort : public Unit {
 public:
  struct Device {
    std::map<uint32_t, uint32_t> registers;
    // The host reads them a byte to a cycle. A stream that reads one waits until it holds all the bytes.
    std::map<uint32_t, std::deque<uint8_t>> fifos;
  };

  explicit VipPort(Chip& chip);

  void Run() override;
  void Reset() override { channels_ = {}; }

  // By address. A cycle to an empty place times out.
  std::array<std::optional<Device>, 4> devices;

 private:
  struct Channel {
    std::optional<uint32_t> list;
    uint32_t length = 0;  // 0 until the driver has given it.
  };

  Device* Addressed();
  uint32_t ReadData();
  void WriteData(const RegisterWrite& write);
  uint32_t DmaStatus() const;
  void RunChannel(uint32_t number);
  void Walk(uint32_t list, std::deque<uint8_t>& fifo, bool reading);

  Chip& chip_;
  uint32_t fetched_ = 0;
  std::array<Channel, 4> channels_;
};

}  // namespace sim
