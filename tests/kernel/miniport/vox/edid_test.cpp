/*
 * Builds EDID blocks by hand, hands them to scripted outputs and checks what the miniport accepts,
 * parses, lists and writes itself. The usual path is Block, then Plug, which starts the adapter
 * with that one output, then a look at the record of display 0 or a question to Lists. Rules and
 * registry values must be set before Plug, because the start it performs is what reads them. The
 * tests of emulated blocks go the other way: the miniport writes the block, and the test checks
 * its sum and its timings.
 */
#include "kernel/miniport/vox/edid.h"

#include <numeric>

#include "kernel/miniport/vox/ddc.h"
#include "kernel/miniport/vox/edid_modes.h"
#include "kernel/miniport/vox/emulated_edid.h"
#include "kernel/miniport/vox/monitor_info.h"
#include "tests/kernel/miniport/vox/vox_fixture.h"

namespace zrv::test {
namespace {

using ::testing::ElementsAre;

// A version 1.3 block with nothing in it but the runs of bytes given.
Bytes Block(std::initializer_list<std::pair<size_t, Bytes>> runs) {
  Bytes block = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  block.resize(128);
  block[18] = 1;
  block[19] = 3;
  // The value 1 in both bytes of a standard timing slot marks it unused, so the eight slots at 38
  // to 53 list nothing until a run fills one.
  std::fill_n(&block[38], 16, 1);
  // Runs are copied after the defaults, so a run at 18 replaces version 1.3. A run has to end
  // within the 128 bytes.
  for (const auto& [offset, bytes] : runs) std::ranges::copy(bytes, &block[offset]);
  // The checksum comes last because it covers the runs as well.
  sim::SetEdidChecksum(block);
  return block;
}

class VoxEdid : public VoxTest {
 protected:
  // Asks about display 0 only, with the block and the parsed facts as they stand in its record, so
  // a test may also alter the record first.
  bool Lists(const VoxModeRecord& mode) {
    const VoxDisplayRecord& display = vox.displays[0];
    return VoxEdidListsMode(vox, display.Edid, display.EdidInfo, display.Type(), mode);
  }
  // Clearing the outputs makes the new one display 0. A failed assertion here leaves Plug only;
  // the calling test goes on.
  void Plug(uint32_t type, const Bytes& edid) {
    outputs.clear();
    Add(type, edid);
    ASSERT_TRUE(Initialize());
  }
};

TEST_F(VoxEdid, OnlyASoundBlockOfTheOutputsKindCounts) {
  Bytes damaged = sim::CrtEdid();
  // Changed after the checksum was set, so the bytes no longer add up to a multiple of 256.
  ++damaged[40];
  // Byte 20 stays 0, which means an analog input. The block says version 2.1, yet with this maker
  // and product code in bytes 8 to 11 it still counts.
  const Bytes mislabelled = Block({{8, {0x22, 0xF0, 0x86, 0x04}}, {18, {2, 1}}});
  for (const auto& [type, edid, counts] : {std::tuple{VOX_DISPLAY_CRT, sim::CrtEdid(), true},
                                           {VOX_DISPLAY_DFP, sim::PanelEdid(), true},
                                           {VOX_DISPLAY_CRT, mislabelled, true},
                                           {VOX_DISPLAY_CRT, sim::PanelEdid(), false},
                                           {VOX_DISPLAY_DFP, sim::CrtEdid(), false},
                                           {VOX_DISPLAY_CRT, damaged, false},
                                           {VOX_DISPLAY_CRT, Bytes(128), false}}) {
    Plug(type, edid);
    // Starts as zeros so that a refused block can be seen to leave the buffer untouched. For the
    // all-zero block only the returned count tells the two outcomes apart.
    Bytes read(128);
    EXPECT_EQ(VoxReadDisplayEdid(vox, 0, read), counts ? 128u : 0u);
    EXPECT_EQ(read, counts ? edid : Bytes(128));
  }
  // Under this rule the mismatch costs the output its connection, not just its block.
  Rule("RESTRICTCRTANALOGDETECTIONONEDIDMISMATCH");
  Plug(VOX_DISPLAY_CRT, sim::PanelEdid());
  EXPECT_EQ(vox.connectedDisplays, 0u);
}

TEST_F(VoxEdid, LineAccessRunsATransaction) {
  Plug(VOX_DISPLAY_CRT, sim::CrtEdid());
  const auto transact = [&](const Bytes& write, std::span<uint8_t> read) {
    return VoxDdcLineAccess(vox, vox.displays[0], {DdcOperation::kTransaction, 0, write, read});
  };
  Bytes version(2);
  // Writing 18 to address 0xA0 only sets the read position. It returns 0 bytes read, which differs
  // from the nullopt of a transaction that nobody answers. The next call, to the read address
  // 0xA1, goes on from there and finds the version.
  EXPECT_EQ(transact({0xA0, 18}, {}), 0u);
  EXPECT_EQ(transact({0xA1}, version), 2u);
  EXPECT_THAT(version, ElementsAre(1, 3));
  EXPECT_EQ(transact({0x6E}, version), std::nullopt);
}

TEST_F(VoxEdid, ListedTimingsAllowLowerRefreshesUnlessRangeLimitsDecide) {
  // Bit 4 of byte 36 is 1024x768 interlaced at 43 Hz. In the standard timing, (0x81 + 31) * 8 =
  // 1280, the top bits of 0x8F give 5:4 and so 1024 lines, and the low bits give 15 + 60 = 75 Hz.
  // Hence 60 Hz passes and 85 Hz does not.
  Plug(VOX_DISPLAY_CRT, Block({{36, {0x10}}, {38, {0x81, 0x8F}}}));
  EXPECT_STREQ(vox.displays[0].EdidInfo.name.data(), "DDC Display");
  EXPECT_TRUE(Lists(Mode(1024, 768, 0, 43)) && Lists(Mode(1280, 1024, 0, 60)));
  EXPECT_FALSE(Lists(Mode(1024, 768, 0, 60)) || Lists(Mode(1280, 1024, 0, 85)) || Lists(Mode(800, 600)));

  // With a range of 70 to 90 Hz the range decides instead: 85 Hz is allowed although the timing
  // says 75, and 60 Hz falls below the minimum. The newline ends the name, so the space after it
  // is dropped.
  Plug(VOX_DISPLAY_CRT,
       Block({{38, {0x81, 0x8F}}, {57, {0xFD, 0, 70, 90, 30, 96, 255}}, {75, {0xFC, 0, 'E', 'l', 'm', '\n', ' '}}}));
  EXPECT_STREQ(vox.displays[0].EdidInfo.name.data(), "Elm");
  EXPECT_TRUE(Lists(Mode(1280, 1024, 0, 85)));
  EXPECT_FALSE(Lists(Mode(1280, 1024, 0, 60)));
}

// A 1.4 base block keeps every field that is read where 1.3 has it; a block of another version is no EDID to parse.
TEST_F(VoxEdid, ARevisionFourBlockReadsAsRevisionThree) {
  const Bytes fields =
      Block({{38, {0x81, 0x8F}}, {57, {0xFD, 0, 55, 75, 31, 80, 14}}, {75, {0xFC, 0, 'O', 'a', 'k', '\n'}}});
  for (const auto& [major, minor, parsed] : {std::tuple{1, 3, true}, {1, 4, true}, {1, 5, false}, {3, 0, false}}) {
    Bytes edid = fields;
    edid[18] = static_cast<uint8_t>(major);
    edid[19] = static_cast<uint8_t>(minor);
    // Needed after the version bytes change; otherwise a block could be turned down for its sum
    // and not for its version.
    sim::SetEdidChecksum(edid);
    Plug(VOX_DISPLAY_CRT, edid);
    const VoxDisplayRecord& display = vox.displays[0];
    EXPECT_EQ(display.flags.Has(DisplayFlag::kEdidValid), parsed) << major << '.' << minor;
    if (!parsed) continue;
    EXPECT_STREQ(display.EdidInfo.name.data(), "Oak");
    EXPECT_EQ(display.EdidInfo.maxVertical, 75u);
    // The block stores the clock in steps of 10 MHz and the record in steps of 10 kHz, so 14
    // becomes 14000.
    EXPECT_EQ(display.EdidInfo.maxPixelClock, 14000u);
    // 75 Hz is the maximum itself, so the upper bound is inclusive.
    EXPECT_TRUE(Lists(Mode(1280, 1024, 0, 75)));
  }
}

// Rates past 255 in a 1.4 block carry 255 more in the flags before the range; 1.3 has no such flags there.
TEST_F(VoxEdid, ARevisionFourRangeTakesItsRatesPast255) {
  // Each of the four low bits of the flags adds 255 to one rate: 0x02 makes 25 + 255 = 280, and
  // 0x0C makes 30 + 255 = 285 and 80 + 255 = 335.
  const struct {
    uint8_t minor;
    uint8_t offsets;
    uint32_t minVertical, maxVertical, minHorizontal, maxHorizontal;
  } kCases[] = {
      {4, 0x00, 24, 25, 30, 80},    // no offsets
      {4, 0x02, 24, 280, 30, 80},   // the highest frame rate
      {4, 0x03, 279, 280, 30, 80},  // both frame rates
      {4, 0x08, 24, 25, 30, 335},   // the highest line rate
      {4, 0x0C, 24, 25, 285, 335},  // both line rates
      {3, 0x0F, 24, 25, 30, 80},    // 1.3 reserves the byte
  };
  for (const auto& each : kCases) {
    const Bytes edid =
        Block({{18, {1, each.minor}}, {38, {0x81, 0x8F}}, {57, {0xFD, each.offsets, 24, 25, 30, 80, 0xFF}}});
    Plug(VOX_DISPLAY_CRT, edid);
    const EdidInfo& info = vox.displays[0].EdidInfo;
    // The casts to int make the bytes print as numbers and not as characters.
    SCOPED_TRACE(testing::Message() << "1." << int{each.minor} << " offsets " << int{each.offsets});
    EXPECT_EQ(info.minVertical, each.minVertical);
    EXPECT_EQ(info.maxVertical, each.maxVertical);
    EXPECT_EQ(info.minHorizontal, each.minHorizontal);
    EXPECT_EQ(info.maxHorizontal, each.maxHorizontal);
    EXPECT_TRUE(info.flags.Has(EdidFlag::kRangeLimits));
  }
  // A monitor of 24-280 Hz takes 1280x1024 at 75 Hz.
  Plug(VOX_DISPLAY_CRT, Block({{18, {1, 4}}, {38, {0x81, 0x8F}}, {57, {0xFD, 0x02, 24, 25, 30, 100, 0xFF}}}));
  // Without the flag the maximum would be 25 Hz and this mode would be refused.
  EXPECT_TRUE(Lists(Mode(1280, 1024, 0, 75)));
}

TEST_F(VoxEdid, APanelRunsSmallerModesInItsOwnRasterAndAddsItsSize) {
  const ControllerTiming native{timing_flag::kBuiltInPolarity, 1904, 1440, 1760, 288, 1190, 900, 933, 17, 13594};
  Rule("ADDNATIVEMODESTOMODETABLE");
  // The top bit of byte 20 marks a digital input; without it the block would not match a DFP
  // output. Offset 54 holds the first detailed timing.
  Add(VOX_DISPLAY_DFP, Block({{20, {0x80}}, {54, Pack(VoxEncodeDetailedTiming(native))}}));
  Desktop(Mode(1440, 900));
  EXPECT_EQ(Running(), Mode(1440, 900));
  Set(Mode(800, 600));
  // The desktop is 800x600, but the controller still runs the panel's own 1440x900 timing.
  EXPECT_EQ(board.timings[0][0].timing, native);
}

TEST_F(VoxEdid, AnEncodedTimingReadsBackWithItsPolarities) {
  using namespace timing_flag;
  const uint16_t cases[] = {0,
                            kHSyncNegative,
                            kVSyncNegative,
                            kSyncPolarities,
                            kBuiltInPolarity,
                            kInterlace | kHSyncNegative,
                            kInterlace | kBuiltInPolarity};
  for (uint16_t flags : cases) {
    const ControllerTiming timing{flags, 1344, 1024, 1048, 136, 806, 768, 771, 6, 6500};
    // The buffer is filled by hand, without a start, so size and version have to be given here;
    // 0x103 stands for 1.3.
    EdidBuffer edid{.size = 128, .version = 0x103};
    std::ranges::copy(Block({{54, Pack(VoxEncodeDetailedTiming(timing))}}), edid.data.begin());
    EdidTiming read{};
    ASSERT_EQ(VoxGetEdidDetailedTimings(edid, nullptr, nullptr, {&read, 1}), 1u);
    EXPECT_EQ(read.timing, timing) << flags;
  }
}

TEST_F(VoxEdid, AnEmulatedEdidListsThePanelsModes) {
  Rule("GetLCDFakeEDID");
  Add(VOX_DISPLAY_LCD).largest = Mode(1024, 768);
  Enable();
  Bytes edid(128);
  // There is no emulated block to read until the display selection has been recorded.
  EXPECT_FALSE(VoxReadDisplayEdid(vox, 0, edid));
  VoxRecordDisplaySelection(vox);
  ASSERT_TRUE(VoxReadDisplayEdid(vox, 0, edid));
  EXPECT_EQ(std::accumulate(edid.begin(), edid.end(), 0) % 256, 0);
  EXPECT_EQ(edid[10], 3);
  // Bytes 35 to 37 flag 640x480, 800x600 and 1024x768 at 60 Hz. The slots from 38 repeat them: (49
  // + 31) * 8 = 640, (69 + 31) * 8 = 800 and (97 + 31) * 8 = 1024, where 0x40 means 4:3 at 60 Hz.
  EXPECT_THAT(Bytes(&edid[35], &edid[46]), ElementsAre(0x21, 8, 0, 49, 0x40, 69, 0x40, 97, 0x40, 0, 0));
}

TEST_F(VoxEdid, Version2CountsCannotLeadOutsideTheStructure) {
  Plug(VOX_DISPLAY_DFP, sim::PanelEdid());
  EdidBuffer& edid = vox.displays[0].Edid;
  edid = {.size = 256, .version = 0x200};
  // Two little-endian words, 1024 and 768.
  std::ranges::copy(Bytes{0x00, 0x04, 0x00, 0x03}, &edid.data[118]);
  edid.data[126] = 0x03;  // Three detailed ranges
  edid.data[127] = 0xFF;  // 31 timing codes, of which 11 fit, and 7 detailed timings, of which none does
  // The ranges take 81 bytes, so the codes start at 128 + 81 = 209. The 47 bytes left hold eleven
  // codes of four bytes, and this is the last byte of the eleventh, at 252. It must be read, and
  // nothing past 255 may be.
  edid.data[128 + 81 + 10 * 4 + 3] = 72;
  EXPECT_TRUE(Lists(Mode(1024, 768, 0, 72)));
  EXPECT_FALSE(Lists(Mode(1024, 768, 0, 60)) || Lists(Mode(800, 600, 0, 72)));
}

TEST_F(VoxEdid, InstalledLimitsMustAgreeWithTheirOwnMaximum) {
  MonitorLimits limits{.maximum = {1280, 1024, 85}, .enabled = 1, .flags = 1};
  // Both entries are 1600 wide, so the height alone separates them: 1024 stays within the maximum
  // and 1200 exceeds it.
  for (auto [height, usable] : {std::pair{1024u, true}, {1200u, false}}) {
    limits.entries[0].mode = {1600, height, 60};
    registry["VOX_CRT_INFRegInfo"] = Pack(limits);
    Plug(VOX_DISPLAY_CRT, {});
    EXPECT_EQ(vox.displays[0].flags.Has(DisplayFlag::kUserLimits), usable);
  }
}

TEST_F(VoxEdid, TheDongleIsSoughtDownwardsAndTheUsersFormatsWin) {
  // Static because the callback below is a plain function pointer and cannot capture a local.
  static std::map<DongleProperty, uint8_t> written;
  DisplayObjectInterface& table = Add(VOX_DISPLAY_CV, Bytes(128, 0x27)).table;
  table.FeatureCaps |= VOX_DISPLAY_FEATURE_PROPERTY;
  // The range has its upper end in the high half and its lower end in the low half; the expected
  // 0xA0 lies between them.
  table.DongleAddressRange = 0xA6 << 16 | 0x9C;
  table.DisplayAccessProperty = [](void*, std::span<uint8_t> buffer, DongleProperty property) -> uint32_t {
    // Reading the address returns the one last set, as a real device would.
    if (property == DongleProperty::kGetAddress) buffer[0] = written[DongleProperty::kSetAddress];
    written[property] = buffer[0];
    return property == DongleProperty::kTranslateSwitches;
  };
  registry["VOX_CVDeviceData"] = Pack(CvDeviceData{0xA0, 1, 0x18, 0});
  ASSERT_TRUE(Initialize());
  EXPECT_EQ(written[DongleProperty::kSetAddress], 0xA0);
  EXPECT_EQ(written[DongleProperty::kSetSwitches], 0x27);
  EXPECT_EQ(written[DongleProperty::kSetFormats], 0x18);

  // Erased so that a second write would show. Detecting the same dongle again must not send the
  // switches anew.
  written.erase(DongleProperty::kSetSwitches);
  EXPECT_TRUE(VoxDetectDisplayByDdc(vox, vox.displays[0]));
  EXPECT_FALSE(written.contains(DongleProperty::kSetSwitches));
}

TEST_F(VoxEdid, ATvsEmulatedEdidGrowsWithItsLargestMode) {
  Plug(VOX_DISPLAY_TV, {});
  EdidBuffer& edid = vox.displays[0].Edid;
  // The second pass builds over the first block, so the sum must also come out right in a buffer
  // that is not fresh.
  for (const VoxModeRecord& largest : {Mode(800, 600), Mode(1280, 1024)}) {
    VoxBuildTvEmulatedEdid(largest, edid);
    EXPECT_EQ(std::accumulate(edid.data.begin(), edid.data.end(), 0) % 256, 0);
    EXPECT_TRUE(Lists(Mode(640, 480)) && Lists(Mode(800, 600)));
    EXPECT_EQ(Lists(Mode(1024, 768)), largest.width > 800);
  }
}

}  // namespace
}  // namespace zrv::test
