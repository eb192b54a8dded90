// Builds controller and display objects on a simulated chip. The fixture plays the miniport and VOX, so the objects can
// be told that the chip is of any family, including those that the miniport does not start.
#pragma once

#include <gmock/gmock.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "kernel/miniport/outputs/display_interface.h"
#include "kernel/miniport/support/library_services.h"
#include "tests/support/miniport_fixture.h"

namespace zrv::test {

using namespace zrv::mini;

// Little-endian bytes, for BIOS tables and registry values.
class Table {
 public:
  Table& Bytes(std::initializer_list<uint32_t> values) { return Put(values, 1); }
  Table& Words(std::initializer_list<uint32_t> values) { return Put(values, 2); }
  Table& Dwords(std::initializer_list<uint32_t> values) { return Put(values, 4); }
  Table& Append(const Table& other);
  // Pads with zeros up to an offset.
  Table& At(size_t offset);

  const std::vector<uint8_t>& data() const { return data_; }

 private:
  Table& Put(std::initializer_list<uint32_t> values, size_t size);

  std::vector<uint8_t> data_;
};

struct BiosCall {
  uint32_t ax, bx, cx;

  bool operator==(const BiosCall&) const = default;
};

// An operation table with the private data that its operations take.
template <typename Interface, size_t DataSize>
struct Object {
  Interface table{.Size = sizeof(Interface)};
  alignas(void*) std::array<std::byte, DataSize> memory{};

  void* data() { return memory.data(); }
  Interface* operator->() { return &table; }
};
using Controller = Object<ControllerObjectInterface, kControllerObjectDataSize>;
using Display = Object<DisplayObjectInterface, kDisplayObjectDataSize>;

constexpr VoxModeRecord Mode(uint32_t width, uint32_t height, uint32_t refresh = 60, uint32_t bitsPerPixel = 32) {
  return {0, width, height, bitsPerPixel, refresh};
}

class ObjectTest : public MiniportTest {
 public:
  // The services that the objects call.
  static ObjectTest& Of(LibraryServiceContext& service);
  using MiniportTest::SetValue;
  using MiniportTest::Value;
  uint32_t Reg(uint32_t byteOffset) { return RegisterAtByte(byteOffset); }
  void SetReg(uint32_t byteOffset, uint32_t value) { chip().Write(byteOffset / 4, value); }

  std::vector<BiosCall> biosCalls;
  std::vector<std::pair<uint32_t, uint32_t>> pciConfigWrites;  // {offset, value}
  std::function<void(VIDEO_X86_BIOS_ARGUMENTS&)> answerBios;

 protected:
  // Powers on with the simulated chip whose registers are nearest to the family's.
  void Use(Family family);
  // A notebook with a 1024 x 768 panel at 60 Hz that also takes 40 and 50 Hz, and that can stretch 800 x 600.
  void UseNotebook(uint32_t spreadAmount = 0, uint8_t clockFlags = 0);

  // Returns the table's offset in the image.
  uint32_t AddBiosTable(const Table& table);
  void PointHeader(uint32_t field, uint32_t offset);
  void PatchBios(uint32_t headerField, uint32_t offset, const Table& bytes);
  // The power and GPIO table, with one list.
  void AddPowerGpioList(uint32_t pointerOffset, const Table& list);
  void SetBinary(std::string_view name, const Table& value) {
    SetValue(name, sim::RegistryValue{.data = value.data()});
  }

  bool TryCreateController();
  void CreateController() { ASSERT_TRUE(TryCreateController()); }
  bool SetMode(const VoxModeRecord& mode, uint32_t displayVector = VOX_DISPLAY_CRT, uint32_t controller = 0);

  // All the objects of a library, as VOX collects them. Returns their types.
  std::vector<uint32_t> CreateDisplays(DisplayCreateProc create);
  Display& DisplayOf(uint32_t type);
  // Sets the mode on the controller and then on the display.
  void ShowOn(Display& display, VoxModeRecord mode, uint32_t controller = 0);

  LibraryServiceContext& service() { return service_; }
  uint32_t& Pll(uint32_t index) { return adapter().clocks().Pll(index); }
  std::vector<uint32_t> AllRegisters();
  // Each register that differs between two of those, described by name and fields, as "before -> after".
  static std::vector<std::string> Changes(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after);
  std::chrono::milliseconds TimeTaken(const std::function<void()>& action);

  AdapterInfoRecord info{};
  Controller jqh;
  DisplayTimingRecords timings{};

 private:
  struct Service : LibraryServiceContext {
    ObjectTest* test;
  };

  Service service_{{}, this};
  std::vector<uint8_t> bios_;
  uint32_t biosEnd_ = 0;
  std::deque<Display> displays_;
};

}  // namespace zrv::test
