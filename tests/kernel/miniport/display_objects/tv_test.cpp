/*
 * Drives the TV display object through its function table on a simulated chip and checks the words
 * that reach the encoder, the registry and the BIOS's scratch register. The encoder is reached in
 * three ways, each with its own set-up: mapped among the chip's registers, behind an index and a
 * data register, or in a companion chip on the video port. Registry values and BIOS tables go in
 * before the object is created, because they shape it. Show then runs a mode change and records
 * the timing that the object asks for, from which RefreshRate works out the controller's rate.
 */
#include "common/boards.h"
#include "kernel/miniport/support/chip_registers.h"
#include "tests/kernel/miniport/display_objects/object_fixture.h"

namespace zrv::test {
namespace {

using ::testing::IsEmpty;

// Bits as DisplaySetTvStandard takes them. The registry keeps another number for the same
// standard: kPal is 0x8 here and 1 in TVLastStandardSet.
constexpr uint32_t kNtsc = 0x1;
constexpr uint32_t kPal = 0x8;
constexpr uint32_t kPalM = 0x1000;
// Byte offsets, as Reg and SetReg take them: the dword index times 4. The hooks of chip() take the
// index alone.
constexpr uint32_t kScaler = 532 * 4;
constexpr uint32_t kGains = 539 * 4;
constexpr uint32_t kFlickerRise = 536 * 4;

// An encoder word by the register it is written to, for the messages of the checks below.
std::string EncoderWord(uint32_t number, uint32_t value) {
  // The first call has no room to write and just returns the length; the second fills a string of
  // exactly that size.
  std::string text(mini::DescribeTvEncoderWrite(number, value, {}), '\0');
  mini::DescribeTvEncoderWrite(number, value, text);
  return text;
}

class Tv : public ObjectTest {
 protected:
  // A registry value that a test needs has to be set before this call, since the object is made
  // here. A failed ASSERT leaves only this function, not the test that called it.
  void Create(Family family = Family::k44, uint16_t deviceId = device_id::kQvl4700) {
    config.adapter.tv = sim::TvInput::kSVideo;
    Use(family);
    info.DeviceId = deviceId;
    CreateController();
    ASSERT_THAT(CreateDisplays(TvCreateObject), testing::ElementsAre(VOX_DISPLAY_TV));
  }

  // The arrow reaches the object's function table, and data() is the object's own storage, which
  // those functions take as their first argument.
  Display& tv() { return DisplayOf(VOX_DISPLAY_TV); }

  // As VOX does it. Answers whether the encoder took the mode.
  bool Show(VoxModeRecord mode) {
    // The object asks for the controller's timing through this callback, and true grants it. It
    // captures nothing, so that it converts to a plain function pointer, and finds the fixture
    // through the last argument of DisplaySetMode.
    const auto adjust = [](void* test, uint32_t, DisplayTimingAdjust& asked) {
      static_cast<Tv*>(test)->timing = asked;
      return true;
    };
    tv()->DisplayPrepareModeChange(tv().data());
    // The && keeps DisplayEndAdjustment from running after a mode that was refused.
    return tv()->DisplaySetMode(tv().data(), mode, 0, adjust, this) && tv()->DisplayEndAdjustment(tv().data());
  }

  // Of the controller, with the totals and dividers that the object last asked for.
  double RefreshRate() {
    // The total is held in characters of 8 pixels, less one, and the low bits of clock register 9
    // add up to 7 single pixels: 131 gives 132 * 8 = 1056, or 1059 with a 3 in those bits.
    const uint32_t hTotal = (timing.hTotal + 1) * 8 + (Pll(9) & 7);
    // The 27 MHz reference times the feedback divider, over the other two dividers, is the pixel
    // clock; the size of the raster turns that into frames a second. Starting with a double keeps
    // the whole chain out of integer division.
    return 27e6 * timing.feedbackDivider / timing.referenceDivider / timing.postDivider / hTotal / (timing.vTotal + 1);
  }

  // Filled by the callback in Show, so RefreshRate means something only after a mode set that got
  // as far as asking.
  DisplayTimingAdjust timing;
};

TEST_F(Tv, NtscRunsTheEncoderAtTwelveTimesTheSubcarrier) {
  Create();
  ASSERT_TRUE(Show(Mode(640, 480)));
  // Twelve times 3.579545 MHz is about 42.95 MHz. The companion chip is expected to hold the same
  // word in its register 48.
  EXPECT_EQ(Pll(0x21), 0x1580AF16u);
}

TEST_F(Tv, TheControllerKeepsStepWithTheFieldsInEveryOfferedMode) {
  Create();
  // Each standard's bit with its field rate. One frame of the controller has to last as long as
  // one field of the TV, or the two would drift apart.
  constexpr std::pair<uint32_t, double> kFieldRates[] = {
      {kNtsc, 59.94}, {kPal, 50}, {kPalM, 59.94}, {0x10, 50}, {0x400, 59.52}};
  constexpr std::pair<uint32_t, uint32_t> kSizes[] = {{320, 200}, {400, 300}, {640, 480},
                                                      {720, 576}, {800, 600}, {1024, 768}};
  for (const auto& [standard, rate] : kFieldRates) {
    tv()->DisplayPrepareModeChange(tv().data());
    tv()->DisplaySetTvStandard(tv().data(), standard);
    for (const auto& [width, height] : kSizes) {
      SCOPED_TRACE(testing::Message() << standard << ": " << width << "x" << height);
      const bool offered = tv()->DisplayIsModeSupported(tv().data(), Mode(width, height));
      // The one pair refused is 720 by 576 under kPalM; kNtsc does offer that size. Show has to
      // refuse exactly what is not offered.
      ASSERT_EQ(offered, standard != kPalM || height != 576);
      ASSERT_EQ(Show(Mode(width, height)), offered);
      if (offered) {
        EXPECT_NEAR(RefreshRate(), rate, 0.01);
      }
    }
  }
}

TEST_F(Tv, OffersOnlyTelevisionRatesAndAllowedSizes) {
  // The test above gets 1024 by 768 without this value, so the refusal of that size below is the
  // value's doing.
  SetValue("TVDisableModes", 1);
  Create();
  const auto offers = [this](VoxModeRecord mode) { return tv()->DisplayIsModeSupported(tv().data(), mode); };
  EXPECT_TRUE(offers(Mode(640, 480, 50)));
  EXPECT_FALSE(offers(Mode(640, 480, 75)));
  EXPECT_FALSE(offers(Mode(704, 480)));
  EXPECT_FALSE(offers(Mode(1024, 768)));
}

TEST_F(Tv, DescribesTheBuiltInEncoderOfEachFamilyToVox) {
  // Every adjustment but brightness and kinds 0x2 and 0x800, with the controller shared with a CRT beside the TV.
  constexpr uint32_t kBuiltInCaps = 0xE401D7FC;
  struct Case {
    Family family;
    uint16_t deviceId;
    uint32_t settings, overscan;
    uint32_t objectFlags, sharedTypes, adjustCaps;
  };
  // The bit 0x2000 comes with the one case that sets TVEnableOverscan. The last case loses 0x4000
  // together with its object flag and the types that it could share the controller with.
  for (const Case& c : {Case{Family::k44, device_id::kQvl4700, 0, 0, 0x4, 0x50, kBuiltInCaps},
                        Case{Family::k47, device_id::kVireo7100, 0x301, 1, 0x4, 0x10, kBuiltInCaps | 0x2000},
                        Case{Family::k42, device_id::kVireo5500, 0x10301, 0, 0, 0, kBuiltInCaps & ~0x4000u}}) {
    SCOPED_TRACE(testing::Message() << "family " << static_cast<uint32_t>(c.family));
    SetValue("TVSettings", c.settings);
    SetValue("TVEnableOverscan", c.overscan);
    Create(c.family, c.deviceId);
    const DisplayObjectInterface& table = tv().table;
    EXPECT_EQ(table.Version, 1u);
    EXPECT_STREQ(table.Name, "TV_VEK");
    EXPECT_EQ(table.OutputKind, 7u);
    EXPECT_EQ(table.ObjectFlags, c.objectFlags);
    EXPECT_EQ(table.SharedTypes, c.sharedTypes);
    EXPECT_EQ(table.AdjustCaps, c.adjustCaps);
    EXPECT_EQ(table.ExtraCaps, 1u);
    EXPECT_EQ(table.FeatureCaps, 0x800Bu);
    // The next round creates a controller and a display of its own, so these have to be gone
    // first.
    ShutDown();
  }
}

TEST_F(Tv, AForcedAnswerIsRecordedWithoutTouchingTheEncoder) {
  SetValue("TVForceDetection", 1u << 28 | 1);
  Create();
  ConnectorRecord connector;
  // Taken before detection and then edited through the reference below, so it describes what
  // detection may leave: the same registers, with new scratch bits.
  std::vector<uint32_t> expected = AllRegisters();
  uint32_t& scratch = expected[8 - 4];  // The BIOS's dword 8, of the registers from dword 4 on.
  scratch = (scratch & ~0x30u) | 0x10;  // Composite found.

  EXPECT_TRUE(tv()->DisplayDetect(tv().data()));
  EXPECT_THAT(Changes(expected, AllRegisters()), IsEmpty());
  tv()->DisplayGetConnectorInfo(tv().data(), connector);
  EXPECT_EQ(connector.kind, ConnectorKind{0}) << "the output is off";
  // The forced input is reported as a connector only from here on, although detection has already
  // found it.
  tv()->DisplayEnableOutput(tv().data(), 0);
  tv()->DisplayGetConnectorInfo(tv().data(), connector);
  EXPECT_EQ(connector.kind, ConnectorKind{1});
}

TEST_F(Tv, EachStandardBitSelectsItsStandard) {
  Create();
  struct Case {
    uint32_t mask, standard, ntscJ;
    double fieldRate;
  };
  // Several bits share a number: 0x2000 and 0x80 are both kept as 1, and 0x2 and 0x4 both as 0,
  // with the flag to tell them apart. The first case raises that flag, so the second also checks
  // that it is lowered again.
  for (const Case& c : {Case{0x2, 0, 1, 59.94}, Case{0x4, 0, 0, 59.94}, Case{0x2000, 1, 0, 50}, Case{0x80, 1, 0, 50},
                        Case{0x10, 4, 0, 50}, Case{0x400, 5, 0, 59.52}, Case{0x1000, 2, 0, 59.94}}) {
    SCOPED_TRACE(testing::Message() << "mask " << c.mask);
    tv()->DisplaySetTvStandard(tv().data(), c.mask);
    EXPECT_EQ(Value("TVLastStandardSet")->AsDword(), c.standard);
    EXPECT_EQ(Value("TVNTSCJFlagStatus")->AsDword(), c.ntscJ);
    ASSERT_TRUE(Show(Mode(640, 480)));
    EXPECT_NEAR(RefreshRate(), c.fieldRate, 0.01);
  }
}

TEST_F(Tv, OffersEachAdjustmentInItsRange) {
  using Range = AdjustmentRange;
  using Query = void (*)(void*, AdjustmentRange&);
  struct Case {
    Family family;
    uint16_t deviceId;
    int32_t brightness, saturation, contrast;  // Defaults
  };
  SetValue("TVSettings", 0x301);
  // Standard number 1 is the one whose bit is 0x8, and that bit is the default which the
  // standard's range reports below.
  SetValue("TVForceStandard", 1);
  // These two values hold for all three cases, yet brightness starts at 100 only in the third; the
  // other two keep their 80.
  SetValue("TVBrightnessToMax", 1);
  SetValue("TVColorSaturationToMax", 1);
  // The built-in encoder, an indexed one, and an indexed one that the registry turns up.
  for (const Case& c : {Case{Family::k44, device_id::kQvl4700, 80, 100, 88}, Case{Family{9}, 0x1234, 80, 60, 20},
                        Case{Family{10}, 0x1234, 100, 100, 20}}) {
    SCOPED_TRACE(testing::Message() << "family " << static_cast<uint32_t>(c.family));
    // The controller library knows no family of the indexed encoders, and the ranges need no controller.
    Use(c.family);
    info.DeviceId = c.deviceId;
    ASSERT_THAT(CreateDisplays(TvCreateObject), testing::ElementsAre(VOX_DISPLAY_TV));
    const DisplayObjectInterface& table = tv().table;
    // Each range reads default, least, most, step. The number in a failure message is the place in
    // this list, counted from 0.
    const std::pair<Query, Range> kRanges[] = {
        {table.DisplayGetBrightnessRange, {c.brightness, 20, 100, 1}},
        {table.DisplayGetKind0002Range, {100, 0, 100, 1}},
        {table.DisplayGetSaturationRange, {c.saturation, 20, 100, 1}},
        {table.DisplayGetContrastRange, {c.contrast, 20, 100, 1}},
        {table.DisplayGetKind0100Range, {1, 0, 1, 1}},
        {table.DisplayGetKind0200Range, {1, 0, 3, 1}},
        {table.DisplayGetKind0400Range, {1, 0, 4, 1}},
        {table.DisplayGetKind0800Range, {c.contrast, 20, 100, 1}},
        {table.DisplayGetKind1000Range, {60, 0, 100, 1}},
        {table.DisplayGetKind2000Range, {0, 0, 1, 1}},
        {table.DisplayGetKind10000Range, {0, 0, 1, 1}},
        {table.DisplayGetTvStandardRange, {0x8, 1, 0x8, 1}},
        {table.DisplayGetSignalFormatRange, {1, 1, 7, 1}},
    };
    for (size_t i = 0; i < std::size(kRanges); ++i) {
      Range range{};
      kRanges[i].first(tv().data(), range);
      EXPECT_EQ(range, kRanges[i].second) << "query " << i;
    }
    Range horizontal{}, vertical{};
    table.DisplayGetPositionRange(tv().data(), horizontal, vertical);
    EXPECT_EQ(horizontal, (Range{0, -6, 6, 1}));
    EXPECT_EQ(vertical, (Range{0, -6, 6, 1}));
    table.DisplayGetSizeRange(tv().data(), horizontal, vertical);
    EXPECT_EQ(horizontal, (Range{0, -10, 10, 1}));
    EXPECT_EQ(vertical, (Range{0, -6, 6, 1}));
    ShutDown();
  }
}

TEST_F(Tv, TellsTheBiosEachStandardInTheCodesOfItsSet) {
  constexpr uint32_t kConfigOffset = 0x54;
  using Codes = std::vector<std::pair<uint32_t, uint32_t>>;
  constexpr std::array kMasks = {0x2u, 0x4u, 0x8u, 0x10u, 0x400u, 0x800u, 0x1000u, 0x2000u, 0x8000u};
  // One code for each bit of kMasks, in the same order. The codes of set 4 are the low four bits
  // of those of set 8, so 0x1B becomes 0x0B, and 0x10 and 0x20 both become 0. Set 1 has 0 for all
  // nine.
  const std::pair<uint32_t, Codes> kSets[] = {{8,
                                               {{kConfigOffset, 0x10},
                                                {kConfigOffset, 0x20},
                                                {kConfigOffset, 0x02},
                                                {kConfigOffset, 0x03},
                                                {kConfigOffset, 0x00},
                                                {kConfigOffset, 0x0C},
                                                {kConfigOffset, 0x01},
                                                {kConfigOffset, 0x0A},
                                                {kConfigOffset, 0x1B}}},
                                              {4,
                                               {{kConfigOffset, 0x00},
                                                {kConfigOffset, 0x00},
                                                {kConfigOffset, 0x02},
                                                {kConfigOffset, 0x03},
                                                {kConfigOffset, 0x00},
                                                {kConfigOffset, 0x0C},
                                                {kConfigOffset, 0x01},
                                                {kConfigOffset, 0x0A},
                                                {kConfigOffset, 0x0B}}},
                                              {1, Codes(kMasks.size(), {kConfigOffset, 0})}};
  for (const auto& [set, codes] : kSets) {
    SCOPED_TRACE(testing::Message() << "set " << set);
    config.adapter.tv = sim::TvInput::kSVideo;
    Use(Family::k44);
    info.DeviceId = device_id::kQvl4700;
    // The service block that the header names after its signature.
    PointHeader(58, '$' | 'T' << 8);
    // The low byte of a word comes first, so the header's bytes 58 to 61 read $, T, V, S.
    PointHeader(60, 'V' | 'S' << 8);
    // The byte at 5 holds the set, less one, in its top three bits: set 8 gives 7 << 5 = 0xE0. The
    // byte after it names the place in PCI configuration space that the codes go to.
    PointHeader(62, AddBiosTable(Table().At(5).Bytes({(set - 1) << 5, kConfigOffset})));
    CreateController();
    ASSERT_THAT(CreateDisplays(TvCreateObject), testing::ElementsAre(VOX_DISPLAY_TV));

    for (uint32_t mask : kMasks) tv()->DisplaySetTvStandard(tv().data(), mask);
    // One write is due for each standard, even where two in a row share a code, as 0x2 and 0x4 do
    // in set 4.
    EXPECT_EQ(pciConfigWrites, codes);
    EXPECT_THAT(biosCalls, testing::IsEmpty());
    // The list belongs to the fixture and would carry this set's writes into the next round.
    pciConfigWrites.clear();
    ShutDown();
  }
}

TEST_F(Tv, DetectionTellsTheInputsApartAndLeavesOnlyItsAnswerBehind) {
  for (const auto& [family, deviceId] : {std::pair{Family::k44, device_id::kQvl4700},
                                         {Family::k47, device_id::kVireo7100},
                                         {Family::k42, device_id::kVireo5500}}) {
    SetValue("TVSettings", 0x301);
    Create(family, deviceId);
    for (const auto& [input, scratch] :
         {std::pair{sim::TvInput::kComposite, 0x10u}, {sim::TvInput::kSVideo, 0x20u}, {sim::TvInput::kNone, 0u}}) {
      // The input changes under a live object. None comes last, right after S-Video has left 0x20
      // behind, so an answer that was not cleared would show.
      adapter().outputs().ConnectTv(input);
      // Sensing a load means driving the DAC, so both words are kept here and must read the same
      // once detection is over.
      const uint32_t control = Reg(0x800), dac = Reg(0x88C);
      EXPECT_EQ(tv()->DisplayDetect(tv().data()), scratch != 0);
      EXPECT_EQ(Reg(0x20) & 0x30, scratch);
      EXPECT_EQ(Reg(0x800), control);
      EXPECT_EQ(Reg(0x88C), dac);
    }
    ShutDown();
  }
}

TEST_F(Tv, APowerBlockThatTheBoardHoldsOffLeavesNothingToDetect) {
  constexpr uint32_t kClaim = 102 * 4, kDrive = 104 * 4, kInput = 105 * 4;
  config.adapter.tv = sim::TvInput::kSVideo;
  Use(Family::k44);
  info.DeviceId = device_id::kQvl4700;
  // The BIOS marks the power block as one that the board may switch.
  PointHeader(56, AddBiosTable(Table().Words({0x1})));
  CreateController();
  ASSERT_THAT(CreateDisplays(TvCreateObject), testing::ElementsAre(VOX_DISPLAY_TV));

  // Detection itself records 0x10, 0x20 or 0, so a 0x30 that is still there afterwards proves that
  // nothing was recorded.
  SetReg(0x20, 0x30);  // What an earlier detection recorded.
  // With this bit set the board holds the block off. Detection then answers no, but must neither
  // claim nor drive the pin nor replace the recorded answer, since it has tested nothing.
  SetReg(kInput, 0x4);
  const uint32_t claim = Reg(kClaim), drive = Reg(kDrive);
  EXPECT_FALSE(tv()->DisplayDetect(tv().data()));
  EXPECT_EQ(Reg(0x20) & 0x30, 0x30u);
  EXPECT_EQ(Reg(kClaim), claim);
  EXPECT_EQ(Reg(kDrive), drive);

  SetReg(kInput, 0);
  EXPECT_TRUE(tv()->DisplayDetect(tv().data())) << "a block that is on is tested as usual";
  EXPECT_EQ(Reg(0x20) & 0x30, 0x20u);
}

TEST_F(Tv, DetectionGivesUpOnComparatorsThatNeverMakeUpTheirMind) {
  constexpr uint32_t kDacSource = 0x888 / 4, kDac = 0x88C / 4;
  constexpr uint32_t kHighLevel = 0x31E6667, kLevelTrips = 0x20, kBothInputs = 3u << 30;
  SetValue("TVSettings", 0x301);
  Create(Family::k42, device_id::kVireo5500);
  // Each sample raises the level once; two samples in four find a load, so the vote is always tied.
  int samples = 0, reads = 0;
  // A write of the high level counts as one sample. Samples 1, 4 and 5 read back a load on both
  // inputs, 2 and 3 read none, and so on, which keeps yes and no level.
  chip().OnWrite(kDacSource, [&](const sim::RegisterWrite& write) { samples += write.value == kHighLevel; });
  chip().OnRead(kDac, [&] {
    ++reads;
    return chip().Stored(kDac) | kLevelTrips | (samples % 4 < 2 ? kBothInputs : 0);
  });
  EXPECT_FALSE(tv()->DisplayDetect(tv().data()));
  // Detection has to try for a good while, over 100 samples, and still come to an end; a loop that
  // held out for a majority would read for ever.
  EXPECT_GT(samples, 100);
  EXPECT_LT(reads, 10'000);
}

TEST_F(Tv, EachStandardHasItsLevelsOnTheBuiltInEncoder) {
  // Of the encoder's registers 128 to 133, where the chip maps them.
  constexpr uint32_t kModulator = 540 * 4, kBurst = 541 * 4, kLineCode = 542 * 4, kSyncLevels = 544 * 4;
  struct Case {
    uint32_t mask;
    uint32_t modulator, burst, lineCode, syncLevels, syncLevels2, gainScale;
  };
  Create();
  // NTSC-J first, so that what it leaves behind would show in the standards after it.
  for (const Case& c : {Case{0x2, 0x68BB3B8E, 0x191, 0x1C, 0x4D8D2D2D, 0xB7DA, 280},
                        Case{kPal, 0x68BB3BCE, 0x3E01B2, 0x58, 0x4D8D3030, 0xB0CF, 256},
                        Case{kPalM, 0x68BB46CE, 0x3E01A0, 0x1C, 0x4D8D382D, 0xB7DA, 256},
                        Case{0x400, 0x68BB46CE, 0x3E01B8, 0x1C, 0x3F7F382D, 0xB7CF, 256},
                        Case{0x1, 0x68BB468E, 0x191, 0x1C, 0x4D8D382D, 0xB7DA, 256}}) {
    SCOPED_TRACE(testing::Message() << "mask " << c.mask);
    tv()->DisplaySetTvStandard(tv().data(), c.mask);
    ASSERT_TRUE(Show(Mode(640, 480)));
    // The second byte of this word is the black level: 0x3B for 0x2 and kPal, 0x46 for the other
    // three.
    EXPECT_EQ(Reg(kModulator), c.modulator);
    EXPECT_EQ(Reg(kBurst), c.burst);
    EXPECT_EQ(Reg(kLineCode), c.lineCode);
    EXPECT_EQ(Reg(kLineCode + 4), 0u);
    EXPECT_EQ(Reg(kSyncLevels), c.syncLevels);
    EXPECT_EQ(Reg(kSyncLevels + 4), c.syncLevels2);
    // The upper half is the gain of the saturation and the lower that of the contrast; the test of
    // unfiltered video below halves the upper one alone.
    EXPECT_EQ(Reg(kGains), c.gainScale << 16 | c.gainScale) << "full saturation and a contrast above the middle";
  }
}

TEST_F(Tv, EachLateChipRunsItsDacsAtItsOwnTrim) {
  constexpr uint32_t kDac = 547 * 4;
  struct Case {
    Family family;
    uint16_t deviceId;
    uint32_t standard, trim, trimMask;
  };
  // Family 6 sets only the trim's upper half.
  for (const Case& c : {Case{Family::k44, device_id::kQvl4700, kNtsc, 0x68, 0xFF},
                        Case{Family::k47, device_id::kVireo7100, kNtsc, 0x67, 0xFF},
                        Case{Family::k47, device_id::kVireo7100, kPal, 0x68, 0xFF},
                        Case{Family::k42, device_id::kVireo5500, kNtsc, 0x68, 0xFF},
                        Case{Family::k22, device_id::kVireo3100, kNtsc, 0x88, 0xFF},
                        Case{Family::k6, device_id::kVireo4100, kNtsc, 0x40, 0xF0}}) {
    SCOPED_TRACE(testing::Message() << "family " << static_cast<uint32_t>(c.family) << ", standard " << c.standard);
    SetValue("TVSettings", 0x301);
    Create(c.family, c.deviceId);
    // The standard goes in before the mode because the trim can depend on it: family k47 takes
    // 0x67 for kNtsc and 0x68 for kPal.
    tv()->DisplaySetTvStandard(tv().data(), c.standard);
    ASSERT_TRUE(Show(Mode(640, 480)));
    const uint32_t dac = Reg(kDac);
    // The trim is the third byte of the word. Under a mask of 0xF0 its lower half may hold
    // anything.
    EXPECT_EQ(dac >> 16 & c.trimMask, c.trim);
    // All channels on, the TV's output mode, running and comparing, without the sleep bits.
    EXPECT_EQ(dac & 0x0700035E, 0x112u);
    ShutDown();
  }
}

TEST_F(Tv, UnfilteredVideoOverridesTheUsersPictureUntilItEnds) {
  Create();
  ASSERT_TRUE(Show(Mode(640, 480)));
  tv()->DisplaySetSaturation(tv().data(), 50);
  const uint32_t gains = Reg(kGains), filter = Reg(kFlickerRise);
  // Half the saturation is half the upper gain, 256 * 50 / 100 = 128, and the contrast keeps its
  // 256.
  EXPECT_EQ(gains, 128u << 16 | 256);

  tv()->DisplaySetKind10000(tv().data(), 1);
  // Asked for while the override runs, so the register has to stay at the override's own gains,
  // 288 and 320.
  tv()->DisplaySetSaturation(tv().data(), 20);
  EXPECT_EQ(Reg(kGains), 0x1200140u);
  // The controller runs 525 lines here, held less one.
  EXPECT_EQ(timing.vTotal, 524);
  EXPECT_NE(Reg(kFlickerRise), filter);

  tv()->DisplaySetKind10000(tv().data(), 0);
  // The gains return to the 50 % set before the override; the 20 % asked for in the meantime does
  // not show up even now.
  EXPECT_EQ(Reg(kGains), gains);
  EXPECT_EQ(Reg(kFlickerRise) >> 16, filter >> 16);
}

TEST_F(Tv, EveryPositionAndSizeCanBeShown) {
  Create();
  for (uint32_t standard : {kNtsc, kPal}) {
    tv()->DisplaySetTvStandard(tv().data(), standard);
    ASSERT_TRUE(Show(Mode(800, 600)));
    // The increment at click 0 is what both steps are measured against: it has to fall for 6 and
    // must not fall for -6.
    tv()->DisplaySetSize(tv().data(), 0, 0);
    const uint32_t increment = Reg(kScaler) & 0xFFF;
    // Six clicks are the end of both position ranges and of the vertical size. The horizontal size
    // goes on to 10, which a test of its own covers below.
    for (int32_t step : {-6, 6}) {
      tv()->DisplaySetPosition(tv().data(), step, step);
      tv()->DisplaySetSize(tv().data(), step, step);
      EXPECT_EQ((Reg(kScaler) & 0xFFF) < increment, step > 0) << "a wider picture takes fewer pixels a tick";
      // Preparing and ending a change without a new DisplaySetMode between them must accept the
      // moved and resized picture.
      tv()->DisplayPrepareModeChange(tv().data());
      EXPECT_TRUE(tv()->DisplayEndAdjustment(tv().data()));
    }
  }
}

TEST_F(Tv, ALateChipsEncoderStartsItsLineAtTheControllersSync) {
  constexpr uint32_t kLineStart = 518 * 4, kFirstControllerSync = 129 * 4;
  for (const auto& [family, deviceId, start] :
       {std::tuple{Family::k44, device_id::kQvl4700, 656u - 21}, {Family::k47, device_id::kVireo7100, 656u - 21 + 2}}) {
    SCOPED_TRACE(testing::Message() << "family " << static_cast<uint32_t>(family));
    SetValue("TVSettings", 0x301);
    Create(family, deviceId);
    // Show sets no mode on the controller, so the sync start that the encoder has to follow is put
    // there by hand. The line then starts at 656 - 21 = 635 for family k44 and two later for k47.
    SetReg(kFirstControllerSync, 656);
    ASSERT_TRUE(Show(Mode(640, 480)));
    EXPECT_EQ(Reg(kLineStart), start);
    ShutDown();
  }
}

TEST_F(Tv, TheWidthOfThePictureStaysWithinItsLimits) {
  Create();
  ASSERT_TRUE(Show(Mode(640, 480)));
  // The increment for a picture of 82 %, 88 %, 98 %, 100 % and 102 % of the active line, two percent a click.
  for (const auto& [click, increment] :
       {std::pair{-10, 1391u}, {-3, 1391u}, {0, 1299u}, {5, 1172u}, {6, 1149u}, {10, 1126u}}) {
    // Click 0 is 88 %, so -3 is 82 %, and 10 would be 108 % but stops at 102 %, just as -10 stops
    // at 82 %. The increment shrinks as the picture grows: 1149 * 100 / 102 = 1126.
    tv()->DisplaySetSize(tv().data(), click, 0);
    EXPECT_EQ(Reg(kScaler) & 0xFFF, increment) << click;
  }
}

TEST_F(Tv, AStandardIsKeptWhereTheBiosAndTheNextStartFindIt) {
  SetValue("TVContrastDefaultPAL", 70);
  Create();
  // The answer is 1 when the standard changes and 2 when it was already set.
  EXPECT_EQ(tv()->DisplaySetTvStandard(tv().data(), kPal), 1u);
  EXPECT_EQ(tv()->DisplaySetTvStandard(tv().data(), kPal), 2u);
  EXPECT_EQ(Value("TVLastStandardSet")->AsDword(), 1u);

  // A second object on the same registry stands for the next start. It has to come up in PAL
  // without being told, and with the contrast default that belongs to PAL.
  Display again;
  ASSERT_TRUE(TvCreateObject(service(), again.data(), info, again.table));
  AdjustmentRange range;
  again->DisplayGetTvStandardRange(again.data(), range);
  EXPECT_EQ(range.defaultValue, static_cast<int32_t>(kPal));
  again->DisplayGetContrastRange(again.data(), range);
  EXPECT_EQ(range.defaultValue, 70);
}

TEST_F(Tv, AnUnusableDescriptionMakesNoObject) {
  Create();
  const auto creates = [this] {
    // Each try makes an object of its own and drops it, so the fixture's TV is left out of it.
    Display display;
    return TvCreateObject(service(), display.data(), info, display.table);
  };
  // The BIOS stays patched for the rest of the test, so the answers below turn on the registry.
  // The values pile up: the last try has the settings 0x101 together with the forced standard 4.
  PatchBios(50, 1, Table().Words({0}));
  EXPECT_FALSE(creates());
  SetValue("TVSettings", 0x301);
  EXPECT_TRUE(creates()) << "settings from the registry need no BIOS table";
  SetValue("TVSettings", 0x501);
  EXPECT_FALSE(creates());
  SetValue("TVSettings", 0x101);
  SetValue("TVForceStandard", 4);
  EXPECT_FALSE(creates());
}

TEST_F(Tv, AForcedStandardBeyondTheTimingTablesRunsAsPal) {
  SetValue("TVSettings", 0x301);
  // Unlike the 4 under settings 0x101 in the test above, this number still makes an object.
  SetValue("TVForceStandard", 7);
  Create();
  ASSERT_TRUE(Show(Mode(640, 480)));
  EXPECT_NEAR(RefreshRate(), 50, 0.01);
}

TEST_F(Tv, TheRegisterDumpNeedsItsWholeReply) {
  Create();
  // 41 dwords are 164 bytes, so a reply of 163 is one byte short and is turned down with 5. The
  // first dword of a full reply gives its size in bytes.
  std::array<uint32_t, 41> dump{};
  const auto reply = std::as_writable_bytes(std::span(dump));
  EXPECT_EQ(tv()->DisplayPrivateQuery(tv().data(), {}, reply.first(163)), 5u);
  EXPECT_EQ(tv()->DisplayPrivateQuery(tv().data(), {}, reply), 0u);
  EXPECT_EQ(dump.front(), 164u);
  EXPECT_EQ(dump.back(), 44u);
}

// An encoder reached through the chip's index and data registers, on a board whose family gets a number of its own.
TEST_F(Tv, AnIndexedEncoderIsProgrammedWithTheWordsOfItsRegisterModel) {
  constexpr uint32_t kIndex = 285, kData = 295;
  SetValue("TVSettings", 0x301);
  Use(Family{9});
  info.DeviceId = 0x1234;
  std::map<uint32_t, uint32_t> encoder;
  // The low byte of the index register picks the encoder register that the data register reaches.
  // Returning a reference serves reads and writes alike, and the map answers 0 for a register that
  // was never written.
  const auto selected = [&]() -> uint32_t& { return encoder[chip().Stored(kIndex) & 0xFF]; };
  // Both hooks are in place before the object is created, so that its first access already meets
  // this encoder.
  chip().OnRead(kData, [&] { return selected(); });
  chip().OnWrite(kData, [&](const sim::RegisterWrite& write) { selected() = write.value; });
  ASSERT_THAT(CreateDisplays(TvCreateObject), testing::ElementsAre(VOX_DISPLAY_TV));
  ASSERT_TRUE(Show(Mode(640, 480)));

  // The indexed encoders' NTSC levels, and brightness 100 at contrast 0.
  const std::pair<uint32_t, uint32_t> kWords[] = {
      {18, 4},          {20, 0},      {33, 639},   {34, 640}, {38, 479},  {40, 1}, {114, 0x10400000},
      {128, 0x83A44AC}, {129, 0x191}, {130, 0x18}, {131, 0},  {144, 0xF}, {176, 0}};
  for (const auto& [reg, value] : kWords) EXPECT_EQ(encoder[reg], value) << EncoderWord(reg, encoder[reg]);
  EXPECT_EQ(encoder[113] & 0xFFFFFF, 0x90513u);
}

// What a mode set writes through the chip's window onto an indexed encoder reads as the encoder registers it reaches.
TEST_F(Tv, AnIndexedEncodersWritesAreNamedByTheRegistersTheyReach) {
  constexpr uint32_t kIndex = 285, kData = 295;
  SetValue("TVSettings", 0x301);
  Use(Family{9});
  info.DeviceId = 0x1234;
  mini::RegisterWriteDescriber describer;
  std::vector<std::string> writes;
  // One describer has to see the writes to both registers in their order, because it names a data
  // write by the index that it saw last. Just the data writes are kept for the checks.
  const auto describe = [&](const sim::RegisterWrite& write) {
    const mini::ChipRegister reg = mini::DwordRegister(write.index);
    std::string text(describer.Describe(reg, write.value, {}), '\0');
    describer.Describe(reg, write.value, text);
    if (write.index == kData) writes.push_back(text);
  };
  chip().OnWrite(kIndex, describe);
  chip().OnWrite(kData, describe);
  ASSERT_THAT(CreateDisplays(TvCreateObject), testing::ElementsAre(VOX_DISPLAY_TV));
  ASSERT_TRUE(Show(Mode(640, 480)));

  EXPECT_THAT(writes, testing::Contains("tv_encoder::kHDisplay: HDisplay=0x27f"));
  EXPECT_THAT(writes, testing::Contains("tv_encoder::kVDisplay: VDisplay=0x1df"));
  // This is 0x83A44AC, the word that the test above expects in register 128, with the black level
  // 0x44 and the blank level 0x3a as its second and third bytes.
  EXPECT_THAT(writes, testing::Contains("tv_encoder::modulator::kRegister: LumaA=0x0 ChromaA=0x0 ChromaB=0x0 LumaB=0x1 "
                                        "Pal=0x0 SecondSetup=0x1 BlackLevel=0x44 BlankLevel=0x3a Bypass=0x0 LumaC=0x0 "
                                        "LumaFilter=0x0 unnamed=0x800000c"));
  EXPECT_THAT(writes, testing::Contains("tv_encoder::program_control::kRegister: Write Address=0x1ff"));
}

// An encoder in a chip of its own, reached through the address and data registers of the video
// port. UseBoard alone gives a board on which nothing answers; Connect puts the chip on the port.
class TvCompanion : public Tv {
 protected:
  static constexpr uint32_t kChannel2 = 2 << 14;

  void UseBoard() {
    SetValue("TVSettings", 0x301);
    Use(Family::k5);
    info.DeviceId = device_id::kVireo5200;
  }
  // The chip answers on the second channel of the video port.
  void Connect() {
    // The one entry is the chip's identity at the start of its channel, device in the upper half
    // and vendor in the lower. Other addresses read as 0 until they are written.
    port = {{kChannel2, uint32_t{device_id::kTvCompanion} << 16 | kPciVendorId}};
    // Bit 0x2000 is dropped, so an address with it and one without it reach the same entry.
    const auto addressed = [this]() -> uint32_t& { return port[chip().Stored(32) & ~0x2000]; };
    // The hooks hold copies of addressed, because they are called long after this function and its
    // locals are gone.
    chip().OnRead(33, [=] { return addressed(); });
    chip().OnWrite(33, [=](const sim::RegisterWrite& write) { addressed() = write.value; });
  }
  // An encoder register lies at four times its number within the channel: 48 is at 0x8000 | 0xC0 =
  // 0x80C0.
  uint32_t& Port(uint32_t index) { return port[kChannel2 | index * 4]; }

  std::map<uint32_t, uint32_t> port;
};

TEST_F(TvCompanion, IsFoundOnItsChannelAndProgrammedOverThePort) {
  UseBoard();
  // The same board before Connect: with no chip on the port, no object may be made.
  EXPECT_THAT(CreateDisplays(TvCreateObject), testing::IsEmpty());
  Connect();
  ASSERT_THAT(CreateDisplays(TvCreateObject), testing::ElementsAre(VOX_DISPLAY_TV));

  ASSERT_TRUE(Show(Mode(640, 480)));
  EXPECT_EQ(Port(48), 0x1580AF16u);
  EXPECT_EQ(Port(33), 639u);
  EXPECT_NE(Port(80), 0u);
  EXPECT_NEAR(RefreshRate(), 59.94, 0.01);
}

TEST_F(TvCompanion, IsProgrammedWithTheWordsOfItsRegisterModel) {
  UseBoard();
  Connect();
  ASSERT_THAT(CreateDisplays(TvCreateObject), testing::ElementsAre(VOX_DISPLAY_TV));
  ASSERT_TRUE(Show(Mode(640, 480)));

  // The NTSC levels and the clocks and link of an encoder that makes its own clocks, at 640 x 480.
  const std::pair<uint32_t, uint32_t> kWords[] = {{18, 1},
                                                  {19, 0x29},
                                                  {20, 0x20},
                                                  {33, 639},
                                                  {35, 640 - 1 + 12},
                                                  {38, 479},
                                                  {40, 1},
                                                  {45, 648},
                                                  {46, 0},
                                                  {47, 0x10000000},
                                                  {50, 0xACAC18},
                                                  {64, 15},
                                                  {65, 0x1000000},
                                                  {114, 16u << 24},
                                                  {120, 0x505},
                                                  {121, 388 << 16 | 1555},
                                                  {122, 256 << 16 | 256},
                                                  {128, 0x68BB468C},
                                                  {129, 0x191},
                                                  {130, 0x1C},
                                                  {131, 0},
                                                  {132, 0x4D8D382D},
                                                  {133, 0xB7DD},
                                                  {144, 0xF},
                                                  {228, 0},
                                                  {232, 0},
                                                  {233, 0}};
  // The words in 129, 130 and 132 are those of the built-in encoder under kNtsc, while 128 and 133
  // differ from it in their low bits, so the two lists cannot be merged.
  for (const auto& [reg, value] : kWords) EXPECT_EQ(Port(reg), value) << EncoderWord(reg, Port(reg));
  // Pixel repeat 3 beside the prescaler's base, and the increment for 88 % of the active line.
  EXPECT_EQ(Port(113) & 0xFFFFFF, 0xB0513u);
}

TEST_F(TvCompanion, TakesOverTheModeThatTheBiosLeftRunning) {
  UseBoard();
  // 800x600 in a raster of 1056 by 628, as the controller runs it.
  SetReg(0x200, (800 / 8 - 1) << 16 | (1056 / 8 - 1));
  // Sizes are held less one, the visible part above the total: 599 << 16 | 627 here, and 99 << 16
  // | 131 in the register before, which counts in 8 pixels. Both are in place before the object is
  // created, as the BIOS would leave them.
  SetReg(0x208, (600 - 1) << 16 | (628 - 1));
  Connect();
  ASSERT_THAT(CreateDisplays(TvCreateObject), testing::ElementsAre(VOX_DISPLAY_TV));

  // Before any mode set the encoder is reprogrammed for what runs, and a mode this wide is taken without decimation.
  tv()->DisplaySetSize(tv().data(), 0, 0);
  EXPECT_EQ(Port(33), 799u);
  // The test above finds 1 in this register for a picture 640 wide.
  EXPECT_EQ(Port(18), 0u);
  EXPECT_EQ(Port(35), 800u + 12);
}

}  // namespace
}  // namespace zrv::test
