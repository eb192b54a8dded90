/*
 * Builds triangle meshes by sampling surfaces over a grid, and draws them either from arrays or
 * one vertex at a time. Each shape gives Tessellate a function from (u, v) to a point; normals
 * come from differences of that function, so a shape need state no more than its positions.
 * Indices have 16 bits, which limits a mesh to 65536 vertices; the knot has 29 * 241 = 6989.
 */
#include "mesh.h"

#include <cmath>

namespace showcase {
namespace {

constexpr float kTurn = 6.2831853f;

Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator*(Vec3 v, float s) { return {v.x * s, v.y * s, v.z * s}; }
Vec3 operator-(Vec3 a, Vec3 b) { return a + b * -1; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// Needs a vector of nonzero length, as it divides by it.
Vec3 Normalised(Vec3 v) { return v * (1 / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z)); }

// Samples position(u, v) over the unit square. The front is the side from which v lies counter-clockwise of u.
template <typename Surface>
Mesh Tessellate(int columns, int rows, Surface position) {
  constexpr float kStep = 1e-3f;
  Mesh mesh;
  for (int row = 0; row <= rows; ++row) {
    for (int column = 0; column <= columns; ++column) {
      const float u = static_cast<float>(column) / columns;
      const float v = static_cast<float>(row) / rows;
      // Just inside the edges, where a surface may close to a point and have no tangent.
      const float inner = kStep + v * (1 - 2 * kStep);
      // u may step just outside 0 to 1, which the shapes allow because they are periodic in u. In
      // v the samples stay within the range, as inner runs from 0.001 to 0.999.
      const Vec3 alongU = position(u + kStep, inner) - position(u - kStep, inner);
      const Vec3 alongV = position(u, inner + kStep) - position(u, inner - kStep);
      mesh.vertices.push_back({position(u, v), Normalised(Cross(Normalised(alongU), Normalised(alongV)))});
      if (row == rows || column == columns) continue;

      const int corner = row * (columns + 1) + column;
      // Two triangles share the cell's diagonal, both counter-clockwise from the front. With 28
      // columns, corner 0 gives 0, 1, 30 and 0, 30, 29.
      for (int offset : {0, 1, columns + 2, 0, columns + 2, columns + 1}) {
        mesh.indices.push_back(static_cast<GLushort>(corner + offset));
      }
    }
  }
  return mesh;
}

Vec3 AroundAxis(float u, float radius, float y) {
  return {radius * std::sin(u * kTurn), y, radius * std::cos(u * kTurn)};
}

Vec3 KnotCurve(float t) {
  const float radius = 1 + 0.45f * std::cos(3 * t * kTurn);
  return {radius * std::sin(2 * t * kTurn), radius * std::cos(2 * t * kTurn), 0.5f * std::sin(3 * t * kTurn)};
}

}  // namespace

Mesh Mesh::Knot(float tubeRadius) {
  return Tessellate(28, 240, [tubeRadius](float u, float v) {
    const Vec3 tangent = Normalised(KnotCurve(v + 0.002f) - KnotCurve(v - 0.002f));
    // The curve circles the z axis at a radius of at least 0.55, so its tangent never runs along z
    // and this product never vanishes.
    const Vec3 side = Normalised(Cross(tangent, {0, 0, 1}));
    const Vec3 up = Cross(tangent, side);
    return KnotCurve(v) + (side * std::cos(u * kTurn) + up * std::sin(u * kTurn)) * tubeRadius;
  });
}

Mesh Mesh::Sphere(float radius) {
  return Tessellate(32, 20, [radius](float u, float v) {
    return AroundAxis(u, radius * std::sin(v * kTurn / 2), -radius * std::cos(v * kTurn / 2));
  });
}

Mesh Mesh::Column(float radius, float height) {
  return Tessellate(48, 12, [radius, height](float u, float v) {
    // The eighth power confines the flare to the ends: it adds 0.6 of the radius at v = 0 and 1,
    // but about 0.002 at v = 0.75.
    const float flare = 0.6f * std::pow(2 * v - 1, 8.0f);
    return AroundAxis(u, radius * (1 + flare + 0.04f * std::cos(12 * u * kTurn)), v * height);
  });
}

void Mesh::DrawFromArrays() const {
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  // The arrays stay in the mesh's own memory, which glDrawElements reads during the call. The mesh
  // must not be empty, since its first vertex is addressed.
  glVertexPointer(3, GL_FLOAT, sizeof(Vertex), &vertices[0].position);
  glNormalPointer(GL_FLOAT, sizeof(Vertex), &vertices[0].normal);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_SHORT, indices.data());
  glPopClientAttrib();
}

void Mesh::DrawVertexByVertex() const {
  glBegin(GL_TRIANGLES);
  for (GLushort index : indices) {
    const auto& [position, normal] = vertices[index];
    // The normal goes first, because glVertex3f takes up whichever normal is current.
    glNormal3f(normal.x, normal.y, normal.z);
    glVertex3f(position.x, position.y, position.z);
  }
  glEnd();
}

}  // namespace showcase
