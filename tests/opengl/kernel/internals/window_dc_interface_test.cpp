/*
 * Tests the table of functions through which a client works with the display driver on a window's
 * DC. Installation checks the table's size and version, talks to the driver and fills the slots;
 * the tests then call through those slots. A client is known to its caller by a number and to the
 * driver by a handle, and the packets caught by the fixture show the exchange of one for the
 * other. Bad arguments must be refused before any packet goes out, and failures must leave client
 * and table in a definite state.
 */
#include "opengl/kernel/device/window_dc_interface.h"

#include <gmock/gmock.h>

#include "opengl/kernel/device/device.h"
#include "opengl/kernel/device/escape_interface.h"
#include "opengl/kernel/device/monitors.h"
#include "tests/opengl/kernel/internals/driver_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class WindowDcInterface : public DriverTest {
 protected:
  void SetUp() override {
    Start();
    window = OpenWindow({0, 0, 20, 20});
    windowDc = GetDC(window);
    ASSERT_EQ(KifInstallWindowDcInterface(table, KIF_INTERFACE_VERSION), KIF_STATUS_OK);
  }

  void TearDown() override {
    ReleaseDC(window, windowDc);
    DriverTest::TearDown();
  }

  // Forgets the packets of the creation, so a test sees only its own. The result is null after a
  // failure, so callers check it.
  WindowDcClient* CreateClient() {
    WindowDcClient* client = nullptr;
    EXPECT_EQ(table.CreateClient(windowDc, &client), KIF_STATUS_OK);
    sent.clear();
    return client;
  }

  HWND window = nullptr;
  HDC windowDc = nullptr;
  QbxClientInterfaceV1 table;
};

TEST_F(WindowDcInterface, ATableOfTheWrongSizeOrVersionIsLeftAloneWithoutAnEscape) {
  sent.clear();
  QbxClientInterfaceV1 wrongSize{.size = sizeof(QbxClientInterface)};
  QbxClientInterfaceV1 other;
  // The first call fails for the table's size, the other two for versions just below and just
  // above 0x11001. Each reason has its own code, and the slots stay null.
  EXPECT_EQ(KifInstallWindowDcInterface(wrongSize, 0x11001), 0x1000u);
  EXPECT_EQ(KifInstallWindowDcInterface(other, 0x11000), 0x40u);
  EXPECT_EQ(KifInstallWindowDcInterface(other, 0x11002), 0x30u);
  EXPECT_EQ(other.SubmitBuffer, nullptr);
  EXPECT_THAT(sent, IsEmpty());
}

TEST_F(WindowDcInterface, InstallationChecksTheDriverAndFillsTheSlotsInTheirOrder) {
  sent.clear();
  QbxClientInterfaceV1 fresh;
  ASSERT_EQ(KifInstallWindowDcInterface(fresh, KIF_INTERFACE_VERSION), KIF_STATUS_OK);
  EXPECT_THAT(SentFunctions(), ElementsAre(0x600001, 0x600002, 0x600001, 0x600300));
  EXPECT_EQ(fresh.AcquireBuffer, KifWindowDcAcquireBuffer);
  EXPECT_EQ(fresh.Close, zrvPS);
  EXPECT_EQ(fresh.Close(), 0);
  EXPECT_EQ(fresh.SubmitBuffer, KifWindowDcSubmitBuffer);
  EXPECT_EQ(fresh.QueryTimestamps, KifWindowDcQueryTimestamps);

  // The table was filled by the call before. A refusal by the driver must clear it again, or the
  // caller could go on through slots of a failed installation.
  Answer(ZRV_PKT_QBX_CHECK_VERSION, {KIF_STATUS_CLIENT_TOO_OLD});
  EXPECT_EQ(KifInstallWindowDcInterface(fresh, KIF_INTERFACE_VERSION), KIF_STATUS_CLIENT_TOO_OLD);
  EXPECT_EQ(fresh.AcquireBuffer, nullptr);
  EXPECT_EQ(fresh.QueryTimestamps, nullptr);
}

TEST_F(WindowDcInterface, ARecordCarriesItsClientRecordAndTheDriverSeesItsOwnHandle) {
  WindowDcClient* client = CreateClient();
  ASSERT_NE(client, nullptr);
  EXPECT_NE(client->client, 0u);
  EXPECT_EQ(WindowFromDC(client->windowDc), window);
  const uint32_t number = KifWindowDcClientNumber(*client);
  ASSERT_NE(number, 0u);

  // The caller's record carries the number. For the escape it is replaced by the driver's handle,
  // and afterwards the number is back in its place, so the same record can be used again.
  SubmissionRecord buffer{.client = number, .bytes = 64};
  ASSERT_EQ(table.AcquireBuffer(&buffer), KIF_STATUS_OK);
  EXPECT_EQ(buffer.client, number);
  EXPECT_NE(buffer.grantedHandle, 0u);
  SubmissionRecord release{.client = number, .handle = buffer.grantedHandle};
  EXPECT_EQ(table.ReleaseBuffer(&release), KIF_STATUS_OK);
  EXPECT_EQ(release.client, number);
  for (const auto& records :
       {Sent<SubmissionRecord>(ZRV_PKT_QBX_ACQUIRE_BUFFER), Sent<SubmissionRecord>(ZRV_PKT_QBX_RELEASE_BUFFER)}) {
    ASSERT_EQ(records.size(), 1u);
    // What reached the driver is the handle, in both packets.
    EXPECT_EQ(records[0].client, client->client);
  }

  sent.clear();
  EXPECT_EQ(table.UnbindWindow(client), KIF_STATUS_OK);
  EXPECT_THAT(Sent<uint32_t>(ZRV_PKT_QBX_UNBIND_WINDOW), ElementsAre(client->client));

  // Copied first, because a successful destruction also frees the client record.
  const uint32_t handle = client->client;
  sent.clear();
  EXPECT_EQ(table.DestroyClient(client), KIF_STATUS_OK);
  EXPECT_THAT(Sent<uint32_t>(ZRV_PKT_QBX_DESTROY_CONTEXT), ElementsAre(handle));

  // The number no longer finds a client.
  sent.clear();
  SubmissionRecord stale{.client = number, .bytes = 64};
  EXPECT_EQ(table.AcquireBuffer(&stale), 0x1000u);
  EXPECT_THAT(sent, IsEmpty());
}

TEST_F(WindowDcInterface, AMissingRecordOrClientIsRefusedWithoutAnEscape) {
  sent.clear();
  // A client number of 0 finds no client, just as a null pointer gives no record. Both end in the
  // same code, 0x1000.
  SubmissionRecord noClient{.bytes = 64};
  WindowBindRecord bind{.window = HandleToULong(window)};
  TimestampQueryRecord query;
  EXPECT_EQ(table.AcquireBuffer(nullptr), 0x1000u);
  EXPECT_EQ(table.SubmitBuffer(&noClient), 0x1000u);
  EXPECT_EQ(table.BindWindow(&bind), 0x1000u);
  EXPECT_EQ(table.QueryTimestamps(&query), 0x1000u);
  EXPECT_EQ(table.WaitTimestamp(nullptr, 1), 0x1000u);
  EXPECT_EQ(table.DestroyClient(nullptr), 0x1000u);
  EXPECT_THAT(sent, IsEmpty());
}

TEST_F(WindowDcInterface, AClientWithoutMemoryForItsRecordIsDestroyedAgain) {
  sent.clear();
  WindowDcClient* client = nullptr;
  // The driver's side of the client is created before the memory for its record is asked for. When
  // that fails, the driver's side has to be taken down again, which is why packets go out although
  // the call fails. The output pointer stays null.
  machine().faults().Fail(sim::Service::kUserAllocation, 0, sim::FaultInjector::kForever);
  EXPECT_EQ(table.CreateClient(windowDc, &client), 1u);
  machine().faults().Heal(sim::Service::kUserAllocation);
  EXPECT_EQ(client, nullptr);
  EXPECT_THAT(SentFunctions(), ElementsAre(0x600300, 0x600308, 0x600309));
}

TEST_F(WindowDcInterface, AFailedDestructionKeepsTheClientRecord) {
  WindowDcClient* client = CreateClient();
  ASSERT_NE(client, nullptr);
  // Only one answer is queued, so the second attempt reaches the driver. Until a destruction
  // succeeds, the client keeps its number and its owner can try again.
  Answer(ZRV_PKT_QBX_DESTROY_CONTEXT, {KIF_STATUS_REFUSED});
  EXPECT_EQ(table.DestroyClient(client), KIF_STATUS_REFUSED);
  EXPECT_NE(KifWindowDcClientNumber(*client), 0u);
  EXPECT_EQ(table.DestroyClient(client), KIF_STATUS_OK);
}

}  // namespace
}  // namespace zrv::test
