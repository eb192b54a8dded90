/*
 * Builds the BIOS image as a row of tables, and separately puts a chip into the state that those
 * tables describe. BiosWriter appends at a cursor, at_, which each Put moves on; Begin stores the
 * cursor as a 16-bit offset in the header, so it has to be called exactly where a table starts.
 * Pointers that are not set stay 0. The bus, memory and clock settings are shared by the image and
 * RunPowerOnSelfTest, so a change to them reaches both.
 */
#include "platform/adapter/video_bios.h"

#include <initializer_list>
#include <numeric>
#include <span>
#include <string>
#include <string_view>

#include "platform/adapter/boards.h"
#include "platform/adapter/chip.h"
#include "platform/adapter/clock_generator.h"
#include "platform/adapter/outputs.h"
#include "platform/adapter/registers.h"
#include "platform/adapter/word_fields.h"

namespace sim {
namespace {

constexpr uint32_t kBlockSize = 512;
// The texts sit at fixed places below the header at 0x100. The signature has 24 bytes before the
// header pointer at 0x48, and the marker, with any topology prefix, has 32 bytes before the
// header.
constexpr uint32_t kSignatureText = 0x30;
constexpr uint32_t kPartNumberText = 0x50;
constexpr uint32_t kMarkerText = 0xE0;
constexpr uint32_t kHeaderSize = 96;

struct Setting {
  uint32_t index;
  uint32_t value;
};

constexpr Setting kBusSettings[] = {{reg::kAgpControl, 0x20}, {reg::kHostPathControl, 1u << 23}};
// Double-rate memory with a CAS latency of 3.
constexpr Setting kMemorySettings[] = {{reg::kMemoryTiming, 0x1A29'2323}, {reg::kMemoryMode, 0x4030'0000}};
// This setting and the next go into the image only; RunPowerOnSelfTest does not write them to the
// chip.
constexpr Setting kBeforeSizing{reg::kMemoryLatency, 0x0F0F'0F0F};
constexpr Setting kAfterSizing{reg::kMemoryRefresh, 0x0000'0221};

// The divider word holds the engine feedback from bit 16, the memory feedback from bit 8 and the
// reference divider below it, so the memory feedback must fit in 8 bits. The memory clock's 0x1111
// repeats the undivided setting in four nibbles.
std::vector<Setting> ClockSettings(const BoardModel& board) {
  constexpr uint32_t kUndivided = 1;
  constexpr uint32_t kHighVcoRange = 0x3800;
  return {{pll::kClockDividers, board.engineFeedback << 16 | board.memoryFeedback << 8 | kClockReferenceDivider},
          {pll::kEngineVco, kHighVcoRange},
          {pll::kMemoryVco, kHighVcoRange},
          {pll::kEngineClock, kUndivided},
          {pll::kMemoryClock, kUndivided * 0x1111}};
}

// The memory table lists a channel's size; the identifier of a size is its logarithm.
constexpr uint32_t kChannelMegabytes[] = {128, 64, 32, 16, 8, 4};
// 64 has six trailing zero bits and gives 0x26. The size must be a power of two, since 96 would
// give 0x25, the identifier of 32.
uint8_t ConfigurationId(uint32_t megabytes) { return static_cast<uint8_t>(0x20 + std::countr_zero(megabytes)); }

class BiosWriter {
 public:
  BiosWriter(const AdapterConfig& config, const BoardModel& board) : config_(config), board_(board) {}

  // The order fixes the layout, as each step starts where the one before left the cursor. The last
  // byte is set at the end so that all bytes add up to 0 modulo 256: a sum of 0x1234 needs 0xCC.
  // Moving the image out leaves the writer spent, hence the && qualifier.
  std::vector<uint8_t> Write() && {
    PutTexts();
    PutHeader();
    PutRegisterTables();
    PutPllTable();
    PutFurtherInitTable();
    PutMemoryTable();
    PutPllInformation();
    PutOutputTables();
    PutCaptureTables();
    image_.back() = static_cast<uint8_t>(-std::accumulate(image_.begin(), image_.end(), 0));
    return std::move(image_);
  }

 private:
  // Each value is cut down to T before it is stored, so a caller must pass what fits. A value that
  // starts beyond the image makes at() throw.
  template <typename T>
  void Put(std::initializer_list<uint32_t> values) {
    for (uint32_t value : values) {
      WriteBytes(&image_.at(at_), static_cast<T>(value));
      at_ += sizeof(T);
    }
  }
  void Bytes(std::initializer_list<uint32_t> values) { Put<uint8_t>(values); }
  void Words(std::initializer_list<uint32_t> values) { Put<uint16_t>(values); }
  void Dwords(std::initializer_list<uint32_t> values) { Put<uint32_t>(values); }
  void Data(const auto& bytes) {
    for (auto byte : bytes) Bytes({static_cast<uint8_t>(byte)});
  }
  void Text(std::string_view text) { Data(text); }

  // Enters the table that is written next into the header.
  void Begin(uint32_t headerField) { WriteBytes(&image_[bios::kHeader + headerField], static_cast<uint16_t>(at_)); }

  void PutTexts() {
    Words({0xAA55});
    // The size is given in blocks of 512 bytes: 0x2000 / 512 is 16.
    Bytes({bios::kImageSize / kBlockSize});
    at_ = kSignatureText;
    Text(boards::kBiosSignature);
    at_ = bios::kHeaderPointer;
    Words({bios::kHeader});
    at_ = kPartNumberText;
    // Adding 0x10000 keeps the leading zeros of a 16-bit device number, as 0x0150 becomes 0x10150,
    // before the first three characters are dropped.
    Text("BIOS P/N ZR-" + Hex(0x10000 + board_.deviceId).substr(3) + "-SIM-1.004 (C) ");
    Text(boards::kBiosCompanyName);
    at_ = kMarkerText;
    Text(config_.topology == Topology::kTwoChip ? ".QPX" : "");
    Text(config_.biosMarker);
  }

  void PutHeader() {
    constexpr uint32_t kRevision = 8;
    constexpr uint32_t kDualViewAllowed = 1;
    constexpr uint32_t kBoardId = 24;
    constexpr uint32_t kMemoryKind = 40;
    at_ = bios::kHeader;
    Bytes({kRevision, 0, 0, 0, 1, 4, kHeaderSize, kDualViewAllowed});
    at_ = bios::kHeader + kBoardId;
    Words({board_.subsystemId});
    at_ = bios::kHeader + kMemoryKind;
    Text("DGD1");
    // The cursor moves past the whole header, to 0x160, so that no table overwrites the pointer
    // fields that Begin fills in later.
    at_ = bios::kHeader + kHeaderSize;
  }

  // An entry takes six bytes: the register's byte offset, then its value. Index 93 is stored as
  // 372. A zero offset ends the table, so register 0 cannot be listed.
  void PutRegisterTable(std::span<const Setting> settings) {
    for (const Setting& setting : settings) {
      Words({setting.index << 2});
      Dwords({setting.value});
    }
    Words({0});
  }

  void PutRegisterTables() {
    constexpr uint32_t kRevision = 0;
    Bytes({kRevision});
    Begin(bios::kFirstRegisterTable);
    PutRegisterTable(kBusSettings);

    // The zero that ends each of these tables is also the revision byte of the next.
    Begin(bios::kMemoryRegisterTable);
    PutRegisterTable(kMemorySettings);
    const uint32_t second = at_;
    PutRegisterTable({&kAfterSizing, 1});
    const uint32_t third = at_;
    PutRegisterTable({&kBeforeSizing, 1});
    Begin(bios::kRegisterTablesEnd);

    if (!board_.IsModern()) return;
    // The size counts the directory's three leading bytes and its three words: 3 + 6 = 9.
    constexpr uint32_t kDirectorySize = 9;
    constexpr uint32_t kNoMemoryRecord = 0;
    Begin(bios::kTableDirectory);
    Bytes({1, 0, kDirectorySize});
    Words({second, third, kNoMemoryRecord});
  }

  void PutPllTable() {
    constexpr uint32_t kRevision = 1;
    constexpr uint32_t kShortWait = 0x81;
    Bytes({kRevision});
    Begin(bios::kPllTable);
    // An entry is an index byte, a dword and a wait byte. The zero byte after the loop stands
    // where the next index would be and ends the table.
    for (const Setting& setting : ClockSettings(board_)) {
      Bytes({setting.index});
      Dwords({setting.value});
      Bytes({kShortWait});
    }
    Bytes({0});
  }

  // This table starts the clocks of a chip that the BIOS's code has never run on.
  void PutFurtherInitTable() {
    constexpr uint32_t kApplyBlock = 0x80;
    // The operation is in bits 13 to 15 and the PLL index in the low bits, so changing PLL 0x0A is
    // written as 0xA00A.
    constexpr uint32_t kModifyPll = 5 << 13;
    constexpr uint32_t kWait = 4 << 13;
    constexpr uint32_t kLockMicroseconds = 100;
    Begin(bios::kFurtherInitTable);
    Bytes({2, 0, 0, 1});
    Bytes({0, 0, 0, 0, 0, kApplyBlock});
    for (const Setting& setting : ClockSettings(board_)) {
      Words({kModifyPll | setting.index});
      // The first dword is 0 for the divider word, whose value reaches above bit 15, and
      // 0xFFFF0000 for the others, whose values fit in the low half.
      Dwords({setting.index == pll::kClockDividers ? 0 : 0xFFFF'0000, setting.value});
    }
    Words({kWait, kLockMicroseconds, 0xFFFF});
  }

  void PutMemoryTable() {
    constexpr uint32_t kUnitMegabytes = 1;
    constexpr uint32_t kRecordSize = 100;
    constexpr uint32_t kWaitForIdle = 0x0F;
    // These three bytes lie in front of the address in the header, so the unit is found two bytes
    // before the table.
    Bytes({0, kUnitMegabytes, 0});
    Begin(bios::kMemoryTable);
    for (uint32_t megabytes : kChannelMegabytes) Bytes({megabytes / kUnitMegabytes, ConfigurationId(megabytes)});
    Bytes({0});

    const uint32_t record = at_;
    Bytes({1, 1});
    for (uint32_t mode : {0x2000, 0x0132, 0x0032}) {
      Bytes({kWaitForIdle, 0xC0});
      Words({mode});
    }
    Bytes({kWaitForIdle, 0x50});
    Words({0x0032});
    Bytes({0xFF});
    // Only 19 bytes of the record are written. The jump leaves the rest zero and keeps the record
    // at its full 100 bytes.
    at_ = record + kRecordSize;
  }

  void PutPllInformation() {
    // Inside this method, 110 hides the file's kBlockSize of 512. The fields below fill 70 bytes,
    // and the last line moves the cursor past the remainder.
    constexpr uint32_t kBlockSize = 110;
    constexpr uint32_t kMaxOutput = 40000;
    constexpr uint32_t kMinInput = 40;
    constexpr uint32_t kMaxInput = 300;
    // The older chips have one fixed reference divider, which must be large to give fine steps.
    const uint32_t pixelDivider = board_.IsModern() ? 12 : 60;
    const uint32_t minOutput = board_.IsModern() ? 20000 : 12500;

    Begin(bios::kReferenceClockTable);
    Words({0, 0, 0, 0, kReferenceClock});

    const uint32_t block = at_;
    Begin(bios::kPllInformation);
    Words({board_.IsModern() ? 10u : 9u, kBlockSize, 0, 0});
    Words({BoardModel::ClockOf(board_.memoryFeedback), BoardModel::ClockOf(board_.engineFeedback), 0});
    // The second and third entries use the same reference divider that ClockSettings puts in the
    // divider word, so the two must change together.
    for (uint32_t divider : {pixelDivider, kClockReferenceDivider, kClockReferenceDivider}) {
      Words({kReferenceClock, divider});
      Dwords({minOutput, kMaxOutput});
    }
    Words({0, kReferenceClock});
    Dwords({kMinInput, kMaxInput, minOutput, kMaxOutput});
    at_ = block + kBlockSize;
  }

  void PutOutputTables() {
    constexpr uint32_t kSecondDac = 0x1;
    constexpr uint32_t kVgaConnector = 2 << 12;
    constexpr uint32_t kDviConnector = 3 << 12;
    Begin(bios::kConnectorTable);
    Bytes({1 << 4, 2});
    // The VGA word comes to 0x2300 and the DVI word to 0x3201. The zero ends the list.
    Words({kVgaConnector | kVgaLineSet << 8, kDviConnector | kDviLineSet << 8 | kSecondDac, 0});

    constexpr uint32_t kMaxTmdsClock = 16500;
    Begin(bios::kTmdsTable);
    Bytes({4, 0, 0, 0, 0, 2});
    Words({kMaxTmdsClock, 0, 0});
    // Setting serves here as a pair of clock and control value. The table stores the control
    // first, and the clocks rise to the maximum given above.
    for (const auto& [clock, control] : {Setting{12000, 0x0A1B}, Setting{kMaxTmdsClock, 0x0A3F}}) {
      Dwords({control});
      Words({clock});
    }

    // Only the later chips have a TV encoder.
    if (!board_.IsModern()) return;
    constexpr uint32_t kCrystal27MHz = 3;
    constexpr uint32_t kAllStandards = 0x7F;
    Begin(bios::kTvBlock);
    Text("$TV");
    Bytes({1, 12, 0, 0, 0, 0, kCrystal27MHz << 2, kAllStandards, kAllStandards});
  }

  void PutCaptureTables() {
    constexpr uint32_t kPrefixSize = 6;
    Begin(bios::kHardwareTable);
    Text("$ZRV");
    // The length includes the six bytes before the data, the four of the tag and these two, so a
    // 14-byte table gives 20.
    Bytes({2, kPrefixSize + static_cast<uint32_t>(config_.hardwareTable.size())});
    Data(config_.hardwareTable);

    if (config_.multimediaTable.empty()) return;
    Bytes({1, static_cast<uint32_t>(config_.multimediaTable.size())});
    // Nothing is written between the two calls, so both header fields point at the same data, just
    // after its size byte. Without a multimedia table both stay 0.
    Begin(bios::kMultimediaTable);
    Begin(bios::kPanelOutputTable);
    Data(config_.multimediaTable);
  }

  const AdapterConfig& config_;
  const BoardModel& board_;
  std::vector<uint8_t> image_ = std::vector<uint8_t>(bios::kImageSize);
  uint32_t at_ = 0;
};

}  // namespace

std::vector<uint8_t> GenerateVideoBios(const AdapterConfig& config, const BoardModel& board) {
  std::vector<uint8_t> image = BiosWriter(config, board).Write();
  // The edit comes after the checksum byte is set, so an edit that is to keep the sum at 0 must
  // adjust that byte itself.
  if (config.editBios) config.editBios(image);
  return image;
}

void RunPowerOnSelfTest(Chip& chip) {
  constexpr uint32_t kTextHorizontalTiming = 0x004F'0063;
  constexpr uint32_t kTextVerticalTiming = 0x018F'01C0;
  const BoardModel& board = chip.board();

  for (const auto& [index, value] : kBusSettings) chip.Write(index, value);
  for (const auto& [index, value] : kMemorySettings) chip.Write(index, value);
  for (const auto& [index, value] : ClockSettings(board)) chip.Get<ClockGenerator>().Pll(index) = value;

  const uint32_t id = ConfigurationId(board.channelSize / kMegabyte);
  const uint32_t allChannels = board.IsModern() ? 0x2 : 0x1;
  // The same identifier goes into two bytes, from bit 24 and from bit 8. Channels of 64 MB on a
  // modern board give 0x26002602.
  chip.Write(reg::kMemoryControl, id << 24 | id << 8 | allChannels);
  chip.Write(reg::kMemorySize, board.MemorySize());
  // Memory starts at 0 and the upper half holds its last address in units of 64 KB: 128 MB gives
  // 0x07FF0000.
  chip.Write(reg::kVideoMemoryLocation, (board.MemorySize() - 1) & 0xFFFF'0000);
  chip.Write(reg::kHorizontalTiming[0], kTextHorizontalTiming);
  chip.Write(reg::kVerticalTiming[0], kTextVerticalTiming);
}

}  // namespace sim
