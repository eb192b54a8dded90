/*
 * Exercises the library's contexts, devices, programs and state sets through a test client that
 * answers its settings, counts its live allocations and can make allocations fail on demand. A
 * context is created from the client's callback record and owns or shares a device; programs are
 * kept in that device, while state sets belong to a context. Most tests finish by destroying the
 * context that made the device and then expecting no live allocations, which catches leaks along
 * any path they took.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "opengl/lwp/library/program_table.h"
#include "opengl/lwp/library/state_set.h"
#include "tests/opengl/lwp/lwp_client.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;
using ::testing::IsSupersetOf;

// The client lives as long as the test, and nothing here destroys contexts at the end, so each
// test must destroy those it creates.
class LwpLibraryTest : public ::testing::Test {
 protected:
  LwpContext* Create() { return kLwpLibrary.LwpCreateContext(nullptr, client.record(), LWP_CLIENT_VERSION); }

  LwpTestClient client;
};

TEST_F(LwpLibraryTest, AContextNeedsVersionSevenAndTheProceduresItUses) {
  struct Case {
    const char* what;
    // Damages one field of a copy of the valid record. The copy is made afresh for each case, so
    // the damages do not add up.
    void (*spoil)(LwpClientCallbacks&);
    uint32_t version = LWP_CLIENT_VERSION;
  };
  const Case cases[] = {
      {"record of version 6", [](LwpClientCallbacks& r) { r.Version = 6; }},
      {"record of version 8", [](LwpClientCallbacks& r) { r.Version = 8; }},
      {"asked for version 6", [](LwpClientCallbacks&) {}, 6},
      {"no DebugMessage", [](LwpClientCallbacks& r) { r.DebugMessage = nullptr; }},
      {"no ClientData", [](LwpClientCallbacks& r) { r.ClientData = nullptr; }},
      {"no Allocate", [](LwpClientCallbacks& r) { r.Allocate = nullptr; }},
      {"no Free", [](LwpClientCallbacks& r) { r.Free = nullptr; }},
  };
  for (const Case& c : cases) {
    LwpClientCallbacks record = client.record();
    c.spoil(record);
    EXPECT_EQ(LwpCreateContext(nullptr, record, c.version), nullptr) << c.what;
  }
  // Checked once after the loop: a single block kept by any of the refusals would show here.
  EXPECT_EQ(client.LiveAllocations(), 0u);
  EXPECT_EQ(LwpDestroyContext(nullptr), LWP_ERROR_NULL_CONTEXT);
}

TEST_F(LwpLibraryTest, SettingsKeepTheirDefaultsAndInlineBlocksNeedTheirSwitch) {
  struct Case {
    std::map<std::string, uint32_t> answers;
    uint32_t numVFetch, flags, translator;
  };
  // The flags count only when their switch is on: 0x3F alone gives 0, 0x3F with the switch gives
  // 0x3F, and the switch alone gives the default 0xFFF. The fetch count is 24 unless answered.
  const Case cases[] = {
      {{}, 24, 0, 0},
      {{{"LWPImmediatePacketFlags", 0x3F}}, 24, 0, 0},
      {{{"LWPImmediatePacketFlags", 0x3F}, {"LWPImmediatePacketFlagsEnable", 1}}, 24, 0x3F, 0},
      {{{"LWPImmediatePacketFlagsEnable", 1}}, 24, 0xFFF, 0},
      {{{"LWPNumVFetch", 16}, {"LWPUseTranslator", 1}}, 16, 0, 1},
  };
  for (const Case& c : cases) {
    // The answers are set before Create because the device takes its settings during creation.
    client.settings = c.answers;
    LwpContext* context = Create();
    ASSERT_NE(context, nullptr);
    const LwpSettings& settings = context->device->settings;
    EXPECT_EQ(settings.numVFetch, c.numVFetch);
    EXPECT_EQ(settings.immediatePacketFlags, c.flags);
    EXPECT_EQ(settings.useTranslator, c.translator);
    EXPECT_EQ(LwpDestroyContext(context), LWP_OK);
  }
  // These names must have been asked for; asking for more is allowed.
  EXPECT_THAT(client.asked, IsSupersetOf({"GeneralEntryExit", "InfoMessage", "ErrorMessage", "Debug1", "Debug2",
                                          "StateData", "PixelShaderIL", "VertexShaderIL", "XltData"}));
  EXPECT_EQ(client.LiveAllocations(), 0u);
}

// Whichever allocation fails, creation answers null and keeps nothing.
TEST_F(LwpLibraryTest, ACreationThatRunsOutOfMemoryKeepsNothing) {
  LwpContext* context = nullptr;
  size_t allowed = 0;
  // The budget grows by one allocation per round until creation succeeds, so each possible point
  // of failure is tried in turn. The limit of 2000 ends the loop if creation never succeeds.
  for (; context == nullptr && allowed < 2000; ++allowed) {
    client.FailAllocationsAfter(allowed);
    context = Create();
    if (context == nullptr) {
      EXPECT_EQ(client.LiveAllocations(), 0u) << allowed;
    }
  }
  client.StopFailing();
  ASSERT_NE(context, nullptr);
  // The increment also runs after the successful round, so allowed is one more than the budget
  // that sufficed. More than 100 here means that at least 100 different failures were survived.
  EXPECT_GT(allowed, 100u);

  // The same search for a state set. The context itself holds memory now, so leftovers of a failed
  // set cannot be counted per round; they would show in the final count.
  for (allowed = 0; allowed < 20; ++allowed) {
    client.FailAllocationsAfter(allowed);
    if (LwpStateSet* set = LwpCreateStateSet(context, 2)) {
      client.StopFailing();
      EXPECT_EQ(LwpDestroyStateSet(context, set), LWP_OK);
      // Leaving by break skips the increment, so allowed is the budget that sufficed, and a value
      // above 0 proves that at least one creation failed first.
      break;
    }
  }
  client.StopFailing();
  EXPECT_GT(allowed, 0u);
  EXPECT_EQ(LwpDestroyContext(context), LWP_OK);
  EXPECT_EQ(client.LiveAllocations(), 0u);
}

TEST_F(LwpLibraryTest, DestroyingAContextDestroysEachOfItsStateSetsOnce) {
  LwpContext* context = Create();
  LwpStateSet* first = LwpCreateStateSet(context, 2);
  LwpCreateStateSet(context, 2);
  LwpCreateStateSet(context, 2);
  // The set destroyed by hand must also leave the context's own record of sets, or the context
  // would destroy it a second time. The other two are left for the context.
  EXPECT_EQ(LwpDestroyStateSet(context, first), LWP_OK);
  EXPECT_EQ(LwpDestroyContext(context), LWP_OK);
  EXPECT_EQ(client.LiveAllocations(), 0u);
}

TEST_F(LwpLibraryTest, ASharedDeviceLivesUntilTheContextThatMadeItIsDestroyed) {
  LwpContext* creator = Create();
  ASSERT_NE(creator, nullptr);
  // Passing an existing device makes the new context share it instead of making its own.
  LwpContext* sharer = kLwpLibrary.LwpCreateContext(creator->device, client.record(), LWP_CLIENT_VERSION);
  ASSERT_NE(sharer, nullptr);
  EXPECT_EQ(sharer->device, creator->device);
  const uint32_t code[] = {1, 2, 3};
  const uint32_t id = LwpAddProgram(creator, code, sizeof code);
  EXPECT_EQ(LwpDestroyContext(sharer), LWP_OK);
  EXPECT_NE(creator->device->programs->Find(id), nullptr) << "the device and its programs outlive the sharer";
  // Creating a set after the sharer is gone shows that the creator still works; its destruction
  // then takes the set and the program with it.
  LwpStateSet* set = LwpCreateStateSet(creator, 2);
  EXPECT_NE(set, nullptr);
  EXPECT_EQ(LwpDestroyContext(creator), LWP_OK);
  EXPECT_EQ(client.LiveAllocations(), 0u);
}

TEST_F(LwpLibraryTest, AProgramIsKeptOnceByContentUntilItsLastRelease) {
  LwpContext* context = Create();
  // Eleven words are 44 bytes, which leaves room for the 42-byte call below to read past the tenth
  // word and stay inside the array.
  std::array<uint32_t, 11> program{};
  for (uint32_t i = 0; i < program.size(); ++i) program[i] = 0x100 + i;

  const uint32_t id = LwpAddProgram(context, program.data(), 40);
  EXPECT_EQ(id, 1u);
  EXPECT_EQ(LwpAddProgram(context, program.data(), 40), id);
  // Bytes past the last whole dword are copied but do not tell programs apart.
  EXPECT_EQ(LwpAddProgram(context, program.data(), 42), id);
  EXPECT_THAT(std::span(context->device->programs->Find(id)->program, 10),
              ::testing::ElementsAreArray(program.data(), 10));
  // Three adds returned the same id, counting the 42-byte one, whose ten whole dwords match. So
  // three releases succeed and the fourth finds nothing.
  for (int release = 0; release < 3; ++release) EXPECT_EQ(LwpReleaseProgram(context, id), LWP_OK);
  EXPECT_EQ(LwpReleaseProgram(context, id), LWP_ERROR_UNKNOWN_OBJECT);
  EXPECT_EQ(LwpAddProgram(context, program.data(), 40), 2u) << "ids are never handed out twice";
  // One changed word makes new content, so a new id is given while program 2 is still held.
  program[3] = 0;
  EXPECT_EQ(LwpAddProgram(context, program.data(), 40), 3u);

  // A missing context, missing code or zero size gives id 0, which real programs do not get, as
  // the ids start at 1.
  EXPECT_EQ(LwpAddProgram(nullptr, program.data(), 40), 0u);
  EXPECT_EQ(LwpAddProgram(context, nullptr, 40), 0u);
  EXPECT_EQ(LwpAddProgram(context, program.data(), 0), 0u);
  // Releasing without a context is accepted quietly, and program 2 stays held until the context is
  // destroyed.
  EXPECT_EQ(LwpReleaseProgram(nullptr, 2), LWP_OK);
  EXPECT_EQ(LwpDestroyContext(context), LWP_OK);
  EXPECT_EQ(client.LiveAllocations(), 0u);
}

TEST_F(LwpLibraryTest, ANewStateSetHasItsDefaultsEveryGroupDirtyAndCleanBanks) {
  LwpContext* context = Create();
  LwpStateSet* set = LwpCreateStateSet(context, 2);
  ASSERT_NE(set, nullptr);
  // With every group dirty, a new set counts as entirely changed, while its constant banks start
  // unmarked.
  EXPECT_THAT(std::span(set->dirty, LWP_STATE_GROUP_COUNT), ::testing::Each(1u));
  EXPECT_THAT(std::span(set->banks[kLwpVertexBank].marks, 32), ::testing::Each(0u));
  EXPECT_THAT(std::span(set->banks[kLwpPixelBank].marks, 28), ::testing::Each(0u));
  // Words with a default other than zero; the loop below expects 0 in any word not listed.
  const std::map<uint32_t, uint32_t> defaults{{3, 1},   {4, 1},       {13, 1},      {15, 7},         {17, 0xCC},
                                              {20, 7},  {62, 0x2000}, {63, 0x2000}, {955, 0xFFFFFF}, {992, 1},
                                              {993, 1}, {994, 1},     {995, 1},     {1056, 1}};
  for (uint32_t word = 0; word < LWP_STATE_WORD_COUNT; ++word) {
    const auto it = defaults.find(word);
    EXPECT_EQ(set->words[word], it == defaults.end() ? 0 : it->second) << word;
  }
  EXPECT_EQ(LwpDestroyContext(context), LWP_OK);
}

TEST_F(LwpLibraryTest, WordsBelongToTheirGroups) {
  // Chosen around group borders: 153 still belongs to group 12, 154 to 186 to group 13, and 187 to
  // group 14.
  const std::pair<uint32_t, uint32_t> rows[] = {{0, 0},     {1, 0},     {2, 1},     {153, 12}, {154, 13},  {186, 13},
                                                {187, 14},  {945, 36},  {946, 37},  {992, 38}, {1041, 39}, {1057, 40},
                                                {1296, 63}, {1297, 64}, {1329, 65}, {1332, 65}};
  for (const auto& [word, group] : rows) EXPECT_EQ(LwpGroupOf(word), group) << word;
}

TEST_F(LwpLibraryTest, ConstantsMarkEveryGroupOfEightVectorsTheyTouch) {
  LwpContext* context = Create();
  LwpStateSet* set = LwpCreateStateSet(context, 2);
  std::array<Vec4, 8> vectors{};
  vectors[1] = {1, 2, 3, 4};

  // Returns the marked groups and clears them, so each expectation sees just the marks made since
  // the previous call for that bank.
  const auto marked = [&](uint32_t bank) {
    std::vector<uint32_t> groups;
    for (uint32_t g = 0; g < set->banks[bank].markCount; ++g) {
      if (std::exchange(set->banks[bank].marks[g], 0) != 0) groups.push_back(g);
    }
    return groups;
  };
  // Vectors 7 and 8 lie on both sides of a border: 7 / 8 is group 0 and 8 / 8 is group 1. The
  // second source vector lands in slot 8, as the check on data[8] shows.
  EXPECT_EQ(LwpSetConstants(set, 7, kLwpVertexBank, vectors.data(), 2), LWP_OK);
  EXPECT_THAT(marked(kLwpVertexBank), ElementsAre(0, 1));
  EXPECT_EQ(set->banks[kLwpVertexBank].data[8], vectors[1]);
  EXPECT_EQ(LwpSetConstants(set, 0, kLwpVertexBank, vectors.data(), 8), LWP_OK);
  EXPECT_THAT(marked(kLwpVertexBank), ElementsAre(0));
  // The pixel bank has 28 groups of eight, 224 vectors, so 223 is its last vector and falls in
  // group 27.
  EXPECT_EQ(LwpSetConstants(set, 223, kLwpPixelBank, vectors.data(), 1), LWP_OK);
  EXPECT_THAT(marked(kLwpPixelBank), ElementsAre(27));

  // Two vectors from 223 would run past the end, so the call is refused as a whole; the empty list
  // of marks below confirms that not even the vector that fits was marked.
  EXPECT_EQ(LwpSetConstants(set, 223, kLwpPixelBank, vectors.data(), 2), LWP_ERROR_UNKNOWN_OBJECT);
  EXPECT_EQ(LwpSetConstants(set, 0, 2, vectors.data(), 1), LWP_ERROR_UNKNOWN_OBJECT) << "an empty slot";
  EXPECT_EQ(LwpSetConstants(nullptr, 0, 0, vectors.data(), 1), LWP_ERROR_NULL_OBJECT);
  EXPECT_THAT(marked(kLwpPixelBank), ::testing::IsEmpty());
  EXPECT_EQ(LwpDestroyContext(context), LWP_OK);
}

}  // namespace
}  // namespace zrv::test
