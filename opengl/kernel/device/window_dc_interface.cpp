#include "opengl/kernel/device/window_dc_interface.h"

#include <utility>

#include "opengl/kernel/device/escape_interface.h"

namespace zrv::gl {
namespace {

template <auto Escape, typename Record>
QbxStatus WithRecord(WindowDcClient* client, Record* record) {
  if (client == nullptr || record == nullptr) return KIF_STATUS_BAD_ARGUMENT;
  const uint32_t callersClient = std::exchange(record->client, client->driverClient);
  const QbxStatus status = Escape(client->windowDc, record);
  record->client = callersClient;
  return status;
}

template <auto Escape, typename... Arguments>
QbxStatus WithClient(WindowDcClient* client, Arguments... arguments) {
  if (client == nullptr) return KIF_STATUS_BAD_ARGUMENT;
  return Escape(client->windowDc, client->driverClient, arguments...);
}

QbxStatus KifWindowDcCreateClient(HDC dc, WindowDcClient** created) {
  if (created == nullptr) return KIF_STATUS_BAD_ARGUMENT;
  uint32_t driverClient = 0;
  if (const QbxStatus status = KifEscapeCreateClient(dc, &driverClient)) return status;

  const HLOCAL memory = LocalAlloc(LMEM_ZEROINIT, sizeof(WindowDcClient));
  auto* client = static_cast<WindowDcClient*>(LocalLock(memory));
  if (client == nullptr) {
    KifEscapeDestroyClient(dc, driverClient);
    return KIF_STATUS_FAILED;
  }
  *client = {GetDC(WindowFromDC(dc)), memory, driverClient};
  *created = client;
  return KIF_STATUS_OK;
}

QbxStatus KifWindowDcDestroyClient(WindowDcClient* client) {
  if (const QbxStatus status = WithClient<KifEscapeDestroyClient>(client)) return status;
  const bool released = ReleaseDC(WindowFromDC(client->windowDc), client->windowDc) == 1;
  const bool freed = LocalFree(client->memory) == nullptr;
  return released && freed ? KIF_STATUS_OK : KIF_STATUS_UNSUPPORTED;
}

QbxStatus KifEscapeCheckSupportOnActiveWindow(uint32_t version) {
  const HWND window = GetActiveWindow();
  const HDC dc = GetWindowDC(window);
  const QbxStatus status = KifEscapeCheckSupport(dc, version);
  ReleaseDC(window, dc);
  return status;
}

constexpr QbxClientInterfaceV1 kWindowDcInterface{
    .AcquireBuffer = WithRecord<KifEscapeAcquireBuffer>,
    .ReleaseBuffer = WithRecord<KifEscapeReleaseBuffer>,
    .Close = [] { return KIF_STATUS_OK; },
    .QueryCaps = KifEscapeQueryCaps,
    .CreateClient = KifWindowDcCreateClient,
    .BindWindow = WithRecord<KifEscapeBindWindow>,
    .SubmitBuffer = WithRecord<KifEscapeSubmitBuffer>,
    .FlushRings = KifEscapeFlushRings,
    .WaitTimestamp = WithClient<KifEscapeWaitTimestamp>,
    .DestroyClient = KifWindowDcDestroyClient,
    .UnbindWindow = WithClient<KifEscapeUnbindWindow>,
    .WaitTimestampFlagged = WithClient<KifEscapeWaitTimestampFlagged>,
    .WaitTimestampEx = WithClient<KifEscapeWaitTimestampEx>,
    .QueryTimestamps = WithRecord<KifEscapeQueryTimestamps>,
};

}  // namespace

QbxStatus KifInstallWindowDcInterface(QbxClientInterfaceV1& table, uint32_t version) {
  if (table.size != sizeof table) return KIF_STATUS_BAD_ARGUMENT;
  if (const QbxStatus status = KifCheckInterfaceVersion(version)) return status;
  const QbxStatus status = KifEscapeCheckSupportOnActiveWindow(version);
  table = status == KIF_STATUS_OK ? kWindowDcInterface : QbxClientInterfaceV1{};
  return status;
}

}  // namespace zrv::gl
