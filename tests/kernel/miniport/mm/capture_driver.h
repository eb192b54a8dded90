// Plays the part of an outside capture driver, which reaches the miniport only through the interfaces it asks for.
#pragma once

#include <dxmini.h>
#include <i2cgpio.h>

#include <chrono>
#include <span>

#include "common/multimedia_requests.h"
#include "kernel/miniport/mm/client_interfaces.h"
#include "tests/support/miniport_requests.h"

namespace zrv::test {

using namespace mini;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

class CaptureDriverTest : public RequestTest {
 protected:
  // The simulated view stands for the device context that the interfaces expect as first argument.
  void* Device() { return &view(); }

  template <typename Interface>
  Interface Published(const GUID& type) {
    Interface record{};
    QUERY_INTERFACE query{&type, sizeof record, 1, &record};
    EXPECT_EQ(view().QueryInterface(query), NO_ERROR);
    return record;
  }

  // Takes the way a driver has to take: the published GPIO interface answers a query command with
  // a routine, and that routine hands out the private interfaces by type.
  template <typename Interface>
  std::optional<Interface> Private(USHORT version = 1) {
    GPIOControl control{.Command = GPIO_COMMAND_QUERY};
    Published<GPIOINTERFACE>(GUID_GPIO_INTERFACE).gpioOpen(Device(), 0, &control);
    Interface record{};
    record.Size = sizeof record;
    record.Version = version;
    // The routine gets the record through this pointer and clears it to refuse, for example for a
    // wrong version; the result is then empty.
    void* slot = &record;
    control.PrivateInterface(Device(), &Interface::kType, &slot);
    return slot ? std::optional(record) : std::nullopt;
  }

  // The status; the request's own output goes to `output`.
  int32_t Multimedia(MultimediaCode code, const Bytes& input, std::span<uint32_t> output = {}) {
    // Holds addresses of the caller's buffers, so the answer goes straight into `output` and the
    // reply is needed for its status alone.
    const MultimediaRequest request{code, static_cast<uint32_t>(input.size()), input.data(),
                                    static_cast<uint32_t>(output.size_bytes()), output.data()};
    return Request(IOCTL_ZRV_MULTIMEDIA_REQUEST, Pack(request), sizeof request).status;
  }

  void Interrupt(uint32_t bits, int group = 0) {
    chip().RaiseInterrupt(bits, group);
    machine().PassTime(1us);
  }

  void LetTransfersRun() {
    // Time passes in eight steps of 1 ms, so work that one step starts can go on in the next.
    for (int round = 0; round < 8; ++round) machine().PassTime(1ms);
  }

  // Marked as already mapped, so the address is used as it stands. The list does not own the
  // bytes, which must outlive it.
  static MDL Describe(std::span<uint8_t> bytes) {
    return {.MdlFlags = MDL_MAPPED_TO_SYSTEM_VA,
            .MappedSystemVa = bytes.data(),
            .ByteCount = static_cast<ULONG>(bytes.size())};
  }
};

}  // namespace zrv::test
