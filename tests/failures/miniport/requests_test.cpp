// The miniport's requests that allocate and map, sent as the display driver sends them, with each kernel allocation
// and each mapping failing once: a request that fails reports it, and what the others gave is given back.
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <cctype>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/video_port.h"
#include "tests/support/failure_sweep.h"
#include "tests/support/miniport_requests.h"

namespace zrv::test {
namespace {

// Sends one view of the miniport eight requests for memory, mappings and a buffer lock, then gives
// back whatever was granted. A refused request only clears the run's result. The remaining
// requests still go out, and a flag for each grant decides which releases are sent. SweepFailures
// gets this scenario as a type, with a machine configuration and the service that is to fail, once
// for each pairing of generation and service.
constexpr uint32_t kPage = 4096;

// A process that maps the card's memory and registers, takes pool and GART blocks and maps them, and locks a buffer
// of its own; then gives each back, in the reverse order.
class MapAndAllocate {
 public:
  explicit MapAndAllocate(sim::Machine& machine)
      : machine_(machine), thread_(machine.CreateProcess()), user_(std::make_unique<UserPages>()) {}

  bool Run() {
    bool all = true;
    // A refusal may be the failure under test, so it is no test error: it clears all and tells the
    // caller not to release anything. A granted request must fill the whole reply.
    const auto ask = [&](uint32_t code, const auto& input, auto& output) {
      DWORD returned = 0;
      const DWORD status = View().IoControl(code, &input, sizeof input, &output, sizeof output, &returned);
      if (status != NO_ERROR) {
        all = false;
        return false;
      }
      EXPECT_EQ(returned, sizeof output) << std::hex << code;
      return true;
    };
    // A release has to succeed even in a run where a request was refused, so its status is checked
    // here and does not enter the run's result.
    const auto tell = [&](uint32_t code, const auto& input) {
      EXPECT_EQ(View().IoControl(code, &input, sizeof input, nullptr, 0, nullptr), static_cast<DWORD>(NO_ERROR))
          << "giving back, request " << std::hex << code;
    };

    VIDEO_MEMORY_INFORMATION video{};
    const bool mapped = ask(IOCTL_VIDEO_MAP_VIDEO_MEMORY, VIDEO_MEMORY{}, video);
    VIDEO_SHARE_MEMORY_INFORMATION shared{};
    const bool sharing = ask(IOCTL_VIDEO_SHARE_VIDEO_MEMORY, VIDEO_SHARE_MEMORY{NtCurrentProcess(), 0, kPage}, shared);
    std::array<VIDEO_PUBLIC_ACCESS_RANGES, 2> ranges{};
    const bool public_ = ask(IOCTL_VIDEO_QUERY_PUBLIC_ACCESS_RANGES, nullptr, ranges);
    ProcessMapping registers{};
    const bool registersMapped = ask(IOCTL_ZRV_MAP_FRAME_BUFFER, NtCurrentProcess(), registers);
    uint8_t* pool = nullptr;
    const bool pooled = ask(IOCTL_ZRV_ALLOCATE_POOL, 2 * kPage, pool);
    PoolMappingReply poolMapping{};
    // Without a pool block there is no address to map, so the request is skipped; all is already
    // false by then.
    const bool poolMapped =
        pooled && ask(IOCTL_ZRV_MAP_POOL_TO_PROCESS, PoolMappingRequest{.size = kPage, .address = pool}, poolMapping);
    PoolRecord gart{};
    const bool gartTaken = ask(IOCTL_ZRV_ALLOCATE_GART_MEMORY, GartMemoryRequest{2 * kPage, 0}, gart);
    // The buffer's first run of pages comes back with the lock, and more to come.
    BufferLockReply lock{};
    const BufferLockRequest lockRequest{.userAddress = user_->bytes.data(),
                                        .size = static_cast<uint32_t>(user_->bytes.size()),
                                        .mode = BufferLockMode::kPhysicalRuns};
    // The lock bypasses ask, which would take ERROR_MORE_DATA for a refusal and leave the buffer
    // locked. Here that status still comes with a lock to release.
    DWORD returned = 0;
    const DWORD lockStatus =
        View().IoControl(IOCTL_ZRV_LOCK_USER_BUFFER, &lockRequest, sizeof lockRequest, &lock, sizeof lock, &returned);
    const bool locked = lock.lock != nullptr;
    EXPECT_EQ(locked, lockStatus == NO_ERROR || lockStatus == ERROR_MORE_DATA) << lockStatus;
    all = all && locked;
    // Needs both mappings: a byte written at offset 8 through the share must be read back at
    // offset 8 of the frame buffer.
    if (mapped && sharing) {
      // What the share shows is the card's memory.
      static_cast<uint8_t*>(shared.VirtualAddress)[8] = 0x5A;
      EXPECT_EQ(static_cast<uint8_t*>(video.FrameBufferBase)[8], 0x5A);
    }

    if (locked) tell(IOCTL_ZRV_UNLOCK_USER_BUFFER, BufferUnlockRequest{lock.lock});
    if (gartTaken) tell(IOCTL_ZRV_FREE_GART_MEMORY, gart);
    // The mapping goes before the block beneath it. The request type is the one that made the
    // mapping, but its address is now the process's, not the pool's.
    if (poolMapped) {
      tell(IOCTL_ZRV_UNMAP_POOL_FROM_PROCESS, PoolMappingRequest{.size = kPage, .address = poolMapping.userAddress});
    }
    if (pooled) tell(IOCTL_ZRV_FREE_POOL, pool);
    if (registersMapped) tell(IOCTL_ZRV_UNMAP_FRAME_BUFFER, registers);
    if (public_) {
      // The release takes just the two addresses, not the range structures that the query filled.
      const std::array<void*, 2> addresses{ranges[0].VirtualAddress, ranges[1].VirtualAddress};
      tell(IOCTL_VIDEO_FREE_PUBLIC_ACCESS_RANGES, addresses);
    }
    if (sharing) {
      tell(IOCTL_VIDEO_UNSHARE_VIDEO_MEMORY, VIDEO_SHARE_MEMORY{NtCurrentProcess(), 0, 0, shared.VirtualAddress});
    }
    if (mapped) tell(IOCTL_VIDEO_UNMAP_VIDEO_MEMORY, video.VideoRamBase);
    return all;
  }

 private:
  // Page alignment makes the 12288 bytes cover exactly three pages; unaligned, they would touch a
  // fourth.
  struct UserPages {
    alignas(kPage) std::array<uint8_t, 3 * kPage> bytes{};
  };

  // Looked up at each request; at() throws if the miniport has no view.
  sim::View& View() { return machine_.videoPort().Views().at(0); }

  sim::Machine& machine_;
  sim::Thread thread_;
  std::unique_ptr<UserPages> user_;
};

struct Case {
  sim::Generation generation;
  sim::Service service;
};

class Requests : public ::testing::TestWithParam<Case> {};

TEST_P(Requests, ThatFailReportItAndTheOthersGiveBackAllTheyTook) {
  sim::MachineConfig config;
  config.stage = sim::BootStage::kMiniport;
  config.adapter.generation = GetParam().generation;
  SweepFailures<MapAndAllocate>(config, {GetParam().service});
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (sim::Generation generation :
       {sim::Generation::kG1, sim::Generation::kG2, sim::Generation::kG3, sim::Generation::kG4}) {
    // Four generations with two services give eight cases.
    for (sim::Service service : {sim::Service::kKernelAllocation, sim::Service::kKernelMapping}) {
      cases.push_back({generation, service});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(, Requests, ::testing::ValuesIn(Cases()), [](const auto& info) {
  std::string name = "G" + std::to_string(static_cast<int>(info.param.generation));
  for (const char c : std::string(NameOf(info.param.service))) {
    // GoogleTest does not accept spaces or punctuation in a parameter's name, so they are dropped.
    // The cast keeps a negative char away from isalnum, where it would be undefined.
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  }
  return name;
});

}  // namespace
}  // namespace zrv::test
