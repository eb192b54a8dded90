/*
 * Drives the reset, power-state and resume calls of bran against a simulated chip and checks what
 * they leave in its registers. A test describes the board in config, Start() initializes the chip
 * and its memory controller, and the test then makes the call in question. Results are read back
 * through chip() and Pll(), while OnRead and OnWrite hooks fake a busy engine or look at the
 * clocks at the moment of a write. BranSetPowerState has to run before the simulated loss of
 * power, because BranResume puts back what was saved then.
 */
#include "common/boards.h"
#include "platform/adapter/memory_controller.h"
#include "tests/kernel/miniport/bran/bran_fixture.h"

namespace zrv::test {
namespace {

using namespace mini;
using ::testing::ElementsAre;

constexpr uint32_t kBiosScratch0 = 4;
constexpr uint32_t kBusControl = 12;
constexpr uint32_t kCrtcControl = 20;
constexpr uint32_t kSoftReset = 60;
constexpr uint32_t kEngineStatus = 912;
constexpr uint32_t kEngineScratch0 = 1400;
constexpr uint32_t kPipeSelect = 4274;
constexpr uint32_t kEngineClock = 13;

class BranRunning : public BranTest {
 protected:
  // A failed ASSERT returns from this helper only, so the calling test carries on with a chip that
  // is not set up.
  void Start() {
    ASSERT_EQ(DescribeAndInitialize(), kSuccess);
    ASSERT_EQ(BranSetupMemoryController(bran), kSuccess);
  }

  // No shipping board has dynamic clocks, but the sequences for them are there.
  void StartMobileChip() {
    config = {.generation = Generation::kG2, .deviceId = device_id::kRoamer5500};
    Start();
    bran.chip.capabilities[2] |= 1;
  }

  std::vector<uint32_t> ClockRegisters() { return {Pll(8), Pll(13), Pll(18), Pll(31), Pll(45), Pll(52), Pll(53)}; }
};

TEST_F(BranRunning, BusAndPipesAreSetUpForTheChip) {
  const struct {
    sim::AdapterConfig config;
    uint32_t busControl, pipes;
  } kCases[] = {{{.generation = Generation::kG1}, 0x5133A1A0, 0},
                {{.generation = Generation::kG2, .bus = sim::BusKind::kPci}, 0x5133A180, 0},
                {{.generation = Generation::kG3}, 0x5133A2A0, 3},
                {{.deviceId = device_id::kQvl4300}, 0x5133A2A0, 1}};
  for (const auto& each : kCases) {
    config = each.config;
    Start();
    EXPECT_EQ(chip().Read(kBusControl), each.busControl) << &each - kCases;
    EXPECT_EQ(chip().Read(kPipeSelect), each.pipes) << &each - kCases;
    EXPECT_EQ(chip().function().Dword(sim::pci::kHeader) >> 8 & 0xFF, 0xFF);
  }
}

TEST_F(BranRunning, TheResetPulseComesWhileTheClocksAreForced) {
  constexpr uint32_t kGated = 0x0F6E'0000;
  for (const auto& [generation, blocks] :
       {std::pair{Generation::kG1, 0x25u}, {Generation::kG2, 0x79u}, {Generation::kG3, 0x21u}}) {
    config.generation = generation;
    Start();
    std::vector<uint32_t> pulse;
    // The hook runs inside the register write, so it sees the clock bits during the pulse and not
    // just after it. The pulse is exactly two writes: the generation's block mask, then 0.
    chip().OnWrite(kSoftReset, [&](const sim::RegisterWrite& write) {
      EXPECT_EQ(Pll(kEngineClock) & kGated, kGated);
      pulse.push_back(write.value);
    });
    ASSERT_EQ(BranResetEngine(bran), kSuccess);
    EXPECT_THAT(pulse, ElementsAre(blocks, 0));
    EXPECT_EQ(Pll(kEngineClock) & kGated, 0);
  }

  // With this value set, the same bits must stay on once the reset is over, where the loop above
  // expects them cleared.
  registry[u"DisableDynamicEnableMode"] = 1;
  Start();
  ASSERT_EQ(BranResetEngine(bran), kSuccess);
  EXPECT_EQ(Pll(kEngineClock) & kGated, kGated);
}

TEST_F(BranRunning, AHungEngineFailsEverythingButAResetThatCuresIt) {
  Start();
  bool hung = true;
  chip().OnRead(kEngineStatus, [&] { return hung ? 1u << 31 : 0; });
  EXPECT_EQ(BranSetupMemoryController(bran), kFailed);
  EXPECT_EQ(BranSetPowerState(bran, BranPowerState::kOff), kFailed);
  EXPECT_EQ(BranResetEngine(bran), kFailed);

  // The reset has to write the register although the engine is busy, and judge success by the
  // status it reads afterwards. A check that gave up before the write would never clear the flag.
  chip().OnWrite(kSoftReset, [&](const sim::RegisterWrite&) { hung = false; });
  EXPECT_EQ(BranResetEngine(bran), kSuccess);
}

TEST_F(BranRunning, ResumeBringsBackAChipThatLostItsPower) {
  config.hostBridgeId = 0x7190'8086;
  Start();
  chip().Write(kBiosScratch0, 0x1234);
  chip().Write(kEngineScratch0 + 5, 0x5678);
  const uint32_t dividers = Pll(0x0A);
  const uint32_t command = chip().function().Dword(sim::pci::kCommand);

  ASSERT_EQ(BranSetPowerState(bran, BranPowerState::kOff), kSuccess);
  machine->adapter().LosePower();
  // The cleared command word imitates a PCI function that answers no memory or I/O cycles, so
  // resume has to restore configuration space before it can reach the registers.
  chip().function().Write(sim::pci::kCommand, Pack(uint16_t{0}));
  ASSERT_EQ(BranResume(bran), kSuccess);

  EXPECT_EQ(chip().function().Dword(sim::pci::kCommand), command);
  EXPECT_EQ(chip().Read(kBiosScratch0), 0x1234);
  EXPECT_EQ(chip().Read(kEngineScratch0 + 5), 0x5678);
  EXPECT_EQ(chip().Read(kBusControl), 0x5133A2A0);
  EXPECT_EQ(Pll(0x0A), dividers);
  EXPECT_EQ(chip().Reach(location, ~0u).size(), 128 * kMegabyte);

  // What was saved is used once.
  chip().Write(kBiosScratch0, 0x4321);
  ASSERT_EQ(BranResume(bran), kSuccess);
  EXPECT_EQ(chip().Read(kBiosScratch0), 0x4321);
}

TEST_F(BranRunning, LoweredClocksComeBackEvenAfterTwoStatesInARow) {
  constexpr uint32_t kControllerOn = 1u << 25;
  constexpr uint32_t kMemoryClockFast = 1u << 24;
  StartMobileChip();
  ASSERT_EQ(BranResetEngine(bran), kSuccess);
  // A reference, so the later checks see the current value of the register and not a copy.
  uint32_t& memoryControl = chip().Get<sim::MemoryController>().Indirect(12);
  memoryControl = kMemoryClockFast | 0x18;
  bran.chip.capabilities[3] |= 1u << 2;
  chip().Write(kCrtcControl, kControllerOn);
  const std::vector<uint32_t> running = ClockRegisters();

  ASSERT_EQ(BranSetPowerState(bran, BranPowerState::kSuspend), kSuccess);
  EXPECT_NE(ClockRegisters(), running);
  EXPECT_EQ(memoryControl & kMemoryClockFast, 0);
  EXPECT_EQ(chip().Read(kCrtcControl) & kControllerOn, 0);

  // The clocks are already lowered here. If this second call saved them again, resume would bring
  // back the low values instead of those in running.
  ASSERT_EQ(BranSetPowerState(bran, BranPowerState::kOff), kSuccess);
  ASSERT_EQ(BranResume(bran), kSuccess);
  EXPECT_EQ(ClockRegisters(), running);
  EXPECT_EQ(memoryControl, kMemoryClockFast | 0x18);
}

}  // namespace
}  // namespace zrv::test
