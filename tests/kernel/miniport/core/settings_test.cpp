/*
 * Checks how registry values and the bus shape the settings that the miniport hands to its
 * callers. Values are stored with SetValue, Boot() or Restart() lets the driver take them in, and
 * the results are read back by IOCTL, from the registry or from PCI configuration space. The
 * Settings tests cover switches and parameter slots. The Bus tests cover AGP rates, aperture size
 * and the capabilities that count as requested and tested.
 */
#include "common/miniport_parameters.h"
#include "tests/support/miniport_requests.h"

namespace zrv::test {
namespace {

using namespace feature;
using ::testing::ElementsAre;

using Settings = RequestTest;

TEST_F(Settings, AnEmptyRegistryGivesTheDefaults) {
  Boot();
  EXPECT_THAT(Switches().words, ElementsAre(0x400020, 0x8020005, 0x5400317, 0x32000002, 0));
  EXPECT_THAT(Request(IOCTL_ZRV_GET_SUBMISSION_PARAMETERS, {}, 24).Words(), ElementsAre(2, 0x400, 0x80000, 1, 0, 0));
  // Room for 11 bytes is filled with whole 32-bit words only, so two of them come back.
  EXPECT_EQ(Request(IOCTL_ZRV_GET_ACCELERATION_SWITCHES, {}, 11).bytes.size(), 8u);
}

TEST_F(Settings, SwitchesOverrideTheirDefaultsOnlyAsDwords) {
  SetValue("DisableDrvStretchBlt", 0);
  // Two bytes are not a dword, so this zero is ignored and the switch keeps its default, which is
  // on.
  SetValue("DisableAGPDFB", sim::RegistryValue{.data = {0, 0}});
  SetValue("DisableTiling", 7);
  // Unlike DisableDrvStretchBlt, this switch stays on although its value is a proper zero.
  SetValue("DisableUSWC", 0);
  SetValue("WmDynamicMode", static_cast<uint32_t>(-3));
  Boot();
  EXPECT_FALSE(Switches().Has(DisableDrvStretchBlt));
  EXPECT_TRUE(Switches().HasAll(DisableAGPDFB, DisableTiling, DisablePrimaryTiling, DisableUSWC));
  EXPECT_EQ(Ask<SubmissionParameters>(IOCTL_ZRV_GET_SUBMISSION_PARAMETERS).WmDynamicMode, 0u);
}

TEST_F(Settings, OpenGlFollowsTheAccelerationLevelWithoutARestart) {
  Boot();
  // Nothing is booted between the rounds, so the level has to be looked up again at each request.
  // The order makes the switch go on, off, on and off.
  for (uint32_t level : {3, 2, 5, 0}) {
    SetValue("Acceleration.Level", level);
    EXPECT_EQ(Switches().Has(DisableOpenGL), level >= 3) << level;
  }
}

TEST_F(Settings, ParameterSlotsSayWhatTheRegistryHeld) {
  SetValue("DRM_timeout", 77);
  SetValue("EmuChipFamily", sim::RegistryValue::Text("abc"));
  // Forty characters are too long for the slot. The value then counts as not found and is not cut
  // short.
  SetValue("DbgRingDumpLocation", sim::RegistryValue::Text(std::string(40, 'x')));
  Boot();
  const auto slot = [&](Parameter parameter) { return Ask<ParameterSlot>(IOCTL_ZRV_GET_PARAMETER_BLOCK, parameter); };
  EXPECT_TRUE(slot(Parameter::DRM_timeout).found);
  EXPECT_EQ(slot(Parameter::DRM_timeout).value, 77u);
  EXPECT_FALSE(slot(Parameter::Capabilities).found);
  // The type belongs to the parameter and is reported even when the registry holds no value.
  EXPECT_EQ(slot(Parameter::Capabilities).type, ParameterType::kNumber);
  EXPECT_EQ(std::u16string(slot(Parameter::EmuChipFamily).text.data()), u"abc");
  EXPECT_FALSE(slot(Parameter::DbgRingDumpLocation).found);
  EXPECT_EQ(Request(IOCTL_ZRV_GET_PARAMETER_BLOCK, Pack(54u), sizeof(ParameterSlot)).status, ERROR_INVALID_PARAMETER);
}

class Bus : public RequestTest {
 protected:
  // In an AGP capability the status register lies 4 bytes in and the command register 8 bytes in.
  static constexpr uint32_t kAdapterCommand = sim::pci::kAdapterAgpCapability + 8;
  static constexpr uint32_t kBridgeStatus = sim::pci::kBridgeAgpCapability + 4;
  static constexpr uint32_t kBridgeCommand = sim::pci::kBridgeAgpCapability + 8;

  uint32_t BusFeatures() { return Ask<ChipsetRecord>(IOCTL_ZRV_GET_CHIPSET_INFO).busFeatures.ToWord(); }
  BusCapsRecord Caps() { return Ask<BusCapsRecord>(IOCTL_ZRV_GET_MULTIMEDIA_MEMORY_INFO); }
};

TEST_F(Bus, BothEndsRunAtTheBestRateThatTheyShare) {
  struct Case {
    sim::Generation generation;
    uint32_t bridgeRates;
    uint32_t level;
    uint32_t speed;
    uint32_t commandBits;
  };
  using enum sim::Generation;
  // Bit 3 of the rates marks AGP 3.0 signalling, where bits 0 and 1 stand for 4x and 8x. Without
  // it bits 0, 1 and 2 stand for 1x, 2x and 4x. So 0xB at level 8 gives 8x with command bit 2,
  // while 0x7 at level 8 gives 4x with command bit 4.
  for (const Case& c : {Case{kG3, 0xB, 8, 8, 2}, Case{kG3, 0x9, 8, 4, 1}, Case{kG3, 0xB, 4, 4, 1},
                        Case{kG2, 0x7, 8, 4, 4}, Case{kG2, 0x3, 8, 2, 2}, Case{kG2, 0x7, 1, 1, 1}}) {
    SCOPED_TRACE(::testing::Message() << c.bridgeRates << " at level " << c.level);
    config.adapter.generation = c.generation;
    PowerOn();
    SetValue("AgpLevel", c.level);
    Pci(kHostBridge).Define(kBridgeStatus, 0x200 | c.bridgeRates);
    Boot();
    EXPECT_EQ(Dword("QVL.AGP_Speed"), c.speed);
    EXPECT_EQ(Pci(kAdapterFunction).Dword(kAdapterCommand), 0x300 | c.commandBits);
    EXPECT_EQ(Pci(kHostBridge).Dword(kBridgeCommand), 0x300 | c.commandBits);
  }
}

TEST_F(Bus, TheApertureIsAPowerOfTwoUpTo32Megabytes) {
  // 16 is taken as megabytes, 24 is rounded up to 32, and 4096 is capped at 32. The small numbers
  // differ: 0 gives 32, 3 gives 8, and 4 leaves no aperture and turns AGP off.
  for (const auto& [asked, megabytes] : {std::pair{0u, 32u}, {3, 8}, {4, 0}, {16, 16}, {24, 32}, {4096, 32}}) {
    PowerOn();
    SetValue("AgpSize", asked);
    Boot();
    EXPECT_EQ(Pool(MemoryPool::kAgp).size, megabytes * kMegabyte) << asked;
    EXPECT_EQ(Switches().Has(DisableAGP), megabytes == 0) << asked;
  }
}

TEST_F(Bus, ABridgeWithoutSideBandAddressingLeavesOnlyPci) {
  PowerOn();
  // The rates are those of a bridge that can do 8x. Only the side-band bit, 0x200, is absent, and
  // that alone rules out AGP.
  Pci(kHostBridge).Define(kBridgeStatus, 0xB);
  Boot();
  EXPECT_TRUE(Switches().HasAll(DisableAGP, DisableAGPDFB, DisableAGPTexture));
  EXPECT_EQ(BusFeatures(), 0x18u);
  EXPECT_EQ(Dword("QVL.AGP_Speed"), 3u);
}

TEST_F(Bus, TestedCapabilitiesSurviveARestart) {
  SetValue("RequestedBusCaps", 0x1F);
  SetValue("TestedBusCaps", 0x1F);
  Boot();
  Restart();
  EXPECT_EQ(Dword("RequestedBusCaps"), 0x1Fu);
  EXPECT_EQ(BusFeatures(), 0x1Fu);
  EXPECT_FALSE(Switches().HasAny(DisableEngine, DisableOpenGL));
}

TEST_F(Bus, FastWriteIsDroppedInPciMode) {
  SetValue("RequestedBusCaps", 0x15);
  SetValue("TestedBusCaps", 0x1F);
  Boot();
  // 0x15 has no 0x02, and 0x10 is then taken out of the stored request too, which leaves 0x05.
  EXPECT_EQ(Dword("RequestedBusCaps"), 0x05u);
  EXPECT_EQ(BusFeatures(), 0x18u);
  EXPECT_TRUE(Switches().HasAll(DisableAGPTexture, DisableAGPWrite));
}

TEST_F(Bus, AccelerationWaitsUntilTheUntestedCapabilitiesAreChosen) {
  SetValue("RequestedBusCaps", 0x1F);
  SetValue("TestedBusCaps", 0x05);
  SetValue("DisableD3D", 1);
  Boot();
  EXPECT_TRUE(Switches().HasAll(DisableEngine, DisableDirectDraw, DisableOpenGL, kAlphaBlendSuspended));
  BusCapsRecord choice = Caps();
  // 0x1F requested without the tested 0x05 leaves 0x1A open.
  ASSERT_EQ(choice.untested.ToWord(), 0x1Au);

  // Choosing 0x02 out of 0x1A adds it to the tested 0x05, hence the stored 0x07 below. The rest of
  // 0x1A is given up, and DisableD3D stays on because the registry asked for it.
  choice.sizeOrChoice = 0x02;
  EXPECT_EQ(Ask<BusCapsOutcome>(IOCTL_ZRV_SET_BUS_CAPS, choice), BusCapsOutcome::kAccelerated);
  EXPECT_FALSE(
      Switches().HasAny(DisableDrvBitBlt, DisableDirectDraw, DisableOpenGL, DisableTiling, kAlphaBlendSuspended));
  EXPECT_TRUE(Switches().HasAll(DisableD3D, DisableDrvStretchBlt, DisableAGPWrite, kNoFastWrite));
  EXPECT_EQ(Dword("RequestedBusCaps"), 0x07u);
  EXPECT_EQ(BusFeatures(), 0x19u);
  EXPECT_FALSE(Caps().choicePending);
}

TEST_F(Bus, OneChipsetIsRecalibratedAt8x) {
  constexpr uint32_t kCalibration = 0x70;
  Boot();
  EXPECT_EQ(Ask<uint32_t>(IOCTL_ZRV_AGP8X_CALIBRATION, 0u), 0u);

  sim::PciFunction& bridge = Pci({0, 1});
  bridge.Define(sim::pci::kId, 0x25528086);
  bridge.Define(kCalibration, 0, ~0u);
  // The low half, 30, is what the first step returns. The high half, 700, is the least number of
  // microseconds that the second step must let pass on the simulated clock.
  SetValue("QVL.AGP8XCalibrationTimerValues", 700u << 16 | 30);
  EXPECT_EQ(Ask<uint32_t>(IOCTL_ZRV_AGP8X_CALIBRATION, 0u), 30u);
  const sim::Duration before = machine().clock().Now();
  EXPECT_EQ(Tell(IOCTL_ZRV_AGP8X_CALIBRATION, kAgpCalibrationSecondStep), NO_ERROR);
  EXPECT_GE(machine().clock().Now() - before, std::chrono::microseconds(700));
  EXPECT_EQ(bridge.Dword(kCalibration), 0x200u);
}

}  // namespace
}  // namespace zrv::test
