/*
 * Gathers what the video BIOS and the clock registers tell about the board's multimedia hardware,
 * stores it in mm.board and copies it to the registry. ReadBoardTables does all of this, and needs
 * the instance's BIOS image and registers to be usable first. The query functions at the end only
 * read mm.board. Each table is taken from the first source that has one: the registry if
 * replacements are switched on, then the BIOS, then, for the hardware table alone, a built-in
 * default. Throughout, a length of 0 means that there is no table.
 */
#include "kernel/miniport/mm/board_tables.h"

#include <charconv>
#include <cstring>

#include "common/scope_guard.h"
#include "kernel/miniport/mm/instance.h"
#include "kernel/miniport/mm/registers.h"
#include "kernel/miniport/mm/registry.h"

namespace zrv::mini::mm {
namespace {

// ---- The video BIOS ----

constexpr uint32_t kHeaderPointer = 0x48;
constexpr uint32_t kHeaderSize = 0x6;
constexpr uint32_t kPllTablePointer = 0x10;
constexpr uint32_t kClockTablePointer = 0x30;
constexpr uint32_t kHardwareTablePointer = 0x36;
constexpr uint32_t kMultimediaTablePointer = 0x38;

// Both tables have their revision and length in the two bytes before their data.
constexpr uint32_t kTableHeadSize = 2;
constexpr std::string_view kHardwareSignature = "$ZRV";

// Stands in when neither the registry nor the BIOS has a hardware table, so that the hardware
// length is never 0 once ReadBoardTables is done. I2cType() then gives 15, and BitBangsI2c()
// false.
constexpr BoardTable kNoMultimediaHardware{.revision = 2, .length = 4, .data = {0x0F}};

// A shorter header ends before the later pointers, and reading one there would pick up unrelated
// bytes. With a stated size of 0x36 the hardware table is looked for but the multimedia table, at
// 0x38, is not. An unreadable size counts as 0.
BiosReader OptionalTable(BiosReader header, uint32_t pointer) {
  return header.Word(kHeaderSize).value_or(0) >= pointer ? header.Follow(pointer) : BiosReader();
}

// `overhead` is how much of the stated length is not data.
BoardTable ReadTable(BiosReader head, uint32_t overhead) {
  BoardTable table;
  const uint32_t stated = head.Byte(1).value_or(0);
  // Checked before the subtraction, which would otherwise wrap, and before the copy, which has
  // room for 40 bytes. A partly readable table is dropped as a whole.
  if (stated <= overhead || stated > table.data.size()) return {};
  table.revision = head.Byte(0).value_or(0);
  table.length = stated - overhead;
  return head.Read(kTableHeadSize, std::span(table.data).first(table.length)) ? table : BoardTable();
}

BoardTable ReadHardwareTable(BiosReader header) {
  const BiosReader table = OptionalTable(header, kHardwareTablePointer);
  if (!table.Matches(0, kHardwareSignature)) return {};
  // The stated length covers the signature and the two head bytes as well: a length of 10 means 4
  // bytes of data.
  return ReadTable(table.At(kHardwareSignature.size()), kHardwareSignature.size() + kTableHeadSize);
}

BoardTable ReadMultimediaTable(BiosReader header) {
  const BiosReader table = OptionalTable(header, kMultimediaTablePointer);
  // The pointer leads to the data itself, so the head lies two bytes before it. A position under 2
  // would wrap when stepping back.
  if (!table || table.position() < kTableHeadSize) return {};
  return ReadTable(table.Table(table.position() - kTableHeadSize), 0);
}

// ---- Replacements from the registry, for boards whose BIOS is wrong or not yet written ----

constexpr std::u16string_view kHardwareKey = u"ZRV WDM Configurations\\Hardware Info";
constexpr std::u16string_view kMultimediaKey = u"ZRV WDM Configurations\\Multimedia Table";
constexpr std::u16string_view kFrequencyKey = u"ZRV WDM Configurations\\Frequency Table";
constexpr ValueName kEnableVirtualTables{kCaptureKey, u"EnableVirtualTables"};
constexpr ValueName kVirtualReferenceClock{kFrequencyKey, u"Virtual Reference Clock"};

struct TableValues {
  ValueName revision;
  ValueName data;
};

constexpr TableValues kVirtualHardware{{kHardwareKey, u"Virtual Hardware Table Revision"},
                                       {kHardwareKey, u"Virtual Hardware Table Data"}};
constexpr TableValues kVirtualMultimedia{{kMultimediaKey, u"Virtual Multimedia Table Revision"},
                                         {kMultimediaKey, u"Virtual Multimedia Table Data"}};

void WriteTable(const MmInstance& mm, const TableValues& values, const BoardTable& table) {
  WriteDword(mm, values.revision, table.revision);
  MmWriteRegistry(mm, values.data, std::as_bytes(table.Bytes()));
}

// Both values must be present; if either is missing the result is empty, and the caller falls back
// on the BIOS.
BoardTable ReadVirtualTable(const MmInstance& mm, const TableValues& values) {
  BoardTable table;
  const std::optional<uint32_t> revision = ReadNumber(mm, values.revision);
  table.length = MmReadRegistry(mm, values.data, std::as_writable_bytes(std::span(table.data))).value_or(0);
  if (!revision || table.length == 0) return {};
  table.revision = *revision;
  return table;
}

// Leaves an example for the engineer to edit and switch on.
void WriteVirtualTemplate(const MmInstance& mm) {
  constexpr BoardTable kHardware{2, 4, {0x02, 0x34, 0x01, 0x02}};
  constexpr BoardTable kMultimedia{1, 12, {0x06, 0x18, 0x06, 0x80, 0x29, 0x66, 0x02, 0x01, 0x00, 0x06, 0x00, 0x07}};
  constexpr uint32_t kReferenceClock = 11825;
  // The switch is what ReadBoardTables looks for, so as long as it exists the template is not
  // written again and edits survive.
  WriteDword(mm, kEnableVirtualTables, 0);
  WriteTable(mm, kVirtualHardware, kHardware);
  WriteTable(mm, kVirtualMultimedia, kMultimedia);
  WriteDword(mm, kVirtualReferenceClock, kReferenceClock);
}

// In units of 10 kHz.
uint16_t FindReferenceClock(const MmInstance& mm, BiosReader header, bool useVirtual) {
  constexpr uint32_t kReferenceClockField = 8;
  constexpr uint16_t kDefault = 15000;
  const uint32_t given = useVirtual ? ReadNumber(mm, kVirtualReferenceClock).value_or(0) : 0;
  // A replacement of 0 or one too large for 16 bits is ignored, not truncated.
  if (given != 0 && given <= UINT16_MAX) return given;
  const uint16_t fromBios = header.Follow(kPllTablePointer).Word(kReferenceClockField).value_or(0);
  return fromBios != 0 ? fromBios : kDefault;
}

void Publish(const MmInstance& mm, uint16_t referenceClock) {
  const Board& board = mm.board;
  WriteDword(mm, {kHardwareKey, u"Hardware Table Length"}, board.hardware.length);
  WriteTable(mm, {{kHardwareKey, u"Hardware Table Revision"}, {kHardwareKey, u"Hardware Table Data"}}, board.hardware);
  WriteDword(mm, {kMultimediaKey, u"Multimedia Table Length"}, board.multimedia.length);
  // The length is written even when it is 0, and then it alone tells a reader that there is no
  // multimedia table.
  if (board.multimedia.length != 0) {
    WriteTable(mm, {{kMultimediaKey, u"Multimedia Table Revision"}, {kMultimediaKey, u"Multimedia Table Data"}},
               board.multimedia);
  }

  std::array<char, 5> digits{};
  // A 16-bit value takes at most four hexadecimal digits. Keeping the last element out of the
  // range leaves a terminating zero, which to_chars does not write. The default of 15000 becomes
  // "3A98".
  std::to_chars(digits.data(), &digits.back(), referenceClock, 16);
  for (char& digit : digits) digit = digit >= 'a' ? digit - 'a' + 'A' : digit;
  MmWriteRegistry(mm, {kFrequencyKey, u"Reference Clock"}, std::as_bytes(std::span(digits)));
}

// ---- Clocks ----

using namespace reg;

constexpr uint32_t kFeedbackPll = 0x0A;
using MemoryFeedback = BitField<15, 8>;
using CoreFeedback = BitField<23, 16>;
constexpr uint32_t kCoreSourcePll = 0x0D;
constexpr uint32_t kMemorySourcePll = 0x12;
using ClockSource = BitField<2, 0>;
constexpr uint32_t kCoreFollowsMemory = 7;

// In the BIOS's clock table: a reference frequency in 10 kHz, followed by its divider.
constexpr uint32_t kCoreReference = 0x1A;
constexpr uint32_t kMemoryReference = 0x26;

// By clock source.
constexpr uint32_t kPostDividers[] = {1, 1, 2, 4, 8, 1, 1, 1};
constexpr uint32_t kMemorySourceReadouts[] = {55987, 2, 2, 2, 2, 55994, 55990, 55995};
constexpr uint32_t kCoreSourceReadouts[] = {55988, 1, 1, 1, 1, 55989, 55990, 2};
constexpr uint32_t kNotComputed = 3499;

struct Clocks {
  uint32_t memoryKhz = 0;
  uint32_t coreKhz = 0;
  uint32_t memorySourceReadout = kNotComputed;
  uint32_t coreSourceReadout = kNotComputed;
};

// A reference of 2700 with divider 12, feedback 80 and source 2 gives 2700 * 80 * 2 * 10 / (12 *
// 2), or 180000 kHz. Even the largest 16-bit reference and 8-bit feedback stay within 32 bits. A
// missing or zero divider gives nothing.
std::optional<uint32_t> KilohertzOf(BiosReader reference, uint32_t feedback, uint32_t source) {
  constexpr uint32_t kFeedbackFactor = 2, kKhzPerUnit = 10;
  const uint32_t divider = reference.Word(sizeof(uint16_t)).value_or(0) * kPostDividers[source];
  if (divider == 0) return std::nullopt;
  return reference.Word(0).value_or(0) * feedback * kFeedbackFactor * kKhzPerUnit / divider;
}

Clocks ComputeClocks(RegisterAperture registers, BiosReader table) {
  if (!table) return {};
  const uint32_t index = registers.Read(clock_window::kIndex);
  // Other users of the index register must find it as they left it, so it is put back on every way
  // out, including the early return below.
  const ScopeGuard restoreIndex([&] { registers.Write(clock_window::kIndex, index); });
  const auto readPll = [&](uint32_t pll) {
    // Only the address field changes; the other bits keep their saved values. The index has to be
    // written before the data register shows the chosen PLL.
    registers.Write(clock_window::kIndex, clock_window::Address::With(index, pll));
    return registers.Read(clock_window::kData);
  };

  const uint32_t feedback = readPll(kFeedbackPll);
  const uint32_t memorySource = ClockSource::Get(readPll(kMemorySourcePll));
  const uint32_t coreSource = ClockSource::Get(readPll(kCoreSourcePll));
  const auto memory = KilohertzOf(table.At(kMemoryReference), MemoryFeedback::Get(feedback), memorySource);
  // In this setting the core has no divider of its own to apply, so the memory result is used as
  // it is, even when it is empty.
  const auto core = coreSource == kCoreFollowsMemory
                        ? memory
                        : KilohertzOf(table.At(kCoreReference), CoreFeedback::Get(feedback), coreSource);
  // All or nothing: if one clock cannot be computed, both are reported as 0 and both sources as
  // kNotComputed.
  if (!memory || !core) return {};
  return {*memory, *core, kMemorySourceReadouts[memorySource], kCoreSourceReadouts[coreSource]};
}

// The readouts are written even after a failure. Only the core clock is kept in the board.
void FindClocks(MmInstance& mm, BiosReader header) {
  const Clocks clocks = ComputeClocks(mm.registers, header.Follow(kClockTablePointer));
  mm.board.coreClockKhz = clocks.coreKhz;
  WriteReadout(mm, u"Mem Clk", clocks.memoryKhz);
  WriteReadout(mm, u"Core Clk", clocks.coreKhz);
  WriteReadout(mm, u"Mem Clk Source", clocks.memorySourceReadout);
  WriteReadout(mm, u"Core Clk Source", clocks.coreSourceReadout);
}

const BoardTable* FindTable(void* instance, MmTableType type) {
  // The handle is checked before anything is read through it. The result points into the instance,
  // so it is valid no longer than the instance is.
  if (!MmIsInstanceValid(static_cast<MmInstance*>(instance))) return nullptr;
  const Board& board = InstanceAt(instance).board;
  if (type == MmTableType::kMultimedia) return &board.multimedia;
  return type == MmTableType::kHardwareInfo ? &board.hardware : nullptr;
}

}  // namespace

void ReadBoardTables(MmInstance& mm) {
  Board& board = mm.board;
  const std::optional<uint32_t> virtualSwitch = ReadNumber(mm, kEnableVirtualTables);
  if (!virtualSwitch) WriteVirtualTemplate(mm);
  // On the first run the switch is missing, so the template just written has no effect and the
  // BIOS is used.
  const bool useVirtual = virtualSwitch.value_or(0) != 0;
  if (useVirtual) {
    board.hardware = ReadVirtualTable(mm, kVirtualHardware);
    board.multimedia = ReadVirtualTable(mm, kVirtualMultimedia);
  }

  const BiosReader header = mm.biosRom.Follow(kHeaderPointer);
  // An empty replacement falls through to the BIOS one table at a time, so a registry hardware
  // table can be combined with a BIOS multimedia table. The default must come last, or it would
  // hide the BIOS table.
  if (board.hardware.length == 0) board.hardware = ReadHardwareTable(header);
  if (board.hardware.length == 0) board.hardware = kNoMultimediaHardware;
  if (board.multimedia.length == 0) board.multimedia = ReadMultimediaTable(header);

  FindClocks(mm, header);
  Publish(mm, FindReferenceClock(mm, header, useVirtual));
}

// A null buffer asks for the size. Otherwise *length is the room on entry and the bytes copied on
// return: with room for 8, a 12-byte table yields its first 8 bytes and still succeeds.
NTSTATUS MmGetTable(void* instance, MmTableType type, void* buffer, uint32_t* length) {
  const BoardTable* table = FindTable(instance, type);
  if (!table || !length) return STATUS_INVALID_PARAMETER;
  if (table->length == 0) return STATUS_ADAPTER_HARDWARE_ERROR;
  *length = buffer ? std::min(*length, table->length) : table->length;
  if (buffer) std::memcpy(buffer, table->data.data(), *length);
  return STATUS_SUCCESS;
}

NTSTATUS MmGetMultimediaTable(void* instance, void* buffer, uint32_t* length) {
  return MmGetTable(instance, MmTableType::kMultimedia, buffer, length);
}

NTSTATUS MmGetHardwareInfoTable(void* instance, void* buffer, uint32_t* length) {
  return MmGetTable(instance, MmTableType::kHardwareInfo, buffer, length);
}

// A device without an instance gives the same status as an empty table, so a caller cannot tell
// the two apart.
NTSTATUS GetMultimediaTableOfDevice(void* deviceObject, void* buffer, uint32_t* length) {
  MmInstance* mm = InstanceOfDevice(deviceObject);
  return mm ? MmGetMultimediaTable(mm, buffer, length) : STATUS_ADAPTER_HARDWARE_ERROR;
}

// The value returned is the table's revision. Unlike MmGetTable, this succeeds for an empty table
// and gives 0.
NTSTATUS MmGetBoardValue(void* instance, MmTableType type, uint32_t* revision) {
  const BoardTable* table = FindTable(instance, type);
  if (!table || !revision) return STATUS_INVALID_PARAMETER;
  *revision = table->revision;
  return STATUS_SUCCESS;
}

}  // namespace zrv::mini::mm
