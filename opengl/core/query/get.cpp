// The queries that take nothing but a name.
#include <utility>

#include "common/fixed_text.h"
#include "opengl/base/current_context.h"
#include "opengl/base/driver.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/primitive_check.h"
#include "opengl/core/query/entries.h"
#include "opengl/core/query/query_entry.h"
#include "opengl/core/query/state_table.h"
#include "opengl/core/vertex/array_pointers.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/feedback_state.h"
#include "opengl/state/program_state.h"

namespace zrv::gl {
namespace {

constexpr const char* kVendorString = "ZRV Dentrova";

// The last four digits are the build number of the driver file's version resource, which this build does not have.
const char* VersionString() {
  // The capability for 1.1 is tested first and wins when both are set.
  if (HasCapability(kCapsReportVersion11)) return "1.1.0000";
  return HasCapability(kCapsReportVersion12) ? "1.2.0000" : "1.3.0000";
}

// The strings of the context are handed out by pointer, so a caller's pointer lasts only as long
// as the string behind it is neither changed nor destroyed. A name without a case leaves the
// switch, records GL_INVALID_ENUM and gives null.
const char* FindString(const GlContext& ctx, GLenum name) {
  switch (name) {
    case GL_VENDOR: return kVendorString;
    case GL_RENDERER: return ctx.rendererString->c_str();
    case GL_VERSION: return VersionString();
    case GL_EXTENSIONS: return ctx.extensionString->c_str();
    case GL_PROGRAM_ERROR_STRING_ARB: return ctx.programs->ProgramErrorString.c_str();
  }
  IcdSetGlError(GL_INVALID_ENUM);
  return nullptr;
}

const GLubyte* CoreGetString(GLenum name) {
  GlContext& ctx = CurrentContext();
  return RefusedInsidePrimitive(ctx) ? nullptr : reinterpret_cast<const GLubyte*>(FindString(ctx, name));
}

GLenum CoreGetError() {
  GlContext& ctx = CurrentContext();
  // Reading the error also clears it, so a second call in a row gives GL_NO_ERROR. Inside a
  // primitive the pending error is neither returned nor cleared here.
  return RefusedInsidePrimitive(ctx) ? GL_NO_ERROR : std::exchange(ctx.PendingGlError, GL_NO_ERROR);
}

// The address of an object buffer is the driver's own, and is not given out.
const void* ClientPointer(const GlContext& ctx, GLenum array) {
  // The result is dereferenced untested, so the array must be one that CoreFindArray knows.
  // FindPointer passes fixed names only.
  const ArrayLocation& location = *CoreFindArray(ctx, array);
  return location.objectBuffer ? nullptr : location.pointer;
}

// An empty optional means an unknown name, while a null pointer inside it is a proper answer, for
// instance for an array in an object buffer. The two must stay apart, because only the first is an
// error.
std::optional<const void*> FindPointer(const GlContext& ctx, GLenum name) {
  switch (name) {
    case GL_FEEDBACK_BUFFER_POINTER: return ctx.feedback->FeedbackBase;
    case GL_SELECTION_BUFFER_POINTER: return ctx.selection->SelectBase;
    case GL_VERTEX_ARRAY_POINTER: return ClientPointer(ctx, GL_VERTEX_ARRAY);
    case GL_NORMAL_ARRAY_POINTER: return ClientPointer(ctx, GL_NORMAL_ARRAY);
    case GL_COLOR_ARRAY_POINTER: return ClientPointer(ctx, GL_COLOR_ARRAY);
    case GL_INDEX_ARRAY_POINTER: return ClientPointer(ctx, GL_INDEX_ARRAY);
    case GL_TEXTURE_COORD_ARRAY_POINTER: return ClientPointer(ctx, GL_TEXTURE_COORD_ARRAY);
    case GL_EDGE_FLAG_ARRAY_POINTER: return ClientPointer(ctx, GL_EDGE_FLAG_ARRAY);
    case GL_FOG_COORDINATE_ARRAY_POINTER_EXT: return ClientPointer(ctx, GL_FOG_COORDINATE_ARRAY_EXT);
    case GL_SECONDARY_COLOR_ARRAY_POINTER_EXT: return ClientPointer(ctx, GL_SECONDARY_COLOR_ARRAY_EXT);
    case GL_WEIGHT_ARRAY_POINTER_ARB: return ClientPointer(ctx, GL_WEIGHT_ARRAY_ARB);
    case GL_ELEMENT_ARRAY_POINTER_ZRV: return ClientPointer(ctx, GL_ELEMENT_ARRAY_ZRV);
    default: return std::nullopt;
  }
}

void CoreGetPointerv(GLenum name, GLvoid** result) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  const auto pointer = FindPointer(ctx, name);
  // On an unknown name the caller's variable keeps its old value.
  if (!pointer) return IcdSetGlError(GL_INVALID_ENUM);
  *result = const_cast<void*>(*pointer);
}

}  // namespace

void InstallGetEntries(DispatchTable& table) {
  // The four typed forms share CoreGetValues, which finds the answer without knowing the type;
  // QueryEntry then converts it on writing. The other entries have one form each and are set
  // directly.
  InstallQuery<CoreGetValues>(table.glGetBooleanv, table.glGetIntegerv, table.glGetFloatv, table.glGetDoublev);
  table.glGetError = CoreGetError;
  table.glGetString = CoreGetString;
  table.glGetPointerv = table.glGetPointervEXT = CoreGetPointerv;
}

}  // namespace zrv::gl
