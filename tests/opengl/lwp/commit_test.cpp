/*
 * Checks which command dwords the commit of a state set writes, when it links and uploads, and
 * what is freed at the end. A test writes words and constants into a set, emits it and compares
 * the recorded packets: surface packets when the set has to be bound, a packet of pointers to
 * register and code blocks, then constant loads. A counting link replaces the device's own, so a
 * cache hit shows as an unchanged count. A test that destroys the context must leave a live one
 * behind, because the teardown destroys it again and expects no upload or allocation to remain.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "opengl/lwp/library/packets.h"
#include "opengl/lwp/library/program_table.h"
#include "opengl/lwp/library/state_set.h"
#include "tests/opengl/lwp/lwp_client.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The header's second byte is the number of dwords that follow, less one: 0x0B for twelve dwords
// of block pointers, 0x10 for an address and sixteen floats, 0x06 for an address and six dwords.
constexpr uint32_t kIndirectHeader = 0xC00B2500;
constexpr uint32_t kVectorHeader = 0xC0102D00;
constexpr uint32_t kFetchHeader = 0xC0062D00;
// Three packets of four dwords, written when a set is bound; the tests take them as the sign of a
// bind.
const std::vector<uint32_t> kSurfacePackets{0xC0022E00, 0, 0, 0, 0xC0022E00, 0, 0x10000, 0, 0xC0022E00, 0, 0x40100, 0};

class LwpCommit : public ::testing::Test {
 protected:
  void SetUp() override {
    // The counter is static and would otherwise carry over from the test before.
    CountingLink::links = 0;
    Open();
  }
  void TearDown() override {
    EXPECT_EQ(LwpDestroyContext(context), LWP_OK);
    EXPECT_THAT(client.uploads(), IsEmpty()) << "video memory kept";
    EXPECT_EQ(client.LiveAllocations(), 0u);
  }

  void Open() {
    context = LwpCreateContext(nullptr, client.record(), LWP_CLIENT_VERSION);
    ASSERT_NE(context, nullptr);
    // Has to be in place before the first commit, or that commit would link through the device's
    // own procedure and go uncounted.
    context->device->link = CountingLink::Link;
    // Program sizes are in bytes, hence four times the number of dwords.
    vertexProgram = LwpAddProgram(context, kVertexCode.data(), 4 * kVertexCode.size());
    pixelProgram = LwpAddProgram(context, kPixelCode.data(), 4 * kPixelCode.size());
  }

  // A new set that names both programs.
  LwpStateSet* NewSet() {
    LwpStateSet* set = LwpCreateStateSet(context, 2);
    LwpWriteStateWord(*set, kLwpVertexProgramWord, vertexProgram);
    LwpWriteStateWord(*set, kLwpPixelProgramWord, pixelProgram);
    return set;
  }

  // Returns only what was written since the packets were last taken, so a test that ignores some
  // packets has to take them before the next comparison.
  std::vector<uint32_t> Emit(LwpStateSet* set) {
    EXPECT_EQ(LwpEmitStateSet(context, set), LWP_OK);
    return client.TakePackets();
  }

  // The payload that a block at this indirect address holds in video memory.
  std::vector<uint32_t> Uploaded(uint32_t address, uint32_t dwords) {
    // The low five bits of a block's entry are flags, not address. Each upload has 0x1000 bytes of
    // card addresses to itself, so the division gives its handle even though the payload starts a
    // little way in.
    const uint32_t handle = ((address & ~0x1Fu) - LwpTestClient::kCardBase) / 0x1000;
    const VideoUpload& upload = client.uploads().at(handle);
    const auto cpu = reinterpret_cast<uintptr_t>(upload.memory.data());
    // The payload starts at the first 32-byte boundary after the allocation's start, never at the
    // start itself: an address ending in 0x10 moves on 16 bytes, an aligned one a full 32. Uploads
    // are 32 bytes longer than their payload for this.
    const auto* aligned = reinterpret_cast<const uint32_t*>((cpu + 32) & ~uintptr_t{31});
    return {aligned, aligned + dwords};
  }

  // The value expected from the counting link for register j of a block. It depends on word 2 +
  // block alone, so a test changes one block by writing one word: 0x77 in word 5 makes register 0
  // of block 3 0x770300.
  static uint32_t Register(const LwpStateSet& set, uint32_t block, uint32_t j) {
    return set.words[2 + block] << 16 | block << 8 | j;
  }

  static constexpr std::array<uint32_t, 5> kVertexCode{0x11, 0x12, 0x13, 0x14, 0x15};
  static constexpr std::array<uint32_t, 3> kPixelCode{0x21, 0x22, 0x23};

  LwpTestClient client;
  LwpContext* context = nullptr;
  uint32_t vertexProgram = 0;
  uint32_t pixelProgram = 0;
};

TEST_F(LwpCommit, AFirstCommitBindsTheSetAndLoadsEveryBlockButOneFromVideoMemory) {
  LwpStateSet* set = NewSet();
  const std::vector<uint32_t> packets = Emit(set);
  // Twelve dwords of the bind, then thirteen: the header, eight register entries, and an address
  // and a length for each of the two programs.
  ASSERT_EQ(packets.size(), 12u + 13u);
  EXPECT_EQ(std::vector(packets.begin(), packets.begin() + 12), kSurfacePackets);
  EXPECT_EQ(packets[12], kIndirectHeader);
  EXPECT_EQ(CountingLink::links, 1);

  // Register blocks are read in groups of eight registers, code blocks as they are.
  const uint32_t uploadBytes[] = {128, 96, 128, 64, 64, 128, 192, 192};
  std::vector<uint32_t> sizes;
  for (const auto& [handle, upload] : client.uploads()) {
    EXPECT_EQ(upload.kind, kLwpLocalMemory);
    sizes.push_back(upload.bytes);
  }
  std::vector<uint32_t> expectedSizes(std::begin(uploadBytes), std::end(uploadBytes));
  // Code is not rounded up: three dwords take 12 + 32 = 44 bytes and five take 52. A register
  // block of 17 to 24 registers takes 96 + 32 = 128.
  expectedSizes.push_back(4 * 3 + 32);
  expectedSizes.push_back(4 * 5 + 32);
  EXPECT_THAT(sizes, ::testing::UnorderedElementsAreArray(expectedSizes));

  for (uint32_t i = 0; i < kLwpRegisterBlocks; ++i) {
    const uint32_t entry = packets[13 + i];
    const uint32_t length = kLwpRegisterBlockLengths[i];
    // The low four bits count groups of eight registers, less one: 24 registers give 2. Bit 0x10
    // is set for block 1 alone, which is uploaded like the others but not loaded from there by
    // this commit.
    EXPECT_EQ(entry & 0xF, (length - 1) / 8) << i;
    EXPECT_EQ(entry & 0x10, i == 1 ? 0x10u : 0) << i;
    std::vector<uint32_t> expected;
    for (uint32_t j = 0; j < length; ++j) expected.push_back(Register(*set, i, j));
    EXPECT_EQ(Uploaded(entry, length), expected) << i;
  }
  EXPECT_EQ(packets[22], 5u);
  EXPECT_THAT(Uploaded(packets[21], 5), ElementsAreArray(kVertexCode));
  EXPECT_EQ(packets[24], 3u);
  EXPECT_THAT(Uploaded(packets[23], 3), ElementsAreArray(kPixelCode));
}

TEST_F(LwpCommit, EqualStateIsLinkedOnceAndChangedStateSharesItsUnchangedBlocks) {
  LwpStateSet* first = NewSet();
  const std::vector<uint32_t> initial = Emit(first);
  // Skips the bind, leaving the packet that later commits are compared with.
  const std::vector<uint32_t> blocks(initial.begin() + 12, initial.end());
  EXPECT_EQ(Emit(first), blocks) << "a commit without changes hits";

  LwpStateSet* second = NewSet();
  // The second set was never committed, so its bind has no earlier blocks to load and only the
  // surface packets come first.
  std::vector<uint32_t> bound = kSurfacePackets;
  bound.insert(bound.end(), blocks.begin(), blocks.end());
  EXPECT_EQ(Emit(second), bound) << "equal words share one entry";
  EXPECT_EQ(CountingLink::links, 1);
  const size_t uploads = client.UploadCount();

  LwpWriteStateWord(*first, 5, 0x77);  // Register block 3.
  const std::vector<uint32_t> rebound = Emit(first);
  ASSERT_EQ(rebound.size(), 13u + 12u + 13u) << "the bind loads the blocks of the last commit";
  // Drops the blocks that the bind loaded; what remains is the surface packets and the new packet
  // of pointers.
  const std::vector<uint32_t> changed(rebound.begin() + 13, rebound.end());
  EXPECT_EQ(CountingLink::links, 2);
  EXPECT_EQ(client.UploadCount(), uploads + 1) << "only the new block 3 is uploaded";
  for (uint32_t i = 0; i < 13; ++i) {
    // Past the surface packets, place 0 is the header, so block 3 is at place 4.
    if (i == 1 + 3) {
      EXPECT_NE(changed[12 + i], blocks[i]);
    } else {
      EXPECT_EQ(changed[12 + i], blocks[i]) << i;
    }
  }

  LwpWriteStateWord(*first, 5, 0);
  EXPECT_EQ(Emit(first), blocks) << "changing a word back hits the first entry";
  EXPECT_EQ(CountingLink::links, 2);
}

TEST_F(LwpCommit, InlineFlagsWriteRegistersAndCodeWithoutVideoMemory) {
  // The settings are given to the client before Open() creates the context that is to use them.
  // The old context goes first, since Open() overwrites the pointer.
  LwpDestroyContext(context);
  client.settings = {{"LWPImmediatePacketFlags", 0xFFF}, {"LWPImmediatePacketFlagsEnable", 1}};
  Open();
  LwpStateSet* set = NewSet();
  LwpWriteStateWord(*set, 4, 0x5);

  std::vector<uint32_t> expected = kSurfacePackets;
  // Registers are written as pairs of number and value: word 4 holds 5, so register 0 of block 2
  // appears as 0x2100, 0x50200. Block 1 and register 7 of block 0 are left out.
  for (uint32_t i = 0; i < kLwpRegisterBlocks; ++i) {
    if (i == 1) continue;
    for (uint32_t j = 0; j < kLwpRegisterBlockLengths[i]; ++j) {
      if (i == 0 && j == 7) continue;
      expected.push_back(0x2000 + 0x80 * i + j);
      expected.push_back(Register(*set, i, j));
    }
  }
  // The second dword tells the vertex program, 0, from the pixel program, 1; the third is the
  // code's length in dwords.
  expected.insert(expected.end(), {0xC0062B00, 0, 5});
  expected.insert(expected.end(), kVertexCode.begin(), kVertexCode.end());
  expected.insert(expected.end(), {0xC0042B00, 1, 3});
  expected.insert(expected.end(), kPixelCode.begin(), kPixelCode.end());
  EXPECT_EQ(Emit(set), expected);
  EXPECT_EQ(client.UploadCount(), 0u);
}

TEST_F(LwpCommit, ConstantsAreLoadedOnceAfterTheyAreSetAndLiteralsAndFetchesEveryTime) {
  LwpStateSet* set = NewSet();
  LwpWriteStateWord(*set, 200, 5);   // Literal vector 0.
  LwpWriteStateWord(*set, 1057, 9);  // Fetch constant 0.
  std::array<Vec4, 2> vertex{{{1, 2, 3, 4}, {5, 6, 7, 8}}};
  const Vec4 pixel{9, 10, 11, 12};
  // Constants are loaded in groups of eight vectors. Vectors 7 and 8 lie in different groups, so 0
  // to 15 are loaded in four packets of four; pixel vector 0 brings 0 to 7 in two.
  LwpSetConstants(set, 7, kLwpVertexBank, vertex.data(), 2);
  LwpSetConstants(set, 0, kLwpPixelBank, &pixel, 1);

  const auto vectorLoad = [&](uint32_t address, const Vec4* data) {
    std::vector<uint32_t> packet{kVectorHeader, address};
    for (int v = 0; v < 4; ++v) {
      for (float f : data[v]) packet.push_back(std::bit_cast<uint32_t>(f));
    }
    return packet;
  };
  const LwpConstantBank& vertexBank = set->banks[kLwpVertexBank];
  const LwpConstantBank& pixelBank = set->banks[kLwpPixelBank];
  // The counting link makes a literal from its word and the three numbers after it, and a fetch
  // constant from the six numbers that follow its word: 5 gives 5 to 8, and 9 gives 10 to 15.
  std::vector<uint32_t> literals{kVectorHeader, 0, 5, 6, 7, 8};
  literals.resize(18);
  const std::vector<uint32_t> fetch{kFetchHeader, 0x10000, 10, 11, 12, 13, 14, 15};

  std::vector<uint32_t> expected = literals;
  for (uint32_t v : {0u, 4u, 8u, 12u}) {
    // Addresses count floats, with the vertex bank from vector 256 and the pixel bank from 32:
    // vertex vector 4 goes to 4 * 260 = 1040, pixel vector 4 to 144.
    const std::vector<uint32_t> load = vectorLoad(4 * (256 + v), &vertexBank.data[v]);
    expected.insert(expected.end(), load.begin(), load.end());
  }
  for (uint32_t v : {0u, 4u}) {
    const std::vector<uint32_t> load = vectorLoad(4 * (32 + v), &pixelBank.data[v]);
    expected.insert(expected.end(), load.begin(), load.end());
  }
  expected.insert(expected.end(), fetch.begin(), fetch.end());

  const std::vector<uint32_t> first = Emit(set);
  ASSERT_EQ(first.size(), 12u + 13u + expected.size());
  EXPECT_EQ(std::vector(first.begin() + 25, first.end()), expected);

  std::vector<uint32_t> again = literals;
  again.insert(again.end(), fetch.begin(), fetch.end());
  const std::vector<uint32_t> second = Emit(set);
  ASSERT_EQ(second.size(), 13u + again.size());
  EXPECT_EQ(std::vector(second.begin() + 13, second.end()), again);
}

// Each program's loop constants are loaded, eight at a time and once after they are set, as the engine's dwords of
// iterations, first index and step, the vertex program's from 0x100C0 and the pixel program's 32 further on.
TEST_F(LwpCommit, LoopConstantsAreLoadedOnceAsTheEnginesDwords) {
  LwpStateSet* set = NewSet();
  // Binds and links the set beforehand, so the next commit writes just the thirteen dwords of
  // blocks ahead of the loads.
  Emit(set);
  const Vec4 vertex{3.4f, 1, -2, 0};
  // Values out of range are clamped and NaN counts as no iterations. The dword has the iterations
  // in its low byte, then the first index, then the step: 3, 1 and -2 give 0x00FE0103. Pixel loops
  // 7 and 8 fall into different groups of eight and take a packet each.
  const std::array<Vec4, 2> pixel{{{300, -5, 130, 0}, {NAN, 2.5f, -200, 9}}};
  LwpSetConstants(set, 2, kLwpVertexLoopBank, &vertex, 1);
  LwpSetConstants(set, 7, kLwpPixelLoopBank, pixel.data(), 2);
  const std::vector<uint32_t> packets = Emit(set);
  // 3 iterations from 1 by -2; 255 from 0 by 127; none from 3 (rounded up) by -128.
  const std::vector<uint32_t> loads{0xC0082D00, 0x100C0,      0,          0, 0x00FE0103, 0, 0, 0, 0, 0,
                                    0xC0082D00, 0x100C0 + 32, 0,          0, 0,          0, 0, 0, 0, 0x007F00FF,
                                    0xC0082D00, 0x100C0 + 40, 0x00800300, 0, 0,          0, 0, 0, 0, 0};
  ASSERT_GE(packets.size(), 13u + loads.size());
  EXPECT_EQ(std::vector(packets.begin() + 13, packets.begin() + 13 + loads.size()), loads);
  EXPECT_EQ(Emit(set).size(), packets.size() - loads.size()) << "loaded once";
  // Loops 31 and 32 would run past the bank's 32 entries.
  EXPECT_EQ(LwpSetConstants(set, 31, kLwpVertexLoopBank, &vertex, 2), LWP_ERROR_UNKNOWN_OBJECT);
}

TEST_F(LwpCommit, EmittingChecksItsArgumentsAndTheProgramsTheSetNames) {
  LwpStateSet* set = LwpCreateStateSet(context, 2);
  EXPECT_EQ(LwpEmitStateSet(nullptr, set), LWP_ERROR_NULL_CONTEXT_ARG);
  EXPECT_EQ(LwpEmitStateSet(context, nullptr), LWP_ERROR_NULL_OBJECT);
  EXPECT_EQ(LwpEmitStateSet(context, set), LWP_ERROR_UNKNOWN_OBJECT) << "a fresh set names program 0";
  LwpWriteStateWord(*set, kLwpVertexProgramWord, vertexProgram);
  EXPECT_EQ(LwpEmitStateSet(context, set), LWP_ERROR_UNKNOWN_OBJECT);
  LwpWriteStateWord(*set, kLwpPixelProgramWord, pixelProgram);
  const uint32_t extra = LwpAddProgram(context, kPixelCode.data(), 8);
  LwpWriteStateWord(*set, kLwpPixelProgramWord, extra);
  // Naming a program in a set does not keep it alive.
  LwpReleaseProgram(context, extra);
  EXPECT_EQ(LwpEmitStateSet(context, set), LWP_ERROR_UNKNOWN_OBJECT) << "a released program";
  // The programs are checked before the bind, so a refused commit writes nothing and does not
  // link.
  EXPECT_THAT(client.TakePackets(), IsEmpty());
  EXPECT_EQ(CountingLink::links, 0);

  LwpWriteStateWord(*set, kLwpPixelProgramWord, pixelProgram);
  context->device->link = nullptr;
  EXPECT_EQ(LwpEmitStateSet(context, set), LWP_ERROR_LINK_FAILED);
  // The bind is written before the link is tried, so its packets remain although the commit fails.
  EXPECT_EQ(client.TakePackets(), kSurfacePackets) << "only the bind";
}

TEST_F(LwpCommit, ABindLoadsTheBlocksOfTheLastCommitAndDestroyingTheCurrentSetForgetsIt) {
  LwpStateSet* fresh = NewSet();
  EXPECT_EQ(LwpSetStateSet(context, fresh), LWP_OK);
  EXPECT_EQ(client.TakePackets(), kSurfacePackets);

  LwpStateSet* set = NewSet();
  const std::vector<uint32_t> committed = Emit(set);
  // The set is current already, yet binding it again writes its blocks and surface packets anew.
  EXPECT_EQ(LwpSetStateSet(context, set), LWP_OK);
  std::vector<uint32_t> expected(committed.begin() + 12, committed.end());
  // Block 1's entry follows the header and block 0's.
  expected[1 + 1] &= ~0x10u;  // Every block comes from video memory.
  expected.insert(expected.end(), kSurfacePackets.begin(), kSurfacePackets.end());
  EXPECT_EQ(client.TakePackets(), expected);

  // The context must drop its pointer to the set along with it, or the next commit would take a
  // destroyed set for the current one.
  EXPECT_EQ(LwpDestroyStateSet(context, set), LWP_OK);
  EXPECT_EQ(context->current, nullptr);
  EXPECT_EQ(LwpDestroyStateSet(context, set), LWP_ERROR_UNKNOWN_OBJECT) << "already destroyed";
  const std::vector<uint32_t> rebound = Emit(fresh);
  EXPECT_EQ(std::vector(rebound.begin(), rebound.begin() + 12), kSurfacePackets) << "the other set is bound";
}

// Word 13 lies in group 2, which the link does not read, so every content links to the same blocks.
TEST_F(LwpCommit, AGroupOutOfIdsGivesUpItsLeastRecentlyUsedContentWithEveryEntryThatUsesIt) {
  LwpStateSet* other = NewSet();
  LwpWriteStateWord(*other, 13, 1);
  Emit(other);
  LwpStateSet* set = NewSet();
  // Commits the value and tells whether that needed a link, which is to say whether the content
  // was missing from the cache.
  const auto use = [&](uint32_t value) {
    LwpWriteStateWord(*set, 13, value);
    const int before = CountingLink::links;
    Emit(set);
    return CountingLink::links > before;
  };
  // Content 1 is cached already by the other set, so 255 of these commits link, 256 in all, and
  // the group's 256 ids are used up.
  for (uint32_t value = 0; value < 256; ++value) EXPECT_EQ(use(value), value != 1) << value;
  EXPECT_EQ(CountingLink::links, 256);
  EXPECT_FALSE(use(0)) << "still cached, and now the most recent";
  // Content 0 was just used again, which leaves 1 as the least recent. It gives its id to 256,
  // while 0 and 2 stay cached.
  EXPECT_TRUE(use(256)) << "the 257th content";
  EXPECT_FALSE(use(0));
  EXPECT_FALSE(use(2));

  // The other set still holds the id that content 1 had, which now stands for content 256.
  const int before = CountingLink::links;
  // An id alone does not prove that the content is still the set's own; trusting it here would
  // load the blocks of content 256.
  Emit(other);
  EXPECT_EQ(CountingLink::links, before + 1) << "the evicted content is linked again";
  EXPECT_FALSE(use(1));
}

// A set committed again without changes is as recently used as a changed one, and stays so when it is destroyed
// before the next commit of another set; word 13 lies in group 2, as above.
class LwpRecentUse : public LwpCommit, public ::testing::WithParamInterface<bool> {};

TEST_P(LwpRecentUse, AnUnchangedCommitMakesItsContentTheMostRecent) {
  const bool destroyed = GetParam();
  LwpStateSet* kept = NewSet();
  LwpWriteStateWord(*kept, 13, 5000);
  Emit(kept);
  LwpStateSet* set = NewSet();
  // With 5000 these 255 contents fill the group's 256 ids, and 5000 is the least recent until its
  // set is committed again.
  for (uint32_t value = 10; value < 10 + 255; ++value) {
    LwpWriteStateWord(*set, 13, value);
    Emit(set);
  }
  const int before = CountingLink::links;
  Emit(kept);
  EXPECT_EQ(CountingLink::links, before);
  if (destroyed) {
    EXPECT_EQ(LwpDestroyStateSet(context, kept), LWP_OK);
  }
  const int links = CountingLink::links;
  // A new content needs an id, so one has to go: 10, provided that the repeated commit of 5000
  // counted as a use.
  LwpWriteStateWord(*set, 13, 9000);
  Emit(set);
  EXPECT_EQ(CountingLink::links, links + 1);

  // A new set looks 5000 up by its content, which works the same whether the set that first held
  // it is alive or destroyed.
  LwpStateSet* probe = NewSet();
  LwpWriteStateWord(*probe, 13, 5000);
  Emit(probe);
  EXPECT_EQ(CountingLink::links, links + 1) << "the content committed again unchanged stays cached";
  LwpWriteStateWord(*probe, 13, 10);
  Emit(probe);
  EXPECT_EQ(CountingLink::links, links + 2) << "the least recently used content went";
}

INSTANTIATE_TEST_SUITE_P(LwpCommit, LwpRecentUse, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "ThenDestroyed" : "StillAlive";
});

TEST_F(LwpCommit, AnUnchangedSetWhoseProgramWasReleasedIsRefused) {
  LwpStateSet* set = NewSet();
  const uint32_t extra = LwpAddProgram(context, kPixelCode.data(), 8);
  LwpWriteStateWord(*set, kLwpPixelProgramWord, extra);
  const std::vector<uint32_t> first = Emit(set);
  EXPECT_EQ(Emit(set), std::vector(first.begin() + 12, first.end()));
  // Releasing an unrelated program must not disturb the unchanged set, whereas releasing its own
  // must be noticed although none of its words changed.
  const uint32_t other = LwpAddProgram(context, kVertexCode.data(), 8);
  EXPECT_EQ(LwpReleaseProgram(context, other), LWP_OK);
  EXPECT_EQ(Emit(set), std::vector(first.begin() + 12, first.end())) << "another program went";
  EXPECT_EQ(LwpReleaseProgram(context, extra), LWP_OK);
  EXPECT_EQ(LwpEmitStateSet(context, set), LWP_ERROR_UNKNOWN_OBJECT);
  EXPECT_THAT(client.TakePackets(), IsEmpty());
}

TEST_F(LwpCommit, ACommitWithoutCommandSpaceKeepsItsConstantsForTheNext) {
  LwpStateSet* set = NewSet();
  Emit(set);
  const Vec4 vector{1, 2, 3, 4};
  LwpSetConstants(set, 0, kLwpVertexBank, &vector, 1);
  LwpWriteStateWord(*set, 2, 5);
  client.RefuseCommandSpace(true);
  EXPECT_EQ(LwpEmitStateSet(context, set), LWP_ERROR_OUT_OF_MEMORY);
  EXPECT_THAT(client.TakePackets(), IsEmpty());
  // Were the mark cleared by the failed commit, the next one would take word 2 for unchanged and
  // load the old block 0.
  EXPECT_NE(set->dirty[LwpGroupOf(2)], 0u) << "the change stays marked";
  client.RefuseCommandSpace(false);
  // Thirteen dwords of blocks, then the eight vectors of vector 0's group in two packets of 18.
  EXPECT_EQ(Emit(set).size(), 13u + 2 * 18u);
  EXPECT_EQ(set->dirty[LwpGroupOf(2)], 0u);
}

// Whichever allocation fails, the commit answers so and a later one writes what a commit that never failed writes.
TEST_F(LwpCommit, ACommitThatRunsOutOfMemoryLeavesTheCacheWhole) {
  LwpStateSet* reference = NewSet();
  LwpWriteStateWord(*reference, 2, 1);
  const std::vector<uint32_t> expected = Emit(reference);
  LwpStateSet* other = NewSet();
  // Makes another set current, so that the reference has to be bound again at the end.
  LwpSetStateSet(context, other);
  client.TakePackets();

  for (uint32_t value = 2; value < 60; ++value) {
    LwpStateSet* set = NewSet();
    LwpWriteStateWord(*set, 2, value);
    // Each round lets one more allocation succeed than the last, so the failure moves step by step
    // through the commit. The new value in word 2 makes each round link and upload afresh.
    client.FailAllocationsAfter(value - 2);
    const uint32_t result = LwpEmitStateSet(context, set);
    client.StopFailing();
    client.TakePackets();
    if (result != LWP_OK) {
      EXPECT_THAT(result, ::testing::AnyOf(LWP_ERROR_OUT_OF_MEMORY, LWP_ERROR_LINK_FAILED)) << value;
      // The same set is committed again with memory available; a half-made entry left by the
      // failure would show here.
      EXPECT_EQ(LwpEmitStateSet(context, set), LWP_OK) << value;
      client.TakePackets();
    }
  }
  LwpSetStateSet(context, other);
  client.TakePackets();
  LwpWriteStateWord(*reference, 2, 1);
  const int links = CountingLink::links;
  const std::vector<uint32_t> again = Emit(reference);
  // The blocks of the reference's last commit, the surface packets, then the blocks from the
  // cache; only the last thirteen are compared.
  ASSERT_EQ(again.size(), 13u + 12u + 13u);
  EXPECT_EQ(std::vector(again.end() - 13, again.end()), std::vector(expected.end() - 13, expected.end()));
  EXPECT_EQ(CountingLink::links, links) << "the first state is still cached";
}

TEST_F(LwpCommit, DestroyingTheContextReturnsEveryUploadedBlock) {
  for (uint32_t value = 1; value <= 3; ++value) {
    LwpStateSet* set = NewSet();
    LwpWriteStateWord(*set, 2, value);
    Emit(set);
  }
  // The first set uploads eight register blocks and two programs; the other two differ in word 2
  // and add only their own block 0.
  EXPECT_EQ(client.UploadCount(), 10u + 2 * 1);
  LwpDestroyContext(context);
  EXPECT_EQ(client.freedHandles.size(), client.UploadCount());
  // Gives the teardown a live context to destroy.
  context = LwpCreateContext(nullptr, client.record(), LWP_CLIENT_VERSION);
}

}  // namespace
}  // namespace zrv::test
