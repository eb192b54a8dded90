/*
 * Assembles a simulated graphics card on a simulated PCI bus. The constructor lays out
 * configuration space for the chipset, then for each function of the card, and builds a chip
 * around a function that is already described. Once all chips exist they receive their monitors
 * and are reset, and a boot adapter then runs its power-on self-test. Afterwards running and power
 * loss simply go through the chips in the order of their creation.
 */
#include "platform/adapter/adapter.h"

#include <algorithm>
#include <bit>

#include "platform/adapter/boards.h"
#include "platform/adapter/bus_interface.h"
#include "platform/adapter/capture_dma.h"
#include "platform/adapter/clock_generator.h"
#include "platform/adapter/engine/blitter.h"
#include "platform/adapter/i2c_port.h"
#include "platform/adapter/memory_controller.h"
#include "platform/adapter/video_bios.h"
#include "platform/adapter/vip_port.h"

namespace sim {

// Where a function sits and what its base registers hold at the start. An I/O range of 0 means
// that the function has none.
struct Adapter::Placement {
  PciAddress address;
  uint32_t frameBuffer;
  uint32_t ioRange;
  uint32_t registers;
};

namespace {

constexpr uint32_t kHostBridgeClass = 0x06'00'00;
constexpr uint32_t kPciBridgeClass = 0x06'04'00;
constexpr uint32_t kVgaClass = 0x03'00'00;
constexpr uint32_t kOtherDisplayClass = 0x03'80'00;

// These constants are positioned within whole dwords, so fields of the upper half are shifted: the
// capabilities flag is bit 4 of the status word, which lies above the command word, hence bit 20.
constexpr uint32_t kHasCapabilities = 1u << 20;
constexpr uint32_t kCommandBits = pci::kDecodesIo | pci::kDecodesMemory | pci::kBusMaster;
constexpr uint32_t kBridgeHeader = 0x01 << 16;
constexpr uint32_t kMultiFunctionHeader = 0x80 << 16;
constexpr uint32_t kLatencyAndCacheLine = 0xFFFF;
constexpr uint32_t kForwardsVga = 0x8 << 16;
constexpr uint32_t kPrefetchable = 0x8;
constexpr uint32_t kIoSpace = 0x1;
constexpr uint32_t kInterruptPinA = 0x100;
constexpr uint32_t kInterruptLine = 11;

constexpr uint32_t kAgpCapabilityId = 2;
constexpr uint32_t kAgpSideBand = 0x200;
constexpr uint32_t kAgpEnable = 0x100;
constexpr uint32_t kAgpFastWrite = 0x10;
constexpr uint32_t kAgp3Mode = 0x8;

// Call this after the command dword has been defined: it reads that value back to add the
// capabilities flag, and the decode bits would be lost otherwise.
void DefineAgpCapability(PciFunction& function, uint32_t offset, bool agp3) {
  // The rate bits change meaning with the mode: 0x7 offers 1x, 2x and 4x, whereas 0x3 beside the
  // AGP 3 bit offers 4x and 8x.
  const uint32_t rates = agp3 ? kAgp3Mode | 0x3 : 0x7;
  function.Define(pci::kCommand, function.Dword(pci::kCommand) | kHasCapabilities, kCommandBits);
  function.Define(pci::kCapabilities, offset);
  function.Define(offset, (agp3 ? 3 : 2) << 20 | kAgpCapabilityId);
  function.Define(offset + 4, 0x1F00'0000 | kAgpSideBand | kAgpFastWrite | rates);
  function.Define(offset + 8, kAgpSideBand | kAgpEnable | 0x1, ~0u);
}

void DefineBridge(PciFunction& bridge, uint32_t id, uint32_t classAndRevision) {
  bridge.Define(pci::kId, id);
  bridge.Define(pci::kCommand, kCommandBits, kCommandBits);
  bridge.Define(pci::kClass, classAndRevision);
  // Gives the device-specific range zeroes that can be overwritten. Specific registers in it must
  // be defined after this loop, which would reset them.
  for (uint32_t offset = pci::kDeviceSpecific; offset < PciFunction::kSize; offset += 4) bridge.Define(offset, 0, ~0u);
}

}  // namespace

// The configuration is kept by reference and must outlive the adapter. The board is declared
// before the BIOS image, which is generated from it.
Adapter::Adapter(const AdapterConfig& config, const Clock& clock, Report& report)
    : config_(config), board_(config), bios_(GenerateVideoBios(config, board_)) {
  constexpr Placement kFirst{{1, 0}, 0xC000'0000, 0xC000, 0xFE00'0000};
  // A slot holds the device in its low five bits and the function above them, so 1 << 5 is
  // function 1 of device 0, while the plain 1 below is device 1.
  constexpr Placement kSecondFunction{{1, 1 << 5}, 0xA000'0000, 0, 0xFE01'0000};
  constexpr Placement kSecondChip{{1, 1}, 0xA000'0000, 0xC100, 0xFE01'0000};

  AddChipset();
  const uint32_t command = config.bootDevice ? pci::kDecodesIo | pci::kDecodesMemory : 0;
  AddChip(AddFunction(kFirst, board_.deviceId, kVgaClass, command), clock, report);
  displayFunctions_.push_back(kFirst.address);

  if (config.topology == Topology::kDualFunction) {
    // The second function gets no chip of its own; it is a further entry in configuration space
    // for the same hardware.
    AddFunction(kSecondFunction, board_.deviceId | boards::kSecondFunctionBit, kOtherDisplayClass, pci::kDecodesMemory);
    displayFunctions_.push_back(kSecondFunction.address);
  } else if (config.topology == Topology::kTwoChip) {
    AddChip(AddFunction(kSecondChip, boards::device::kQvl4700Companion, kOtherDisplayClass, 0), clock, report);
  }

  for (const auto& each : chips_) {
    for (const MonitorConfig& monitor : config.monitors) each->Get<Outputs>().Plug(monitor);
    each->Get<Outputs>().ConnectTv(config.tv);
    each->Reset();
  }
  // Must follow the resets, which would put the registers set by the self-test back to their
  // power-on values.
  if (config.bootDevice) RunPowerOnSelfTest(chip());
}

void Adapter::AddChipset() {
  PciFunction& host = pci_.Add({0, 0});
  DefineBridge(host, config_.hostBridgeId, kHostBridgeClass << 8 | config_.hostBridgeRevision);
  if (config_.bus == BusKind::kAgp) {
    host.Define(pci::kFrameBufferBase, kAgpApertureBase | kPrefetchable);
    DefineAgpCapability(host, pci::kBridgeAgpCapability, board_.IsModern());
  }

  // The bridge to the adapter's bus is the next device of the same chipset.
  PciFunction& bridge = pci_.Add({0, 1});
  // Adding 1 << 16 raises the device half of the id and keeps the vendor: 0x01006D42 becomes
  // 0x01016D42.
  DefineBridge(bridge, config_.hostBridgeId + (1 << 16), kPciBridgeClass << 8 | config_.hostBridgeRevision);
  bridge.Define(pci::kHeader, kBridgeHeader);
  bridge.Define(pci::kInterrupt, config_.bootDevice ? kForwardsVga : 0, kForwardsVga);
}

PciFunction& Adapter::AddFunction(const Placement& placement, uint16_t deviceId, uint32_t classCode, uint32_t command) {
  PciFunction& function = pci_.Add(placement.address);
  function.Define(pci::kId, uint32_t{deviceId} << 16 | boards::kVendorId);
  function.Define(pci::kCommand, command, kCommandBits);
  function.Define(pci::kClass, classCode << 8 | board_.pciRevision);
  function.Define(pci::kHeader, config_.topology == Topology::kDualFunction ? kMultiFunctionHeader : 0,
                  kLatencyAndCacheLine);
  // The negated size serves as the mask of address bits, which is how PCI software measures a
  // range: 128 MB gives 0xF8000000. Rounding up to a power of two keeps that mask one unbroken run
  // of ones.
  function.Define(pci::kFrameBufferBase, placement.frameBuffer | kPrefetchable, -std::bit_ceil(board_.ApertureSize()));
  if (placement.ioRange != 0) function.Define(pci::kIoBase, placement.ioRange | kIoSpace, -kIoRangeSize);
  function.Define(pci::kRegisterBase, placement.registers, -Chip::kApertureSize);
  function.Define(pci::kSubsystem, uint32_t{board_.subsystemId} << 16 | boards::kVendorId);
  function.Define(pci::kInterrupt, kInterruptPinA | kInterruptLine, 0xFF);

  // The companion chip, at slot 1, is also a function 0 and gets the AGP capability; slot 32 does
  // not.
  const bool isFirstFunction = placement.address.slot >> 5 == 0;
  if (config_.bus == BusKind::kAgp && isFirstFunction) {
    DefineAgpCapability(function, pci::kAdapterAgpCapability, board_.IsModern());
  }
  return function;
}

void Adapter::AddChip(PciFunction& function, const Clock& clock, Report& report) {
  // Chips are held through pointers, so this reference survives growth of the vector.
  Chip& added =
      *chips_.emplace_back(std::make_unique<Chip>(ChipSurroundings{board_, function, systemMemory_, clock, report}));
  added.Add<BusInterface>();
  added.Add<MemoryController>(config_.deadChannels);
  // Order matters among the parts: the clock generator is made first because the display
  // controllers take it, as the blitter and draw engine below take the command processor.
  added.Add<DisplayControllers>(added.Add<ClockGenerator>());
  added.Add<Outputs>();
  added.Add<CaptureDma>();
  added.Add<I2cPort>();
  added.Add<VipPort>();
  auto& processor = added.Add<CommandProcessor>();
  added.Add<Blitter>(processor);
  added.Add<DrawEngine>(processor, config_.rasterises, config_.recordsVertices);
}

void Adapter::Run() {
  for (const auto& each : chips_) each->Run();
}

// Only the first chip's interrupt pin is wired.
bool Adapter::IsInterrupting() const { return chip().IsInterrupting(); }

// No self-test follows, so even a boot adapter is left with bare reset values, unlike after
// construction.
void Adapter::LosePower() {
  for (const auto& each : chips_) each->Reset();
}

}  // namespace sim
