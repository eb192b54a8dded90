// Indexed triangle meshes of a few parametric surfaces.
#pragma once

#include <GL/gl.h>

#include <vector>

namespace showcase {

struct Vec3 {
  float x, y, z;
};

struct Mesh {
  struct Vertex {
    Vec3 position;
    Vec3 normal;
  };

  // A tube that winds twice round an axis and three times through the ring that this makes.
  static Mesh Knot(float tubeRadius);
  static Mesh Sphere(float radius);
  // Stands on the origin, fluted, with a wider foot and head.
  static Mesh Column(float radius, float height);

  void DrawFromArrays() const;
  void DrawVertexByVertex() const;

  std::vector<Vertex> vertices;
  std::vector<GLushort> indices;
};

}  // namespace showcase
