/*
 * Gives access to a second register file through an index and data register pair, and computes
 * pixel clocks from what is stored there. The index register also carries the write enable and the
 * first PLL's divider set, so a driver must set it before it uses the data register. Clocks are
 * worked out anew on each request, so nothing needs updating when a divider changes.
 */
#include "platform/adapter/clock_generator.h"

#include "platform/adapter/word_fields.h"

namespace sim {
namespace {

constexpr uint32_t kIndexRegister = 2;
constexpr uint32_t kDataRegister = 3;
using Index = CardField<5, 0>;
using WriteEnable = CardBit<7>;
using DividerSet = CardField<9, 8>;

struct PixelPll {
  uint32_t source, control, reference, dividers, fraction;
};
// The first PLL has four divider sets, from which the index register chooses.
constexpr PixelPll kPixelPlls[] = {{0x08, 0x02, 0x03, 0x04, 0x04}, {0x2D, 0x2A, 0x2B, 0x2C, 0x2C}};

using Source = CardField<1, 0>;
constexpr uint32_t kSourceIsPll = 3;
constexpr uint32_t kResetOrAsleep = 0x3;
using OldReferenceDivider = CardField<9, 0>;
using ModernReferenceDivider = CardField<27, 18>;
using UpdatePending = CardBit<15>;
using Feedback = CardField<10, 0>;
using PostDividerCode = CardField<18, 16>;
using FractionInFifths = CardField<21, 19>;
using FractionValid = CardBit<23>;

// Indexed by the three-bit divider code, which is not the divisor itself: code 2 divides by 4 and
// code 4 by 3.
constexpr uint32_t kPostDividers[] = {1, 2, 4, 8, 3, 16, 6, 12};
constexpr double kHertzPerClockUnit = 10'000;

}  // namespace

ClockGenerator::ClockGenerator(Chip& chip) : chip_(chip) {
  chip.OnRead(kDataRegister, [this] { return Pll(Index::Get(chip_.Stored(kIndexRegister))); });
  chip.OnWrite(kDataRegister, [this](const RegisterWrite& write) { WriteData(write); });
}

void ClockGenerator::WriteData(const RegisterWrite& write) {
  const uint32_t selector = chip_.Stored(kIndexRegister);
  if (!WriteEnable::Get(selector)) return;
  const uint32_t index = Index::Get(selector);
  // Only the written lanes are merged, so a byte write to the data register leaves the PLL
  // register's other bytes alone.
  Pll(index) = (Pll(index) & ~write.lanes) | (write.value & write.lanes);
  for (const PixelPll& pll : kPixelPlls) {
    // An update takes effect at once, so its pending bit is dropped as soon as it is written and a
    // driver that polls it does not hang.
    if (index == pll.reference) UpdatePending::Set(Pll(index), false);
  }
}

double ClockGenerator::PixelClock(int controller) const {
  const auto lock = chip_.Lock();
  const PixelPll& pll = kPixelPlls[controller];
  if (Source::Get(registers_[pll.source]) != kSourceIsPll || (registers_[pll.control] & kResetOrAsleep) != 0) return 0;

  const bool modern = chip_.board().IsModern();
  const uint32_t reference = modern ? ModernReferenceDivider::Get(registers_[pll.reference])
                                    : OldReferenceDivider::Get(registers_[pll.reference]);
  // Registers are zero after a reset, and a zero divider must not reach the division below.
  if (reference == 0) return 0;

  // Set 2 takes the first PLL's dividers from register 0x06; the second PLL has a single set.
  const uint32_t set = controller == 0 ? DividerSet::Get(chip_.Stored(kIndexRegister)) : 0;
  const uint32_t dividers = registers_[pll.dividers + set];
  const uint32_t fraction = registers_[pll.fraction];
  double feedback = Feedback::Get(dividers);
  if (modern && FractionValid::Get(fraction)) feedback += FractionInFifths::Get(fraction) / 5.0;
  // The reference is 27 MHz. With reference divider 12, feedback 96 and code 2 this gives 27 * 96
  // / (12 * 4) = 54 MHz; a valid fraction of 2 makes the feedback 96.4 and the clock 54.225 MHz.
  return kReferenceClock * kHertzPerClockUnit * feedback / (reference * kPostDividers[PostDividerCode::Get(dividers)]);
}

}  // namespace sim
