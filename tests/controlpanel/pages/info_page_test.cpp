/*
 * Checks the page that shows what the registry holds about the adapter: chip, memory, clocks, bus
 * and BIOS. Tests either compare the page with the values found after Boot or overwrite some of
 * them before Open and expect fixed texts. Unusable values must show as "not available" with a
 * notice, and rows without content must close up.
 */
#include <gmock/gmock.h>

#include "tests/controlpanel/pages/page_fixture.h"

namespace zrv::test {
namespace {

using ::testing::Contains;
using ::testing::Not;

enum : int {
  kAdapter = 1019,
  kChip = 1020,
  kRevision = 1021,
  kBios = 1024,
  kDriver = 1025,
  kDac = 1027,
  kMemoryType = 1029,
  kMemorySize = 1022,
  kMemoryClock = 1023,
  kChipClockLabel = 1036,
  kChipClock = 1037,
  kDacLabel = 1026,
  kMemoryClockLabel = 1016,
  kBusLabel = 1034,
  kBus = 1035,
  kProblem = 1090,
};

constexpr char kInfoKey[] = R"(SOFTWARE\DENTROVA\QVLZEINFO)";

class InfoPage : public PageTest {
 protected:
  // Gives screen coordinates, so places taken in different boots compare only if the sheet opens
  // at the same spot.
  RECT Place(int id) const {
    RECT rect{};
    GetWindowRect(GetDlgItem(page, id), &rect);
    return rect;
  }
};

TEST_F(InfoPage, ShowsWhatTheMiniportWroteForTheAdapterOnEachBoard) {
  for (const bool flatPanel : {false, true}) {
    SCOPED_TRACE(flatPanel ? "CRT and flat panel" : "one CRT");
    Boot(flatPanel);
    ASSERT_NE(Open("zrvpinf"), nullptr);
    const auto text = [&](const char* name) {
      const std::vector<uint8_t> data = Value(name)->data;
      std::string narrow;
      // Takes the low byte of each two-byte character and stops at the terminator, which is enough
      // for ASCII. The bound i + 1 leaves out an odd last byte.
      for (size_t i = 0; i + 1 < data.size() && data[i] != 0; i += 2) narrow.push_back(static_cast<char>(data[i]));
      return narrow;
    };
    EXPECT_EQ(Text(kChip), text("HardwareInformation.ChipType"));
    EXPECT_EQ(Text(kRevision), text("HardwareInformation.RevisionID"));
    EXPECT_EQ(Text(kMemoryType), "DDR SDRAM");
    const auto number = [&](const char* name) {
      uint32_t value = 0;
      // Needs a value that exists and holds at least four bytes.
      std::memcpy(&value, Value(name)->data.data(), sizeof value);
      return value;
    };
    EXPECT_EQ(Text(kMemorySize), std::to_string(number("HardwareInformation.MemorySize") >> 20) + " MByte");
    EXPECT_EQ(Text(kDac), std::to_string(number("HardwareInformation.CurrentDacSpeed")) + " MHz");
    EXPECT_EQ(Text(kDriver), "4.12.01.2210");
    if (Value("HardwareInformation.AdapterString")) {
      // The space at the end is where the bus type follows when there is one, as in "ZRV Tessel
      // AGP" further down.
      EXPECT_EQ(Text(kAdapter), "ZRV " + text("HardwareInformation.AdapterString") + " ");
    } else {
      EXPECT_EQ(Text(kAdapter), "not available");
    }
    EXPECT_EQ(Text(kProblem), "");
    TearDown();
  }
}

TEST_F(InfoPage, HiddenClockRowsLeaveNoGap) {
  Boot();
  ASSERT_NE(Open("zrvpinf"), nullptr);
  // Measured with the row hidden, as a hidden window still has a rectangle. The third boot has the
  // same setup, so the DAC label's top can be compared with this one.
  const RECT chipClockPlace = Place(kChipClockLabel);
  TearDown();

  Boot();
  SetValue("Visibility", sim::RegistryValue::Dword(3), kInfoKey);
  ASSERT_NE(Open("zrvpinf"), nullptr);
  EXPECT_EQ(Text(kChipClockLabel), "Chip clock:");
  EXPECT_THAT(Text(kChipClock), ::testing::EndsWith(" MHz"));
  EXPECT_THAT(Text(kMemoryClock), ::testing::EndsWith(" MHz"));
  const RECT memoryClockPlace = Place(kMemoryClockLabel);
  TearDown();

  // Without the key both rows are hidden: the DAC row takes the chip clock's place, the bus the memory clock's.
  Boot();
  ASSERT_NE(Open("zrvpinf"), nullptr);
  EXPECT_EQ(Text(kChipClockLabel), "");
  EXPECT_EQ(Text(kChipClock), "");
  EXPECT_EQ(Text(kMemoryClockLabel), "");
  EXPECT_EQ(Place(kDacLabel).top, chipClockPlace.top);
  // The bus row must lie above where the memory clock row stood when it was shown. The next check
  // ties it to that row's present place, so the hidden row has moved up as well.
  EXPECT_LT(Place(kBusLabel).top, memoryClockPlace.top);
  EXPECT_EQ(Place(kBusLabel).top, Place(kMemoryClockLabel).top);
}

TEST_F(InfoPage, FormatsTheBusMemoryAndBiosValues) {
  struct Case {
    uint32_t agpSpeed;
    const char* bios;
    std::string bus, busLabel, biosShown;
  };
  // In the first row "VR013.001.002" becomes "13.1": the numbers after the VR marker lose their
  // leading zeros and the third is dropped. Without a marker the text shows unchanged, and a
  // marker with no digits after it gives "0.0". An AGP speed of 3 shows as PCI, and 0 leaves the
  // bus label empty.
  const Case cases[] = {
      {4, "BK-TESSEL VR013.001.002", "AGP 4x", "Bus:", "13.1"},
      {3, "TESSEL 1.04 (no marker)", "PCI", "Bus:", "TESSEL 1.04 (no marker)"},
      {0, "VRx", "", "", "0.0"},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.bios);
    Boot();
    SetValue("QVL.AGP_Speed", sim::RegistryValue::Dword(each.agpSpeed));
    SetValue("HardwareInformation.BiosString", WideBinary(each.bios));
    // 134217728 bytes are 128 * 1048576, hence the "128 MByte" expected in each case.
    SetValue("HardwareInformation.MemorySize", sim::RegistryValue::Dword(134217728));
    ASSERT_NE(Open("zrvpinf"), nullptr);
    if (!each.bus.empty()) {
      EXPECT_EQ(Text(kBus), each.bus);
    }
    EXPECT_EQ(Text(kBusLabel), each.busLabel);
    EXPECT_EQ(Text(kBios), each.biosShown);
    EXPECT_EQ(Text(kMemorySize), "128 MByte");
    TearDown();
  }
}

TEST_F(InfoPage, ValuesOfTheWrongTypeOrSizeAreNotAvailableAndSaidSo) {
  Boot();
  SetValue("HardwareInformation.MemorySize", sim::RegistryValue::Text("64 MB"));
  // Two bytes cannot fill the four-byte number that the speed is read as.
  SetValue("HardwareInformation.CurrentDacSpeed", sim::RegistryValue{REG_BINARY, {1, 2}});
  // An odd number of bytes is no wide text, and a text without its terminator is cut at the size read.
  SetValue("HardwareInformation.ChipType", sim::RegistryValue{REG_BINARY, {'T', 0, 'x'}});
  SetValue("HardwareInformation.MemoryType", sim::RegistryValue{REG_BINARY, {'S', 0, 'D', 0}});
  ASSERT_NE(Open("zrvpinf"), nullptr);
  EXPECT_EQ(Text(kMemorySize), "not available");
  EXPECT_EQ(Text(kDac), "not available");
  EXPECT_EQ(Text(kChip), "not available");
  EXPECT_EQ(Text(kMemoryType), "SD");
  EXPECT_EQ(Text(kProblem), "Some registry values have the wrong type or size and are not shown.");
}

// Installation data writes its texts as plain strings: those read as they stand, beside the miniport's wide ones.
TEST_F(InfoPage, PlainStringValuesReadAsTheyStand) {
  Boot();
  SetValue("HardwareInformation.AdapterString", WideBinary("Tessel"));
  SetValue("HardwareInformation.BusType", sim::RegistryValue::Text("AGP"));
  SetValue("HardwareInformation.ChipType", sim::RegistryValue::Text("TS-200"));
  ASSERT_NE(Open("zrvpinf"), nullptr);
  EXPECT_EQ(Text(kAdapter), "ZRV Tessel AGP");
  EXPECT_EQ(Text(kChip), "TS-200");
  EXPECT_EQ(Text(kProblem), "");
}

TEST_F(InfoPage, IsOfferedOnlyForThePrimaryDisplay) {
  Boot(true);
  ASSERT_NE(Open("zrvp3d", R"(\\.\DISPLAY2)"), nullptr);
  EXPECT_THAT(Owners(), Not(Contains("zrvpinf")));
  // The check above would also pass on an empty list; this one shows that the second display does
  // have pages.
  EXPECT_THAT(Owners(), Contains("zrvp3d"));
}

}  // namespace
}  // namespace zrv::test
