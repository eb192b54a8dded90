#include <ntddk.h>

#include "common/bit_field.h"
#include "kernel/miniport/core/callbacks.h"
#include "kernel/miniport/core/os_level.h"
#include "kernel/miniport/ioctl/request.h"

namespace zrv::mini {
namespace {

// Function numbers from 0x800 on are the vendor's own.
using IsPrivateCode = Bit<13>;

const RequestRow* FindRow(uint32_t code) {
  for (const auto topic : kRequestTopics) {
    for (const RequestRow& row : topic()) {
      if (row.code == code) return MpOsLevel >= row.since ? &row : nullptr;
    }
  }
  return nullptr;
}

VP_STATUS Serve(MiniportDeviceExtension& ext, VIDEO_REQUEST_PACKET& packet) {
  const RequestRow* row = FindRow(packet.IoControlCode);
  if (!row) return ERROR_INVALID_FUNCTION;
  packet.StatusBlock->Information = 0;
  // The private requests carry kernel addresses, and their codes ask for no access rights.
  if (IsPrivateCode::Get(row->code) && ExGetPreviousMode() != KernelMode) return ERROR_ACCESS_DENIED;
  // A view whose adapter did not start has none of what the handlers use.
  if (!ext.SharedState) return ERROR_DEV_NOT_EXIST;

  bool outputCleared = false;
  const Request request(packet, outputCleared);
  if (!row->input.Admits(request.InputLength()) || !row->output.Admits(request.OutputLength())) return row->badLength;
  return row->serve(ext, request);
}

}  // namespace

BOOLEAN HwStartIO(void* extension, VIDEO_REQUEST_PACKET* packet) {
  packet->StatusBlock->Status = Serve(ExtensionOf(extension), *packet);
  return TRUE;
}

}  // namespace zrv::mini
