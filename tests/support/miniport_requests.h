// MiniportTest with the requests that most tests of the miniport's core begin with.
#pragma once

#include <gmock/gmock.h>

#include <algorithm>

#include "common/feature_switches.h"
#include "common/ioctl_codes.h"
#include "common/miniport_memory.h"
#include "common/miniport_requests.h"
#include "tests/support/miniport_fixture.h"

namespace zrv::test {

inline constexpr uint32_t kMegabyte = 1u << 20;
inline constexpr sim::PciAddress kHostBridge{0, 0};
inline constexpr sim::PciAddress kAdapterFunction{1, 0};

// Wraps Request in typed helpers: the input is the packed records, and the output room is the size
// of the expected type.
class RequestTest : public MiniportTest {
 protected:
  // Sends a request that must succeed.
  template <typename Output, typename... Inputs>
  Output Ask(uint32_t code, const Inputs&... inputs) {
    // The status check below does not stop the test, so after a failed request As may report a
    // short reply as well and return a zeroed Output.
    const Reply reply = Request(code, Pack(inputs...), sizeof(Output));
    EXPECT_EQ(reply.status, NO_ERROR) << "request " << std::hex << code;
    return reply.As<Output>();
  }

  template <typename... Inputs>
  uint32_t Tell(uint32_t code, const Inputs&... inputs) {
    // Offers no output room and leaves the status for the caller to judge.
    return Request(code, Pack(inputs...)).status;
  }

  AdapterRecord Adapter(int view = 0) {
    return Request(IOCTL_ZRV_GET_ADAPTER_RECORD, Pack(AdapterRecord{}), sizeof(AdapterRecord), view)
        .As<AdapterRecord>();
  }

  FeatureDisableWords Switches() {
    FeatureDisableWords disabled;
    std::ranges::copy(Ask<std::array<uint32_t, 4>>(IOCTL_ZRV_GET_ACCELERATION_SWITCHES), disabled.words.begin());
    return disabled;
  }

  // The reply is a pointer, so this reference reads the record in place and shows later changes;
  // fetch it again after a Restart.
  const PoolRecord& Pool(MemoryPool pool) { return (*Ask<MemoryManagerRecord*>(IOCTL_ZRV_GET_MEMORY_MANAGER))[pool]; }

  Reply SetMode(const VoxModeRecord& mode, int view = 0) {
    // The pitch equals the width, with no padding at the end of a row.
    return Request(IOCTL_ZRV_SET_MODE, Pack(SetModeRequest{.mode = mode, .pitch = mode.width}), sizeof(uint32_t), view);
  }

  // The mode that a view must be given before any other.
  VoxModeRecord DefaultMode(int view = 0) {
    return Request(IOCTL_ZRV_GET_CURRENT_MODE, {}, sizeof(VoxModeRecord), view).As<VoxModeRecord>();
  }

  void BootToDefaultMode() {
    Boot();
    // ASSERT leaves only this function, so the calling test carries on after a failure.
    ASSERT_EQ(SetMode(DefaultMode()).status, NO_ERROR);
  }

  // A value that is absent, or is no dword, throws and so fails the test.
  uint32_t Dword(std::string_view name, int view = 0) { return Value(name, view).value().AsDword().value(); }
  std::string Text(std::string_view name, int view = 0) { return Value(name, view).value().AsText(); }
  // The address must name a function that is present, because the result of Find is dereferenced
  // at once.
  sim::PciFunction& Pci(sim::PciAddress address) { return *adapter().pci().Find(address); }
};

}  // namespace zrv::test
