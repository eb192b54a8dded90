/*
 * Checks how the private query function hands out interface records. A test gets that function by
 * opening the GPIO interface, passes it a type and a slot that points to its own record, and sees
 * either a filled record or a slot set to null. The tests then call the operations in the records
 * to prove that they reach the booted instance.
 */
#include "kernel/miniport/core/device_extension.h"
#include "tests/kernel/miniport/mm/capture_driver.h"

namespace zrv::test {
namespace {

// The interfaces that a capture driver finds through the query function of the GPIO interface.
class PrivateInterfaces : public CaptureDriverTest {
 protected:
  static constexpr USHORT kCallersVersion = 0x77;

  void SetUp() override { Boot(); }

  // The open call returns the query function as an untyped pointer in the control record. The type
  // field is checked first, because the cast relies on it.
  MmQueryFunction Query() {
    GPIOControl control{.Command = GPIO_COMMAND_QUERY};
    EXPECT_EQ(Published<GPIOINTERFACE>(GUID_GPIO_INTERFACE).gpioOpen(Device(), 0, &control), STATUS_SUCCESS);
    EXPECT_EQ(control.PrivateInterfaceType, MmPrivateInterfaceType);
    return reinterpret_cast<MmQueryFunction>(control.PrivateInterface);
  }

  // Null when refused. The record arrives with the caller's version, and with a context of the caller's own.
  template <typename Interface>
  std::optional<Interface> Ask(int sizeChange = 0, const GUID& type = Interface::kType) {
    Interface record{};
    // sizeChange makes the stated size wrong on purpose: -1 claims a record one byte too small.
    // The real record keeps its full size.
    record.Size = static_cast<USHORT>(sizeof record + sizeChange);
    record.Version = kCallersVersion;
    // Some records do not begin with the common INTERFACE head and so have no Context to fill in.
    if constexpr (std::derived_from<Interface, INTERFACE>) record.Context = &callersContext;
    void* slot = &record;
    Query()(Device(), &type, &slot);
    // On success the slot still points to the record, which has been filled in place. A refusal
    // replaces the pointer with null.
    return slot == &record ? std::optional(record) : std::nullopt;
  }

  void* Instance() { return ExtensionOf(view().Extension()).MmInstance; }

  int callersContext = 0;
};

TEST_F(PrivateInterfaces, EachRecordHasItsOperationsAndOnlyTheHeadFieldsOfItsKind) {
  const auto control = Ask<MmCaptureControl>().value();
  EXPECT_EQ(control.Version, 1);
  EXPECT_EQ(control.Context, Instance());
  EXPECT_TRUE(control.query && control.request);

  const auto tables = Ask<MmHardwareTables>().value();
  EXPECT_EQ(tables.Version, 1);
  EXPECT_EQ(tables.Context, Instance());
  uint32_t length = 0;
  // With no buffer the call reports the length that the table needs, here four bytes.
  EXPECT_EQ(tables.getHardwareInfoTable(tables.Context, nullptr, &length), STATUS_SUCCESS);
  EXPECT_EQ(length, 4u);

  const auto values = Ask<MmBoardValues>().value();
  EXPECT_EQ(values.Context, Instance());
  uint32_t revision = 0;
  EXPECT_EQ(values.getBoardValue(values.Context, MmTableType::kHardwareInfo, &revision), STATUS_SUCCESS);
  EXPECT_EQ(revision, 2u);

  // These two take the caller's device object, so the context stays the caller's.
  const auto flag = Ask<MmCaptureFlag>().value();
  EXPECT_EQ(flag.Version, 1);
  EXPECT_EQ(flag.Context, &callersContext);
  // The device object is passed instead of the record's context, and the value read back shows
  // that the set reached the same device.
  ASSERT_EQ(flag.set(Device(), 1), STATUS_SUCCESS);
  uint32_t limited = 0;
  EXPECT_EQ(flag.get(Device(), &limited), STATUS_SUCCESS);
  EXPECT_EQ(limited, 1u);
  const auto value = Ask<MmCaptureValue>().value();
  EXPECT_EQ(value.Version, 1);
  uint32_t fieldStart = 0;
  EXPECT_EQ(value.get(Device(), &fieldStart), STATUS_SUCCESS);
  EXPECT_EQ(fieldStart, 1u);

  const auto registration = Ask<MmInterruptRegistration>().value();
  EXPECT_EQ(registration.Version, 1);
  MmInterruptRequest query{.operation = MmInterruptOperation::kQuerySeries0};
  EXPECT_EQ(registration.request(static_cast<MmInstance*>(Instance()), &query), STATUS_SUCCESS);
  EXPECT_NE(query.source, 0u);

  const auto none = Ask<MmNoService>().value();
  EXPECT_EQ(none.Version, 1);
  EXPECT_EQ(none.Context, Instance());
  int record = 0;
  // Both operations check in a fixed order: the context first, then the record. With both valid,
  // the answer is that the request is not supported.
  for (const auto operation : {none.query, none.request}) {
    EXPECT_EQ(operation(nullptr, &record), STATUS_ADAPTER_HARDWARE_ERROR);
    EXPECT_EQ(operation(none.Context, nullptr), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(operation(none.Context, &record), STATUS_NOT_SUPPORTED);
  }

  // This type works differently: the slot comes back pointing to the service table itself, and the
  // caller's own storage is not filled. The table's query entry is the function used to get it.
  MmPrivateServices* services = nullptr;
  void* slot = &services;
  Query()(Device(), &MmPrivateServices::kType, &slot);
  ASSERT_NE(slot, nullptr);
  const auto& table = *static_cast<const MmPrivateServices*>(slot);
  EXPECT_EQ(table.queryInterface, Query());
  EXPECT_EQ(table.getMultimediaTable(nullptr, nullptr, &length), STATUS_ADAPTER_HARDWARE_ERROR);
  EXPECT_EQ(table.doNothing(), STATUS_SUCCESS);
}

TEST_F(PrivateInterfaces, AWrongSizeAnUnservedTypeOrAnAbsentPortGetsNull) {
  EXPECT_FALSE(Ask<MmCaptureControl>(-1));
  EXPECT_FALSE(Ask<MmNoService>(4));
  EXPECT_FALSE(Ask<MmCaptureValue>(1));
  EXPECT_FALSE(Ask<MmInterruptRegistration>(-1));

  // The size is right for both of these types, so the type alone decides the refusal.
  constexpr GUID kRecognisedOnly{0x58AEE200, 0xFBBA, 0x11D1, {0xA4, 0x19, 0x00, 0x10, 0x4B, 0x71, 0x23, 0x55}};
  constexpr GUID kUnknown{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
  EXPECT_FALSE(Ask<MmCaptureControl>(0, kRecognisedOnly));
  EXPECT_FALSE(Ask<MmCaptureControl>(0, kUnknown));

  // This board has no VIP host port.
  EXPECT_FALSE(Ask<MmDeviceClaim>());
  MmDeviceAccess access{};
  // Ask would send version 0x77. Here the record states its proper size and version, so neither
  // can be the reason for the null.
  access.Size = sizeof access;
  access.Version = MmDeviceAccess::kVersion;
  void* slot = &access;
  Query()(Device(), &MmDeviceAccess::kType, &slot);
  EXPECT_EQ(slot, nullptr);
}

}  // namespace
}  // namespace zrv::test
