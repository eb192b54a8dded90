// A golden knot over a still pool, in a colonnade at dusk.
#pragma once

#include <GL/gl.h>

#include "mesh.h"

namespace showcase {

// Made, drawn and destroyed with one context current. The reflection needs a stencil buffer.
class Scene {
 public:
  Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
  ~Scene();

  void Draw(int width, int height, int frame) const;

 private:
  void DrawFloor() const;
  void DrawPool(int frame) const;
  void DrawModels(int frame) const;

  Mesh knot_;
  GLuint column_;
  GLuint sphere_;
  GLuint tiles_;
};

}  // namespace showcase
