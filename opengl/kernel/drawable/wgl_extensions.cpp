/*
 * Builds the WGL extension string and supplies the entries that report it and handle the swap
 * interval. ListExtensions filters one table by adapter generation and operating system.
 * KifBuildWglExtensionString stores the result in the context and must run before a query with
 * that context current, because the query only reads the stored text.
 */
#include "opengl/kernel/drawable/wgl_extensions.h"

#include <string_view>

#include "common/fixed_text.h"
#include "opengl/base/current_context.h"
#include "opengl/base/driver.h"
#include "opengl/context/context.h"
#include "opengl/kernel/drawable/page_flip.h"
#include "opengl/state/dispatch_table.h"

namespace zrv::gl {
namespace {

using WglExtensionString = WglExtensionText;

enum class Needs { kNothing, kThirdGeneration, kPbuffers };

struct WglExtension {
  std::string_view name;
  Needs needs = Needs::kNothing;
};

constexpr WglExtension kExtensions[] = {
    {"WGL_ARB_extensions_string"},
    {"WGL_ARB_make_current_read"},
    {"WGL_ARB_multisample", Needs::kThirdGeneration},
    {"WGL_ARB_pbuffer", Needs::kPbuffers},
    {"WGL_ARB_pixel_format"},
    {"WGL_ARB_render_texture", Needs::kPbuffers},
    {"WGL_ZRV_pixel_format_float", Needs::kThirdGeneration},
    {"WGL_EXT_extensions_string"},
    {"WGL_EXT_swap_control"},
};

// A space follows each name, the last one too. Generation 2, for example, gets no
// WGL_ARB_multisample.
WglExtensionString ListExtensions(int generation) {
  WglExtensionString text;
  for (const WglExtension& extension : kExtensions) {
    if (extension.needs == Needs::kThirdGeneration && generation != 3) continue;
    if (extension.needs == Needs::kPbuffers && Driver().osClass == OsClass::kWindowsNt) continue;
    text.Append(extension.name, " ");
  }
  return text;
}

const char* KifGetExtensionsStringEXT() {
  if (const GlContext* ctx = CurrentContextOrNull()) return ctx->wglExtensionString->c_str();
  // Without a current context the list is that of generation 1, which leaves out the
  // third-generation names. It is built once, so the returned pointer stays valid.
  static const WglExtensionString ofAnyAdapter = ListExtensions(1);
  return ofAnyAdapter.c_str();
}

const char* KifGetExtensionsStringARB(HDC dc) {
  // A memory device context is refused as well, since GetObjectType answers OBJ_MEMDC for it.
  return dc && GetObjectType(dc) == OBJ_DC ? KifGetExtensionsStringEXT() : nullptr;
}

BOOL KifSwapIntervalEXT(int interval) { return KifSetSwapInterval(interval); }

int KifGetSwapIntervalEXT() { return KifGetSwapInterval(); }

}  // namespace

void KifBuildWglExtensionString(GlContext& ctx) { *ctx.wglExtensionString = ListExtensions(ctx.generation); }

void KifInstallWglExtensionEntries(DispatchTable& table) {
  table.wglGetExtensionsStringARB = KifGetExtensionsStringARB;
  table.wglGetExtensionsStringEXT = KifGetExtensionsStringEXT;
  table.wglSwapIntervalEXT = KifSwapIntervalEXT;
  table.wglGetSwapIntervalEXT = KifGetSwapIntervalEXT;
}

}  // namespace zrv::gl
