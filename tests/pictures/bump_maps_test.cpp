// Bump maps on every generation's card, and those that a card leaves to the processor, each drawn by the layer and by
// the software rasteriser: the pictures must agree, and the card decodes every primitive of the draws that it takes
// and none of those that it leaves.
#include <GL/glext.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/pictures/two_roads.h"

namespace zrv::test {
namespace {

constexpr int kCells = 4;
constexpr float kCorners[][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

// The cell's own quarter of the window, a unit square in view.
void Cell(int i, int width, int height) {
  const int w = width / 2, h = height / 2;
  glViewport(i % 2 * w, i / 2 * h, w, h);
  SpanTheViewport(1, 1);
}

// Light and dark checks of colours that change across the texture, sampled at the nearest texel, replacing the
// fragment unless told otherwise.
void Checks(const gl::DispatchTable& ext, GLenum unit, GLenum mode = GL_REPLACE) {
  ext.glActiveTextureARB(unit);
  glBindTexture(GL_TEXTURE_2D, 10 + unit - GL_TEXTURE0_ARB);
  std::vector<GLubyte> checks;
  for (int t = 0; t < 8; ++t) {
    for (int s = 0; s < 8; ++s) {
      const bool light = (s + t) % 2 != 0;
      checks.insert(checks.end(), {static_cast<GLubyte>(light ? 230 : 30 + 20 * s), static_cast<GLubyte>(40 + 25 * t),
                                   static_cast<GLubyte>(light ? 60 : 200), static_cast<GLubyte>(light ? 255 : 140)});
    }
  }
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, checks.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode);
  glEnable(GL_TEXTURE_2D);
}

// A 4 x 4 map of signed offsets on `unit` that moves where `target` samples, turned by a matrix of its own.
void Offsets(const gl::DispatchTable& ext, GLenum unit, GLenum target, int shift = 0) {
  ext.glActiveTextureARB(unit);
  glBindTexture(GL_TEXTURE_2D, 10 + unit - GL_TEXTURE0_ARB);
  std::vector<GLbyte> offsets;
  for (int t = 0; t < 4; ++t) {
    for (int s = 0; s < 4; ++s)
      offsets.insert(offsets.end(), {static_cast<GLbyte>(45 * s - 70 + shift), static_cast<GLbyte>(50 - 35 * t)});
  }
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DU8DV8_ZRV, 4, 4, 0, GL_DUDV_ZRV, GL_BYTE, offsets.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_BUMP_ENVMAP_ZRV);
  glTexEnvi(GL_TEXTURE_ENV, GL_BUMP_TARGET_ZRV, target);
  const GLfloat matrix[] = {0.25f, 0.125f, -0.125f, 0.25f};
  ext.glTexBumpParameterfvZRV(GL_BUMP_ROT_MATRIX_ZRV, matrix);
}

// A quad in each cell with a colour of its own at each corner; `target`'s coordinates run a little beyond the quad
// and along from cell to cell, given with the q of each corner, while every other unit's run from a little past 0 (no
// pixel's centre lies on the edge between two texels).
void Quads(const gl::DispatchTable& ext, int width, int height, GLenum target, const float (&q)[4] = {1, 1, 1, 1}) {
  for (int i = 0; i < kCells; ++i) {
    Cell(i, width, height);
    glBegin(GL_QUADS);
    for (int c = 0; c < 4; ++c) {
      const auto [x, y] = kCorners[c];
      glColor4f(0.3f + 0.7f * x, 0.5f, 1 - 0.6f * y, 0.4f + 0.6f * x);
      for (GLenum unit = GL_TEXTURE0_ARB; unit <= GL_TEXTURE2_ARB; ++unit) {
        if (unit == target) {
          const float s = 0.03f + x + 0.2f * static_cast<float>(i), t = 0.02f + y;
          ext.glMultiTexCoord4fARB(unit, s * q[c], t * q[c], 0, q[c]);
        } else {
          ext.glMultiTexCoord2fARB(unit, 0.013f + x, 0.017f + y);
        }
      }
      glVertex2f(x, y);
    }
    glEnd();
  }
}

// The bump unit's stage hands the fragment on as it came: neither its alpha function nor its scales reach the
// colour, which the moved unit modulates and blending shows, alpha and all.
void PassesTheFragmentOn(const gl::DispatchTable& ext, int width, int height) {
  Checks(ext, GL_TEXTURE1_ARB, GL_MODULATE);
  Offsets(ext, GL_TEXTURE0_ARB, GL_TEXTURE1_ARB);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_CONSTANT);
  const GLfloat constant[] = {0.2f, 0.9f, 0.4f, 0.1f};
  glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, constant);
  glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 2.0f);
  glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, 4.0f);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  Quads(ext, width, height, GL_TEXTURE1_ARB);
  glDisable(GL_BLEND);
}

// The map on unit 1 moves unit 0, whose stage comes first.
void MovesAnEarlierUnit(const gl::DispatchTable& ext, int width, int height) {
  Checks(ext, GL_TEXTURE0_ARB);
  Offsets(ext, GL_TEXTURE1_ARB, GL_TEXTURE0_ARB);
  Quads(ext, width, height, GL_TEXTURE0_ARB);
}

// The map on unit 0 moves unit 2 past unit 1, whose checks it leaves in place.
void MovesPastAPlainUnit(const gl::DispatchTable& ext, int width, int height) {
  Checks(ext, GL_TEXTURE1_ARB);
  Checks(ext, GL_TEXTURE2_ARB, GL_MODULATE);
  Offsets(ext, GL_TEXTURE0_ARB, GL_TEXTURE2_ARB);
  Quads(ext, width, height, GL_TEXTURE2_ARB);
}

// The map on unit 1 moves unit 2, the unit that the first generation names as the one that a map may move, past unit
// 0's checks.
void MovesTheLastUnitFromTheOneBefore(const gl::DispatchTable& ext, int width, int height) {
  Checks(ext, GL_TEXTURE0_ARB);
  Checks(ext, GL_TEXTURE2_ARB, GL_MODULATE);
  Offsets(ext, GL_TEXTURE1_ARB, GL_TEXTURE2_ARB);
  Quads(ext, width, height, GL_TEXTURE2_ARB);
}

// A map whose target has no texture moves nothing: its stage hands on the vertices' colours.
void MovesAnEmptyUnit(const gl::DispatchTable& ext, int width, int height) {
  Offsets(ext, GL_TEXTURE0_ARB, GL_TEXTURE1_ARB);
  Quads(ext, width, height, GL_TEXTURE1_ARB);
}

// Coordinates of four components, whose q differs from corner to corner: the offsets move s / q and t / q.
void MovesProjectiveCoordinates(const gl::DispatchTable& ext, int width, int height) {
  Checks(ext, GL_TEXTURE1_ARB, GL_MODULATE);
  Offsets(ext, GL_TEXTURE0_ARB, GL_TEXTURE1_ARB);
  Quads(ext, width, height, GL_TEXTURE1_ARB, {2, 0.5f, 3, 1.5f});
}

// The same quads from arrays, the last two cells through a display list.
void FromArraysAndLists(const gl::DispatchTable& ext, int width, int height) {
  Checks(ext, GL_TEXTURE1_ARB, GL_MODULATE);
  Offsets(ext, GL_TEXTURE0_ARB, GL_TEXTURE1_ARB);
  std::vector<GLfloat> positions, own, moved, colours;
  for (const auto& [x, y] : kCorners) {
    positions.insert(positions.end(), {x, y});
    own.insert(own.end(), {x, y});
    moved.insert(moved.end(), {0.03f + x, 0.02f + y});
    colours.insert(colours.end(), {0.3f + 0.7f * x, 0.5f, 1 - 0.6f * y, 1});
  }
  glVertexPointer(2, GL_FLOAT, 0, positions.data());
  glColorPointer(4, GL_FLOAT, 0, colours.data());
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  for (GLenum unit : {GL_TEXTURE0_ARB, GL_TEXTURE1_ARB}) {
    ext.glClientActiveTextureARB(unit);
    glTexCoordPointer(2, GL_FLOAT, 0, unit == GL_TEXTURE0_ARB ? own.data() : moved.data());
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  const GLuint list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  glDrawArrays(GL_QUADS, 0, 4);
  glEndList();
  for (int i = 0; i < kCells; ++i) {
    Cell(i, width, height);
    glTranslatef(0.05f * static_cast<float>(i), 0, 0);
    i < 2 ? glDrawArrays(GL_QUADS, 0, 4) : glCallList(list);
  }
  for (GLenum unit : {GL_TEXTURE0_ARB, GL_TEXTURE1_ARB}) {
    ext.glClientActiveTextureARB(unit);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDeleteLists(list, 1);
}

// Two maps move one unit: the first pass moves one unit by one map.
void TwoMaps(const gl::DispatchTable& ext, int width, int height) {
  Checks(ext, GL_TEXTURE2_ARB);
  Offsets(ext, GL_TEXTURE0_ARB, GL_TEXTURE2_ARB);
  Offsets(ext, GL_TEXTURE1_ARB, GL_TEXTURE2_ARB, 30);
  Quads(ext, width, height, GL_TEXTURE2_ARB);
}

// Which road draws a row's quads on each generation's card.
struct Roads {
  bool g1, g2, g3, g4;  // Whether the card draws them there, or the processor does.
};

struct Row {
  const char* name;
  void (*draw)(const gl::DispatchTable&, int, int);
  Roads card;
};

const Row kRows[] = {
    {"PassesTheFragmentOn", PassesTheFragmentOn, {true, true, true, true}},
    {"MovesAnEarlierUnit", MovesAnEarlierUnit, {false, true, true, true}},
    {"MovesPastAPlainUnit", MovesPastAPlainUnit, {true, true, true, true}},
    {"MovesTheLastUnitFromTheOneBefore", MovesTheLastUnitFromTheOneBefore, {true, true, true, true}},
    {"MovesAnEmptyUnit", MovesAnEmptyUnit, {true, true, true, true}},
    {"MovesProjectiveCoordinates", MovesProjectiveCoordinates, {true, true, true, true}},
    {"FromArraysAndLists", FromArraysAndLists, {true, true, true, true}},
    {"TwoMaps", TwoMaps, {false, false, true, true}},
};

struct Case {
  sim::Generation generation;
  Row row;

  bool Card() const {
    switch (generation) {
      case sim::Generation::kG1: return row.card.g1;
      case sim::Generation::kG2: return row.card.g2;
      case sim::Generation::kG3: return row.card.g3;
      default: return row.card.g4;
    }
  }
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (sim::Generation generation : kDrawingGenerations) {
    for (const Row& row : kRows) cases.push_back({generation, row});
  }
  return cases;
}

class BumpMaps : public TwoRoads, public ::testing::WithParamInterface<Case> {
 protected:
  BumpMaps() : TwoRoads(kPictureArea, GetParam().generation) {
    watcher_ = [this](const sim::Draw& draw) {
      if (counting_) decoded_ += ProgramTally(draw, kPictureArea.width, kPictureArea.height);
    };
  }

  // The row's draws, after a clear that the card has done by the time they start.
  void Frame(int width, int height) {
    glViewport(0, 0, width, height);
    glClearColor(0.2f, 0.25f, 0.3f, 0.5f);
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
    counting_ = true;
    GetParam().row.draw(ext, width, height);
    glFinish();
    counting_ = false;
  }

  bool counting_ = false;
  PrimitiveTally decoded_;  // from the row's draws, by the card
};

TEST_P(BumpMaps, LookTheSameOnBothRoads) {
  const Program frame = [this](int width, int height) { Frame(width, height); };
  const sim::Image software = Picture(false, frame);
  decoded_ = {};
  const sim::Image hardware = Picture(true, frame);
  EXPECT_LE(ShareDiffering(hardware, software), kMostDiffering);
  EXPECT_GT(PixelsUnlikeTheFirst(hardware), hardware.pixels.size() / 5) << "the picture is nearly empty";
  // One quad a cell.
  EXPECT_EQ(decoded_, (PrimitiveTally{.triangles = GetParam().Card() ? 2u * kCells : 0u}));
}

INSTANTIATE_TEST_SUITE_P(EveryGeneration, BumpMaps, ::testing::ValuesIn(Cases()), [](const auto& info) {
  return GenerationName(info.param.generation) + "_" + info.param.row.name;
});

}  // namespace
}  // namespace zrv::test
