// The model transform, camera, projection and viewport that the host sets, the GL matrices loaded from them, and the
// software copy of the whole model-to-window mapping that the point operations and hit testing use.
#include <cmath>
#include <cstring>

#include "maxplugin/clip_codes.h"
#include "maxplugin/driver_window.h"

namespace zrv::max {

namespace {

// A host transform as a 4x4 row-major matrix, with the column (0, 0, 0, 1).
void Expand(const Matrix3& matrix, float out[16]) {
  // The matrices act on row vectors, so row 3 holds the translation. Stored row by row, that is
  // the memory layout glLoadMatrixf reads, and no transpose is needed.
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 3; ++column) out[row * 4 + column] = matrix.m[row][column];
    out[row * 4 + 3] = row == 3 ? 1.0f : 0.0f;
  }
}

// With row vectors, a is applied first and b second.
void Multiply(const float a[16], const float b[16], float out[16]) {
  // The product is built apart from `out`, so the caller may pass the same array as an input and
  // as the result.
  float result[16];
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[row * 4 + k] * b[k * 4 + column];
      result[row * 4 + column] = sum;
    }
  }
  std::memcpy(out, result, sizeof result);
}

float Determinant3(const Matrix3& matrix) {
  const auto& m = matrix.m;
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Maps -1..1 onto pixels with y growing upwards, as GL does. The 0.51 keeps the far edge inside
// after rounding: at x 0 and width 640, scale and offset are both 319.745, so -1 gives 0 and 1
// gives 639.49, which rounds to pixel 639.
WindowMapping GlMapping(int x, int y, int width, int height) {
  WindowMapping mapping;
  mapping.scaleX = (static_cast<float>(width) - 0.51f) * 0.5f;
  mapping.offsetX = mapping.scaleX + static_cast<float>(x);
  mapping.scaleY = (static_cast<float>(height) - 0.51f) * 0.5f;
  mapping.offsetY = mapping.scaleY + static_cast<float>(y);
  return mapping;
}

// The host counts y from the top, hence the negative scaleY. At y 0 and height 480, scaleY is
// -239.5 and offsetY 239.5, so 1 maps to row 0 and -1 to row 479.
WindowMapping HostMapping(int x, int y, int width, int height) {
  WindowMapping mapping;
  mapping.scaleX = (static_cast<float>(width) - 1) * 0.5f;
  mapping.offsetX = mapping.scaleX + static_cast<float>(x);
  mapping.scaleY = (1 - static_cast<float>(height)) * 0.5f;
  mapping.offsetY = static_cast<float>(y) - mapping.scaleY;
  return mapping;
}

int Round(float value) { return static_cast<int>(std::lround(value)); }

}  // namespace

void DriverWindow::SetTransform(const Matrix3& transform) {
  transforms_.model = transform;
  // A negative determinant means that the transform reverses handedness, and with it the winding
  // of every triangle; scaling by (-1, 1, 1) gives -1.
  transforms_.mirrored = Determinant3(transform) < 0;
  transforms_.compositeDirty = true;
  // Until construction is complete only the software copy is updated, and GL is not called.
  if (!constructed_) return;
  MakeCurrent();
  float model[16], viewInverse[16], modelview[16];
  Expand(transform, model);
  Expand(transforms_.viewInverse, viewInverse);
  // SetProjection loads view * projection, so the inverse view here cancels out in the whole
  // product. It puts GL's eye space, where lighting is done, behind the view.
  Multiply(model, viewInverse, modelview);
  glLoadMatrixf(modelview);
  const bool normalize = (transform.flags & 4) == 0;
  // The cache must match GL's real state, since a change is sent only when the two differ.
  if (normalize != cache_.normalize) {
    normalize ? glEnable(GL_NORMALIZE) : glDisable(GL_NORMALIZE);
    cache_.normalize = normalize;
  }
  const bool clockwise = transforms_.mirrored != FALSE;
  if (clockwise != cache_.frontFaceClockwise) {
    glFrontFace(clockwise ? GL_CW : GL_CCW);
    cache_.frontFaceClockwise = clockwise;
  }
}

// Hands back the model transform last given to SetTransform, not the view that SetProjection
// stores.
Matrix3* DriverWindow::GetViewParams(Matrix3* transform) {
  *transform = transforms_.model;
  return transform;
}

// Loads nothing into GL. The new projection reaches the software mapping when the dirty flag makes
// UpdateComposite rebuild its product.
void DriverWindow::SetCamera(const Camera& camera) {
  transforms_.camera.excluded = camera.excluded;
  std::memcpy(transforms_.camera.projection, camera.projection, sizeof camera.projection);
  transforms_.camera.orthographic = camera.orthographic;
  transforms_.camera.nearRange = camera.nearRange;
  transforms_.camera.farRange = camera.farRange;
  std::memcpy(transforms_.projection, camera.projection, sizeof transforms_.projection);
  transforms_.perspective = !camera.orthographic;
  transforms_.nearRange = camera.nearRange;
  transforms_.farRange = camera.farRange;
  transforms_.inverseDepthRange = 1 / (camera.farRange - camera.nearRange);
  transforms_.view = Matrix3{};
  transforms_.compositeDirty = true;
}

int DriverWindow::SetProjection(const float projection[16], const Matrix3& view, int perspective, float nearRange,
                                float farRange) {
  MakeCurrent();
  std::memcpy(transforms_.projection, projection, sizeof transforms_.projection);
  transforms_.view = view;
  transforms_.perspective = perspective;
  transforms_.nearRange = nearRange;
  transforms_.farRange = farRange;
  transforms_.inverseDepthRange = 1 / (farRange - nearRange);
  transforms_.compositeDirty = true;
  float viewMatrix[16], loaded[16];
  Expand(view, viewMatrix);
  Multiply(viewMatrix, projection, loaded);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(loaded);
  // SetTransform loads its matrix without choosing a mode, so modelview has to be the current mode
  // again before the loop below.
  glMatrixMode(GL_MODELVIEW);
  // This has to come before the lights, because SetTransform multiplies by the stored inverse.
  transforms_.viewInverse = Inverse(view);
  // Lights are positioned under the transform they were set with, which the new view changes.
  for (int index = 0; index < lightCount_; ++index) {
    const LightRecord& record = lights_[static_cast<size_t>(index)];
    if (!record.enabled) continue;
    // SetTransform also replaces the stored model transform, so after the loop the last enabled
    // light's transform stays in force until the next call.
    SetTransform(record.transform);
    Light light;
    light.type = record.type;
    light.color = record.color;
    light.intensity = 1;
    light.attenuation = record.attenuation;
    light.attenuationStart = record.attenuationStart;
    light.attenuationEnd = record.attenuationEnd;
    light.spotAngle = record.spotAngle;
    std::memcpy(light.extra, record.extra, sizeof light.extra);
    light.affectsDiffuse = record.affectsDiffuse;
    light.affectsSpecular = record.affectsSpecular;
    SetLight(index, &light);
  }
  // The count includes the disabled lights that the loop passed over.
  return lightCount_;
}

void DriverWindow::GetCameraParams(float projection[16], Matrix3* view, int* perspective, float* nearRange,
                                   float* farRange) {
  std::memcpy(projection, transforms_.projection, sizeof transforms_.projection);
  *view = transforms_.view;
  *perspective = transforms_.perspective;
  *nearRange = transforms_.nearRange;
  *farRange = transforms_.farRange;
}

// Rebuilds model * projection only when a setter has marked it stale, so a run of points under one
// transform pays for one multiplication. The view is left out because it cancels between the two
// GL matrices.
void DriverWindow::UpdateComposite() {
  if (!transforms_.compositeDirty) return;
  float model[16];
  Expand(transforms_.model, model);
  Multiply(model, transforms_.projection, transforms_.composite);
  transforms_.compositeDirty = false;
}

// Answers homogeneous clip coordinates, not yet divided by w, because the clip code and
// GetPointDepth need them in that form.
std::array<float, 4> DriverWindow::Project(const Point3& point) {
  UpdateComposite();
  const float* c = transforms_.composite;
  std::array<float, 4> clip{};
  for (int column = 0; column < 4; ++column) {
    clip[static_cast<size_t>(column)] =
        point.x * c[column] + point.y * c[4 + column] + point.z * c[8 + column] + c[12 + column];
  }
  return clip;
}

namespace {

struct Normalised {
  float x, y, z;
};

Normalised Divide(const std::array<float, 4>& clip) {
  const float w = clip[3];
  // A point with w of 0 has no finite place; its coordinates pass through undivided, which keeps
  // the division from giving infinities or NaNs to the rounding.
  if (w == 0) return {clip[0], clip[1], clip[2]};
  return {clip[0] / w, clip[1] / w, clip[2] / w};
}

// The point's place in a window mapping, and the depth that it carries when depth is wanted.
Normalised Mapped(const std::array<float, 4>& clip, const WindowMapping& map, bool perspective, float depthScale) {
  const Normalised n = Divide(clip);
  return {n.x * map.scaleX + map.offsetX, n.y * map.scaleY + map.offsetY,
          depthScale * ((perspective ? n.z : clip[2]) + 1)};
}

}  // namespace

// Uses the GL mapping, so y counts upwards. A point outside the view volume still gets its
// coordinates, and the clip code tells the caller about it. Without DepthWanted, out->z keeps
// whatever it held.
DWORD DriverWindow::TransformPoint(const Point3& point, IPoint3* out) {
  const auto clip = Project(point);
  const Normalised at = Mapped(clip, viewport_.gl, transforms_.perspective, kDepthScale);
  out->x = Round(at.x);
  out->y = Round(at.y);
  if (DepthWanted()) out->z = Round(at.z);
  return ClipCodeOf(clip);
}

// Differs from TransformPoint only in using the host's top-down mapping; the clip code is still
// computed and returned.
DWORD DriverWindow::TransformPointNoClip(const Point3& point, IPoint3* out) {
  const auto clip = Project(point);
  const Normalised at = Mapped(clip, viewport_.host, transforms_.perspective, kDepthScale);
  out->x = Round(at.x);
  out->y = Round(at.y);
  if (DepthWanted()) out->z = Round(at.z);
  return ClipCodeOf(clip);
}

// Treats its input as a position, translation included, and gives host window coordinates without
// rounding.
DWORD DriverWindow::TransformVector(const Point3& point, Point3* out) {
  const auto clip = Project(point);
  const Normalised at = Mapped(clip, viewport_.host, transforms_.perspective, kDepthScale);
  out->x = at.x;
  out->y = at.y;
  if (DepthWanted()) out->z = at.z;
  return ClipCodeOf(clip);
}

float DriverWindow::GetPointDepth(const Point3& p0, const Point3& p1, float t, Point3* out) {
  float parameter = t;
  if (transforms_.perspective) {
    const float w0 = Project(p0)[3];
    const float w1 = Project(p1)[3];
    // Equal steps on the screen are not equal steps along the segment in perspective, so t is
    // weighted by the w of both ends. With w0 1, w1 3 and t 0.5 this gives 0.5 / (3 - 1) = 0.25:
    // the middle on screen lies a quarter of the way along. Without perspective t is used as it
    // is.
    parameter = t * w0 / (w1 - t * (w1 - w0));
  }
  if (out != nullptr) {
    out->x = p0.x + parameter * (p1.x - p0.x);
    out->y = p0.y + parameter * (p1.y - p0.y);
    out->z = p0.z + parameter * (p1.z - p0.z);
  }
  return parameter;
}

void DriverWindow::SetViewport(int x, int y, int width, int height) {
  Viewport& v = viewport_;
  // Hit mode never takes this shortcut, because its GL viewport also depends on the zoom, which
  // the cached rectangle does not record.
  if (!InHitMode() && x == v.cachedX && y == v.cachedY && x + width == v.cachedRight && y + height == v.cachedBottom) {
    return;
  }
  MakeCurrent();
  v.maxX = x + width;
  v.maxY = y + height;
  v.minX = x;
  v.minY = y;
  v.cachedX = x;
  v.cachedY = y;
  v.cachedRight = x + width;
  v.cachedBottom = y + height;
  // Both mappings describe the plain rectangle even in hit mode; only the GL viewport below is
  // magnified.
  v.gl = GlMapping(x, y, width, height);
  v.host = HostMapping(x, y, width, height);
  if (InHitMode()) {
    // Enlarges the viewport about the point at fractions zoomX and zoomY, which stays in place.
    // With x 0, width 100, factor 4 and zoomX 0.25, w is 400 and the left edge 0 - 300 * 0.25 =
    // -75, so the point a quarter across is still at 25.
    const float w = static_cast<float>(width) * hit_.zoomFactor;
    const float h = static_cast<float>(height) * hit_.zoomFactor;
    glViewport(static_cast<GLint>(static_cast<float>(x) - (w - static_cast<float>(width)) * hit_.zoomX),
               static_cast<GLint>(static_cast<float>(y) - (h - static_cast<float>(height)) * hit_.zoomY),
               static_cast<GLsizei>(w), static_cast<GLsizei>(h));
    return;
  }
  glViewport(x, y, width, height);
}

// Only stores the zoom; it takes effect at the next SetViewport made in hit mode.
void DriverWindow::SetState45(float factor, float xFraction, float yFraction) {
  hit_.zoomFactor = factor;
  hit_.zoomX = xFraction;
  hit_.zoomY = yFraction;
}

void DriverWindow::SetHitMode(int on) {
  hit_.mode = on;
  // Makes the next SetViewport reach GL, since no width of zero or more matches this pair.
  // Otherwise, leaving hit mode with an unchanged rectangle would keep the magnified viewport.
  viewport_.cachedX = 4567;
  viewport_.cachedRight = -4567;
}

}  // namespace zrv::max
