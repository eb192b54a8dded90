/*
 * Derives everything that a driver or test can observe of the display from the registers and the
 * clock. Beam position, frame count and blanking are computed from the current time when asked
 * for, so no state has to advance between calls; only the blank counts last acknowledged and last
 * signalled are kept. Mode decodes the timing registers, BeamOf builds on it for the status
 * registers and interrupts, and ScanOut builds on it to read a picture through the palette.
 */
#include "platform/adapter/display_controllers.h"

#include <chrono>
#include <cmath>
#include <cstring>

#include "platform/adapter/registers.h"
#include "platform/adapter/word_fields.h"

namespace sim {
namespace {

constexpr uint32_t kStatus[] = {23, 255};
constexpr uint32_t kCurrentLine[] = {132, 196};
constexpr uint32_t kFrameCount[] = {133, 197};
constexpr uint32_t kOffset[] = {137, 201};
constexpr uint32_t kPitch[] = {139, 203};
constexpr uint32_t kBlankInterrupt[] = {0x1, 0x200};
constexpr uint32_t kPaletteIndex = 44;
constexpr uint32_t kPaletteData8 = 45;
constexpr uint32_t kPaletteData10 = 46;
constexpr uint32_t kOverlayLock = 260;

using DoubleScan = CardBit<0>;
using Format = CardField<11, 8>;
using Enabled = CardBit<25>;
using FetchDisabled = CardBit<26>;
using HorizontalTotal = CardField<9, 0>;
using HorizontalDisplay = CardField<24, 16>;
using VerticalTotal = CardField<11, 0>;
using VerticalDisplay = CardField<27, 16>;
using Offset = CardField<27, 0>;
using Pitch = CardField<10, 0>;
using InBlank = CardBit<0>;
using BlankSeen = CardBit<1>;
using CurrentLine = CardField<27, 16>;
using FrameCount = CardField<20, 0>;
using SecondPaletteSelected = CardBit<5>;
using PaletteWriteIndex = CardField<7, 0>;
using PaletteReadIndex = CardField<23, 16>;
using OverlayLockRequested = CardBit<0>;
using OverlayLockGranted = CardBit<3>;

constexpr uint32_t kCharacterWidth = 8;

// Each channel of a pixel indexes the palette by its own bits, moved to the top of a byte.
struct PixelFormat {
  struct Channel {
    unsigned shift, bits;

    // A five-bit channel of 31 gives index 248, and a six-bit one of 63 gives 252, so narrow
    // formats use only every eighth or fourth palette entry.
    uint32_t PaletteIndex(uint32_t pixel) const { return (pixel >> shift & ((1u << bits) - 1)) << (8 - bits); }
  };

  uint32_t bitsPerPixel;
  Channel red, green, blue;
};

// Indexed by the format code. The table covers every value of the field, and codes without a
// layout have 0 bits per pixel, by which ScanOut recognises them.
constexpr PixelFormat kFormats[Format::kMax + 1] = {
    {},
    {},
    {8, {0, 8}, {0, 8}, {0, 8}},
    {16, {10, 5}, {5, 5}, {0, 5}},
    {16, {11, 5}, {5, 6}, {0, 5}},
    {24, {16, 8}, {8, 8}, {0, 8}},
    {32, {16, 8}, {8, 8}, {0, 8}},
    {16, {8, 4}, {4, 4}, {0, 4}},
};

// A controller without a clock of its own runs on the VGA timing, so that waits for it end.
constexpr uint32_t kIdleLines = 525;
constexpr uint32_t kIdleVisibleLines = 480;
constexpr double kIdleRefresh = 60;

// Repeats the top two bits at the bottom so that the full range is kept: 0xFF becomes 1023, 0x80
// becomes 514 and 0 stays 0.
uint16_t Widen(uint32_t byte) { return static_cast<uint16_t>((byte & 0xFF) << 2 | (byte & 0xFF) >> 6); }

// Takes ten-bit channels and drops their low two bits, which undoes Widen exactly: 514 becomes 128
// again.
uint32_t PackColour(uint32_t red, uint32_t green, uint32_t blue) {
  return (red >> 2) << 16 | (green >> 2) << 8 | blue >> 2;
}

}  // namespace

DisplayControllers::DisplayControllers(Chip& chip, const ClockGenerator& clocks) : chip_(chip), clocks_(clocks) {
  for (int controller = 0; controller < chip.board().Controllers(); ++controller) ClaimStatus(controller);
  ClaimPalette();
  // The lock is granted in the same write that requests it, and withdrawn when the request bit is
  // cleared, so a driver that waits for the grant succeeds at once.
  chip.OnWrite(kOverlayLock, [&chip](const RegisterWrite& write) {
    OverlayLockGranted::Set(chip.Stored(write.index), OverlayLockRequested::Get(write.value));
  });
}

void DisplayControllers::ClaimStatus(int controller) {
  // The seen bit is a comparison of counts, not a stored flag: it reads as set once a blank has
  // begun since the last acknowledgement, however many there were.
  chip_.OnRead(kStatus[controller], [=, this] {
    const Beam beam = BeamOf(controller);
    return InBlank::Encode(beam.inBlank) | BlankSeen::Encode(beam.BlanksBegun() != blanksAcknowledged_[controller]);
  });
  chip_.OnWrite(kStatus[controller], [=, this](const RegisterWrite& write) {
    // The lanes are checked because the value holds the whole register; a write to another byte
    // must not acknowledge a blank.
    if (BlankSeen::Get(write.value & write.lanes)) blanksAcknowledged_[controller] = BeamOf(controller).BlanksBegun();
  });
  chip_.OnRead(kCurrentLine[controller], [=, this] {
    return CurrentLine::With(chip_.Stored(kCurrentLine[controller]), BeamOf(controller).line);
  });
  // The frame number is cut to the field's 21 bits.
  chip_.OnRead(kFrameCount[controller],
               [=, this] { return FrameCount::Encode(static_cast<uint32_t>(BeamOf(controller).frame)); });
}

void DisplayControllers::ClaimPalette() {
  chip_.OnWrite(kPaletteData8, [this](const RegisterWrite& write) {
    // Widen masks its argument to a byte, so the higher channels need no masking here.
    WritePalette({Widen(write.value >> 16), Widen(write.value >> 8), Widen(write.value)});
  });
  chip_.OnWrite(kPaletteData10, [this](const RegisterWrite& write) {
    const auto channel = [&](unsigned shift) { return static_cast<uint16_t>(write.value >> shift & 0x3FF); };
    WritePalette({channel(20), channel(10), channel(0)});
  });
  chip_.OnRead(kPaletteData8, [this] {
    const PaletteEntry entry = ReadPalette();
    return PackColour(entry.red, entry.green, entry.blue);
  });
  chip_.OnRead(kPaletteData10, [this] {
    const PaletteEntry entry = ReadPalette();
    return uint32_t{entry.red} << 20 | uint32_t{entry.green} << 10 | entry.blue;
  });
}

DisplayControllers::Palette& DisplayControllers::SelectedPalette() {
  // The routing bit picks the palette that the data registers reach, and it counts only on a chip
  // with two controllers. The comparison yields 0 or 1 as the array index.
  return palettes_[chip_.board().Controllers() > 1 && SecondPaletteSelected::Get(chip_.Stored(reg::kDacRouting))];
}

void DisplayControllers::WritePalette(PaletteEntry entry) {
  uint32_t& indices = chip_.Stored(kPaletteIndex);
  SelectedPalette()[PaletteWriteIndex::Get(indices)] = entry;
  // The index moves on after each entry, so a driver sets it once and then writes a series of
  // colours. Reads advance a separate field of the same register and do not disturb it.
  PaletteWriteIndex::Set(indices, PaletteWriteIndex::Get(indices) + 1);
}

PaletteEntry DisplayControllers::ReadPalette() {
  uint32_t& indices = chip_.Stored(kPaletteIndex);
  const PaletteEntry entry = SelectedPalette()[PaletteReadIndex::Get(indices)];
  PaletteReadIndex::Set(indices, PaletteReadIndex::Get(indices) + 1);
  return entry;
}

// Loads a straight ramp into both palettes, so that true-colour pixels show their own values
// before a driver has programmed any colours.
void DisplayControllers::Reset() {
  for (Palette& palette : palettes_) {
    for (uint32_t i = 0; i < palette.size(); ++i) palette[i] = {Widen(i), Widen(i), Widen(i)};
  }
}

void DisplayControllers::Run() {
  for (int controller = 0; controller < chip_.board().Controllers(); ++controller) {
    if ((chip_.EnabledInterrupts() & kBlankInterrupt[controller]) == 0) continue;
    const uint64_t blanks = BeamOf(controller).BlanksBegun();
    // The count is exchanged as it is compared, so each blank is signalled at most once, and
    // several blanks between two calls raise a single interrupt.
    if (blanks != std::exchange(blanksSignalled_[controller], blanks))
      chip_.RaiseInterrupt(kBlankInterrupt[controller]);
  }
}

// The timing fields hold one less than their value, and horizontal ones count characters of eight
// pixels: display 79 and total 99 mean 640 of 800 pixels, and 479 and 524 mean 480 of 525 lines.
// At a pixel clock of 25.2 MHz the refresh is 25,200,000 / (800 * 525) = 60 Hz.
DisplayMode DisplayControllers::Mode(int controller) const {
  const auto lock = chip_.Lock();
  const uint32_t control = chip_.Stored(reg::kCrtcControl[controller]);
  const uint32_t horizontal = chip_.Stored(reg::kHorizontalTiming[controller]);
  const uint32_t vertical = chip_.Stored(reg::kVerticalTiming[controller]);

  DisplayMode mode{};
  mode.enabled = controller < chip_.board().Controllers() && Enabled::Get(control) && !FetchDisabled::Get(control);
  mode.width = (HorizontalDisplay::Get(horizontal) + 1) * kCharacterWidth;
  // Double scan shows each row on two lines, so the picture has half as many rows as the timing
  // has visible lines.
  mode.height = (VerticalDisplay::Get(vertical) + 1) / (DoubleScan::Get(control) ? 2 : 1);
  mode.bitsPerPixel = kFormats[Format::Get(control)].bitsPerPixel;
  mode.horizontalTotal = (HorizontalTotal::Get(horizontal) + 1) * kCharacterWidth;
  mode.verticalTotal = VerticalTotal::Get(vertical) + 1;
  mode.pixelClock = clocks_.PixelClock(controller);
  // The added ones keep both totals above zero; a stopped PLL gives a refresh of 0, which BeamOf
  // takes as not programmed.
  mode.refresh = mode.pixelClock / (mode.horizontalTotal * mode.verticalTotal);
  mode.start = chip_.Stored(reg::kDisplayBase[controller]) + Offset::Get(chip_.Stored(kOffset[controller]));
  // The pitch is in pixels here, like the width; ScanOut turns it into bytes.
  mode.pitch = Pitch::Get(chip_.Stored(kPitch[controller])) * kCharacterWidth;
  return mode;
}

DisplayControllers::Beam DisplayControllers::BeamOf(int controller) const {
  const DisplayMode mode = Mode(controller);
  // Read from the register and not from the mode's height, which double scan halves while the beam
  // still crosses every line.
  const uint32_t visible = VerticalDisplay::Get(chip_.Stored(reg::kVerticalTiming[controller])) + 1;
  // Timing without a line left for blanking would never report a blank, so it falls back to the
  // idle values as well.
  const bool programmed = mode.refresh > 0 && visible < mode.verticalTotal;

  const double frames = std::chrono::duration<double>(chip_.Now()).count() * (programmed ? mode.refresh : kIdleRefresh);
  const auto line =
      static_cast<uint32_t>((frames - std::floor(frames)) * (programmed ? mode.verticalTotal : kIdleLines));
  return {static_cast<uint64_t>(frames), line, line >= (programmed ? visible : kIdleVisibleLines)};
}

// Holds the chip's lock for the whole picture, so no register write falls between two rows. A
// disabled controller or a format without a layout gives an empty image.
Image DisplayControllers::ScanOut(int controller) const {
  const auto lock = chip_.Lock();
  const DisplayMode mode = Mode(controller);
  if (!mode.enabled || mode.bitsPerPixel == 0) return {};

  const PixelFormat& format = kFormats[Format::Get(chip_.Stored(reg::kCrtcControl[controller]))];
  // Scanning uses the controller's own palette, whichever one the routing bit selects for register
  // access.
  const PaletteEntry* palette = palettes_[controller].data();
  const uint32_t pixelSize = format.bitsPerPixel / 8;
  Image image{mode.width, mode.height, std::vector<uint32_t>(size_t{mode.width} * mode.height)};
  // The spare bytes let every pixel be loaded as a dword.
  std::vector<uint8_t> row(mode.width * pixelSize + sizeof(uint32_t));

  uint32_t* out = image.pixels.data();
  for (uint32_t y = 0; y < mode.height; ++y) {
    // An unmapped row ends the picture with the fault that ReadMemory records; the rows below keep
    // the zeros they were created with.
    if (!chip_.ReadMemory(mode.start + y * mode.pitch * pixelSize, row.data(), mode.width * pixelSize)) break;
    const uint8_t* in = row.data();
    for (uint32_t x = 0; x < mode.width; ++x, in += pixelSize) {
      uint32_t pixel;
      // Loads four bytes whatever the pixel size. Bytes of the next pixel may come along, and the
      // channel masks discard them.
      std::memcpy(&pixel, in, sizeof pixel);
      *out++ = PackColour(palette[format.red.PaletteIndex(pixel)].red, palette[format.green.PaletteIndex(pixel)].green,
                          palette[format.blue.PaletteIndex(pixel)].blue);
    }
  }
  return image;
}

}  // namespace sim
