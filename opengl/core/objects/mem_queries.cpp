// Asking about memory objects: their properties, the way from one handle to another, and what they can be bound to.
#include "opengl/base/current_context.h"
#include "opengl/base/limits.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/primitive_check.h"
#include "opengl/core/objects/entries.h"
#include "opengl/core/objects/mem_object.h"
#include "opengl/state/buffer_set_format.h"
#include "opengl/state/dispatch_table.h"

namespace zrv::gl {
namespace {

using namespace mem_enum;

// Zero cannot signal failure, because it is a valid answer for a property that is not set.
constexpr GLuint kNoProperty = 0xFFFFFFFF;

// Covers the properties that are the same for every handle of an object. Mipmap, cube map and
// stereo are absent because their answer depends on the handle. Suits dereferences the result
// unchecked, so the targets it passes must stay in this list.
std::optional<MemFlag> FlagOfProperty(GLenum property) {
  switch (property) {
    case kColorBuffer: return MemFlag::kColorBuffer;
    case kDisplayBuffer: return MemFlag::kDisplayBuffer;
    case kDepthBuffer: return MemFlag::kDepthBuffer;
    case kStencilBuffer: return MemFlag::kStencilBuffer;
    case kDepthStencilBuffer: return MemFlag::kDepthStencilBuffer;
    case kImage: return MemFlag::kImage;
    case kVertexData: return MemFlag::kVertexData;
    case kIndexData: return MemFlag::kIndexData;
    case kPixelData: return MemFlag::kPixelData;
    case kBorder: return MemFlag::kBorder;
    case kFluxSource: return MemFlag::kFluxSource;
    case kFluxTarget: return MemFlag::kFluxTarget;
    case kTestOnly: return MemFlag::kTestOnly;
    case kIsDrawableBuffer: return MemFlag::kDrawableBuffer;
    default: return std::nullopt;
  }
}

// An object as one of its handles shows it.
class MemView {
 public:
  // The handle must belong to the object, as CoreFindMemObject ensures, or the subtraction gives a
  // meaningless offset. The view refers to the description and must not outlive it.
  MemView(const MemObjectDescription& object, GLuint handle)
      : object_(object),
        layout_(object),
        member_(layout_.MemberAt(handle - object.firstHandle)),
        isChild_(handle != object.firstHandle) {}

  std::optional<GLuint> Property(GLenum property) const {
    if (const auto flag = FlagOfProperty(property)) return object_.Has(*flag);
    switch (property) {
      // True only for a handle that still covers both eyes; a single eye answers no.
      case GL_STEREO: return object_.Has(MemFlag::kStereo) && Spans(kLevelOrEyeAxis);
      case kMipmap: return Levels() != 0;
      case kCubeMap: return object_.Has(MemFlag::kCubeMap) && Spans(kFaceOrSliceAxis);
      // Any child of a stereo object answers no, even an eye that still covers several buffers.
      case kBuffers: return Spans(kBufferAxis) && !(isChild_ && object_.Has(MemFlag::kStereo));
      case kSizePolicy: return object_.sizePolicy;
      case kColorPolicy: return object_.colorPolicy;
      case kAlphaPolicy: return object_.alphaPolicy;
      case kDimensions: return Dimensions();
      case kWidth: return AtLevel(object_.width);
      case kHeight: return AtLevel(object_.height);
      case kDepth: return AtLevel(object_.depth);
      case kLevels: return Levels();
      case kFormat: return object_.format.storedFormat;
      case kIsChild: return isChild_;
      default: return std::nullopt;
    }
  }

  // Nothing when the handle has no such member.
  std::optional<GLuint> Child(MemAxis axis, uint32_t index) const {
    // An axis that the handle has already fixed cannot be indexed again: a level has no levels.
    if (!Spans(axis) || index >= layout_.Extent(axis)) return std::nullopt;
    MemMember child = member_;
    // Fixing one more index turns the handle's position into the child's. With 7 levels, first
    // handle 100 and a handle for level 2, buffer 1 gives leaf 1 * 7 + 2 = 9, which is handle 110.
    child[axis] = index;
    const auto offset = layout_.OffsetOf(child);
    return offset ? std::optional(object_.firstHandle + *offset) : std::nullopt;
  }

  // Nothing for a value that is no target.
  std::optional<bool> Suits(GLenum target) const {
    const bool isImage = object_.Has(MemFlag::kImage);
    const bool hasBoth = object_.Has(MemFlag::kDepthStencilBuffer);
    switch (target) {
      case GL_TEXTURE_1D: return isImage && Dimensions() == 1;
      case GL_TEXTURE_2D: return isImage && Dimensions() == 2;
      case GL_TEXTURE_3D: return isImage && Dimensions() == 3;
      case GL_TEXTURE_CUBE_MAP: return object_.Has(MemFlag::kCubeMap) && Dimensions() == 2;
      case kDepthBuffer:
      // A combined depth and stencil buffer can be bound as either one.
      case kStencilBuffer: return hasBoth || object_.Has(*FlagOfProperty(target));
      case kColorBuffer:
      case kVertexData:
      case kIndexData:
      case kFluxSource:
      case kFluxTarget: return object_.Has(*FlagOfProperty(target));
    }
    // The subtraction is unsigned, so a target below GL_AUX0 wraps to a huge value and fails the
    // test.
    if (target - GL_AUX0 < kAuxBufferSlots) return object_.Has(MemFlag::kColorBuffer);
    if (target >= kFirstPixelTarget && target <= kLastPixelTarget && target % kStep == 0) {
      return object_.Has(MemFlag::kPixelData);
    }
    return std::nullopt;
  }

 private:
  // Whether the handle has a member for each index of the axis.
  bool Spans(MemAxis axis) const { return layout_.Extent(axis) != 0 && !member_[axis]; }
  // Levels and eyes share an axis, so the index counts as a level only when the object is
  // mipmapped.
  bool IsOneLevel() const { return object_.Has(MemFlag::kMipmap) && member_[kLevelOrEyeAxis]; }
  GLuint Levels() const { return IsOneLevel() ? 0 : object_.levels; }
  // A width of 64 is 8 at level 3. Sizes that shift down to 0 are reported as 1, as AllocateLeaf
  // does for the surfaces.
  GLuint AtLevel(int32_t size) const { return std::max(IsOneLevel() ? size >> *member_[kLevelOrEyeAxis] : size, 1); }

  GLuint Dimensions() const {
    // A child of a volume has 3 dimensions while it covers all slices and 2 once it is one slice.
    // A level of a volume thus stays three-dimensional even where its own depth has shrunk to 1.
    if (isChild_ && object_.depth > 1) return Spans(kFaceOrSliceAxis) ? 3 : 2;
    return 1 + (object_.height > 1) + (object_.depth > 1);
  }

  const MemObjectDescription& object_;
  // Must be declared before member_, whose initializer calls it.
  MemLayout layout_;
  MemMember member_;
  bool isChild_;
};

// Records the error only when there is no answer; an answer of 0 passes through as a success.
GLuint AnswerOr(std::optional<GLuint> answer, GLenum error, GLuint failure) {
  if (!answer) IcdSetGlError(error);
  return answer.value_or(failure);
}

GLuint CoreGetMemPropertyZRV(GLuint handle, GLenum property) {
  const MemObjectDescription* object = CoreFindMemObject(CurrentContext(), handle);
  return object ? AnswerOr(MemView(*object, handle).Property(property), GL_INVALID_ENUM, kNoProperty) : kNoProperty;
}

GLuint CoreGetChildMemZRV(GLuint handle, GLenum kind, GLuint index) {
  const MemObjectDescription* object = CoreFindMemObject(CurrentContext(), handle);
  if (!object) return 0;
  const auto child = [&](bool objectHasKind, MemAxis axis, GLuint position) {
    // The kind is checked besides the axis because two kinds can share one: without it, asking a
    // mipmapped object for an eye would return a level.
    return AnswerOr(objectHasKind ? MemView(*object, handle).Child(axis, position) : std::nullopt, GL_INVALID_VALUE, 0);
  };
  switch (kind) {
    // GL_LEFT becomes 0 and GL_RIGHT 1. Anything lower wraps to a large number, which the extent
    // check in Child refuses.
    case GL_STEREO: return child(object->Has(MemFlag::kStereo), kLevelOrEyeAxis, index - GL_LEFT);
    case kMipmap: return child(object->Has(MemFlag::kMipmap), kLevelOrEyeAxis, index);
    case kCubeMap:
      return child(object->Has(MemFlag::kCubeMap), kFaceOrSliceAxis, index - GL_TEXTURE_CUBE_MAP_POSITIVE_X);
    case kBuffers: return child(object->bufferCount > 1, kBufferAxis, index);
    case kSlice: return child(object->depth > 1, kFaceOrSliceAxis, index);
    default: return AnswerOr(std::nullopt, GL_INVALID_ENUM, 0);
  }
}

GLuint CoreGetParentMemZRV(GLuint handle) {
  const MemObjectDescription* object = CoreFindMemObject(CurrentContext(), handle);
  // A first handle is its own parent, so 0 comes back only with an error.
  return object ? object->firstHandle : 0;
}

// No buffer of a drawable is a memory object.
GLuint CoreGetBufferMemZRV(GLenum buffer) {
  GlContext& ctx = CurrentContext();
  // The range runs through the front, back, left and right names. With 2 auxiliary buffers GL_AUX1
  // exists and GL_AUX2 does not.
  const bool exists = (buffer >= GL_FRONT_LEFT && buffer <= GL_RIGHT) ||
                      std::cmp_less(buffer - GL_AUX0, ctx.bufferSetFormat->auxBuffers);
  // The primitive check comes first, so a bad enum adds no error of its own between glBegin and
  // glEnd.
  if (!RefusedInsidePrimitive(ctx) && !exists) IcdSetGlError(GL_INVALID_ENUM);
  return 0;
}

// A binding has no effect beyond its check.
void CoreBindMemZRV(GLenum target, GLuint handle) {
  const MemObjectDescription* object = CoreFindMemObject(CurrentContext(), handle);
  if (!object) return;
  const std::optional<bool> suits = MemView(*object, handle).Suits(target);
  // An empty result also differs from true, so both failures arrive here: a known target that does
  // not fit is an invalid operation, an unknown one an invalid enum.
  if (suits != true) IcdSetGlError(suits ? GL_INVALID_OPERATION : GL_INVALID_ENUM);
}

}  // namespace

void InstallMemQueryEntries(DispatchTable& table) {
  table.glGetMemPropertyZRV = CoreGetMemPropertyZRV;
  table.glGetChildMemZRV = CoreGetChildMemZRV;
  table.glGetParentMemZRV = CoreGetParentMemZRV;
  table.glGetBufferMemZRV = CoreGetBufferMemZRV;
  table.glBindMemZRV = CoreBindMemZRV;
}

}  // namespace zrv::gl
