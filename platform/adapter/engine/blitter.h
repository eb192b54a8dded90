// The 2D engine: fills, copies, and uploads of pixels that come in the command stream.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/adapter/chip.h"
#include "platform/adapter/engine/command_processor.h"
#include "platform/adapter/engine/surface.h"

namespace sim {

class Blitter final : public Unit {
 public:
  Blitter(Chip& chip, CommandProcessor& processor);

  void Reset() override;

  // How many copies that registers gave have been carried out since the card was made.
  uint64_t RegisterCopies() const { return registerCopies_; }
  // How many copy packets have been carried out since the card was made.
  uint64_t PacketCopies() const { return packetCopies_; }

 private:
  struct Upload {
    Surface target;
    Box box;
    Box visible;
    std::vector<uint8_t> pixels;
  };

  void SetScissor(CommandProcessor::Dwords data);
  void Fill(CommandProcessor::Dwords data);
  void Copy(CommandProcessor::Dwords data);
  void CopyByRegisters();
  void BeginUpload();
  void ContinueUpload(uint32_t dword);
  size_t UploadBytes() const;  // Of the upload under way.

  // Nothing, after a fault, when the control word does not ask for this raster operation on a known pixel type.
  std::optional<Surface> Target(uint32_t rasterOperation) const;
  Box Clip(const Box& box) const;
  // Writes the visible part of an image that covers `box`. A source pitch of 0 repeats one row. Unless `oneRun`, a
  // row must end within the target's pitch.
  void Store(const Surface& target, const Box& box, const Box& visible, std::span<const uint8_t> pixels, size_t pitch,
             bool oneRun = false);

  Chip& chip_;
  Box scissor_;
  bool uploadClipGiven_ = false;
  std::optional<Upload> upload_;
  uint64_t registerCopies_ = 0;
  uint64_t packetCopies_ = 0;
};

}  // namespace sim
