// The bus-master channel that carries captured frames from video memory to system memory along a descriptor list.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/adapter/chip.h"

namespace sim {

class CaptureDma : public Unit {
 public:
  struct Descriptor {
    uint32_t videoAddress;
    uint32_t memoryAddress;
    uint32_t command;  // The byte count, and bit 31 on the last.
    uint32_t reserved;
  };

  explicit CaptureDma(Chip& chip);

  void Run() override;
  void Reset() override { transfer_.reset(); }

  // The list that the last finished transfer walked.
  const std::vector<Descriptor>& LastList() const { return lastList_; }

 private:
  struct Transfer {
    uint32_t list;
    uint32_t interrupt;
    Duration due;
  };

  void Start(uint32_t list, uint32_t interrupt);
  void Walk(uint32_t list);

  Chip& chip_;
  std::optional<Transfer> transfer_;
  std::vector<Descriptor> lastList_;
};

}  // namespace sim
