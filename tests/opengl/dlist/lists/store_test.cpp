/*
 * Exercises the storage behind display lists: the heap, the choice of names, nested and repeated
 * calls, sharing between contexts and failing allocations. Many tests define lists that only pass
 * a number through feedback, so the reports tell which lists ran and in what order. Constructing
 * another BareContext makes it the current one, so tests that go on with the fixture's context set
 * it again first.
 */
#include <latch>
#include <random>
#include <set>
#include <thread>

#include "tests/opengl/dlist/lists/list_fixture.h"

#include "opengl/base/current_context.h"
#include "opengl/state/list_state.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using ListStore = ListTest;

TEST_F(ListStore, TheHeapKeepsBlocksApartAndReturnsEveryRegion) {
  struct Block {
    uint8_t* data = nullptr;
    size_t size = 0;
  };
  ListHeap heap;
  std::vector<Block> blocks(60);
  std::mt19937 random(7);
  for (int step = 0; step < 3000; ++step) {
    // The block's index is also its fill byte, so a write from a neighbouring block shows up as a
    // foreign value.
    const auto mark = static_cast<uint8_t>(random() % blocks.size());
    Block& block = blocks[mark];
    const size_t size = random() % 4 == 0 ? 0 : 1 + random() % (step % 50 == 0 ? 200000 : 9000);
    auto* data = static_cast<uint8_t*>(block.data ? DlHeapRealloc(heap, block.data, size) : DlHeapAlloc(heap, size));
    // A reallocation must preserve the smaller of the two sizes. This is checked before the block
    // is filled again.
    const size_t kept = std::min(size, block.size);
    ASSERT_EQ(static_cast<size_t>(std::count(data, data + kept, mark)), kept);
    // Only growth may move a block; one that shrinks or keeps its size stays where it is.
    ASSERT_TRUE(size == 0 || size > block.size || data == block.data);
    std::fill_n(data, size, mark);
    block = {data, size};
  }
  // The steps together request roughly ten times this much, so the bound holds only if freed space
  // is used again or returned.
  EXPECT_LT(heap.mappedBytes, 1500000u);
  for (const Block& block : blocks) DlHeapFree(heap, block.data);
  EXPECT_EQ(heap.mappedBytes, 0u);
}

TEST_F(ListStore, NamesFillGapsBehindRangesAndNeverBelowTheFirst) {
  EXPECT_EQ(glGenLists(3), 1u);
  Define(10, [] {});
  // Names 4 to 9 fit exactly between the first range and list 10.
  EXPECT_EQ(glGenLists(6), 4u);
  EXPECT_EQ(glGenLists(2), 11u);
  glDeleteLists(2, 1);
  EXPECT_EQ(glGenLists(1), 2u);
  glDeleteLists(1, 1);
  // Name 1 is free again but lies below the lowest name in use, so the search goes on to 13, after
  // 12.
  EXPECT_EQ(glGenLists(1), 13u);

  glDeleteLists(0, INT32_MAX);
  DefineReporter(0xFFFFFFEF);
  // Only the 16 names from 0xFFFFFFF0 to 0xFFFFFFFF are left above the list, too few for 32 but
  // just enough for the next call.
  EXPECT_EQ(glGenLists(0x20), 0u);
  EXPECT_EQ(glGenLists(0x10), 0xFFFFFFF0);
  // The range would run past the largest name, and the deletion has to stop there instead of
  // wrapping around to small names.
  glDeleteLists(0xFFFFFFEF, 100);
  EXPECT_FALSE(glIsList(0xFFFFFFFF));
  EXPECT_THAT(Reports([] { glCallList(0xFFFFFFEF); }), IsEmpty());
}

TEST_F(ListStore, NamesInUseFollowRandomDefinitionsAndDeletions) {
  std::mt19937 random(3);
  std::set<GLuint> used;
  for (int step = 0; step < 400; ++step) {
    const GLuint name = 1 + random() % 40;
    const GLuint count = random() % 3 == 0 ? 1 + random() % 5 : 0;
    // The insertion yields the name itself, so the model and the store change together. The
    // deletion below then has a count of 0 and must do nothing.
    if (count == 0) Define(*used.insert(name).first, [] {});
    glDeleteLists(name, count);
    used.erase(used.lower_bound(name), used.lower_bound(name + count));
    // Deletions reach at most 40 + 5 - 1 = 44, so the check also covers names that are never
    // touched, 0 among them.
    for (GLuint each = 0; each < 47; ++each) ASSERT_EQ(glIsList(each) != 0, used.contains(each)) << step;
  }
}

TEST_F(ListStore, TheTableGrowsForACrowdedChainButNotWithoutEnd) {
  // These names are equal modulo 1024, so a table of that size that goes by the low bits would put
  // all nine into one chain.
  for (GLuint i = 0; i < 9; ++i) DefineReporter(1 + 1024 * i);
  EXPECT_EQ(space().lists.BucketCount(), 4096u);
  // These names agree in their low 24 bits, so growing by low bits would not spread them and the
  // table has to stop at some size.
  for (GLuint i = 1; i < 40; ++i) DefineReporter(i << 24);
  EXPECT_LE(space().lists.BucketCount(), 16384u);
  // 8193 is 1 + 1024 * 8, the last of the first nine names, and must still be found after the
  // table has grown.
  EXPECT_THAT(Reports([] { glCallList(8193); }), ElementsAre(8193));
}

TEST_F(ListStore, CommandsRefuseBadArguments) {
  // Some cases fix the order of the checks: name 0 is refused before the bad mode is looked at,
  // and a count of 0 returns before the bad type matters.
  const std::pair<GLenum, Commands> cases[] = {
      {GL_INVALID_VALUE, [] { glNewList(0, GL_RENDER); }},
      {GL_INVALID_ENUM, [] { glNewList(5, GL_RENDER); }},
      {GL_INVALID_OPERATION, [] { glEndList(); }},
      {GL_INVALID_OPERATION, [] { Define(1, [] { glNewList(2, GL_COMPILE); }); }},
      {GL_INVALID_VALUE, [] { glCallLists(-1, GL_BYTE, nullptr); }},
      {GL_NO_ERROR, [] { glCallLists(0, GL_DOUBLE, nullptr); }},
      {GL_INVALID_ENUM, [] { glCallLists(1, GL_DOUBLE, nullptr); }},
      {GL_INVALID_VALUE, [] { glDeleteLists(1, -1); }},
      {GL_INVALID_VALUE, [] { glGenLists(-1); }},
      {GL_INVALID_OPERATION, [] { glBegin(GL_POINTS), glGenLists(1), glEnd(); }},
  };
  for (const auto& [error, commands] : cases) {
    commands();
    EXPECT_EQ(TakeError(), error) << &error - &cases[0].first;
  }
}

TEST_F(ListStore, AListThatCallsItselfRuns64Times) {
  Define(1, [] { glTranslatef(1, 0, 0), glCallList(1); });
  glCallList(1);
  EXPECT_EQ(TakeError(), GLenum{GL_INVALID_OPERATION});
  // The translation comes before the nested call, so element 12, the x offset, counts the runs.
  // The call after the 64th run raises the error.
  EXPECT_EQ(Get(GL_MODELVIEW_MATRIX, 16)[12], 64);
}

TEST_F(ListStore, CallListsReadsEachTypeWithTheBaseAtExecution) {
  for (const GLuint name : {268, 15, 4106, 7, 11}) DefineReporter(name);
  const GLubyte pairs[] = {1, 2, 0, 5, 0x10, 0};
  // Each pair is 256 * first + second, plus the base: 258 + 10 = 268, 5 + 10 = 15 and 4096 + 10 =
  // 4106. The base is set by the list itself, so it is not known until the list runs.
  Define(1, [&] { glListBase(10), glCallLists(3, GL_2_BYTES, pairs); });
  EXPECT_THAT(Reports([] { glCallList(1); }), ElementsAre(268, 15, 4106));

  const GLbyte back = -3;
  const float fractions[] = {1.9f, 1e30f};
  // The base of 10 is still in force: -3 gives 7, and 1.9 is cut to 1 and gives 11. 1e30 names no
  // list and reports nothing.
  EXPECT_THAT(Reports([&] { glCallLists(1, GL_BYTE, &back), glCallLists(2, GL_FLOAT, fractions); }),
              ElementsAre(7, 11));
}

TEST_F(ListStore, TheOldListRunsUntilEndListReplacesIt) {
  DefineReporter(5);
  // The call executes while list 5 is being redefined, so it reaches the old contents. Afterwards
  // the new list holds a call to itself, so only its opcodes are checked.
  EXPECT_THAT(Reports([] {
                Define(
                    5, [] { glCallList(5); }, GL_COMPILE_AND_EXECUTE);
              }),
              ElementsAre(5));
  EXPECT_THAT(Opcodes(5), ElementsAre(DL_OP_CALL_LIST));
}

TEST_F(ListStore, TheOpenListCanBeQueried) {
  const auto open = [] { return std::pair(Get(GL_LIST_INDEX)[0], Get(GL_LIST_MODE)[0]); };
  Define(5, [&] { EXPECT_THAT(open(), ::testing::Pair(5, GL_COMPILE)); });
  EXPECT_THAT(open(), ::testing::Pair(0, 0));
}

TEST_F(ListStore, RememberedCallsNeverOutliveTheirLists) {
  const auto frame = [](const std::vector<GLuint>& names) {
    // Clears no buffer, but marks the start of a frame for the call cache.
    glClear(0);
    return Reports([&] { glCallLists(static_cast<GLsizei>(names.size()), GL_UNSIGNED_INT, names.data()); });
  };
  DefineReporter(5), DefineReporter(7);
  // Identical frames bring the cache from counting through recording to replaying.
  for (int i = 0; i < 3; ++i) EXPECT_THAT(frame({5, 7}), ElementsAre(5, 7));
  EXPECT_EQ(ctx().lists->cache.callCacheMode, CallCacheMode::kReplaying);
  // These calls differ from the remembered ones, so the replay must give way to the lists really
  // asked for.
  EXPECT_THAT(frame({7, 7}), ElementsAre(7, 7));

  // The new recording is shorter than what was counted, and the replay then asks for the rest.
  DefineReporter(7, 70);
  frame({5, 7}), frame({5});
  EXPECT_THAT(frame({5, 7}), ElementsAre(5, 70));
  EXPECT_THAT(frame({5, 7, 5}), ElementsAre(5, 70, 5));
  EXPECT_EQ(ctx().lists->cache.callCacheMode, CallCacheMode::kIdle);

  // Gets the cache replaying again, so that the deletion from the other context meets remembered
  // calls to list 5.
  for (int i = 0; i < 3; ++i) frame({5, 7});
  {
    BareContext other;
    IcdShareContextObjects(other.context(), ctx());
    glDeleteLists(5, 1);
  }
  // The other context was current and is now gone, so the fixture's has to be set again.
  IcdSetCurrentContext(&ctx());
  EXPECT_THAT(frame({5, 7}), ElementsAre(70));

  // While another context may free the lists, nothing is remembered, and the counting starts again each frame.
  BareContext other;
  IcdShareContextObjects(other.context(), ctx());
  IcdSetCurrentContext(&ctx());
  for (int i = 0; i < 4; ++i) EXPECT_THAT(frame({7, 7, 7}), ElementsAre(70, 70, 70));
  EXPECT_EQ(ctx().lists->cache.callCacheMode, CallCacheMode::kCounting);
  // Three calls of one frame, not the twelve of all four.
  EXPECT_EQ(ctx().lists->cache.callCacheCount, 3u);
}

TEST_F(ListStore, SharingReplacesTheOwnListsEvenAnOpenOne) {
  DefineReporter(1);
  BareContext other;
  // This list goes into the other context's own namespace, as does the open list 3, and both are
  // lost when that is replaced.
  DefineReporter(2);
  glNewList(3, GL_COMPILE);
  IcdShareContextObjects(other.context(), ctx());
  // Sharing again with the same context must not add a reference, so the count stays at two.
  IcdShareContextObjects(other.context(), ctx());
  EXPECT_THAT(Reports([] { glCallList(1), glCallList(2), glCallList(3); }), ElementsAre(1));
  EXPECT_EQ(space().references, 2);
}

TEST_F(ListStore, ContextsThatShareListsDefineAndCallThemAtOnce) {
  constexpr int kContexts = 4;
  constexpr GLuint kListsEach = 30;
  std::array<std::optional<BareContext>, kContexts> contexts;
  for (std::optional<BareContext>& context : contexts) {
    context.emplace();
    ASSERT_TRUE(IcdShareContextObjects(context->context(), ctx()));
  }
  // Takes the last context built away from this thread, so that its worker can make it current.
  IcdSetCurrentContext(&ctx());

  // Holds the workers until each has its context, so that their definitions overlap in time.
  std::latch ready(kContexts);
  std::vector<std::vector<float>> reports(kContexts);
  std::vector<std::jthread> threads;
  for (int number = 0; number < kContexts; ++number) {
    threads.push_back(sim::Process::Current()->Spawn([&, number] {
      contexts[number]->MakeCurrent();
      ready.arrive_and_wait();
      // Each thread has its own range, 31 to 60 for the second one, so the threads compete for the
      // shared table but never for a name.
      const GLuint first = 1 + number * kListsEach;
      for (int round = 0; round < 4; ++round) {
        for (GLuint name = first; name < first + kListsEach; ++name) {
          // Geometry behind the viewer, which the optimiser rewrites and feedback does not report.
          Define(name, [&] {
            glBegin(GL_TRIANGLES);
            for (int i = 0; i < 600; ++i) glVertex3f(0.001f * static_cast<float>(i), 0.5f, 3);
            glEnd();
            glPassThrough(static_cast<float>(name + round));
          });
        }
        reports[number] = Reports([&] {
          for (GLuint name = first; name < first + kListsEach; ++name) glCallList(name);
        });
        // Half of the names vanish after each round, so the next round has to add them again while
        // other threads search the table.
        glDeleteLists(first, kListsEach / 2);
      }
      EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
      // A context must not stay current in a thread that ends, as the main thread destroys it
      // later.
      IcdSetCurrentContext(nullptr);
    }));
  }
  // Destroying a jthread joins it, so the reports are complete before they are read.
  threads.clear();
  for (int number = 0; number < kContexts; ++number) {
    std::vector<float> expected;
    // The last round is number 3, hence name + 3.
    for (GLuint name = 1 + number * kListsEach; name <= (number + 1) * kListsEach; ++name) expected.push_back(name + 3);
    EXPECT_EQ(reports[number], expected) << number;
  }
  EXPECT_TRUE(glIsList(kListsEach));
  EXPECT_FALSE(glIsList(1));
}

// A program that gets no names is told why, and gets them next time.
TEST_F(ListStore, NamesThatFindNoMemorySayThatTheyRanOut) {
  machine().faults().Fail(sim::Service::kUserAllocation);
  EXPECT_EQ(glGenLists(2), 0u);
  // One fault was met, which shows that glGenLists did try to allocate.
  EXPECT_EQ(machine().faults().Heal(sim::Service::kUserAllocation), 1u);
  EXPECT_EQ(TakeError(), GLenum{GL_OUT_OF_MEMORY});
  EXPECT_NE(glGenLists(2), 0u);
  EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});
}

TEST_F(ListStore, RunningOutOfMemoryClosesTheListEvenInsideAPrimitive) {
  machine().faults().Fail(sim::Service::kUserAllocation, 0, sim::FaultInjector::kForever);
  glNewList(1, GL_COMPILE);
  machine().faults().Fail(sim::Service::kUserAllocation, 0, 0);
  EXPECT_EQ(TakeError(), GLenum{GL_OUT_OF_MEMORY});
  glEndList();
  // The failed glNewList left no list open, so glEndList has nothing to close.
  EXPECT_EQ(TakeError(), GLenum{GL_INVALID_OPERATION}) << "no list was begun";

  // So many points outgrow the memory already at hand, so recording them has to allocate in the
  // middle of glDrawArrays.
  const std::vector<float> positions(3 * 20000, 5.0f);
  glVertexPointer(3, GL_FLOAT, 0, positions.data());
  glEnableClientState(GL_VERTEX_ARRAY);
  for (const GLenum mode : {GL_COMPILE, GL_COMPILE_AND_EXECUTE}) {
    // The mode doubles as the list's name. The two values are neighbours, 0x1300 and 0x1301, so
    // the second name can extend the range that Define makes for the first, without new memory.
    glNewList(mode, mode);
    machine().faults().Fail(sim::Service::kUserAllocation, 0, sim::FaultInjector::kForever);
    glDrawArrays(GL_POINTS, 0, 20000);
    machine().faults().Fail(sim::Service::kUserAllocation, 0, 0);
    EXPECT_EQ(TakeError(), GLenum{GL_OUT_OF_MEMORY});
    glEndList();
    // The list was closed when the memory ran out, so this glEndList comes too late.
    EXPECT_EQ(TakeError(), GLenum{GL_INVALID_OPERATION});
    EXPECT_EQ(glIsList(mode) != 0, mode == GL_COMPILE_AND_EXECUTE) << "only the second name needs no new range";
    Define(GL_COMPILE, [] {});
  }
  // What was recorded before the failure is kept as the list's contents.
  EXPECT_GT(Records(GL_COMPILE_AND_EXECUTE).size(), 5000u);
  EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});
}

}  // namespace
}  // namespace zrv::test
