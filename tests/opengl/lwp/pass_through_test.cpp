// The fourth-generation layer's fill set, with its built-in programs, through the library's emit: what the first commit
// writes, and that a second commit finds its link.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "opengl/layers/g4/g4_context.h"
#include "opengl/layers/g4/surface/blit_sets.h"
#include "opengl/lwp/library/device.h"
#include "opengl/lwp/library/state_set.h"
#include "opengl/lwp/link/program_link.h"
#include "platform/adapter/engine/g4/shader_machine.h"
#include "tests/opengl/lwp/lwp_client.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

int links = 0;
LwpLinkRecord* CountedLink(LwpDevice& device, const LwpStateSet& set) {
  ++links;
  return LwpLinkStateSet(device, set);
}

class PassThrough : public ::testing::Test {
 protected:
  void SetUp() override {
    client = {LwpCreateContext(nullptr, host.record(), LWP_CLIENT_VERSION), &kLwpLibrary};
    ASSERT_NE(client.handle, nullptr);
    client.handle->device->link = CountedLink;
    links = 0;
  }
  void TearDown() override {
    EXPECT_EQ(LwpDestroyContext(client.handle), LWP_OK);
    EXPECT_EQ(host.LiveAllocations(), 0u);
  }

  // The payload that a block at this indirect address holds in video memory.
  std::vector<uint32_t> Uploaded(uint32_t address, uint32_t dwords) {
    const uint32_t handle = ((address & ~0x1Fu) - LwpTestClient::kCardBase) / 0x1000;
    const VideoUpload& upload = host.uploads().at(handle);
    const auto cpu = reinterpret_cast<uintptr_t>(upload.memory.data());
    const auto* aligned = reinterpret_cast<const uint32_t*>((cpu + 32) & ~uintptr_t{31});
    return {aligned, aligned + dwords};
  }

  LwpTestClient host;
  LwpClient client;
};

TEST_F(PassThrough, TheFirstEmitBindsAndLoadsTheFillSetAndASecondFindsItsLink) {
  LwpStateSet* fresh = LwpCreateStateSet(client.handle, 2);
  EXPECT_EQ(LwpEmitStateSet(client.handle, fresh), LWP_ERROR_UNKNOWN_OBJECT) << "a fresh set names no program";
  EXPECT_EQ(LwpDestroyStateSet(client.handle, fresh), LWP_OK);
  host.TakePackets();

  G4BlitSet fill;
  ASSERT_TRUE(G4BuildFillStateSet(client, fill, 640, 480));
  ASSERT_EQ(LwpEmitStateSet(client.handle, fill.set), LWP_OK);
  const std::vector<uint32_t> first = host.TakePackets();
  ASSERT_GE(first.size(), 12u + 13u);
  EXPECT_THAT(std::vector(first.begin(), first.begin() + 12),
              ElementsAre(0xC0022E00, 0, 0, 0, 0xC0022E00, 0, 0x10000, 0, 0xC0022E00, 0, 0x40100, 0));
  EXPECT_EQ(first[12], 0xC00B2500u);
  std::vector<uint32_t> marks;
  for (uint32_t b = 0; b < 8; ++b) marks.push_back(first[13 + b] & 0x1F);
  EXPECT_THAT(marks, ElementsAre(0x02, 0x11, 0x02, 0, 0, 0x02, 0x03, 0x03));
  EXPECT_EQ(links, 1);

  // The vertex code reserves the position buffer, exports the position and ends.
  const std::vector<uint32_t> code = Uploaded(first[21], first[22]);
  sim::g4::ShaderMachine machine;
  machine.fetchWord = [](uint32_t, uint32_t) -> std::optional<uint32_t> { return 0; };
  ASSERT_TRUE(machine.Run(std::as_bytes(std::span(code)))) << machine.fault;
  EXPECT_TRUE(machine.allocations.contains(1));
  EXPECT_TRUE(machine.exports.contains(62));

  const size_t uploads = host.UploadCount();
  ASSERT_EQ(LwpEmitStateSet(client.handle, fill.set), LWP_OK);
  const std::vector<uint32_t> second = host.TakePackets();
  EXPECT_EQ(links, 1) << "the second emit links nothing";
  EXPECT_EQ(host.UploadCount(), uploads) << "and uploads nothing";
  ASSERT_GE(second.size(), 13u);
  EXPECT_THAT(std::vector(second.begin(), second.begin() + 13),
              ElementsAreArray(first.begin() + 12, first.begin() + 25));
  G4ReleaseBlitSet(client, fill);
}

// Whichever allocation of the link finds no memory, the emit says that memory ran out (not that the programs do not
// link), and the next emit links.
TEST_F(PassThrough, ALinkThatFindsNoMemorySaysSoAndTheNextEmitLinks) {
  G4BlitSet fill;
  ASSERT_TRUE(G4BuildFillStateSet(client, fill, 640, 480));
  LwpStatus status = LWP_ERROR_OUT_OF_MEMORY;
  for (size_t allowed = 0; status != LWP_OK && allowed < 5000; ++allowed) {
    host.FailAllocationsAfter(allowed);
    status = static_cast<LwpStatus>(LwpEmitStateSet(client.handle, fill.set));
    host.StopFailing();
    if (status != LWP_OK) {
      EXPECT_EQ(status, LWP_ERROR_OUT_OF_MEMORY) << "with " << allowed << " allocations";
    }
  }
  EXPECT_EQ(status, LWP_OK);
  EXPECT_GT(links, 1) << "links that ran out of memory";
  host.TakePackets();
  G4ReleaseBlitSet(client, fill);
}

}  // namespace
}  // namespace zrv::test
