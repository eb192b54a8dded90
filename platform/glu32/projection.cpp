// The matrices that programs build with GLU, and the mapping between object and window coordinates.
#include <GL/glu.h>

#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <utility>

namespace {

using Matrix = std::array<double, 16>;  // Column by column, as GL keeps it.
using Vector = std::array<double, 4>;
using Vector3 = std::array<double, 3>;

Vector Times(const double* matrix, const Vector& v) {
  Vector result{};
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) result[row] += matrix[column * 4 + row] * v[column];
  }
  return result;
}

// The right matrix acts first on a vector, so Times(projection, model) applies the model matrix
// and then the projection.
Matrix Times(const double* left, const double* right) {
  Matrix product{};
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      for (int k = 0; k < 4; ++k) product[column * 4 + row] += left[k * 4 + row] * right[column * 4 + k];
    }
  }
  return product;
}

// Gauss-Jordan elimination with partial pivoting; nothing for a singular matrix.
std::optional<Matrix> Inverse(const Matrix& matrix) {
  // The left half starts as the matrix and the right half as the identity. Every row operation
  // covers all eight columns, so once the left half is the identity, the right half is the
  // inverse.
  double work[4][8];
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      work[row][column] = matrix[column * 4 + row];
      work[row][column + 4] = row == column ? 1 : 0;
    }
  }
  for (int column = 0; column < 4; ++column) {
    int pivot = column;
    for (int row = column + 1; row < 4; ++row) {
      // Dividing by the largest candidate keeps rounding errors small, and finds a usable row when
      // the diagonal element is zero.
      if (std::abs(work[row][column]) > std::abs(work[pivot][column])) pivot = row;
    }
    // Only an exact zero counts as singular; a nearly singular matrix still yields an inverse,
    // with very large elements.
    if (work[pivot][column] == 0) return std::nullopt;
    std::swap(work[pivot], work[column]);
    // Taken before the loop, which overwrites the pivot itself.
    const double scale = 1 / work[column][column];
    for (double& element : work[column]) element *= scale;
    for (int row = 0; row < 4; ++row) {
      if (row == column) continue;
      // Copied because the loop below turns this element to zero while the rest of the row still
      // needs it.
      const double factor = work[row][column];
      for (int k = 0; k < 8; ++k) work[row][k] -= factor * work[column][k];
    }
  }
  Matrix inverse;
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) inverse[column * 4 + row] = work[row][column + 4];
  }
  return inverse;
}

Vector3 Cross(const Vector3& a, const Vector3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// A vector of no length stays as it is, so that a degenerate view gives no NaN.
Vector3 Normalised(const Vector3& v) {
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  return length > 0 ? Vector3{v[0] / length, v[1] / length, v[2] / length} : v;
}

}  // namespace

// With near and far at -1 and 1, z values between -1 and 1 stay inside the view.
void gluOrtho2D(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top) {
  glOrtho(left, right, bottom, top, -1, 1);
}

// A view that has no extent in some direction would need a division by zero; it leaves the matrix alone.
void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) {
  const double half = fovy / 2 * std::numbers::pi / 180;
  const double depth = zNear - zFar;
  if (depth == 0 || aspect == 0 || std::sin(half) == 0) return;
  // The cotangent of half the angle: 90 degrees gives 1, and an aspect of 2 then halves x.
  const double focal = std::cos(half) / std::sin(half);
  // The -1 puts -z into w, for the perspective division. With zNear 1 and zFar 3 the depth terms
  // are -2 and -3, so z = -1 maps to -1 / 1 = -1 and z = -3 to 3 / 3 = 1.
  const Matrix matrix = {focal / aspect,           0, 0, 0, 0, focal, 0, 0, 0, 0, (zFar + zNear) / depth, -1, 0, 0,
                         2 * zFar * zNear / depth, 0};
  glMultMatrixd(matrix.data());
}

void gluLookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY, GLdouble centerZ,
               GLdouble upX, GLdouble upY, GLdouble upZ) {
  const Vector3 forward = Normalised({centerX - eyeX, centerY - eyeY, centerZ - eyeZ});
  const Vector3 side = Normalised(Cross(forward, {upX, upY, upZ}));
  // The caller's up vector need not be perpendicular to the view; this one is, and has unit length
  // when side and forward do.
  const Vector3 up = Cross(side, forward);
  const Matrix matrix = {side[0], up[0], -forward[0], 0, side[1], up[1], -forward[1], 0,
                         side[2], up[2], -forward[2], 0, 0,       0,     0,           1};
  glMultMatrixd(matrix.data());
  // Issued after the rotation, so it acts first on vertices: the eye moves to the origin before
  // the axes turn.
  glTranslated(-eyeX, -eyeY, -eyeZ);
}

// Enlarges the picked region to fill the view. It has to be called before the projection is
// multiplied in, so that it acts after it.
void gluPickMatrix(GLdouble x, GLdouble y, GLdouble width, GLdouble height, GLint viewport[4]) {
  if (width <= 0 || height <= 0) return;
  // In a viewport from 0 to 100, picking 10 wide around x = 25 translates by (100 - 50) / 10 = 5
  // and scales by 10, so device x = -0.5 lands on -5 + 5 = 0.
  glTranslated((viewport[2] - 2 * (x - viewport[0])) / width, (viewport[3] - 2 * (y - viewport[1])) / height, 0);
  glScaled(viewport[2] / width, viewport[3] / height, 1);
}

int gluProject(GLdouble objX, GLdouble objY, GLdouble objZ, const GLdouble model[16], const GLdouble projection[16],
               const GLint viewport[4], GLdouble* winX, GLdouble* winY, GLdouble* winZ) {
  const Vector clip = Times(projection, Times(model, Vector{objX, objY, objZ, 1}));
  // A w of zero has no window position; the outputs are left unwritten.
  if (clip[3] == 0) return GL_FALSE;
  *winX = viewport[0] + viewport[2] * (clip[0] / clip[3] + 1) / 2;
  *winY = viewport[1] + viewport[3] * (clip[1] / clip[3] + 1) / 2;
  *winZ = (clip[2] / clip[3] + 1) / 2;
  return GL_TRUE;
}

int gluUnProject(GLdouble winX, GLdouble winY, GLdouble winZ, const GLdouble model[16], const GLdouble projection[16],
                 const GLint viewport[4], GLdouble* objX, GLdouble* objY, GLdouble* objZ) {
  const std::optional<Matrix> inverse = Inverse(Times(projection, model));
  if (!inverse || viewport[2] == 0 || viewport[3] == 0) return GL_FALSE;
  // Window coordinates go back to the range -1 to 1: with a viewport from 0 to 200, winX = 50
  // gives -0.5.
  const Vector device = {(winX - viewport[0]) / viewport[2] * 2 - 1, (winY - viewport[1]) / viewport[3] * 2 - 1,
                         winZ * 2 - 1, 1};
  const Vector object = Times(inverse->data(), device);
  // The inverse generally gives a w other than 1, hence the division below; zero means a point at
  // infinity, and the outputs stay unwritten.
  if (object[3] == 0) return GL_FALSE;
  *objX = object[0] / object[3];
  *objY = object[1] / object[3];
  *objZ = object[2] / object[3];
  return GL_TRUE;
}
