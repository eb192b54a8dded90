#include "kernel/miniport/mm/interfaces.h"

#include <concepts>

#include "kernel/miniport/mm/client_interfaces.h"
#include "kernel/miniport/mm/instance.h"

namespace zrv::mini::mm {
namespace {

NTSTATUS RefuseService(void* instance, void* record) {
  if (!instance) return STATUS_ADAPTER_HARDWARE_ERROR;
  return record ? STATUS_NOT_SUPPORTED : STATUS_INVALID_PARAMETER;
}

constexpr MmPrivateServices kPrivateServices{MmQueryInterfaceHandler, GetMultimediaTableOfDevice,
                                             [] { return STATUS_SUCCESS; }};

// Each of these fills in the operations of one kind of record, or refuses.

bool Fill(MmInstance& mm, MmHardwareTables& record) {
  if (!mm.board.HasTable()) return false;
  record.getMultimediaTable = MmGetMultimediaTable;
  record.getHardwareInfoTable = MmGetHardwareInfoTable;
  return true;
}

bool Fill(MmInstance& mm, MmBoardValues& record) {
  if (!mm.board.HasTable()) return false;
  record.getBoardValue = MmGetBoardValue;
  record.getTable = MmGetTable;
  return true;
}

bool Fill(MmInstance&, MmCaptureControl& record) {
  record.query = MmCaptureQuery;
  record.request = MmCaptureRequest;
  return true;
}

bool Fill(MmInstance& mm, MmDeviceAccess& record) {
  if (record.Version != MmDeviceAccess::kVersion || !IsVipUsable(mm)) return false;
  record.query = MmDeviceQuery;
  record.transfer = MmDeviceTransfer;
  return true;
}

bool Fill(MmInstance& mm, MmDeviceClaim& record) {
  if (!IsVipUsable(mm)) return false;
  record.claim = MmClaimDevice;
  record.lock = MmDeviceLock;
  return true;
}

bool Fill(MmInstance&, MmNoService& record) {
  record.query = record.request = RefuseService;
  return true;
}

bool Fill(MmInstance&, MmCaptureFlag& record) {
  record.set = MmSetCaptureFlag;
  record.get = MmGetCaptureFlag;
  return true;
}

bool Fill(MmInstance&, MmCaptureValue& record) {
  record.set = MmSetCaptureValue;
  record.get = MmGetCaptureValue;
  return true;
}

bool Fill(MmInstance&, MmInterruptRegistration& record) {
  record.request = MmRegisterInterruptCallback;
  return true;
}

// The fields of a record's head that the library writes.
enum HeadField { kVersion = 0x1, kContext = 0x2 };

template <typename Record, int Fields>
bool Offer(MmInstance& mm, const GUID& type, void* address) {
  if (type != Record::kType) return false;
  Record& record = *static_cast<Record*>(address);
  if (record.Size != sizeof record || !Fill(mm, record)) return false;
  if constexpr ((Fields & kVersion) != 0) record.Version = kMmInterfaceVersion;
  if constexpr ((Fields & kContext) != 0) record.Context = &mm;
  return true;
}

constexpr bool (*kOffers[])(MmInstance&, const GUID&, void*) = {
    Offer<MmHardwareTables, kVersion | kContext>,
    Offer<MmBoardValues, kVersion | kContext>,
    Offer<MmCaptureControl, kVersion | kContext>,
    Offer<MmNoService, kVersion | kContext>,
    Offer<MmDeviceAccess, kContext>,
    Offer<MmDeviceClaim, kContext>,
    Offer<MmCaptureFlag, kVersion>,
    Offer<MmCaptureValue, kVersion>,
    Offer<MmInterruptRegistration, kVersion>,
};

void* FindPrivateInterface(MmInstance& mm, const GUID& type, void* record) {
  if (type == MmPrivateServices::kType) {
    return mm.board.HasTable() ? const_cast<MmPrivateServices*>(&kPrivateServices) : nullptr;
  }
  return record && std::ranges::any_of(kOffers, [&](auto offer) { return offer(mm, type, record); }) ? record : nullptr;
}

template <std::derived_from<INTERFACE> Record>
Record* PublishedRecord(const QUERY_INTERFACE& query, const GUID& type) {
  const bool matches =
      *query.InterfaceType == type && query.Size == sizeof(Record) && query.Version == kMmInterfaceVersion;
  return matches ? static_cast<Record*>(query.Interface) : nullptr;
}

}  // namespace

VP_STATUS MmQueryPortInterface(MmInstance* instance, QUERY_INTERFACE* query) {
  if (!instance || !query || !query->InterfaceType || !query->Interface) return ERROR_INVALID_PARAMETER;
  if (auto* i2c = PublishedRecord<I2CINTERFACE>(*query, GUID_I2C_INTERFACE)) {
    i2c->i2cOpen = i2cOpen;
    i2c->i2cAccess = i2cAccess;
    return NO_ERROR;
  }
  if (auto* gpio = PublishedRecord<GPIOINTERFACE>(*query, GUID_GPIO_INTERFACE)) {
    gpio->gpioOpen = gpioOpen;
    gpio->gpioAccess = gpioAccess;
    return NO_ERROR;
  }
  // The system may leave the size of this one out.
  if (*query->InterfaceType == GUID_DxApi && (query->Size == 0 || query->Size >= sizeof(DXAPI_INTERFACE))) {
    FillDxApiInterface(*instance, *static_cast<DXAPI_INTERFACE*>(query->Interface));
    return NO_ERROR;
  }
  return ERROR_INVALID_PARAMETER;
}

void MmQueryInterfaceHandler(void* deviceObject, const GUID* type, void** slot) {
  if (!deviceObject || !slot) return;
  MmInstance* mm = InstanceOfDevice(deviceObject);
  *slot = mm && type && !mm->Has(MM_FLAG_NO_PRIVATE) ? FindPrivateInterface(*mm, *type, *slot) : nullptr;
}

}  // namespace zrv::mini::mm
