/*
 * Checks the matrix commands, their stacks and the helpers beneath them against a plain product or
 * numbers worked out by hand. Commands change the top of the current stack and classify it by
 * shape, validation combines the modelviews with the projection, and the inverse is refreshed on
 * request. Tests that read combined matrices therefore validate first, and those that look at what
 * a command marks forget earlier marks just before it.
 */
#include "opengl/core/transform/matrix.h"

#include <functional>

#include "opengl/base/arena.h"
#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/limits.h"
#include "opengl/core/transform/stacks.h"
#include "opengl/core/transform/vector_math.h"
#include "opengl/state/current_state.h"
#include "opengl/state/dirty_bit_c.h"
#include "opengl/state/dirty_parts.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/matrix_stack_entry.h"
#include "opengl/state/transform_state.h"
#include "opengl/state/vertex.h"
#include "opengl/state/vertex_enables.h"
#include "tests/support/core_fixture.h"

namespace zrv::gl {
namespace {

using test::Near;
using ::testing::ElementsAre;

class Matrices : public test::CoreFixture {
 protected:
  MatrixStackEntry& Top() { return *ctx().transform->CurrentMatrixStack->current; }

  // The plain product, which knows nothing of types.
  static Vec4 Apply(const MatrixRecord& matrix, const Vec4& v) {
    Vec4 result{};
    for (size_t row = 0; row < 4; ++row) {
      for (size_t column = 0; column < 4; ++column) result[row] += matrix.At(row, column) * v[column];
    }
    return result;
  }
};

TEST_F(Matrices, EveryShapeTransformsAndInvertsLikeAGeneralMatrix) {
  constexpr float kDense[16] = {2, 1, 0, 1, -1, 3, 1, 0, 0, 2, 4, -1, 1, 0, 2, 3};
  // Pairs the commands with the type they should end up with. A projection that fits the drawable
  // exactly has a type of its own; one unit wider, it is an ordinary scale and translation.
  const std::pair<MatrixType, std::function<void()>> cases[] = {
      {MATRIX_TYPE_IDENTITY, [] {}},
      {MATRIX_TYPE_PIXEL_ORTHO, [&] { glOrtho(0, kWidth, 0, kHeight, -1, 1); }},
      {MATRIX_TYPE_SCALE_TRANSLATE, [&] { glOrtho(0, kWidth + 1, 0, kHeight, -1, 1); }},
      {MATRIX_TYPE_SCALE_TRANSLATE, [&] { glTranslatef(1, 2, 3), glScaled(2, 3, 4); }},
      {MATRIX_TYPE_PLANAR, [&] { glTranslated(1, 2, 3), glRotatef(30, 0, 0, 1), glScalef(1, 2, 3); }},
      {MATRIX_TYPE_AFFINE, [&] { glRotatef(30, 0, 0, 1), glRotated(50, 1, 2, 3), glTranslatef(4, 5, 6); }},
      {MATRIX_TYPE_GENERAL, [&] { glFrustum(-1, 2, -1, 3, 1, 9), glRotatef(20, 1, 0, 0); }},
      {MATRIX_TYPE_GENERAL, [&] { glMultMatrixf(kDense); }},
  };
  for (const auto& [type, build] : cases) {
    SCOPED_TRACE(type);
    glLoadIdentity();
    build();
    const MatrixRecord& matrix = Top().matrix;
    EXPECT_EQ(matrix.type, type);

    // A w of 0.5 shows who reads it: transform2 takes z as 0 and w as 1, transform3 takes w as 1,
    // and transform4 uses all four components.
    const Vec4 point{2, -3, 5, 0.5f};
    Vec4 result;
    matrix.transform2(result, point.data(), matrix);
    EXPECT_THAT(result, Near(Apply(matrix, {2, -3, 0, 1})));
    matrix.transform3(result, point.data(), matrix);
    EXPECT_THAT(result, Near(Apply(matrix, {2, -3, 5, 1})));
    matrix.transform4(result, point.data(), matrix);
    EXPECT_THAT(result, Near(Apply(matrix, point)));

    CoreUpdateMatrixInverse(ctx(), Top());
    // The inverse is stored transposed, so the transposed product undoes the matrix. Input and
    // output are the same vector, which the function has to allow.
    CoreTransformTransposed4(result, result, Top().inverse);
    EXPECT_THAT(result, Near(point, 1e-3f));
  }
}

TEST_F(Matrices, CommandsMultiplyOnTheRight) {
  glTranslatef(10, 0, 0);
  glRotatef(90, 0, 0, 5);
  glScalef(2, 2, 2);
  // The last command acts first: x is doubled to 2, turned onto y, and then moved by 10. The
  // rotation axis, given with length 5, must have been normalized.
  EXPECT_THAT(Apply(Top().matrix, {1, 0, 0, 1}), Near(Vec4{10, 2, 0, 1}));

  glLoadIdentity();
  glFrustum(-1, 1, -1, 1, 1, 3);
  // The elements go column by column. The third column holds -(3 + 1) / (3 - 1) = -2 and the -1
  // that carries -z into w; the fourth holds -2 * 3 * 1 / (3 - 1) = -3.
  EXPECT_THAT(Top().matrix.m, ElementsAre(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0));

  // Written row by row, so the translation ends the rows. Loading it and multiplying by it again
  // doubles 7, 8, 9 to 14, 16, 18.
  constexpr double kRows[16] = {1, 0, 0, 7, 0, 1, 0, 8, 0, 0, 1, 9, 0, 0, 0, 1};
  glLoadTransposeMatrixdARB(kRows);
  glMultTransposeMatrixdARB(kRows);
  EXPECT_THAT(Apply(Top().matrix, {0, 0, 0, 1}), ElementsAre(14, 16, 18, 1));
}

TEST_F(Matrices, ASingularMatrixKeepsTheOldInverse) {
  glTranslatef(1, 2, 3);
  CoreUpdateMatrixInverse(ctx(), Top());
  const MatrixElements before = Top().inverse.m;
  // Flattening y leaves nothing to invert. The inverse is marked invalid, but its elements stay
  // those of the last good one.
  glScalef(1, 0, 1);
  CoreUpdateMatrixInverse(ctx(), Top());
  EXPECT_FALSE(Top().inverse.valid);
  EXPECT_EQ(Top().inverse.m, before);
}

TEST_F(Matrices, StacksHoldTheirDepthAndNoMore) {
  for (const auto& [mode, depth] :
       {std::pair{GL_MODELVIEW, 32}, {GL_PROJECTION, 10}, {GL_TEXTURE, 10}, {GL_COLOR, 10}}) {
    glMatrixMode(mode);
    // One level exists from the start, so depth - 1 pushes fill the stack, and the translation in
    // x counts them.
    for (int level = 1; level < depth; ++level) glPushMatrix(), glTranslatef(1, 0, 0);
    EXPECT_EQ(TakeError(), GL_NO_ERROR);
    glPushMatrix();
    EXPECT_EQ(TakeError(), GL_STACK_OVERFLOW);
    // The refused push must not disturb the top, which still holds the full count.
    EXPECT_EQ(Top().matrix.m[12], depth - 1);

    for (int level = 1; level < depth; ++level) glPopMatrix();
    glPopMatrix();
    EXPECT_EQ(TakeError(), GL_STACK_UNDERFLOW);
    EXPECT_EQ(Top().matrix.m, kIdentityElements);
  }
}

TEST_F(Matrices, BadArgumentsAreRefused) {
  constexpr double kPlane[4] = {};
  ExpectRefused(GL_INVALID_ENUM, [&] { glMatrixMode(GL_MODELVIEW2_ARB + 2); });
  ExpectRefused(GL_INVALID_ENUM, [&] { glClipPlane(GL_CLIP_PLANE0 + 6, kPlane); });
  ExpectRefused(GL_INVALID_VALUE, [&] { glFrustum(-1, 1, -1, 1, 0, 1); });
  ExpectRefused(GL_INVALID_VALUE, [&] { glFrustum(1, 1, -1, 1, 1, 2); });
  ExpectRefused(GL_INVALID_VALUE, [&] { glOrtho(-1, 1, -1, 1, 2, 2); });
  // Units count from 0, so the limit itself is the first number out of range.
  ctx().transform->TextureMatrixUnit = ctx().coordUnitCounts->MaxTextureCoordUnits;
  ExpectRefused(GL_INVALID_OPERATION, [&] { glMatrixMode(GL_TEXTURE); });
}

TEST_F(Matrices, EachVertexUnitCombinesAndBlendsItsOwnModelview) {
  glMatrixMode(GL_PROJECTION);
  glScalef(2, 2, 2);
  glMatrixMode(GL_MODELVIEW1_ARB);
  glRotatef(90, 1, 0, 0);
  // The mode reads back as plain GL_MODELVIEW even while the matrix of unit 1 is current.
  EXPECT_EQ(ctx().transform->MatrixMode, GL_MODELVIEW);
  glMatrixMode(GL_MODELVIEW);
  ctx().vertexEnables->VertexUnitMask = 0b11;
  ctx().current->weights = {0.25f, 0.75f};
  CoreValidateMatrices(ctx());

  Vec4 blended;
  CoreBlendCombined3(ctx(), blended, Vec3{0, 1, 0}.data());
  // Unit 0 gives (0, 2, 0), and unit 1 turns y onto z and gives (0, 0, 2). Weights of 0.25 and
  // 0.75 blend them to (0, 0.5, 1.5).
  EXPECT_THAT(blended, Near(Vec4{0, 0.5f, 1.5f, 1}));
}

TEST_F(Matrices, UnitsThatVertexBlendAddsUseTheirCurrentModelview) {
  glVertexBlendARB(1);
  glMatrixMode(GL_MODELVIEW1_ARB);
  glTranslatef(0, 0, 4);
  CoreValidateMatrices(ctx());
  ForgetMarks();

  // The modelview of unit 1 was changed while one unit was blending, and its marks are gone by
  // now. Raising the count must by itself bring that matrix into use: z is (3 + 7) / 2 = 5.
  glVertexBlendARB(2);
  ctx().current->weights = {0.5f, 0.5f};
  CoreValidateMatrices(ctx());
  Vec4 blended;
  CoreBlendCombined3(ctx(), blended, Vec3{1, 2, 3}.data());
  EXPECT_THAT(blended, Near(Vec4{1, 2, 5, 1}));
}

TEST_F(Matrices, PoppingTellsAFragmentProgram) {
  glPushMatrix();
  glEnable(GL_FRAGMENT_PROGRAM_ARB);
  // Enabling the program leaves marks too; without forgetting them the exact comparisons below
  // would not speak for the pop alone.
  ForgetMarks();
  glPopMatrix();
  EXPECT_EQ(ctx().dirty->DirtyFragmentProgramParts, FragmentProgramPart::kBoundState);
  EXPECT_EQ(ctx().dirty->DirtyC, DirtyBitC::kModelview);
}

TEST_F(Matrices, ClipPlanesAreKeptInEyeAndClipSpace) {
  ctx().generation = 3;
  glTranslatef(0, 0, -5);
  glMatrixMode(GL_PROJECTION);
  glScalef(1, 1, 2);
  glClipPlane(GL_CLIP_PLANE1, std::array<double, 4>{0, 0, -1, 0}.data());
  // The plane is taken through the modelview although the projection is current: moving by -5
  // gives an offset of -5, kept 0.0007 higher in generation 3 and exact in generation 2. Doubling
  // z in the projection halves the plane's z in clip space.
  EXPECT_THAT(ctx().transform->EyeClipPlanes[1], Near(Vec4{0, 0, -1, -4.9993f}));
  EXPECT_THAT(ctx().transform->ClipSpaceClipPlanes[1], Near(Vec4{0, 0, -0.5f, -4.9993f}));

  ctx().generation = 2;
  glClipPlane(GL_CLIP_PLANE1, std::array<double, 4>{0, 0, -1, 0}.data());
  EXPECT_THAT(ctx().transform->EyeClipPlanes[1], ElementsAre(0, 0, -1, -5));
}

TEST_F(Matrices, VectorHelpers) {
  Vec3 vector{3, 4, 0};
  CoreNormalizeFpu(vector.data(), vector.data());
  EXPECT_THAT(vector, Near(Vec3{0.6f, 0.8f, 0}, 4e-6f));

  Vec2 coords;
  // The reflection is (0.96, 0, 0.28), so the divisor is 2 * sqrt(0.96^2 + 1.28^2) = 3.2 and s is
  // 0.96 / 3.2 + 0.5 = 0.8.
  CoreComputeSphereMapCoords(ctx(), {.normal = {0.6f, 0, 0.8f}, .eye = {0, 0, -7, 1}}, coords);
  EXPECT_THAT(coords, Near(Vec2{0.8f, 0.5f}));
  // This reflection runs straight along -z, which makes the divisor 0; the middle of the map is
  // returned instead.
  CoreComputeSphereMapCoords(ctx(), {.normal = {1, 0, 0}, .eye = {0, 0, -1, 1}}, coords);
  EXPECT_THAT(coords, ElementsAre(0.5f, 0.5f));

  // Zero has no logarithm and gives 0, the same as 1.
  for (const auto& [value, log] : {std::pair{0u, 0u}, {1, 0}, {3, 1}, {1024, 10}}) EXPECT_EQ(CoreFloorLog2(value), log);
}

TEST_F(Matrices, AnArenaGrowsByChunksAndStartsOverOnReset) {
  ArenaAllocator* arena = CoreArenaCreate();
  auto* first = static_cast<std::byte*>(CoreArenaAlloc(*arena, 8));
  // The 8 bytes before it take up 16, which keeps blocks 16 bytes apart at least.
  EXPECT_EQ(CoreArenaAlloc(*arena, 1), first + 16);
  std::memset(CoreArenaAlloc(*arena, 300000), 0xAB, 300000);
  FailNextAllocation();
  // This block needs a new chunk, and the failure to get one comes back as null. The arena stays
  // usable: after a reset it hands out its first address again.
  EXPECT_EQ(CoreArenaAlloc(*arena, 64), nullptr);
  CoreArenaReset(*arena);
  EXPECT_EQ(CoreArenaAlloc(*arena, 100), first);
  CoreArenaDestroy(*arena);
}

}  // namespace
}  // namespace zrv::gl
