/*
 * Follows commands from their entry stubs through the current context's dispatch table, and checks
 * what hangs on that table: lookup by name, the extension string and the table handed to the
 * system library. The remaining tests cover error recording, the error log, the render mode and
 * context creation when allocations fail. Several tests write straight into the context's tables
 * and feedback state instead of going through GL.
 */
#include "opengl/services/dispatch.h"

#include <gldrv.h>
#include <gmock/gmock.h>

#include "common/fixed_text.h"
#include "opengl/base/current_context.h"
#include "opengl/base/driver.h"
#include "opengl/base/empty_proc.h"
#include "opengl/base/errors.h"
#include "opengl/frontend/context_strings.h"
#include "opengl/state/context_handle.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/feedback_state.h"
#include "opengl/state/proc_slots.h"
#include "platform/win32/win32.h"
#include "tests/support/gl_fixture.h"

namespace zrv::gl {
namespace {

using Dispatch = test::GlTest;

// The parameter types are deduced from the command's own signature, and each argument is
// value-initialised: zero for a number, null for a pointer.
template <typename Result, typename... Parameters>
void CallWithZeros(Result (*command)(Parameters...)) {
  command(Parameters()...);
}

template <typename Function>
PROC AsProc(Function* function) {
  return reinterpret_cast<PROC>(function);
}

TEST_F(Dispatch, EveryCommandCanBeCalledWithoutAContext) {
  IcdSetCurrentContext(nullptr);
// The included list expands this macro once for each command. The name is tested at run time, so
// commands that do not start with "gl" are compiled here but not called; private entries expand to
// nothing.
#define ZRV_COMMAND(result, name, parameters, arguments) \
  if (std::string_view(#name).starts_with("gl")) CallWithZeros(name);
#define ZRV_PRIVATE(result, name, parameters, arguments)
#include "opengl/state/commands.inc"
  EXPECT_EQ(glGetString(GL_VENDOR), nullptr);
  EXPECT_EQ(TakeError(), GL_NO_ERROR);
}

TEST_F(Dispatch, StubsFollowTheTableThatTheSystemLibraryIsGiven) {
  // Both are static because the lambdas below must convert to plain function pointers and so
  // cannot capture locals.
  static PGLCLTPROCTABLE handed;
  static GLenum began;
  ctx().handle->setTable = [](PGLCLTPROCTABLE table) { handed = table; };
  DispatchTable other = *ctx().immediate;
  other.glBegin = [](GLenum mode) { began = mode; };

  IcdSetDispatchTable(ctx(), other);
  glBegin(GL_QUADS);
  EXPECT_EQ(began, GL_QUADS);
  ASSERT_NE(handed, nullptr);
  EXPECT_EQ(handed->cEntries, 336);
  EXPECT_EQ(handed->glDispatchTable.glBegin, other.glBegin);
  // The context's own table has to come back before the test ends, since the other one is a local
  // variable.
  IcdSetDispatchTable(ctx(), *ctx().immediate);
}

// The second call fails too, with GL_INVALID_OPERATION for want of a feedback buffer, but the
// error already recorded is kept until it is read.
TEST_F(Dispatch, TheFirstErrorStays) {
  glRenderMode(GL_QUADS);
  glRenderMode(GL_FEEDBACK);
  EXPECT_EQ(TakeError(), GL_INVALID_ENUM);
}

TEST_F(Dispatch, TheErrorLogGoesToAFileOnlyWhenAskedFor) {
  sim::FileStore& files = machine().win32().files();
  for (const bool toFile : {true, true, false}) {
    Driver().errorLog = toFile;
    // The "%s" must come out unchanged, which shows that the message is not used as a format. The
    // debug output gets it in all three rounds, the file only in the first two, one after the
    // other.
    IcdLogError("100%s");
    EXPECT_EQ(files.TakeDebugOutput(), "OGL ERR:100%s\n");
  }
  EXPECT_EQ(files.Contents("OGLError.txt"), "OGL ERR:100%s\nOGL ERR:100%s\n");
}

TEST_F(Dispatch, CommandsAreFoundUnderEachOfTheirNames) {
  // Whatever is built so far, these are offered.
  ctx().immediate->glMultiTexCoord2fARB = CoreEmptyProc;
  ctx().immediate->glClientActiveTextureARB = CoreEmptyProc;
  ctx().immediate->glBindTexture = CoreEmptyProc;

  // Older or suffixed names lead to the same stub as the name in the table, but an alias has to be
  // a known one: the EXT spelling of glMultiTexCoord2f gives null although the ARB and SGIS
  // spellings are found.
  const std::pair<const char*, PROC> cases[] = {
      {"glMultiTexCoord2fARB", AsProc(glMultiTexCoord2fARB)},
      {"glMultiTexCoord2f", AsProc(glMultiTexCoord2fARB)},
      {"glMultiTexCoord2fSGIS", AsProc(glMultiTexCoord2fARB)},
      {"glMTexCoord2fSGIS", AsProc(glMultiTexCoord2fARB)},
      {"glSelectTextureCoordSetSGIS", AsProc(glClientActiveTextureARB)},
      {"glBindTextureEXT", AsProc(glBindTexture)},
      {"glBlendEquation", AsProc(glBlendEquationEXT)},
      {"wglSwapIntervalEXT", AsProc(wglSwapIntervalEXT)},
      {"glMultiTexCoord5f", nullptr},
      {"glMultiTexCoord2fEXT", nullptr},
      {"plainBeginEntry", nullptr},
      {"", nullptr},
  };
  for (const auto& [name, stub] : cases) EXPECT_EQ(DrvGetProcAddress(name), stub) << name;

  IcdSetCurrentContext(nullptr);
  // This name was found a moment ago; without a current context the lookup fails and leaves an
  // error code.
  EXPECT_EQ(DrvGetProcAddress("wglSwapIntervalEXT"), nullptr);
  EXPECT_EQ(GetLastError(), 0xC0070006);
}

TEST_F(Dispatch, ACommandThatIsNotOfferedIsNeitherFoundNorAdvertised) {
  EXPECT_THAT(ctx().extensionString->c_str(), testing::HasSubstr("GL_WIN_swap_hint "));
  ctx().immediate->glAddSwapHintRectWIN = IcdUnsupportedCommand;
  // The string is made from what the table offers, so it has to be built again after a slot has
  // changed.
  IcdBuildExtensionString(ctx());

  EXPECT_THAT(ctx().extensionString->c_str(), testing::Not(testing::HasSubstr("GL_WIN_swap_hint")));
  EXPECT_EQ(DrvGetProcAddress("glAddSwapHintRectWIN"), nullptr);
  glAddSwapHintRectWIN(0, 0, 1, 1);
  EXPECT_EQ(TakeError(), GL_INVALID_OPERATION);
}

TEST_F(Dispatch, TheWglExtensionsDependOnTheGeneration) {
  ContextDescription first = test::BareContext::UsualDescription();
  first.generation = 1;
  Recreate(first);
  EXPECT_STREQ(wglGetExtensionsStringEXT(),
               "WGL_ARB_extensions_string WGL_ARB_make_current_read WGL_ARB_pbuffer WGL_ARB_pixel_format "
               "WGL_ARB_render_texture WGL_EXT_extensions_string WGL_EXT_swap_control ");
  EXPECT_EQ(wglGetExtensionsStringARB(nullptr), nullptr);

  ContextDescription third = test::BareContext::UsualDescription();
  third.generation = 3;
  Recreate(third);
  EXPECT_STREQ(wglGetExtensionsStringEXT(),
               "WGL_ARB_extensions_string WGL_ARB_make_current_read WGL_ARB_multisample WGL_ARB_pbuffer "
               "WGL_ARB_pixel_format WGL_ARB_render_texture WGL_ZRV_pixel_format_float WGL_EXT_extensions_string "
               "WGL_EXT_swap_control ");
}

TEST_F(Dispatch, RenderModeAnswersForTheModeThatItLeaves) {
  float values[4];
  FeedbackState& feedback = *ctx().feedback;
  feedback.FeedbackBase = values;
  EXPECT_EQ(glRenderMode(GL_FEEDBACK), 0);
  // Moves the write position as if three values had been fed back, without drawing anything.
  feedback.FeedbackWritePosition += 3;

  EXPECT_EQ(glRenderMode(GL_SELECT), 0);
  EXPECT_EQ(TakeError(), GL_INVALID_OPERATION) << "there is no selection buffer";
  // The refused change to selection left the feedback mode in force with its three values, so they
  // are reported now, and feedback starts afresh.
  EXPECT_EQ(glRenderMode(GL_FEEDBACK), 3);
  feedback.FeedbackOverflow = true;
  EXPECT_EQ(glRenderMode(GL_FEEDBACK), -1);
  // Entering feedback again cleared the overflow, so leaving it reports 0 values and not -1.
  EXPECT_EQ(glRenderMode(GL_RENDER), 0);
}

TEST_F(Dispatch, AContextThatRunsOutOfMemoryLeavesNothingBehind) {
  for (uint64_t successes = 0;; ++successes) {
    machine().faults().Fail(sim::Service::kUserAllocation, successes);
    const test::BareContext context;
    // Heal gives 0 only if no allocation was refused. If creation needs five, the rounds that
    // allow 0 to 4 each meet a refusal, and the round that allows 5 ends the loop with a valid
    // context.
    if (machine().faults().Heal(sim::Service::kUserAllocation) != 0) continue;
    EXPECT_TRUE(context.IsValid());
    EXPECT_GT(successes, 2u);
    break;
  }
}

}  // namespace
}  // namespace zrv::gl
