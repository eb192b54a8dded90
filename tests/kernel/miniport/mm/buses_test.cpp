/*
 * Drives the I2C, GPIO and video-port services of the miniport as a capture driver would, against
 * simulated devices, and checks the tables that describe the board's multimedia hardware. The
 * first byte of the hardware table selects the wiring, so tests set it before the machine starts.
 * Simulated devices go in between PowerOn and Boot, when the chip exists but the driver has not
 * started. Calls report on two levels: the return value covers the call, and the Status field of
 * the record covers the work on the bus or pin.
 */
#include "kernel/miniport/core/device_extension.h"
#include "kernel/miniport/support/library_services.h"
#include "platform/adapter/i2c_port.h"
#include "platform/adapter/vip_port.h"
#include "tests/kernel/miniport/mm/capture_driver.h"

namespace zrv::test {
namespace {

using I2c = CaptureDriverTest;

TEST_F(I2c, TheEngineAndThePinsReachADeviceAlike) {
  // Both wirings must give the same results in the same exchange, so the whole setup is repeated
  // for each.
  for (const uint8_t wiring : {0x02, 0x88}) {
    SCOPED_TRACE(int{wiring});
    config.adapter.hardwareTable = {wiring, 0, 0, 0};
    PowerOn();
    auto& port = chip().Get<sim::I2cPort>();
    port.WireToPins(102, 0x200, 0x400);
    sim::I2cPort::Device& tuner = port.Plug(0xC2);
    // Registers 6 and 7 are filled for the reads at the end. Writing 5 selects a register, the
    // data byte 0xA6 goes there and moves the position on to 6, so the two reads give 0x3C and
    // then 0x91.
    tuner.registers[6] = 0x3C;
    tuner.registers[7] = 0x91;
    Boot();

    const auto i2c = Published<I2CINTERFACE>(GUID_I2C_INTERFACE);
    I2CControl control{.ClockRate = 50'000};
    ASSERT_EQ(i2c.i2cOpen(Device(), TRUE, &control), STATUS_SUCCESS);
    // Reuses one control record so that what the open call stored in it goes along with every
    // access; the returned copy keeps the Status and Data of that step.
    const auto run = [&](ULONG command, ULONG flags, UCHAR data = 0) {
      control.Command = command, control.Flags = flags, control.Data = data;
      EXPECT_EQ(i2c.i2cAccess(Device(), &control), STATUS_SUCCESS);
      return control;
    };
    constexpr ULONG kFirst = I2C_FLAGS_START | I2C_FLAGS_ACK;
    // No device answers at 0x40. With the acknowledge flag that is an error in Status, although
    // the call itself succeeds; without the flag the same byte passes.
    EXPECT_EQ(run(I2C_COMMAND_WRITE, kFirst, 0x40).Status, I2C_STATUS_ERROR);
    EXPECT_EQ(run(I2C_COMMAND_WRITE, I2C_FLAGS_START, 0x40).Status, I2C_STATUS_NOERROR);
    EXPECT_EQ(run(I2C_COMMAND_WRITE, kFirst, 0xC2).Status, I2C_STATUS_NOERROR);
    run(I2C_COMMAND_WRITE, I2C_FLAGS_ACK, 5);
    run(I2C_COMMAND_WRITE, I2C_FLAGS_ACK | I2C_FLAGS_STOP, 0xA6);
    EXPECT_EQ(tuner.registers[5], 0xA6);
    // The low bit of an I2C address byte gives the direction: 0xC2 writes and 0xC3 reads the same
    // device.
    run(I2C_COMMAND_WRITE, kFirst, 0xC3);
    EXPECT_EQ(run(I2C_COMMAND_READ, I2C_FLAGS_ACK).Data, 0x3C);
    // The last byte is read without acknowledge, which tells the device to stop sending before the
    // stop condition.
    EXPECT_EQ(run(I2C_COMMAND_READ, I2C_FLAGS_STOP).Data, 0x91);
  }
}

TEST_F(I2c, ASilentOwnerLosesTheBusAndAStuckEngineFails) {
  config.adapter.hardwareTable = {0x02, 0, 0, 0};
  Boot();
  const auto i2c = Published<I2CINTERFACE>(GUID_I2C_INTERFACE);
  I2CControl first{.Command = I2C_COMMAND_STATUS}, second{.Command = I2C_COMMAND_WRITE, .ClockRate = 1000};
  ASSERT_EQ(i2c.i2cOpen(Device(), TRUE, &first), STATUS_SUCCESS);
  // The owner is still protected after 4.9 s and no longer after 5.1 s. The refused attempt in
  // between does not extend its hold.
  machine().PassTime(4900ms);
  EXPECT_EQ(i2c.i2cOpen(Device(), TRUE, &second), STATUS_OPEN_FAILED);
  machine().PassTime(200ms);
  EXPECT_EQ(i2c.i2cOpen(Device(), TRUE, &second), STATUS_SUCCESS);
  // The first owner's handle died when the second took over, so it cannot disturb the new
  // exchange.
  EXPECT_EQ(i2c.i2cAccess(Device(), &first), STATUS_INVALID_HANDLE);

  // The register at byte 0x90, index 36, now reads 0 forever. The access must give up with an
  // error instead of waiting without end.
  chip().OnRead(0x90 / 4, [] { return 0; });
  i2c.i2cAccess(Device(), &second);
  EXPECT_EQ(second.Status, I2C_STATUS_ERROR);
}

using Gpio = CaptureDriverTest;

TEST_F(Gpio, TheOnePinHasOneHolderWhoDrivesIt) {
  config.adapter.hardwareTable = {0x88, 0, 0, 0};
  Boot();
  const auto gpio = Published<GPIOINTERFACE>(GUID_GPIO_INTERFACE);
  UCHAR pins = 0x01, level = 0x08;
  GPIOControl holder{
      .Command = GPIO_COMMAND_OPEN_PINS, .Flags = 1, .nBytes = 1, .nBufferSize = 1, .Pins = &pins, .Buffer = &level};
  // The copy shares the pin mask and buffer through its pointers, so the change of `pins` below
  // applies to both records. It keeps the open command, which the final claim needs.
  GPIOControl rival = holder;
  // Mask 0x01 is refused and 0x08, bit 3, is accepted, since only that pin can be held.
  EXPECT_EQ(gpio.gpioOpen(Device(), 0, &holder), STATUS_OPEN_FAILED);
  pins = 0x08;
  ASSERT_EQ(gpio.gpioOpen(Device(), 0, &holder), STATUS_SUCCESS);
  EXPECT_EQ(gpio.gpioOpen(Device(), 0, &rival), STATUS_OPEN_FAILED);

  holder.Command = GPIO_COMMAND_WRITE_BUFFER;
  EXPECT_EQ(gpio.gpioAccess(Device(), &holder), STATUS_SUCCESS);
  // Level 0x08 for the pin shows up as bit 17 of register 103.
  EXPECT_EQ(chip().Read(103), 0x20000);
  // Closing goes through gpioOpen with another command, not through gpioAccess; after it the rival
  // gets the pin.
  holder.Command = GPIO_COMMAND_CLOSE_PINS;
  EXPECT_EQ(gpio.gpioOpen(Device(), 0, &holder), STATUS_SUCCESS);
  EXPECT_EQ(gpio.gpioOpen(Device(), 0, &rival), STATUS_SUCCESS);
}

// Reads give zeros in elements of the width asked for; a board whose I2C pins lie elsewhere has no pin to drive.
TEST_F(Gpio, ReadsGiveZerosAndOnlySomeBoardsDriveThePin) {
  config.adapter.hardwareTable = {0x87, 0, 0, 0};
  Boot();
  const auto gpio = Published<GPIOINTERFACE>(GUID_GPIO_INTERFACE);
  UCHAR pins = 0x08;
  std::array<uint8_t, 8> buffer;
  // The filler makes a write past the requested bytes visible.
  buffer.fill(0xEE);
  GPIOControl control{.Command = GPIO_COMMAND_OPEN_PINS,
                      .Flags = 2,
                      .nBytes = 1,
                      .nBufferSize = 0,
                      .Pins = &pins,
                      .Buffer = &buffer[0]};
  ASSERT_EQ(gpio.gpioOpen(Device(), 0, &control), STATUS_SUCCESS);

  control.Command = GPIO_COMMAND_READ_BUFFER;
  // Three elements of two bytes each clear 6 of the 8 bytes, and the last two keep 0xEE.
  control.nBufferSize = 3;
  EXPECT_EQ(gpio.gpioAccess(Device(), &control), STATUS_SUCCESS);
  EXPECT_EQ(control.Status, GPIO_STATUS_NOERROR);
  EXPECT_THAT(buffer, ElementsAre(0, 0, 0, 0, 0, 0, 0xEE, 0xEE));
  // A width of 3 is refused through Status; the return value is not checked.
  control.Flags = 3;
  gpio.gpioAccess(Device(), &control);
  EXPECT_EQ(control.Status, GPIO_STATUS_ERROR);

  // Kept to show that the write below succeeds without changing any of these three registers.
  const std::array<uint32_t, 3> before{chip().Stored(102), chip().Stored(103), chip().Stored(104)};
  control.Command = GPIO_COMMAND_WRITE_BUFFER;
  control.Flags = 1;
  buffer[0] = 0x08;
  EXPECT_EQ(gpio.gpioAccess(Device(), &control), STATUS_SUCCESS);
  EXPECT_THAT(before, ElementsAre(chip().Stored(102), chip().Stored(103), chip().Stored(104)));

  GPIOControl stranger = control;
  // The cookie identifies the holder, so a changed one is refused for access and for closing
  // alike.
  ++stranger.dwCookie;
  EXPECT_EQ(gpio.gpioAccess(Device(), &stranger), STATUS_INVALID_HANDLE);
  stranger.Command = GPIO_COMMAND_CLOSE_PINS;
  EXPECT_EQ(gpio.gpioOpen(Device(), 0, &stranger), STATUS_INVALID_HANDLE);
  EXPECT_EQ(stranger.Status, GPIO_STATUS_ERROR);
  // A callback asks for asynchronous completion, which is refused with a status of its own.
  control.AsynchCompletionCallback = [](PVOID) {};
  EXPECT_EQ(gpio.gpioAccess(Device(), &control), STATUS_INVALID_PARAMETER);
  EXPECT_EQ(control.Status, GPIO_STATUS_NO_ASYNCH);
}

// Starts with a device in place 1 and one open connection to it, which Transfer puts into each
// record. The device has to be in place before Boot, and the interface has to be fetched before
// the connection can be opened.
class Vip : public CaptureDriverTest {
 protected:
  using enum MmDeviceOperation;
  using Status = MmDeviceStatus;
  // Register 0 of the device holds 0x12345678; the id is the same value with its 16-bit halves
  // exchanged.
  static constexpr uint32_t kId = 0x5678'1234;

  void SetUp() override {
    config.adapter.hardwareTable = {0x0F, 0, 0, 2};
    PowerOn();
    Places()[1] = sim::VipPort::Device{.registers = {{0, 0x1234'5678}}};
    Boot();
    access = Private<MmDeviceAccess>(MmDeviceAccess::kVersion).value();
    connection = Open().connection;
  }

  // Gives the simulated places by reference, so tests can fill FIFOs or move the device while the
  // driver runs.
  std::array<std::optional<sim::VipPort::Device>, 4>& Places() { return chip().Get<sim::VipPort>().devices; }

  // Opens a further connection to the same device at each call; the outcome is in the record's
  // status and connection.
  MmDeviceRecord Open() {
    MmDeviceRecord record{.type = kOpen, .deviceId = kId, .address = 1};
    access.query(access.Context, &record);
    return record;
  }

  // Works on a copy, so a caller can send one constant record repeatedly and read the answer from
  // the returned one.
  MmDeviceRecord Transfer(MmDeviceRecord record) {
    record.connection = connection;
    access.transfer(access.Context, &record);
    return record;
  }

  MmDeviceAccess access{};
  uint32_t connection = 0;
};

// The miniport's other libraries reach the same devices through their service table, with the device service
// code; MM refuses every other code and every record type it does not know.
TEST_F(Vip, TheMiniportsLibrariesReachADeviceThroughTheirServices) {
  constexpr uint32_t kDeviceService = 2;
  LibraryServiceContext& services = ExtensionOf(view().Extension()).ServiceContexts[0];
  MmDeviceRecord read{.type = kRead, .connection = connection, .flags = MmDeviceFlag::kDword, .address = 0};
  EXPECT_TRUE(MpCallMultimediaService(services, kDeviceService, &read));
  EXPECT_EQ(read.value, 0x1234'5678u);

  MmDeviceRecord write{
      .type = kWrite, .connection = connection, .flags = MmDeviceFlag::kDword, .value = 0x0BAD'F00D, .address = 0x40};
  EXPECT_TRUE(MpCallMultimediaService(services, kDeviceService, &write));
  // Written through the service table and read back through the driver's interface: both accept
  // the same connection and reach the same register.
  EXPECT_EQ(Transfer({.type = kRead, .flags = MmDeviceFlag::kDword, .address = 0x40}).value, 0x0BAD'F00Du);

  // Cleared so that the value of the earlier read cannot hide a refused code that was carried out
  // after all.
  read.value = 0;
  for (const uint32_t code : {0u, 1u, 3u}) EXPECT_FALSE(MpCallMultimediaService(services, code, &read)) << code;
  EXPECT_EQ(read.value, 0u);
  MmDeviceRecord unknown{.type = static_cast<MmDeviceOperation>(99)};
  EXPECT_FALSE(MpCallMultimediaService(services, kDeviceService, &unknown));
  EXPECT_FALSE(MpCallMultimediaService(services, kDeviceService, nullptr));
}

using LibraryServices = CaptureDriverTest;

TEST_F(LibraryServices, RefuseDeviceTrafficWhileMultimediaIsOff) {
  config.adapter.hardwareTable = {0x0F, 0, 0, 2};
  PowerOn();
  // The device is present, so the refusal below comes from the registry setting and not from an
  // empty place.
  chip().Get<sim::VipPort>().devices[1] = sim::VipPort::Device{.registers = {{0, 0x1234'5678}}};
  SetValue("DisableMMLIB", 1);
  Boot();
  LibraryServiceContext& services = ExtensionOf(view().Extension()).ServiceContexts[0];
  MmDeviceRecord open{.type = MmDeviceOperation::kOpen, .deviceId = 0x5678'1234, .address = 1};
  EXPECT_FALSE(MpCallMultimediaService(services, 2, &open));
  EXPECT_EQ(open.connection, 0u);
}

TEST_F(Vip, ConnectionsHaveHandlesOfTheirOwnUntilTheyRunOut) {
  // The interface is refused for version 1; SetUp asked for kVersion.
  EXPECT_FALSE(Private<MmDeviceAccess>(1));
  // The connection from SetUp has 105 and five more get 106 to 110, so a seventh finds all six
  // handles taken.
  EXPECT_EQ(connection, 105);
  for (uint32_t handle = 106; handle <= 110; ++handle) EXPECT_EQ(Open().connection, handle);
  EXPECT_EQ(Open().status, Status::kBusy);
}

TEST_F(Vip, RegistersAreReachedAlsoAfterTheDeviceHasMoved) {
  Transfer({.type = kWrite, .flags = MmDeviceFlag::kDword, .value = 0xAABBCCDD, .address = 0x40});
  // A byte write replaces the lowest byte alone: 0xAABBCCDD becomes 0xAABBCC11.
  Transfer({.type = kWrite, .flags = MmDeviceFlag::kByte, .value = 0x11, .address = 0x40});
  const MmDeviceRecord read{.type = kRead, .flags = MmDeviceFlag::kDword, .address = 0x40};
  EXPECT_EQ(Transfer(read).value, 0xAABBCC11);

  // Place 1 is now empty and the device sits in place 3. The first read still goes to the old
  // place and times out; the next one finds the device again on the same connection.
  std::swap(Places()[1], Places()[3]);
  EXPECT_EQ(Transfer(read).status, Status::kTimeout);
  EXPECT_EQ(Transfer(read).value, 0xAABBCC11);
}

TEST_F(Vip, ABlockReadFillsTheCallersBufferUntilTheFifoRunsDry) {
  // Three bytes wait but four are asked for, so the count comes back as 3 and the fourth byte
  // keeps its 0.
  Places()[1]->fifos[2] = {7, 8, 9};
  Bytes bytes(4);
  MDL list = Describe(bytes);
  const MmDeviceRecord done = Transfer(
      {.type = kRead, .flags = {MmDeviceFlag::kBlock, MmDeviceFlag::kFifo}, .data = &list, .count = 4, .address = 2});
  EXPECT_EQ(done.count, 3);
  EXPECT_THAT(bytes, ElementsAre(7, 8, 9, 0));
}

TEST_F(Vip, AStoppedStreamMakesWayForTheNext) {
  Bytes sent(5000), never(5000), received(5000);
  // The pattern repeats every 251 bytes, so a block that landed 256 bytes off would not compare
  // equal.
  for (size_t i = 0; i < sent.size(); ++i) sent[i] = i % 251;
  // The lists point into the vectors' storage, so the vectors must not be resized while streams
  // run.
  MDL lists[] = {Describe(never), Describe(received), Describe(sent)};
  const auto start = [&](MmDeviceOperation type, MDL& list) {
    return Transfer({.type = type, .flags = MmDeviceFlag::kFifo, .data = &list, .count = 5000, .address = 3}).stream;
  };
  // Both reads want FIFO 3, which is empty, so the first one stays running and the second waits
  // behind it until the first is stopped.
  const uint32_t stalled = start(kStreamRead, lists[0]);
  const uint32_t waiting = start(kStreamRead, lists[1]);
  LetTransfersRun();
  EXPECT_EQ(Transfer({.type = kStreamStatus, .stream = stalled}).status, Status::kRunning);
  EXPECT_EQ(Transfer({.type = kStopStream, .stream = stalled}).status, Status::kDone);

  // Fills the FIFO that the waiting read drains, so the data sent comes back through the device;
  // the stopped stream's buffer must remain untouched.
  start(kStreamWrite, lists[2]);
  LetTransfersRun();
  EXPECT_EQ(Transfer({.type = kStreamStatus, .stream = waiting}).status, Status::kFinished);
  EXPECT_EQ(received, sent);
  EXPECT_EQ(never, Bytes(5000));
}

TEST_F(Vip, AWriteStreamGoesThroughItsCopyBufferAndMustFitIt) {
  // The reply names the sizes wanted; the test allocates them, fills in the base addresses and
  // hands the record back.
  auto pools = Ask<MultimediaPoolsRecord>(IOCTL_ZRV_GET_MULTIMEDIA_POOLS);
  pools.agp.base = machine().kernel().memory.Allocate(pools.agp.requested);
  pools.system.base = machine().kernel().memory.Allocate(pools.system.requested);
  ASSERT_EQ(Tell(IOCTL_ZRV_SET_MULTIMEDIA_POOLS, pools), NO_ERROR);

  // 51201 is 50 * 1024 + 1 bytes, more than the copy buffer takes.
  Bytes bytes(51201, 7);
  MDL list = Describe(bytes);
  uint32_t reported = 0;
  const auto write = [&](uint32_t count) {
    // Has no captures, so it converts to a plain routine; the address of `reported` reaches it as
    // the context.
    const MmStreamRoutine report = [](uint32_t, void* to, Status, uint32_t done) {
      *static_cast<uint32_t*>(to) = done;
    };
    return Transfer({.type = kStreamWrite,
                     .flags = MmDeviceFlag::kFifo,
                     .data = &list,
                     .count = count,
                     .address = 3,
                     .completion = report,
                     .context = &reported})
        .status;
  };
  EXPECT_EQ(write(51201), Status::kRefused);
  ASSERT_EQ(write(3), Status::kDone);
  // The source changes after the start and before the transfer runs. The FIFO still gets 7, 7, 7,
  // because the data was copied when the stream started.
  bytes[0] = 0;
  LetTransfersRun();
  EXPECT_EQ(reported, 3);
  EXPECT_THAT(Places()[1]->fifos[3], ElementsAre(7, 7, 7));
}

TEST_F(Vip, TheLockPassesFromOneClaimantToAnother) {
  using enum MmClaimOperation;
  const MmDeviceClaim claims = Private<MmDeviceClaim>().value();
  // The second record is copied before either is claimed, so both claims ask for the same device
  // on their own.
  MmClaimRecord a{.operation = kClaim, .deviceId = kId, .deviceIndex = 1}, b = a;
  ASSERT_EQ(claims.claim(claims.Context, &a), STATUS_SUCCESS);
  ASSERT_EQ(claims.claim(claims.Context, &b), STATUS_SUCCESS);

  // The tuples refer to the two records, so what the claims stored in them carries over from step
  // to step. Handing over does not free the lock: an ordinary take by b stays busy and b must take
  // it over. The reset by a is refused while b holds the lock and works once b has released it.
  const std::tuple<MmClaimRecord&, MmClaimOperation, MmClaimStatus> steps[] = {
      {a, kTakeLock, MmClaimStatus::kDone},        {b, kTakeLock, MmClaimStatus::kBusy},
      {b, kHandOverLock, MmClaimStatus::kRefused}, {a, kHandOverLock, MmClaimStatus::kDone},
      {b, kTakeLock, MmClaimStatus::kBusy},        {b, kTakeOverLock, MmClaimStatus::kDone},
      {a, kResetLock, MmClaimStatus::kRefused},    {b, kReleaseLock, MmClaimStatus::kDone},
      {a, kResetLock, MmClaimStatus::kDone},       {a, kTakeLock, MmClaimStatus::kDone}};
  for (int step = 0; const auto& [record, operation, expected] : steps) {
    record.operation = operation;
    claims.lock(claims.Context, &record);
    EXPECT_EQ(record.status, expected) << "step " << step++;
  }
}

class BoardTables : public CaptureDriverTest {
 protected:
  // The capture chips among the children, by name.
  std::vector<std::u16string> CaptureChildren() {
    std::vector<std::u16string> names;
    for (const sim::ChildDevice& child : view().EnumerateChildren()) {
      // The descriptor is read as UTF-16 text up to its zero, so it has to be terminated.
      if (child.type == Other) names.emplace_back(reinterpret_cast<const char16_t*>(child.descriptor.data()));
    }
    return names;
  }
};

TEST_F(BoardTables, TheMultimediaTableDecidesTheChildren) {
  config.adapter.multimediaTable = {0x06, 0x18, 0x06, 0x80, 0x29, 0x66};
  Boot();
  // The order of the children is checked as well as their names.
  EXPECT_THAT(CaptureChildren(),
              ElementsAre(u"NTzrvvtuxx", u"NTzrvvrvxx", u"NTzrvvraxx", u"NTzrvvxsxx", u"NTzrvvmdxx", u"NTzrvvpdxx"));
  ShutDown();

  config.adapter.multimediaTable = {0x1F, 0, 0, 0, 0, 0x07};
  // The literal's 15 characters and its terminator make 16 units, which fit exactly.
  SetValue("MMLIB\\PhilipsEnumID", sim::RegistryValue{REG_SZ, Pack(std::to_array(u"0123456789abcde"))});
  Boot();
  EXPECT_THAT(CaptureChildren(), ElementsAre(u"0123456789abcde"));
}

TEST_F(BoardTables, AnOverlongBiosTableIsIgnoredAndTheRegistryMayReplaceIt) {
  const auto hardwareTable = [&] {
    const MmHardwareTables tables = Private<MmHardwareTables>().value();
    Bytes bytes(40);
    // Goes in as the room in the buffer and comes back as the table's length, to which the bytes
    // are then cut.
    uint32_t length = 40;
    tables.getHardwareInfoTable(tables.Context, bytes.data(), &length);
    bytes.resize(length);
    return bytes;
  };
  // 35 bytes are too many: the whole table is dropped, not shortened, and the driver's own four
  // bytes appear instead.
  config.adapter.hardwareTable = Bytes(35, 0x02);
  Boot();
  EXPECT_THAT(hardwareTable(), ElementsAre(0x0F, 0, 0, 0));

  SetValue("ZRV WDM Configurations\\EnableVirtualTables", 1);
  Restart();
  EXPECT_THAT(hardwareTable(), ElementsAre(0x02, 0x34, 0x01, 0x02));
  // The literal's terminator is compared too, so the value is five bytes: four digits and a zero.
  EXPECT_THAT(Value("ZRV WDM Configurations\\Frequency Table\\Reference Clock").value().data, ElementsAreArray("2E31"));
}

TEST_F(BoardTables, RegistryValuesThatDoNotFitAreCutOrIgnored) {
  config.adapter.multimediaTable = {0x1F, 0, 0, 0, 0, 0x07};
  // 16 characters without a terminator; the last one, f, gives way to the zero, leaving the name
  // that ends in e.
  const std::array<char16_t, 16> unterminated{u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7',
                                              u'8', u'9', u'a', u'b', u'c', u'd', u'e', u'f'};
  SetValue("MMLIB\\PhilipsEnumID", sim::RegistryValue{REG_SZ, Pack(unterminated)});
  SetValue("ZRV WDM Configurations\\EnableVirtualTables", 1);
  // Needs five hexadecimal digits where the text has room for four and a zero. The fallback A8C is
  // 2700, which is 27 MHz in units of 10 kHz.
  SetValue("ZRV WDM Configurations\\Frequency Table\\Virtual Reference Clock", 0x12345);
  Boot();
  EXPECT_THAT(CaptureChildren(), ElementsAre(u"0123456789abcde"));
  // Too large for its text, so the video BIOS's 27 MHz is published.
  EXPECT_THAT(Value("ZRV WDM Configurations\\Frequency Table\\Reference Clock").value().data,
              ElementsAre('A', '8', 'C', 0, 0));
}

TEST_F(BoardTables, TheLibraryNamesItsVersionAndClassifiesNoMoreThanATable) {
  Boot();
  const auto ask = [&](const Bytes& query) {
    std::array<uint32_t, 16> answer{};
    EXPECT_EQ(Multimedia(MultimediaCode::kLibraryQuery, query, answer), NO_ERROR);
    return answer;
  };
  const auto version = ask(Pack(LibraryQuery{.code = LibraryQueryCode::kVersion}));
  EXPECT_THAT(std::span(version).first(3), ElementsAre(0x54430000, 64, 0x54530000));
  // The text begins in the fourth word, after the three checked above.
  EXPECT_STREQ(reinterpret_cast<const char*>(&version[3]), "4.12.0083");

  DetectionQuery detection{.header = {.code = LibraryQueryCode::kDetection}, .tableRevision = 1, .decoderId = 0xFF};
  std::ranges::copy(Bytes{0x06, 0x18, 0x06, 0x80, 0x29, 0x66}, detection.table.begin());
  detection.tableLength = detection.table.size();
  const auto whole = ask(Pack(detection));
  EXPECT_EQ(whole[2], 0x54530000);
  EXPECT_NE(whole[3], 0u);
  // Claims far more bytes than the record's table holds; the answer must equal that for the full
  // table, so the length is limited to it.
  detection.tableLength = 0xFFFF;
  EXPECT_EQ(ask(Pack(detection)), whole);
}

}  // namespace
}  // namespace zrv::test
