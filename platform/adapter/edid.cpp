/*
 * Builds the 128-byte EDID block of each simulated monitor from a table of its facts. CrtEdid and
 * PanelEdid each hand a MonitorFacts to an EdidWriter, whose Write appends the fields in the order
 * in which the block lays them out. Nothing is placed by offset, so each step relies on the
 * earlier ones having put exactly their number of bytes. The checksum comes last, as it covers all
 * the rest.
 */
#include "platform/adapter/edid.h"

#include <initializer_list>
#include <numeric>
#include <string_view>

namespace sim {
namespace {

constexpr size_t kDescriptorTextSize = 13;
constexpr size_t kStandardTimingCount = 8;

struct DetailedTiming {
  unsigned clock;  // In units of 10 kHz.
  unsigned width, hBlank, hFrontPorch, hSync;
  unsigned height, vBlank, vFrontPorch, vSync;
};

struct StandardTiming {
  unsigned width, height, refresh;
};

struct MonitorFacts {
  std::string_view name;
  unsigned product;
  bool digital;
  unsigned widthMm, heightMm;
  DetailedTiming preferred;
  // At most eight: PutTimings pads a shorter list, but a longer one would push the later fields
  // out of place.
  std::vector<StandardTiming> standard;
  unsigned minHz, maxHz, minKHz, maxKHz, maxMHz;
};

// Holds only a reference to the facts, so the callers build both and call Write in one expression,
// while the temporary facts still live.
class EdidWriter {
 public:
  explicit EdidWriter(const MonitorFacts& facts) : facts_(facts) {}

  std::vector<uint8_t> Write() && {
    PutIdentity();
    PutBasics();
    PutTimings();
    PutPreferredTiming();
    PutRangeLimits();
    PutText(0xFC, facts_.name);
    PutText(0xFF, "0001");
    Put({0, 0});  // No extension blocks, and room for the checksum.
    SetEdidChecksum(bytes_);
    return std::move(bytes_);
  }

 private:
  void Put(std::initializer_list<unsigned> values) {
    for (unsigned value : values) bytes_.push_back(static_cast<uint8_t>(value));
  }

  void PutIdentity() {
    // Three letters of five bits each, with A as 1: 19, 9 and 13 give 0x4D2D, sent high byte
    // first, unlike the product number.
    constexpr unsigned kMaker = ('S' - '@') << 10 | ('I' - '@') << 5 | ('M' - '@');
    Put({0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00});
    Put({kMaker >> 8, kMaker, facts_.product, facts_.product >> 8, 1, 0, 0, 0});
    Put({20, 2003 - 1990, 1, 3});
  }

  void PutBasics() {
    constexpr unsigned kGamma22 = 120;
    constexpr unsigned kDpmsColourPreferredTiming = 0xEA;
    Put({facts_.digital ? 0x80u : 0x0Eu, facts_.widthMm / 10, facts_.heightMm / 10, kGamma22});
    Put({kDpmsColourPreferredTiming});
    Put({0xEE, 0x91, 0xA3, 0x54, 0x4C, 0x99, 0x26, 0x0F, 0x50, 0x54});  // The sRGB primaries.
  }

  void PutTimings() {
    // The established timings from 640x480 at 60 Hz to 1280x1024 at 75 Hz.
    Put({0xAF, 0xCF, 0x00});
    for (const StandardTiming& timing : facts_.standard) {
      // 1 stands for 4:3 and 2 for 5:4. 1280x1024 at 85 Hz becomes 0x81, 0x99, as 1280 / 8 - 31 is
      // 129 and 2 << 6 | 25 is 153. The rate has six bits, so it must lie from 60 to 123 Hz.
      const unsigned aspect = timing.width * 3 == timing.height * 4 ? 1 : 2;
      Put({timing.width / 8 - 31, aspect << 6 | (timing.refresh - 60)});
    }
    for (size_t unused = facts_.standard.size(); unused < kStandardTimingCount; ++unused) Put({1, 1});
  }

  void PutPreferredTiming() {
    constexpr unsigned kSeparatePositiveSync = 0x1E;
    const DetailedTiming& t = facts_.preferred;
    // Put keeps the low eight bits of a value; this packs bits 8 to 11 of two values into one
    // byte. 1280 and 448 are 0x500 and 0x1C0, which give 0x51.
    const auto highNibbles = [](unsigned first, unsigned second) { return (first >> 8) << 4 | second >> 8; };
    Put({t.clock, t.clock >> 8, t.width, t.hBlank, highNibbles(t.width, t.hBlank)});
    Put({t.height, t.vBlank, highNibbles(t.height, t.vBlank)});
    Put({t.hFrontPorch, t.hSync, t.vFrontPorch << 4 | t.vSync, 0});
    Put({facts_.widthMm, facts_.heightMm, highNibbles(facts_.widthMm, facts_.heightMm), 0, 0, kSeparatePositiveSync});
  }

  void PutRangeLimits() {
    Put({0, 0, 0, 0xFD, 0, facts_.minHz, facts_.maxHz, facts_.minKHz, facts_.maxKHz, facts_.maxMHz / 10, 0, '\n'});
    bytes_.insert(bytes_.end(), 6, ' ');
  }

  void PutText(unsigned tag, std::string_view text) {
    Put({0, 0, 0, tag, 0});
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    Put({'\n'});
    // Text and newline share 13 bytes, so the text may have 12 characters at most; with more, this
    // unsigned count would wrap round.
    bytes_.insert(bytes_.end(), kDescriptorTextSize - text.size() - 1, ' ');
  }

  const MonitorFacts& facts_;
  std::vector<uint8_t> bytes_;
};

}  // namespace

std::vector<uint8_t> CrtEdid() {
  return EdidWriter({.name = "SIM CRT 21",
                     .product = 0x2101,
                     .digital = false,
                     .widthMm = 400,
                     .heightMm = 300,
                     .preferred = {15750, 1280, 448, 64, 160, 1024, 48, 1, 3},
                     .standard = {{640, 480, 85},
                                  {800, 600, 85},
                                  {1024, 768, 85},
                                  {1280, 1024, 85},
                                  {1600, 1200, 85},
                                  {1920, 1440, 75},
                                  {2048, 1536, 75}},
                     .minHz = 48,
                     .maxHz = 160,
                     .minKHz = 30,
                     .maxKHz = 130,
                     .maxMHz = 360})
      .Write();
}

std::vector<uint8_t> PanelEdid() {
  return EdidWriter({.name = "SIM Panel 19",
                     .product = 0x1901,
                     .digital = true,
                     .widthMm = 376,
                     .heightMm = 301,
                     .preferred = {10800, 1280, 408, 48, 112, 1024, 42, 1, 3},
                     .standard = {{1152, 864, 75}, {1280, 1024, 60}},
                     .minHz = 56,
                     .maxHz = 76,
                     .minKHz = 30,
                     .maxKHz = 81,
                     .maxMHz = 140})
      .Write();
}

void SetEdidChecksum(std::span<uint8_t> block) {
  // The old checksum is left out of the sum, so this can be run again after each edit. A sum of
  // 0x1234 gives 0xCC, since 0x34 + 0xCC is 0x100. The block must not be empty.
  block.back() = static_cast<uint8_t>(-std::accumulate(block.begin(), block.end() - 1, 0));
}

}  // namespace sim
