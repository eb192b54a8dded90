/*
 * Draws from vertex arrays and element lists, then checks what the simulated card decoded.
 * PointAtArrays fills the arrays with vertices whose attributes follow from their ids, so decoded
 * vertices can be traced back to the elements they came from. Taking the draws also expects that
 * no GL error is pending, so a test that provokes one reads it with glGetError first.
 */
#include "tests/opengl/layers/g1_draw/draw_fixture.h"

namespace zrv::test {
namespace {

using namespace testing;

class Arrays : public G1DrawTest {
 protected:
  void SetUp() override { Start(); }
};

TEST_F(Arrays, IndicesAreSentRelativeToTheLowest) {
  PointAtArrays(14);
  const GLushort shorts[] = {10, 11, 12, 12, 11, 13};
  const GLubyte bytes[] = {10, 11, 12, 12, 11};
  glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, shorts);
  glDrawElements(GL_POINTS, 5, GL_UNSIGNED_BYTE, bytes);
  const std::vector<sim::Draw> draws = TakeDraws();
  ASSERT_THAT(draws, SizeIs(2));
  // The lowest index, 10, is subtracted from each: 10, 11, 12, 13 become 0, 1, 2, 3.
  EXPECT_THAT(draws[0].indices, ElementsAre(0, 1, 2, 2, 1, 3));
  EXPECT_THAT(IdsOf(draws[0].vertices), ElementsAreArray(shorts));
  EXPECT_THAT(IdsOf(draws[1].vertices), ElementsAreArray(bytes));
}

TEST_F(Arrays, ALongRunGoesInChunksThatFitTheDataBuffer) {
  PointAtArrays(100000);
  glDisableClientState(GL_COLOR_ARRAY);
  glDrawArrays(GL_TRIANGLES, 0, 100000);
  // A chunk of 12480 vertices holds 4160 whole triangles. Eight make 99840, which leaves 159 of
  // the 99999 vertices that form triangles; the 100000th completes none and is not sent.
  Ids sizes(8, 12480);
  sizes.push_back(99999 - 8 * 12480);
  EXPECT_EQ(TakeSizes(), sizes);
}

TEST_F(Arrays, SplitDrawsKeepTheirJoiningPrimitives) {
  // The odd count leaves the quad strip with a last vertex that has no partner and must draw
  // nothing.
  const Ids ids = Sequence(34001);
  PointAtArrays(70000);
  for (const GLenum mode : {GL_LINE_STRIP, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN, GL_QUAD_STRIP}) {
    SCOPED_TRACE(mode);
    Elements(mode, ids);
    ExpectPrimitives(Assemble(mode, ids));
    glDrawArrays(mode, 0, 10001);
    ExpectPrimitives(Assemble(mode, Sequence(10001)));
  }
  // These ids span more than 16 bits can count, so no single base brings them all into that range.
  const Ids farApart{0, 1, 2, 69999, 3};
  Elements(GL_TRIANGLE_STRIP, farApart);
  ExpectPrimitives(Assemble(GL_TRIANGLE_STRIP, farApart));
}

TEST_F(Arrays, LockedArraysAreCopiedOnceButNeverGoStale) {
  PointAtArrays(20);
  // Locks elements 4 to 15, so id 15 is the last one inside, while 18 and 19 further down lie
  // outside.
  ext.glLockArraysEXT(4, 12);
  const Ids ids{5, 6, 15};
  Elements(GL_POINTS, ids);
  const Vector kept = std::exchange(arrays[5][1], Vector{});  // Not seen for as long as the copy is used.
  Elements(GL_POINTS, ids);
  arrays[5][1] = kept;
  glDrawArrays(GL_POINTS, 8, 2);
  Elements(GL_POINTS, ids);
  glFlush();
  Elements(GL_POINTS, ids);
  Elements(GL_POINTS, {19, 18});
  ExpectPrimitives(Assemble(GL_POINTS, {5, 6, 15, 5, 6, 15, 8, 9, 5, 6, 15, 5, 6, 15, 19, 18}));

  // The lock still holds, but the colour now comes from glColor4fv and changes before each point.
  // A colour kept from an earlier draw would fail the check.
  glDisableClientState(GL_COLOR_ARRAY);
  for (const int id : ids) {
    glColor4fv(ColorOf(id).data());
    Elements(GL_POINTS, {id});
  }
  ExpectPrimitives(Assemble(GL_POINTS, ids));
}

TEST_F(Arrays, OtherTypesAreConvertedAndCurrentValuesRepeated) {
  const GLshort positions[] = {1, 2, 3, 4};
  const GLubyte colours[] = {255, 0, 0, 0, 255, 0};
  BindTexture();
  glTexCoord4f(1, 2, 0, 4);
  glVertexPointer(2, GL_SHORT, 0, positions);
  glColorPointer(3, GL_UNSIGNED_BYTE, 0, colours);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glDrawArrays(GL_LINES, 0, 2);

  const sim::Draw draw = TakeDraws().at(0);
  EXPECT_TRUE(draw.fromArrays);
  EXPECT_EQ(draw.vertices[1].position, (Vector{3, 4, 0, 1}));
  EXPECT_EQ(draw.vertices[1].colour, (Vector{0, 1, 0, 1}));
  // The current r of 0 is left out, and q, which is 4, stands third.
  EXPECT_EQ(draw.vertices[1].texCoord[0], (Vector{1, 2, 4}));
  EXPECT_TRUE(draw.Register(kOutputFormatRegister) & 0x4000);
}

TEST_F(Arrays, ObjectBuffersAreReadInPlaceAndNotWhileMapped) {
  PointAtArrays(300);
  const GLsizei stride = sizeof arrays[0];
  const GLuint buffer = ext.glNewObjectBufferZRV(300 * stride, arrays.data(), GL_STATIC_ZRV);
  ext.glArrayObjectZRV(GL_VERTEX_ARRAY, 3, GL_FLOAT, stride, buffer, 0);
  // Positions come from the buffer here while colours still come from client memory.
  Elements(GL_POINTS, {7, 9});
  ext.glArrayObjectZRV(GL_COLOR_ARRAY, 4, GL_FLOAT, stride, buffer, sizeof(Vector));
  glDrawArrays(GL_POINTS, 298, 2);
  ExpectPrimitives(Assemble(GL_POINTS, {7, 9, 298, 299}));

  const GLushort sparse[] = {299, 1};
  glDrawElements(GL_LINES, 2, GL_UNSIGNED_SHORT, sparse);
  // The indices arrive as given. Made relative to the lowest, they would be 298 and 0.
  EXPECT_THAT(TakeDraws(), ElementsAre(Field(&sim::Draw::indices, ElementsAreArray(sparse))));

  ext.glMapObjectBufferZRV(buffer);
  glDrawArrays(GL_POINTS, 0, 1);
  EXPECT_EQ(glGetError(), GL_INVALID_OPERATION);
  ext.glUnmapObjectBufferZRV(buffer);
  EXPECT_THAT(TakeDraws(), IsEmpty());
}

TEST_F(Arrays, BadArgumentsDrawNothing) {
  PointAtArrays(3);
  const GLuint indices[] = {0, 1, 2};
  glDrawArrays(GL_TRIANGLES, -1, 3);
  EXPECT_EQ(glGetError(), GL_INVALID_VALUE);
  glDrawElements(GL_TRIANGLES, 3, GL_INT, indices);
  EXPECT_EQ(glGetError(), GL_INVALID_ENUM);
  ext.glDrawRangeElements(GL_TRIANGLES, 2, 1, 3, GL_UNSIGNED_INT, indices);
  EXPECT_EQ(glGetError(), GL_INVALID_VALUE);
  glBegin(GL_POINTS);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  // The error is read after glEnd, since glGetError is itself not allowed inside the pair.
  glEnd();
  EXPECT_EQ(glGetError(), GL_INVALID_OPERATION);
  EXPECT_THAT(TakeDraws(), IsEmpty());
}

}  // namespace
}  // namespace zrv::test
