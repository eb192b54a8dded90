/*
 * Sets up a simulated chip, a private copy of its BIOS image and an info record, creates
 * controller and display objects from them, and stands in for the services those objects call. Use
 * comes first because it fills the image and info; tables and patches then go into that image, and
 * the objects are created last. Service functions that need state turn their context back into the
 * ObjectTest, so registry values, BIOS calls and register changes land in the running test.
 */
#include "tests/kernel/miniport/display_objects/object_fixture.h"

#include <algorithm>
#include <stdexcept>

#include "common/numeric.h"
#include "kernel/miniport/jqh/registers.h"
#include "platform/adapter/video_bios.h"

namespace zrv::test {
namespace {

// Added tables start here and replace whatever the image holds from this offset on.
constexpr uint32_t kFreeBiosSpace = 0x1000;

sim::Generation NearestGeneration(Family family) {
  if (family == Family::k5) return sim::Generation::kG1;
  return family == Family::k44 || family == Family::k45 ? sim::Generation::kG3 : sim::Generation::kG2;
}

// Totals, sizes and sync starts are register values.
Table Raster(uint32_t hTotal, uint32_t hDisplay, uint32_t hSync, uint32_t vTotal, uint32_t vDisplay, uint32_t vSync) {
  // Horizontal values count 8 pixels, and totals and sizes are stored less one: 167 means (167 +
  // 1) * 8 = 1344 pixels. A sync start of 131 means 131 * 8 = 1048, and the fixed 17 is a sync
  // width of 136 pixels. The 6 above bit 11 is the sync height in lines.
  return Table().Words({hTotal, hDisplay, hSync}).Bytes({17}).Words({vTotal, vDisplay, 6 << 11 | vSync});
}

// The result is 31 bytes long, with the raster at 17. expanded is the image offset of another
// table, or 0 for none, and 6500 is the pixel clock in units of 10 kHz.
Table PanelMode(uint32_t width, uint32_t lines, uint32_t expanded, const Table& raster) {
  return Table().Words({width, lines}).Bytes({0x2}).Words({expanded, 0, 6500}).At(17).Append(raster).At(31);
}

}  // namespace

Table& Table::Put(std::initializer_list<uint32_t> values, size_t size) {
  for (uint32_t value : values) {
    for (size_t i = 0; i < size; ++i) data_.push_back(static_cast<uint8_t>(value >> 8 * i));
  }
  return *this;
}

Table& Table::Append(const Table& other) {
  data_.insert(data_.end(), other.data_.begin(), other.data_.end());
  return *this;
}

Table& Table::At(size_t offset) {
  // Offsets in a chain have to rise, since a smaller one cuts bytes off.
  data_.resize(offset);
  return *this;
}

// The downcast holds because the objects are created with service_, which is a Service.
ObjectTest& ObjectTest::Of(LibraryServiceContext& service) { return *static_cast<Service&>(service).test; }

void ObjectTest::Use(Family family) {
  config.adapter.generation = NearestGeneration(family);
  PowerOn();
  biosCalls.clear();
  bios_.assign(adapter().BiosImage().begin(), adapter().BiosImage().end());
  biosEnd_ = kFreeBiosSpace;

  // The reader looks into bios_ itself, so later patches reach the objects through info. That is
  // also why bios_ must not be reallocated after this point.
  const BiosReader rom(bios_.data(), static_cast<uint32_t>(bios_.size()));
  const uint32_t registers = chip().function().Base(sim::pci::kRegisterBase);
  info = {};
  info.ChipFamily = family;
  info.ChipStep = 2;
  info.MemoryBusWidth = 128;
  info.BiosChipWord = sim::kReferenceClock;
  info.Registers = RegisterAperture(machine().kernel().devices.LocateMemory(registers, sim::Chip::kApertureSize));
  info.RegisterLength = sim::Chip::kApertureSize;
  info.BiosRom = rom;
  info.BiosHeader = rom.At(sim::bios::kHeader);
}

void ObjectTest::UseNotebook(uint32_t spreadAmount, uint8_t clockFlags) {
  Use(Family::k43);
  // Added first, because the 800 x 600 entry stores its offset.
  const uint32_t stretched = AddBiosTable(Raster(139, 99, 103, 637, 599, 602).At(14).Words({3200, 800}).At(32));
  const uint32_t native = AddBiosTable(PanelMode(1024, 768, 0, Raster(167, 127, 131, 805, 767, 770)));
  const uint32_t svga = AddBiosTable(PanelMode(800, 600, stretched, Raster(14 << 10 | 167, 99, 117, 805, 599, 686)));
  const uint32_t doubled = AddBiosTable(PanelMode(320, 480, 0, Raster(167, 39, 87, 805, 479, 626)));

  constexpr uint32_t kLvdsAt60Hz = 0x21;
  Table panel;
  panel.At(25).Words({1024, 768}).At(37).Bytes({0x01});
  panel.At(44).Words({30, 27}).Bytes({2}).Words({260}).Bytes({clockFlags}).Words({spreadAmount});
  panel.At(61).Bytes({kLvdsAt60Hz}).Words({0x0005, native, svga, doubled}).At(114);
  PointHeader(64, AddBiosTable(panel));
  // Without this bit LcdCreateObject finds no panel and creates nothing.
  SetReg(0x20, 1 << 2);
}

// Tables are packed one after another, and each must fit in what is left of the image, which does
// not grow.
uint32_t ObjectTest::AddBiosTable(const Table& table) {
  std::ranges::copy(table.data(), bios_.begin() + biosEnd_);
  return std::exchange(biosEnd_, biosEnd_ + static_cast<uint32_t>(table.data().size()));
}

// Header pointers are 16 bits wide, so the offset must be below 0x10000. Zero removes a table.
void ObjectTest::PointHeader(uint32_t field, uint32_t offset) {
  StoreUnaligned(&bios_[sim::bios::kHeader + field], static_cast<uint16_t>(offset));
}

void ObjectTest::PatchBios(uint32_t headerField, uint32_t offset, const Table& bytes) {
  std::ranges::copy(bytes.data(), bios_.begin() + info.BiosHeader.Word(headerField).value() + offset);
}

void ObjectTest::AddPowerGpioList(uint32_t pointerOffset, const Table& list) {
  // The inner call runs first, so the list lies ahead of the table that points to it.
  // pointerOffset can be 23 at most, or At(25) would cut the pointer off.
  PointHeader(66, AddBiosTable(Table().Bytes({6}).At(pointerOffset).Words({AddBiosTable(list)}).At(25)));
}

bool ObjectTest::TryCreateController() {
  jqh = {};
  return JqhCreateControllerObject(service_, jqh.data(), info, jqh.table);
}

bool ObjectTest::SetMode(const VoxModeRecord& mode, uint32_t displayVector, uint32_t controller) {
  return jqh->ControllerSetMode(jqh.data(), &mode, controller, 0, mode.width, displayVector, &timings);
}

// Follows the sibling chain: each object that reports the sibling feature is asked to fill the
// next one, until one lacks the feature or refuses. Clearing displays_ ends every reference from
// an earlier call. The deque keeps references valid while the chain grows, which previous depends
// on.
std::vector<uint32_t> ObjectTest::CreateDisplays(DisplayCreateProc create) {
  std::vector<uint32_t> types;
  displays_.clear();
  Display* last = &displays_.emplace_back();
  for (bool made = create(service_, last->data(), info, last->table); made;) {
    types.push_back(last->table.DisplayType);
    if ((last->table.FeatureCaps & VOX_DISPLAY_FEATURE_SIBLING) == 0) break;
    Display& previous = *std::exchange(last, &displays_.emplace_back());
    made = previous->DisplayEnableSibling(service_, last->data(), previous.data(), info, last->table);
  }
  return types;
}

Display& ObjectTest::DisplayOf(uint32_t type) {
  for (Display& display : displays_) {
    if (display->DisplayType == type) return display;
  }
  throw std::runtime_error("no display of that type was created");
}

void ObjectTest::ShowOn(Display& display, VoxModeRecord mode, uint32_t controller) {
  // Captures nothing, so the controller travels as the context pointer, and the display can change
  // the timing that SetMode has just programmed.
  const auto adjust = [](void* context, uint32_t index, DisplayTimingAdjust& change) {
    Controller& object = *static_cast<Controller*>(context);
    return object->ControllerProgramTiming(object.data(), index, change);
  };
  ASSERT_TRUE(SetMode(mode, display->DisplayType, controller));
  ASSERT_TRUE(display->DisplaySetMode(display.data(), mode, controller, adjust, &jqh));
}

// Without the clock block's data window, which only holds whatever went through it last.
namespace {

constexpr uint32_t kFirstListedRegister = 4;
constexpr uint32_t kApertureRegisters = 0x1000 / 4;

// index is a position in the AllRegisters result: 0 is dword register 4, and 1024 - 4 = 1020 is
// PLL 0.
std::string Described(uint32_t index, uint32_t value) {
  if (index >= kApertureRegisters - kFirstListedRegister) {
    return "pll " + sim::Hex(index - (kApertureRegisters - kFirstListedRegister)) + ": " + sim::Hex(value);
  }
  // The first call, with an empty buffer, yields the length; the second fills the text.
  std::string text(DescribeRegisterWrite(DwordRegister(index + kFirstListedRegister), value, {}), '\0');
  DescribeRegisterWrite(DwordRegister(index + kFirstListedRegister), value, text);
  return text;
}

}  // namespace

std::vector<uint32_t> ObjectTest::AllRegisters() {
  std::vector<uint32_t> values;
  for (uint32_t index = kFirstListedRegister; index < kApertureRegisters; ++index)
    values.push_back(chip().Stored(index));
  for (uint32_t index = 0; index < 64; ++index) values.push_back(Pll(index));
  return values;
}

std::vector<std::string> ObjectTest::Changes(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after) {
  std::vector<std::string> changes;
  for (size_t i = 0; i < std::min(before.size(), after.size()); ++i) {
    if (before[i] != after[i]) {
      changes.push_back(Described(static_cast<uint32_t>(i), before[i]) + " -> " +
                        Described(static_cast<uint32_t>(i), after[i]));
    }
  }
  // The loop stops at the shorter list, so a difference in length is reported separately.
  if (before.size() != after.size()) changes.push_back("a different number of registers");
  return changes;
}

// Measures simulated time, cut to whole milliseconds.
std::chrono::milliseconds ObjectTest::TimeTaken(const std::function<void()>& action) {
  const sim::Duration start = machine().clock().Now();
  action();
  return std::chrono::duration_cast<std::chrono::milliseconds>(machine().clock().Now() - start);
}

}  // namespace zrv::test

namespace zrv::mini {

using test::ObjectTest;

// A value that is too long still fills the buffer, but returns false and leaves length alone: with
// 6 bytes for a length of 4, 4 are copied and length stays 4.
bool MpReadRegistryValue(LibraryServiceContext& context, const char* name, void* buffer, uint32_t& length) {
  const auto value = ObjectTest::Of(context).Value(name);
  if (!value) return false;
  std::copy_n(value->data.begin(), std::min<size_t>(length, value->data.size()), static_cast<uint8_t*>(buffer));
  if (value->data.size() > length) return false;
  length = static_cast<uint32_t>(value->data.size());
  return true;
}

bool MpCallVideoBios(LibraryServiceContext& context, VIDEO_X86_BIOS_ARGUMENTS& registers) {
  ObjectTest& test = ObjectTest::Of(context);
  // Logged before the answer runs, because that may overwrite the registers.
  test.biosCalls.push_back({registers.Eax, registers.Ebx, registers.Ecx});
  if (test.answerBios) test.answerBios(registers);
  return true;
}

bool MpWriteRegistryValue(LibraryServiceContext& service, const char* name, const void* data, uint32_t length) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  test::ObjectTest::Of(service).SetValue(name, sim::RegistryValue{.data = {bytes, bytes + length}});
  return true;
}

void MpWritePciConfigDword(LibraryServiceContext& context, uint32_t offset, uint32_t value) {
  ObjectTest::Of(context).pciConfigWrites.emplace_back(offset, value);
}

bool MpQueryMonitorInfo(LibraryServiceContext&, void*) { return false; }

// keepMask names the bits that survive, so ~4 clears bit 2.
void MpClearRegisterBits(LibraryServiceContext& context, ChipRegister reg, uint32_t keepMask) {
  ObjectTest& test = ObjectTest::Of(context);
  test.SetReg(reg.offset, test.Reg(reg.offset) & keepMask);
}

void MpSetRegisterBits(LibraryServiceContext& context, ChipRegister reg, uint32_t bits) {
  ObjectTest& test = ObjectTest::Of(context);
  test.SetReg(reg.offset, test.Reg(reg.offset) | bits);
}

bool MpSynchronizeExecution(LibraryServiceContext&, SynchronizedRoutine routine, void* argument, SyncPriority) {
  // Runs at once on the caller's stack; the priority has no effect.
  return routine(argument);
}

}  // namespace zrv::mini
