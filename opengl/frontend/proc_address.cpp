// DrvGetProcAddress: from the name of a command, or one of its other names, to its entry stub.
#include <gldrv.h>

#include <string_view>

#include "common/fixed_text.h"
#include "opengl/base/current_context.h"
#include "opengl/base/errors.h"
#include "opengl/context/context.h"
#include "opengl/frontend/entry_stubs.h"
#include "opengl/services/dispatch.h"
#include "opengl/state/dispatch_table.h"

namespace zrv::gl {
namespace {

// Pairs a command's name with a function that decides, for a given table, whether to hand out its
// stub.
struct NamedCommand {
  std::string_view name;
  PROC (*stubIfOffered)(const DispatchTable&);
};

// Each command gets its own instance, with the table slot and the stub as template arguments. The
// cast to PROC happens when the instance is called; in the initializer of kCommands it would not
// be a constant expression.
template <auto kSlot, auto kStub>
PROC StubIfOffered(const DispatchTable& table) {
  return IsOffered(table.*kSlot) ? reinterpret_cast<PROC>(kStub) : nullptr;
}

constexpr NamedCommand kCommands[] = {
#define ZRV_COMMAND(result, name, parameters, arguments) {#name, StubIfOffered<&DispatchTable::name, name>},
#define ZRV_PRIVATE(result, name, parameters, arguments)
#include "opengl/state/commands.inc"
};

// A name of the form stem + anything + suffix stands for the command commandStem + the same + commandSuffix.
struct AliasFamily {
  std::string_view stem;
  std::string_view suffix;
  std::string_view commandSuffix;
  // Defaults to the stem, so a row names a fourth text only where the command begins differently.
  // For glMTexCoord2fSGIS the middle is "2f", which gives glMultiTexCoord2fARB.
  std::string_view commandStem = stem;
};

// Rows may share a stem, since the search goes on until a composed name exists.
// glPointParameterfEXT first becomes glPointParameterfEXTARB, which matches nothing; the later row
// with the suffix EXT then gives glPointParameterfARB.
constexpr AliasFamily kAliases[] = {
    // Extensions that later versions of OpenGL took in.
    {"glActiveTexture", "", "ARB"},
    {"glBlend", "", "EXT"},
    {"glClientActiveTexture", "", "ARB"},
    {"glCompressedTex", "", "ARB"},
    {"glCopyTexSubImage3D", "", "EXT"},
    {"glFogCoord", "", "EXT"},
    {"glGetCompressedTexImage", "", "ARB"},
    {"glLoadTransposeMatrix", "", "ARB"},
    {"glMultTransposeMatrix", "", "ARB"},
    {"glMultiDraw", "", "EXT"},
    {"glMultiTexCoord", "", "ARB"},
    {"glPointParameterf", "", "ARB"},
    {"glPointParameteri", "", "NV"},
    {"glSecondaryColor", "", "EXT"},
    {"glTexImage3D", "", "EXT"},
    {"glTexSubImage3D", "", "EXT"},
    {"glWindowPos", "", "ARB"},
    // Earlier names.
    {"glAreTexturesResident", "EXT", ""},
    {"glBindTexture", "EXT", ""},
    {"glDeleteTextures", "EXT", ""},
    {"glDrawRangeElements", "EXT", ""},
    {"glGenTextures", "EXT", ""},
    {"glIsTexture", "EXT", ""},
    {"glMTexCoord", "SGIS", "ARB", "glMultiTexCoord"},
    {"glMultiTexCoord", "SGIS", "ARB"},
    {"glPointParameterf", "EXT", "ARB"},
    {"glPrioritizeTextures", "EXT", ""},
    {"glSampleCoverage", "ARB", ""},
    {"glSelectTextureCoordSet", "SGIS", "ARB", "glClientActiveTexture"},
};

const NamedCommand* FindCommand(std::string_view name) {
  const auto* command = std::ranges::find(kCommands, name, &NamedCommand::name);
  return command == std::end(kCommands) ? nullptr : command;
}

const NamedCommand* FindInFamily(const AliasFamily& family, std::string_view name) {
  if (!name.starts_with(family.stem)) return nullptr;
  name.remove_prefix(family.stem.size());
  // Tested after the stem is gone, so stem and suffix cannot overlap. An empty suffix matches any
  // name.
  if (!name.ends_with(family.suffix)) return nullptr;
  name.remove_suffix(family.suffix.size());

  FixedText<64> command;
  // A composed name that does not fit the 64 characters counts as unknown and is not looked up cut
  // short.
  return command.Append(family.commandStem, name, family.commandSuffix) ? FindCommand(command) : nullptr;
}

const NamedCommand* FindByAnyName(std::string_view name) {
  // The exact name goes first, so a command's own name is never taken for an alias.
  if (const NamedCommand* command = FindCommand(name)) return command;
  for (const AliasFamily& family : kAliases) {
    if (const NamedCommand* command = FindInFamily(family, name)) return command;
  }
  return nullptr;
}

}  // namespace

DLLEXPORT PROC DrvGetProcAddress(LPCSTR name) {
  const GlContext* ctx = CurrentContextOrNull();
  if (!ctx) {
    IcdSetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // A null or unknown name gives null without setting the last error, unlike a missing context.
  const NamedCommand* command = name ? FindByAnyName(name) : nullptr;
  // The immediate table of this context decides whether the command is offered, so the same name
  // may give null in another context. The stub itself is not bound to the context; it looks up the
  // current table when called.
  return command ? command->stubIfOffered(*ctx->immediate) : nullptr;
}

}  // namespace zrv::gl
