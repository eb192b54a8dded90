// The two display controllers: the timing that their registers describe, the beam's position in virtual time, their
// palettes, and scan-out.
#pragma once

#include <array>
#include <cstdint>

#include "platform/adapter/chip.h"
#include "platform/adapter/clock_generator.h"
#include "platform/adapter/image.h"

namespace sim {

struct DisplayMode {
  bool enabled;
  uint32_t width;
  uint32_t height;
  uint32_t bitsPerPixel;
  uint32_t horizontalTotal;
  uint32_t verticalTotal;
  double pixelClock;  // In hertz.
  double refresh;     // Frames a second; 0 without a pixel clock.
  uint32_t start;     // The card address of the first pixel.
  uint32_t pitch;     // In pixels.
};

// Ten bits a channel.
struct PaletteEntry {
  uint16_t red, green, blue;

  bool operator==(const PaletteEntry&) const = default;
};

class DisplayControllers : public Unit {
 public:
  using Palette = std::array<PaletteEntry, 256>;

  DisplayControllers(Chip& chip, const ClockGenerator& clocks);

  void Run() override;
  void Reset() override;

  DisplayMode Mode(int controller) const;
  const Palette& PaletteOf(int controller) const { return palettes_.at(controller); }
  // What the controller sends to its monitor, through its palette. Empty while the controller is off.
  Image ScanOut(int controller) const;

 private:
  struct Beam {
    uint64_t frame;
    uint32_t line;
    bool inBlank;

    uint64_t BlanksBegun() const { return frame + inBlank; }
  };

  void ClaimStatus(int controller);
  void ClaimPalette();
  Beam BeamOf(int controller) const;
  Palette& SelectedPalette();
  void WritePalette(PaletteEntry entry);
  PaletteEntry ReadPalette();

  Chip& chip_;
  const ClockGenerator& clocks_;
  std::array<Palette, 2> palettes_;
  std::array<uint64_t, 2> blanksSignalled_{};
  std::array<uint64_t, 2> blanksAcknowledged_{};
};

}  // namespace sim
