/*
 * Checks the table that maps object names to objects, and the occlusion query entry points that
 * take their names from such a table. The table keeps ordered leaves, each a range of names in
 * use, with or without object slots, and the tests read that structure as text as well as through
 * lookups. A global set tracks the test objects, so a double deletion or a leak shows up. The
 * random test compares the table with a std::map while allocations fail.
 */
#include "opengl/core/objects/name_table.h"

#include <map>
#include <random>
#include <set>

#include "opengl/core/objects/occlusion_query.h"
#include "opengl/state/layer_query_slots.h"
#include "tests/support/core_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;

// Holds each object from its creation in Bind until DeleteObject removes it.
std::set<NamedObject*> liveObjects;

void DeleteObject(GlContext&, NamedObject& object) {
  EXPECT_EQ(liveObjects.erase(&object), 1u);
  delete &object;
}

constexpr NamedObjectKind kKind{DeleteObject};

class NameTables : public CoreFixture {
 protected:
  // Destroying the table has to delete whatever is still bound. The context belongs to the base
  // class, so it is still alive here.
  ~NameTables() override {
    CoreDestroyNameTable(ctx(), &table);
    EXPECT_THAT(liveObjects, ::testing::IsEmpty());
  }

  // The table takes the object only on success. After a failed bind the object still belongs to
  // the caller, so it is deleted here and null is returned.
  NamedObject* Bind(GLuint name) {
    NamedObject* object = *liveObjects.insert(new NamedObject).first;
    if (CoreBindName(ctx(), table, name, object)) return object;
    DeleteObject(ctx(), *object);
    return nullptr;
  }

  // Ranges with slots are in brackets.
  std::string Leaves() const {
    std::string text;
    for (const NameTableLeaf* leaf = table.tree.First(); leaf; leaf = table.tree.Next(*leaf)) {
      const std::string range = std::to_string(leaf->low) + "-" + std::to_string(leaf->high);
      text += leaf->objects ? "[" + range + "]" : "(" + range + ")";
    }
    return text;
  }

  // Created with the fixture and destroyed in its destructor, so a test must not destroy it.
  NameTable& table = *CoreCreateNameTable(kKind);
};

TEST_F(NameTables, BindingGivesSlotsToAWindowOfTheReservedNames) {
  // The slots cover 16 names from 8 below the bound one, kept inside the reservation: 100 gives 92
  // to 107, 3 would start below 1 and gives 1 to 16, and 195 stops at 200 with 14 slots.
  for (const auto& [name, leaves] : std::map<GLuint, std::string>{
           {100, "(1-91)[92-107](108-200)"}, {3, "[1-16](17-200)"}, {195, "(1-186)[187-200]"}}) {
    ASSERT_EQ(CoreReserveNames(table, 200), 1u);
    NamedObject* object = Bind(name);
    EXPECT_EQ(Leaves(), leaves);
    EXPECT_EQ(CoreLookupName(table, name), object);
    EXPECT_EQ(object->refCount, 2);
    // The next name may share the leaf with slots, but a slot without an object still reads as
    // null.
    EXPECT_EQ(CoreLookupName(table, name + 1), nullptr);
    // Frees all 200 names, since the next case expects its reservation to start at 1 again.
    CoreDeleteNameRange(ctx(), table, 1, 200);
  }
}

// Names bound one after another extend the same leaf until it has 1024 slots; name 1025 starts a
// new one.
TEST_F(NameTables, LeavesWithSlotsGrowTogetherUpToALimit) {
  for (GLuint name = 1; name <= 1030; ++name) Bind(name);
  EXPECT_EQ(Leaves(), "[1-1024][1025-1030]");
}

TEST_F(NameTables, ReservationsJoinReservedNeighbours) {
  // Binding null marks a name as used without giving it a slot.
  for (GLuint name = 5; name <= 9; ++name) ASSERT_TRUE(CoreBindName(ctx(), table, name, nullptr));
  // Names 1 to 4 are free. The three are taken from the upper end of that gap, next to 5, so a
  // single leaf remains and name 1 stays free.
  EXPECT_EQ(CoreReserveNames(table, 3), 2u);
  EXPECT_EQ(CoreReserveNames(table, 0), 0u);
  EXPECT_EQ(Leaves(), "(2-9)");
}

TEST_F(NameTables, TheEndOfTheNameSpaceDoesNotWrap) {
  Bind(0);
  Bind(UINT32_MAX);
  // With both ends bound, 4294967294 names are left, one fewer than asked for. Running out of
  // names returns 0 and raises no error.
  EXPECT_EQ(CoreReserveNames(table, UINT32_MAX), 0u);
  EXPECT_EQ(CoreReserveNames(table, UINT32_MAX - 1), 1u);
  EXPECT_EQ(CoreReserveNames(table, 1), 0u);
  EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});

  // Five names from 4294967294 would run past 32 bits. The range stops at the last name, and name
  // 0 must survive.
  CoreDeleteNameRange(ctx(), table, UINT32_MAX - 1, 5);
  EXPECT_EQ(Leaves(), "[0-0](1-4294967293)");
  // The first of these is already free and has to be skipped without stopping the rest.
  const GLuint names[] = {UINT32_MAX, 0, 1};
  CoreDeleteNames(ctx(), table, 3, names);
  EXPECT_EQ(Leaves(), "(2-4294967293)");
}

// Allocations fail now and then; an operation that reports it must have changed nothing.
TEST_F(NameTables, AgreeWithAMapThroughRandomChanges) {
  constexpr GLuint kNames = 3000;
  std::map<GLuint, NamedObject*> model;
  // A fixed seed, so a failure repeats with the same steps.
  std::mt19937 random(7);

  for (int step = 0; step < 12000; ++step) {
    const GLuint name = 1 + random() % kNames;
    // Mostly small ranges, with one of up to 600 names every 200 steps to cross several leaves.
    const uint32_t count = 1 + random() % (step % 200 == 0 ? 600 : 4);
    if (step % 5 == 0) machine().faults().Fail(sim::Service::kUserAllocation, random() % 2);
    const uint32_t operation = random() % 8;
    if (operation < 4) {
      if (NamedObject* object = Bind(name)) model[name] = object;
    } else if (operation < 7) {
      CoreDeleteNameRange(ctx(), table, name, count);
      // Deleting part of a range can need memory too. The model follows only if no error is
      // pending, and then loses name up to but not including name + count.
      if (ctx().PendingGlError == GL_NO_ERROR) model.erase(model.lower_bound(name), model.lower_bound(name + count));
    } else if (const GLuint first = CoreReserveNames(table, count)) {
      // A reserved name must not have been in use, so each insertion has to be new. It counts as
      // used but has no object.
      for (GLuint i = 0; i < count; ++i) ASSERT_TRUE(model.emplace(first + i, nullptr).second);
    }
    // A fault that was not used up, or an error left pending, would distort the next step's check.
    machine().faults().Heal(sim::Service::kUserAllocation);
    TakeError();

    if (step % 400 != 0) continue;
    // Reservations can run past kNames, hence the margin. Name 0 is never handed out here and must
    // stay unused.
    for (GLuint probe = 0; probe <= kNames + 600; ++probe) {
      const auto known = model.find(probe);
      ASSERT_EQ(CoreIsNameUsed(table, probe), known != model.end()) << probe;
      ASSERT_EQ(CoreFindName(table, probe), known != model.end() ? known->second : nullptr) << probe;
    }
  }
}

using OcclusionQueries = CoreFixture;

TEST_F(OcclusionQueries, DeletedNamesAreHandedOutAgainWhereTheyFit) {
  std::array<GLuint, 200> names{};
  glGenOcclusionQueriesNV(200, names.data());
  glBeginOcclusionQueryNV(100);
  glEndOcclusionQueryNV();
  // Deletes names 50 to 60. Name 49 is still a query although it was never begun.
  glDeleteOcclusionQueriesNV(11, &names[49]);
  EXPECT_TRUE(glIsOcclusionQueryNV(49));
  EXPECT_FALSE(glIsOcclusionQueryNV(50));

  glGenOcclusionQueriesNV(5, names.data());
  EXPECT_EQ(names[0], 50u);
  // Names 55 to 60 are left in the gap, six in all, so seven have to come from after 200.
  glGenOcclusionQueriesNV(7, names.data());
  EXPECT_EQ(names[0], 201u);
}

TEST_F(OcclusionQueries, OneAtATimeIsCountedByTheLayer) {
  ctx().layerQueries->BeginOcclusionQuery = Recorder<"Begin">;
  ctx().layerQueries->EndOcclusionQuery = Recorder<"End">;
  ctx().layerQueries->DeleteOcclusionQuery = Recorder<"Delete">;
  ctx().layerQueries->GetOcclusionQueryState = [](GlContext&, OcclusionQuery&) { return 42u; };
  // Never generated: beginning a query on an unused name is enough to create it.
  GLuint id = 9;
  GLuint count = 0;

  ExpectRefused(GL_INVALID_OPERATION, [] { glBeginOcclusionQueryNV(0); });
  ExpectRefused(GL_INVALID_OPERATION, [] { glEndOcclusionQueryNV(); });
  glBeginOcclusionQueryNV(id);
  EXPECT_THAT(TakeCalls(), ElementsAre("Begin"));
  // While query 9 is counting, a second one cannot begin, and 9 itself can be neither read nor
  // deleted.
  ExpectRefused(GL_INVALID_OPERATION, [] { glBeginOcclusionQueryNV(3); });
  ExpectRefused(GL_INVALID_OPERATION, [&] { glGetOcclusionQueryuivNV(id, GL_PIXEL_COUNT_NV, &count); });
  ExpectRefused(GL_INVALID_OPERATION, [&] { glDeleteOcclusionQueriesNV(1, &id); });

  glEndOcclusionQueryNV();
  glGetOcclusionQueryuivNV(id, GL_PIXEL_COUNT_NV, &count);
  glDeleteOcclusionQueriesNV(1, &id);
  EXPECT_EQ(count, 42u);
  // No second Begin appears, so the refused calls never reached the layer.
  EXPECT_THAT(TakeCalls(), ElementsAre("End", "Delete"));
}

}  // namespace
}  // namespace zrv::test
