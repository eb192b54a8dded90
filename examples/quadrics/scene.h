// Three lit balls and a column on a round floor, every one of them a GLU quadric.
#pragma once

#include <GL/glu.h>

namespace quadrics {

// Made, drawn and destroyed with one context current, which needs a depth buffer.
class Scene {
 public:
  Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
  ~Scene();

  // Where the middle of each ball and the top of the column lie, for those who look at the picture.
  static constexpr GLdouble kBalls[3][3] = {{-1.5, 0.6, 0.5}, {0, 0.6, 0.5}, {1.5, 0.6, 0.5}};
  static constexpr GLdouble kBallRadius = 0.6;
  static constexpr GLdouble kColumn[3] = {0, 0, -1.5};
  static constexpr GLdouble kColumnHeight = 2;
  static constexpr GLdouble kLight[4] = {-0.5, 1, 0.8, 0};  // A direction, from which the light comes.

  void Draw(int width, int height) const;

 private:
  void DrawFloor() const;
  void DrawColumn() const;
  void DrawBalls() const;

  GLUquadric* quadric_;
};

}  // namespace quadrics
