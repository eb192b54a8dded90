/*
 * Builds a simulated machine around an adapter and gives BRAN callbacks that reach its PCI
 * configuration space, BIOS image and clock, and the test's own registry map. PowerOn makes the
 * machine from `config` and then refills `parameters` and `bran`; Describe adds BranInitialize,
 * and InitializeChip runs the stage after it. Changes to `config` therefore count only from the
 * next PowerOn, while changes to the parameters, the instance or the chip have to follow it.
 */
#include "tests/kernel/miniport/bran/bran_fixture.h"

#include <algorithm>

namespace zrv::test {
namespace {

constexpr uint32_t kAdapterBus = 1;
constexpr uint32_t kSpareRoom = 0x1000;

// Reports success whatever was transferred, so a short transfer shows only in `moved`.
mini::BranStatus ReadConfig(uint32_t bus, uint32_t slot, uint32_t offset, void* buffer, uint32_t length,
                            uint32_t& moved) {
  moved = HalGetBusDataByOffset(PCIConfiguration, bus, slot, buffer, offset, length);
  return kSuccess;
}

mini::BranStatus WriteConfig(uint32_t bus, uint32_t slot, uint32_t offset, const void* buffer, uint32_t length,
                             uint32_t& moved) {
  moved = HalSetBusDataByOffset(PCIConfiguration, bus, slot, const_cast<void*>(buffer), offset, length);
  return kSuccess;
}

}  // namespace

// The lambdas capture nothing. The registry callback finds the fixture through `owner`, which
// PowerOn sets to this object.
mini::BranCallbacks BranTest::Callbacks() {
  return {
      .readPciConfig = ReadConfig,
      .writePciConfig = WriteConfig,
      .readOwnConfig = [](void*, void* buffer, uint32_t offset, uint32_t length,
                          uint32_t& moved) { return ReadConfig(kAdapterBus, 0, offset, buffer, length, moved); },
      .writeOwnConfig = [](void*, const void* buffer, uint32_t offset, uint32_t length,
                           uint32_t& moved) { return WriteConfig(kAdapterBus, 0, offset, buffer, length, moved); },
      .readBios =
          [](void*, void* destination, uint32_t offset, uint32_t length) {
            const auto image = sim::Machine::Current().adapter().BiosImage();
            if (!RangeFits(offset, length, image.size())) return kFailed;
            std::memcpy(destination, &image[offset], length);
            return kSuccess;
          },
      .stall =
          [](uint32_t microseconds) {
            // A stall only moves the simulated clock, which lets tests measure long waits without
            // spending the time.
            sim::Machine::Current().clock().Advance(std::chrono::microseconds(microseconds));
            return kSuccess;
          },
      .readRegistry =
          [](void* owner, const char16_t* name, uint32_t fallback, uint32_t& value) {
            const auto& values = static_cast<BranTest*>(owner)->registry;
            value = values.contains(name) ? values.at(name) : fallback;
            return kSuccess;
          },
      .writeRegistry = nullptr,
  };
}

void BranTest::PowerOn() {
  machine.reset();
  machine.emplace(sim::MachineConfig{.stage = sim::BootStage::kHardware, .adapter = config});
  const sim::BoardModel& board = machine->adapter().board();
  sim::PciFunction& function = chip().function();
  // Only two bytes are written, because the upper half of this dword is the PCI status register.
  // The other command bits are kept.
  function.Write(sim::pci::kCommand,
                 Pack(static_cast<uint16_t>(function.Dword(sim::pci::kCommand) | sim::pci::kDecodesMemory)));

  parameters = {};
  parameters.owner = this;
  parameters.deviceId = board.deviceId;
  // PCI revision 1 with chip revision 5 gives 0x105.
  parameters.revisionKey = board.pciRevision << 8 | board.chipRevision;
  parameters.biosHeaderOffset = sim::bios::kHeader;
  parameters.registers =
      mini::RegisterAperture(machine->kernel().devices.LocateMemory(function.Base(sim::pci::kRegisterBase), 1));
  parameters.callbacks = Callbacks();
  parameters.flags = config.bootDevice ? mini::BranInitParameters::kBiosUsable : 0;

  bran = {};
  bran.size = mini::BranGetInstanceSize();
  bran.powerState = bran.previousPowerState = mini::BranPowerState::kOn;
  // InitializeChip passes this member on, and BranInitializeChip may change it to where the memory
  // really lies.
  location = function.Base(sim::pci::kFrameBufferBase);
  bran.chip.setup.frameBufferLocation = location;
  bran.chip.setup.apertureLength = board.MemorySize();
}

void BranTest::Describe() {
  PowerOn();
  ASSERT_EQ(BranInitialize(bran, parameters), kSuccess);
}

mini::BranStatus BranTest::InitializeChip() { return BranInitializeChip(bran, parameters.registers, location); }

mini::BranStatus BranTest::DescribeAndInitialize() {
  Describe();
  return InitializeChip();
}

// Takes effect when the next machine is built, so the lambda keeps its own copy of the bytes.
// There is one `editBios`, so a second call replaces the first. With the default lead the field
// receives 0x1001, and the byte at 0x1000 sits just before the table.
void BranTest::ReplaceTable(uint32_t headerField, const Bytes& bytes, uint32_t lead) {
  config.editBios = [=](Bytes& image) {
    image.resize(std::max(image.size(), kSpareRoom + bytes.size()));
    std::ranges::copy(bytes, image.begin() + kSpareRoom);
    StoreUnaligned(&image[sim::bios::kHeader + headerField], static_cast<uint16_t>(kSpareRoom + lead));
  };
}

}  // namespace zrv::test
