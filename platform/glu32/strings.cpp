// The texts of GL and GLU errors, and what the library says of itself.
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <utility>

namespace {

// GL and GLU have separate codes for some of the same conditions, so those texts appear twice. All
// are string literals, so a pointer handed to a caller stays valid for as long as the library is
// loaded and must not be freed.
constexpr std::pair<GLenum, const char*> kErrorTexts[] = {
    {GL_NO_ERROR, "no error"},
    {GL_INVALID_ENUM, "invalid enumerant"},
    {GL_INVALID_VALUE, "invalid value"},
    {GL_INVALID_OPERATION, "invalid operation"},
    {GL_STACK_OVERFLOW, "stack overflow"},
    {GL_STACK_UNDERFLOW, "stack underflow"},
    {GL_OUT_OF_MEMORY, "out of memory"},
    {GLU_INVALID_ENUM, "invalid enumerant"},
    {GLU_INVALID_VALUE, "invalid value"},
    {GLU_OUT_OF_MEMORY, "out of memory"},
    {GLU_INCOMPATIBLE_GL_VERSION, "incompatible GL version"},
    {GLU_INVALID_OPERATION, "invalid operation"},
    {GLU_TESS_MISSING_BEGIN_POLYGON, "gluTessBeginPolygon is missing"},
    {GLU_TESS_MISSING_BEGIN_CONTOUR, "gluTessBeginContour is missing"},
    {GLU_TESS_MISSING_END_POLYGON, "gluTessEndPolygon is missing"},
    {GLU_TESS_MISSING_END_CONTOUR, "gluTessEndContour is missing"},
    {GLU_TESS_COORD_TOO_LARGE, "a tessellation coordinate is too large"},
    {GLU_TESS_NEED_COMBINE_CALLBACK, "the contours cross, which needs new vertices"},
};

// GL declares its strings as unsigned bytes; only the pointer's type changes.
const GLubyte* AsBytes(const char* text) { return reinterpret_cast<const GLubyte*>(text); }

}  // namespace

// Null for a code that is neither GL's nor GLU's.
const GLubyte* gluErrorString(GLenum error) {
  const auto* found = std::ranges::find(kErrorTexts, error, &std::pair<GLenum, const char*>::first);
  // The end check must come before `found` is read, as an unknown code leaves it past the last
  // entry.
  return found != std::end(kErrorTexts) ? AsBytes(found->second) : nullptr;
}

// Any other name gives null without reporting an error.
const GLubyte* gluGetString(GLenum name) {
  switch (name) {
    case GLU_VERSION: return AsBytes("1.2");
    case GLU_EXTENSIONS: return AsBytes("");
    default: return nullptr;
  }
}
