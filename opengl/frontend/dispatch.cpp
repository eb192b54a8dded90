/*
 * Builds the process's three dispatch tables, each once, on first use. The immediate table is
 * filled with default entries for the listed commands, which the packages then overwrite with
 * their own. The compile table starts as a copy of the immediate one and gets the recording
 * entries on top, while the no-context table ignores everything except a few WGL commands.
 */
#include "opengl/frontend/dispatch.h"

#include <gldrv.h>

#include "opengl/context/context.h"
#include "opengl/core/objects/lifecycle.h"
#include "opengl/core/query/entries.h"
#include "opengl/core/state/lifecycle.h"
#include "opengl/core/vertex/lifecycle.h"
#include "opengl/dlist/lifecycle.h"
#include "opengl/frontend/entries.h"
#include "opengl/kernel/drawable/pbuffer.h"
#include "opengl/kernel/drawable/wgl_extensions.h"
#include "opengl/kernel/drawable/wgl_pixel_format.h"
#include "opengl/services/dispatch.h"
#include "opengl/shading/objects/fragment_shader.h"
#include "opengl/shading/objects/program_objects.h"
#include "opengl/shading/software/list_forms.h"
#include "opengl/shading/vshader/lifecycle.h"
#include "opengl/state/context_handle.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/swrast/geometry.h"
#include "opengl/texture/object/lifecycle.h"
#include "opengl/texture/object/render_texture.h"
#include "opengl/texture/rect/rectangles.h"
#include "opengl/texture/span/transfer_state.h"

namespace zrv::gl {
namespace {

// DrvSetContext hands a context's table to the system library as a GLCLTPROCTABLE, so the front of
// DispatchTable has to match that layout exactly.
static_assert(offsetof(DispatchTable, glNewList) == offsetof(GLCLTPROCTABLE, glDispatchTable));
// The driver's further slots begin right where the system's table ends.
static_assert(offsetof(DispatchTable, glArrayElementEXT) == sizeof(GLCLTPROCTABLE));
// The command slots must be contiguous and exactly kDispatchSlotCount long; a slot added without
// adjusting that count stops the build here.
static_assert(offsetof(DispatchTable, dispatchChangeWord) ==
              offsetof(DispatchTable, glNewList) + kDispatchSlotCount * sizeof(PROC));

// The signature is deduced from the slot that it is assigned to. The caller gets zero or null, or
// nothing where the result is void.
template <typename Result, typename... Parameters>
Result IgnoreCommand(Parameters...) {
  return Result();
}

// The commands that work with or without a context.
void InstallContextFreeEntries(DispatchTable& table) {
  IcdInstallMakeCurrentEntries(table);
  KifInstallWglExtensionEntries(table);
  KifInstallPixelFormatEntries(table);
  KifInstallPbufferEntries(table);
}

// Every package that implements commands has one call here.
void InstallContextEntries(DispatchTable& table) {
  IcdInstallEntries(table);
  TexInstallRenderTextureEntries(table);
  CoreInstallStateEntries(table);
  CoreInstallTransformEntries(table);
  CoreInstallQueryEntries(table);
  SwInstallGeometryEntries(table);
  TexInstallEntries(table);
  PixInstallStateEntries(table);
  PixInstallRectangleEntries(table);
  CoreInstallVertexEntries(table);
  CoreInstallObjectEntries(table);
  ProgInstallVertexShaderEntries(table);
  DlInstallListEntries(table);
  ProgInstallProgramEntries(table);
  ProgInstallFragmentShaderEntries(table);
}

DispatchTable BuildImmediateTable() {
  DispatchTable table;
// The table starts uninitialized, so defaults come before the installers: a command that no
// package implements still has a callable entry.
#define ZRV_COMMAND(result, name, parameters, arguments) table.name = IcdUnsupportedCommand;
#define ZRV_PRIVATE(result, name, parameters, arguments) table.name = IgnoreCommand;
#include "opengl/state/commands.inc"
  InstallContextFreeEntries(table);
  InstallContextEntries(table);
  // Copied after the installers have run, since before them glBegin still holds its default entry.
  table.plainBeginEntry = table.glBegin;
  return table;
}

// Every package that has compile functions has one call here.
DispatchTable BuildCompileTable() {
  // Asking through the accessor builds the immediate table if need be, so it does not matter which
  // table is requested first.
  DispatchTable table = ImmediateDispatchTable();
  DlInstallVertexShaderEntries(table);
  DlInstallCompileEntries(table);
  DlInstallProgramEntries(table);
  return table;
}

DispatchTable BuildNoContextTable() {
  DispatchTable table;
#define ZRV_COMMAND(result, name, parameters, arguments) table.name = IgnoreCommand;
#include "opengl/state/commands.inc"
  InstallContextFreeEntries(table);
  return table;
}

}  // namespace

const DispatchTable& ImmediateDispatchTable() {
  // Initialization of a local static is thread-safe, so threads that arrive together still get one
  // finished table.
  static const DispatchTable table = BuildImmediateTable();
  return table;
}

const DispatchTable& CompileDispatchTable() {
  static const DispatchTable table = BuildCompileTable();
  return table;
}

const DispatchTable& NoContextDispatchTable() {
  static const DispatchTable table = BuildNoContextTable();
  return table;
}

}  // namespace zrv::gl
