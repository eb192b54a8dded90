// The GL commands that select and change matrices, and glClipPlane.
#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>

#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/current_context.h"
#include "opengl/base/limits.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/part_marks.h"
#include "opengl/context/primitive_check.h"
#include "opengl/context/state_change.h"
#include "opengl/core/transform/entries.h"
#include "opengl/core/transform/matrix.h"
#include "opengl/core/transform/stacks.h"
#include "opengl/core/transform/vector_math.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/matrix_stack_entry.h"
#include "opengl/state/picker_slots.h"
#include "opengl/state/pixel_state.h"
#include "opengl/state/texture_enables.h"
#include "opengl/state/transform_state.h"
#include "opengl/state/vertex_proc_slots.h"
#include "opengl/state/viewport_state.h"

namespace zrv::gl {
namespace {

// Tells everything that depends on a matrix stack that its top has changed. Which bits are set
// comes from the stack itself, so the callers need not know which kind it is.
void MarkMatrixChanged(GlContext& ctx, const MatrixStack& stack) {
  if (&stack == &ctx.transform->ColorStack) ctx.pixel->ForgetSummary();
  CoreMarkDirty(ctx, DirtyBitA::kTransform, stack.dirtyBitC);
  CoreMarkFragmentProgramParameters(ctx);
  // textureBit is zero for a stack that belongs to no texture unit, and this must be tested before
  // the bit is turned into an index. A bit of 4 means unit 2. Units without enabled coordinates
  // need no mark.
  if (stack.textureBit && !ctx.textureEnables->TexCoordUnitEnables[std::countr_zero(stack.textureBit)].Empty()) {
    CoreMarkTextureUnitsEdited(ctx, stack.textureBit);
  }
}

// The common frame for changing the top matrix in place. It flags the stored inverse as stale,
// runs the operation, picks the transform procedures from the type the operation left, and marks
// the dependents. An operation therefore has to set the elements and the type, and nothing more.
template <typename Operation>
void CoreApplyToCurrentMatrix(GlContext& ctx, Operation operation) {
  MatrixStack& stack = *ctx.transform->CurrentMatrixStack;
  stack.current->inverseDirty = true;
  operation(stack.current->matrix);
  ctx.pickers->PickMatrixProcs(ctx, stack.current->matrix);
  MarkMatrixChanged(ctx, stack);
}

// Replaces the current matrix by current x factor, so the new factor acts on vertices first.
void CoreMultiplyCurrent(GlContext& ctx, const MatrixRecord& factor) {
  CoreApplyToCurrentMatrix(ctx, [&](MatrixRecord& current) {
    // Both calls below need the old matrix, and the first one overwrites its elements and type.
    const MatrixRecord before = current;
    CoreMultiplyMatrix(current, factor, before);
    // This has to come second, because the multiplication sets a type of its own, general unless
    // both factors are the identity.
    CoreCombineMatrixTypes(current, factor, before);
  });
}

// Multiplying by a scale on the right only scales the first three columns, which saves a full
// product. The last row is included because a general matrix may have values there.
void CoreScaleCurrent(MatrixRecord& current, const Vec3& factors) {
  // An identity or pixel ortho falls back to scale-translate, while a more general type stays as
  // it is.
  current.type = std::min(current.type, MATRIX_TYPE_SCALE_TRANSLATE);
  for (size_t column : {kX, kY, kZ}) {
    for (size_t row : {kX, kY, kZ, kW}) current.At(row, column) *= factors[column];
  }
}

// Multiplying by a translation on the right changes only the last column. With a scale of 2 along
// x, an offset of 3 adds 6 to the translation.
void CoreTranslateCurrent(MatrixRecord& current, const Vec3& offset) {
  current.type = std::min(current.type, MATRIX_TYPE_SCALE_TRANSLATE);
  for (size_t row : {kX, kY, kZ, kW}) {
    current.At(row, kW) +=
        offset[kX] * current.At(row, kX) + offset[kY] * current.At(row, kY) + offset[kZ] * current.At(row, kZ);
  }
}

void CoreRotateMatrix(GlContext& ctx, float degrees, Vec3 axis) {
  // Turning about the z axis mixes only x and y, so the cheaper planar type holds. Any other axis
  // needs the affine type.
  const MatrixType type = axis[kX] == 0.0f && axis[kY] == 0.0f ? MATRIX_TYPE_PLANAR : MATRIX_TYPE_AFFINE;
  // The formula below holds only for an axis of unit length, so x, y and z are taken after this.
  ctx.vertexProcs->NormalizeVector3(axis.data(), axis.data());
  const auto [x, y, z] = axis;
  const float s = std::sin(degrees * kRadiansPerDegree);
  const float c = std::cos(degrees * kRadiansPerDegree);
  // Each line of the table below is one column. For 90 degrees about z, s and t are 1 and c is 0,
  // so the first column is (0, 1, 0) and the x axis turns onto the y axis.
  const float t = 1.0f - c;
  // clang-format off
  const MatrixElements columns{
      x * x + (1 - x * x) * c, t * x * y + s * z,       t * x * z - s * y,       0,
      t * x * y - s * z,       y * y + (1 - y * y) * c, t * y * z + s * x,       0,
      t * x * z + s * y,       t * y * z - s * x,       z * z + (1 - z * z) * c, 0,
      0,                       0,                       0,                       1};
  // clang-format on
  CoreMultiplyCurrent(ctx, {.m = columns, .type = type});
}

enum class Layout { kByColumn, kByRow };

// Reads sixteen values and narrows them to float. The type is general because nothing is known
// about the caller's elements, and a caller that knows better sets it afterwards.
template <Layout kLayout, typename T>
MatrixRecord ReadMatrix(const T* values) {
  MatrixRecord matrix{.type = MATRIX_TYPE_GENERAL};
  std::transform(values, values + matrix.m.size(), matrix.m.begin(), [](T value) { return static_cast<float>(value); });
  // Values given by row fill the column storage transposed, and this turns them back.
  if constexpr (kLayout == Layout::kByRow) CoreTransposeMatrix(matrix, matrix);
  return matrix;
}

template <typename T>
Vec3 ToVec3(T x, T y, T z) {
  return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

// Maps a modelview mode to its vertex unit. The first two modes are tested singly because their
// values don't run on into those of unit 2 and up.
std::optional<uint32_t> VertexUnitOf(GLenum mode) {
  if (mode == GL_MODELVIEW) return 0;
  if (mode == GL_MODELVIEW1_ARB) return 1;
  // The lower bound is tested first, as the subtraction is unsigned and would wrap for smaller
  // modes. GL_MODELVIEW2_ARB itself gives unit 2.
  if (mode >= GL_MODELVIEW2_ARB && mode - GL_MODELVIEW2_ARB + 2 < kVertexUnitSlots) return mode - GL_MODELVIEW2_ARB + 2;
  return std::nullopt;
}

// A mode below the first program matrix wraps to a huge value, so one comparison checks both ends.
bool IsProgramMatrix(GLenum mode) { return mode - GL_MATRIX0_ARB < kProgramMatrixSlots; }

void CoreMatrixMode(GLenum mode) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  TransformState& state = *ctx.transform;

  // All modelview modes are stored as GL_MODELVIEW, with the unit kept beside it.
  if (const auto unit = VertexUnitOf(mode)) {
    state.CurrentVertexUnit = *unit;
    mode = GL_MODELVIEW;
  } else if (mode == GL_TEXTURE) {
    // The selected texture unit may lie beyond those that have coordinates, and such a unit has no
    // matrix to select.
    if (state.TextureMatrixUnit >= ctx.coordUnitCounts->MaxTextureCoordUnits)
      return IcdSetGlError(GL_INVALID_OPERATION);
  } else if (mode != GL_PROJECTION && mode != GL_COLOR && !IsProgramMatrix(mode)) {
    return IcdSetGlError(GL_INVALID_ENUM);
  }
  // Reached only with a valid mode. The mode and unit must be stored before the stack is selected
  // from them.
  state.MatrixMode = mode;
  CoreSelectMatrixStack(ctx);
}

void CoreLoadIdentity() {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  // This also flags the inverse as stale, so the lines that write the inverse have to follow it.
  CoreApplyToCurrentMatrix(ctx, CoreLoadIdentityMatrix);

  MatrixStackEntry& entry = *ctx.transform->CurrentMatrixStack->current;
  // The inverse of the identity is the identity, so it is written directly instead of being
  // computed later. The loading function sets only elements and type, hence the separate `valid`.
  CoreLoadIdentityMatrix(entry.inverse);
  entry.inverse.valid = true;
  entry.inverseDirty = false;
}

// The loaded matrix is typed general whatever its elements are, even if they happen to form an
// identity.
template <typename T, Layout kLayout = Layout::kByColumn>
void CoreLoadMatrix(const T* values) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  CoreApplyToCurrentMatrix(ctx, [&](MatrixRecord& current) { CoreCopyMatrix(current, ReadMatrix<kLayout>(values)); });
}

template <typename T, Layout kLayout = Layout::kByColumn>
void CoreMultMatrix(const T* values) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  CoreMultiplyCurrent(ctx, ReadMatrix<kLayout>(values));
}

template <typename T>
void CoreRotate(T degrees, T x, T y, T z) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  CoreRotateMatrix(ctx, static_cast<float>(degrees), ToVec3(x, y, z));
}

template <typename T>
void CoreScale(T x, T y, T z) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  CoreApplyToCurrentMatrix(ctx, [&](MatrixRecord& current) { CoreScaleCurrent(current, ToVec3(x, y, z)); });
}

template <typename T>
void CoreTranslate(T x, T y, T z) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  CoreApplyToCurrentMatrix(ctx, [&](MatrixRecord& current) { CoreTranslateCurrent(current, ToVec3(x, y, z)); });
}

// Multiplies the current matrix by a perspective projection, which keeps the general type because
// its last row is 0 0 -1 0.
void CoreFrustum(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear, GLdouble zFar) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  const auto [width, height, depth] = ToVec3(right - left, top - bottom, zFar - zNear);
  // Both planes must lie in front of the eye, but near may exceed far, and left may exceed right.
  // With near 1 and far 3, the third row is 0 0 -2 -3: z = -1 gives -1 with w = 1, and z = -3
  // gives 3 with w = 3, so depth runs from -1 to 1.
  if (zNear <= 0 || zFar <= 0 || width == 0 || height == 0 || depth == 0) return IcdSetGlError(GL_INVALID_VALUE);

  // clang-format off
  const std::array<double, 16> rows{
      2 * zNear / width, 0,                  (right + left) / width,  0,
      0,                 2 * zNear / height, (top + bottom) / height, 0,
      0,                 0,                  -(zFar + zNear) / depth, -2 * zFar * zNear / depth,
      0,                 0,                  -1,                      0};
  // clang-format on
  CoreMultiplyCurrent(ctx, ReadMatrix<Layout::kByRow>(rows.data()));
}

void CoreOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear, GLdouble zFar) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  const double width = right - left, height = top - bottom, depth = zFar - zNear;
  // Unlike glFrustum, zero and negative depths are accepted here, and only an empty extent is an
  // error.
  if (width == 0 || height == 0 || depth == 0) return IcdSetGlError(GL_INVALID_VALUE);

  // clang-format off
  const std::array<double, 16> rows{
      2 / width, 0,          0,          -(right + left) / width,
      0,         2 / height, 0,          -(top + bottom) / height,
      0,         0,          -2 / depth, -(zFar + zNear) / depth,
      0,         0,          0,          1};
  // clang-format on
  MatrixRecord ortho = ReadMatrix<Layout::kByRow>(rows.data());
  // Only the diagonal and the last column are set, so the general type from ReadMatrix can be
  // narrowed.
  ortho.type = MATRIX_TYPE_SCALE_TRANSLATE;

  const WindowRect& viewport = ctx.viewport->Viewport;
  // When the bounds match the viewport and the depth range includes 0, one unit is one pixel. With
  // a 640 x 480 viewport, glOrtho(0, 640, 0, 480, -1, 1) qualifies.
  if (left == 0 && bottom == 0 && right == viewport.width && top == viewport.height && zNear <= 0 && zFar >= 0) {
    ortho.type = MATRIX_TYPE_PIXEL_ORTHO;
    ortho.orthoWidth = static_cast<uint16_t>(viewport.width);
    ortho.orthoHeight = static_cast<uint16_t>(viewport.height);
  }
  // The pixel ortho type survives only if the current matrix is the identity. Otherwise
  // CoreCombineMatrixTypes reduces it to scale-translate at most.
  CoreMultiplyCurrent(ctx, ortho);
}

void CorePushMatrix() {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  MatrixStack& stack = *ctx.transform->CurrentMatrixStack;
  // depthLimit counts the entries, including the first one. With a limit of 2 the first push
  // succeeds and the second overflows.
  if (stack.depthIndex + 1 >= stack.depthLimit) return IcdSetGlError(GL_STACK_OVERFLOW);

  // The whole entry is copied, with its inverse and procedures. The top matrix is the same as
  // before, so nothing is marked as changed.
  stack.current[1] = *stack.current;
  ++stack.current;
  ++stack.depthIndex;
}

void CorePopMatrix() {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  MatrixStack& stack = *ctx.transform->CurrentMatrixStack;
  if (stack.depthIndex == 0) return IcdSetGlError(GL_STACK_UNDERFLOW);

  // The entry below still has its own type, procedures and inverse, so only the dependents have to
  // be told.
  --stack.current;
  --stack.depthIndex;
  MarkMatrixChanged(ctx, stack);
}

void CoreClipPlane(GLenum plane, const GLdouble* values) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  // The subtraction is unsigned, so a value below GL_CLIP_PLANE0 wraps and fails the same test as
  // one that is too large.
  const uint32_t index = plane - GL_CLIP_PLANE0;
  if (index >= kMaxClipPlanes) return IcdSetGlError(GL_INVALID_ENUM);

  const auto [a, b, c] = ToVec3(values[kX], values[kY], values[kZ]);
  Vec4 equation{a, b, c, static_cast<float>(values[kW])};

  // Later chips clip in clip space, whose rounding would cut away geometry that lies exactly in the plane z = 0.
  constexpr Vec4 kPlaneAtZeroZ{0.0f, 0.0f, -1.0f, 0.0f};
  constexpr float kCoplanarMargin = 0.0007f;
  const bool clipsInClipSpace = ctx.generation >= 3;
  // Only this exact equation is adjusted. It then keeps points with z up to 0.0007 instead of 0,
  // so geometry at z = 0 stays on the visible side.
  if (clipsInClipSpace && equation == kPlaneAtZeroZ) equation[kW] = kCoplanarMargin;

  TransformState& state = *ctx.transform;
  // The plane is fixed in eye space by the matrix in force now, so later modelview changes do not
  // move it.
  state.EyeClipPlanes[index] = CorePlaneToEyeSpace(ctx, equation);
  if (clipsInClipSpace) {
    MatrixStackEntry& projection = state.Projection();
    // The inverse may be stale from an earlier matrix command and has to be brought up to date
    // before it is used. Being stored transposed, it carries planes into clip space directly.
    CoreUpdateMatrixInverse(ctx, projection);
    projection.inverse.transform4(state.ClipSpaceClipPlanes[index], state.EyeClipPlanes[index].data(),
                                  projection.inverse);
  }
  CoreMarkClipPlanes(ctx, 1u << index);
  CoreMarkDirty(ctx, DirtyBitA::kGeneral);
}

}  // namespace

// Float and double commands, and those taking transposed matrices, are instances of the same
// templates. Only the conversion on reading differs.
void InstallMatrixEntries(DispatchTable& table) {
  table.glMatrixMode = CoreMatrixMode;
  table.glLoadIdentity = CoreLoadIdentity;
  table.glLoadMatrixf = CoreLoadMatrix<GLfloat>;
  table.glLoadMatrixd = CoreLoadMatrix<GLdouble>;
  table.glLoadTransposeMatrixfARB = CoreLoadMatrix<GLfloat, Layout::kByRow>;
  table.glLoadTransposeMatrixdARB = CoreLoadMatrix<GLdouble, Layout::kByRow>;
  table.glMultMatrixf = CoreMultMatrix<GLfloat>;
  table.glMultMatrixd = CoreMultMatrix<GLdouble>;
  table.glMultTransposeMatrixfARB = CoreMultMatrix<GLfloat, Layout::kByRow>;
  table.glMultTransposeMatrixdARB = CoreMultMatrix<GLdouble, Layout::kByRow>;
  table.glRotatef = CoreRotate<GLfloat>;
  table.glRotated = CoreRotate<GLdouble>;
  table.glScalef = CoreScale<GLfloat>;
  table.glScaled = CoreScale<GLdouble>;
  table.glTranslatef = CoreTranslate<GLfloat>;
  table.glTranslated = CoreTranslate<GLdouble>;
  table.glFrustum = CoreFrustum;
  table.glOrtho = CoreOrtho;
  table.glPushMatrix = CorePushMatrix;
  table.glPopMatrix = CorePopMatrix;
  table.glClipPlane = CoreClipPlane;
}

}  // namespace zrv::gl
