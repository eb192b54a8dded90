/*
 * Drives the bridge between a GL context and the LWP library from the library's side. Creating a
 * client hands the library a record of callbacks; a small library defined here keeps a copy of it,
 * and the tests call through that copy to reserve commands, allocate video memory and write logs.
 * The copy is shared by the whole file and has to be filled by a client's creation before it is
 * used, which the fixture does for each test. The last test puts the driver's own library behind
 * the bridge instead.
 */
#include "opengl/layers/g4/state/lwp_bridge.h"

#include "common/boards.h"
#include "opengl/lwp/library/state_set.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/device.h"
#include "opengl/state/shader_settings.h"
#include "platform/win32/win32.h"
#include "tests/opengl/kernel/internals/driver_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;

// At namespace scope because the library's creation function is a lambda without captures; its
// address also serves as the non-null context handle.
LwpClientCallbacks callbacks;

// A library that only keeps the record that it is given.
constexpr LwpLibrary kLibrary{
    .LwpCreateContext = [](LwpDevice*, const LwpClientCallbacks& record,
                           uint32_t) { return reinterpret_cast<LwpContext*>(&(callbacks = record)); },
    .LwpDestroyContext = [](LwpContext*) { return LWP_OK; },
};

// The callback takes a va_list, so this wraps the variable arguments and passes back the client
// data that came with the record.
void Log(const char* file, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  callbacks.LogToFile(callbacks.ClientData, file, format, arguments);
  va_end(arguments);
}

class LwpBridge : public DriverTest {
 protected:
  // The refusal has to be tested before the board id is changed, since the second creation
  // succeeds on the new id.
  void SetUp() override {
    Start();
    ctx = &CreateContext();
    ASSERT_FALSE(KifCreateLwpClient(*ctx, kLibrary, client)) << "The board is of another family";
    ctx->device->boardId = device_id::kQvl5800;
    ASSERT_TRUE(KifCreateLwpClient(*ctx, kLibrary, client));
  }

  std::optional<std::string> File(std::string_view name) { return machine().win32().files().Contents(name); }

  GlContext* ctx = nullptr;
  LwpClient client;
};

TEST_F(LwpBridge, CommandSpaceIsMadeOnlyWhenItIsLacking) {
  const auto all = static_cast<uint32_t>(ctx->cursor->FreeDwords());
  const uint32_t* start = ctx->cursor->CommandWritePointer;
  // The two words are filled because they are committed, and the submission forced further down
  // will carry them.
  std::fill_n(callbacks.ReserveCommandSpace(ctx, 2), 2, 0x80000000);
  callbacks.CommitCommandSpace(ctx, 2);
  // Exactly the remaining room fits, right behind the committed words and without a submission. It
  // is not committed, so the next request still finds all - 2 free, and all - 1 forces a
  // submission.
  EXPECT_EQ(callbacks.ReserveCommandSpace(ctx, all - 2), start + 2);
  EXPECT_EQ(Submissions().size(), 0u);
  EXPECT_NE(callbacks.ReserveCommandSpace(ctx, all - 1), nullptr);
  EXPECT_EQ(Submissions().size(), 1u);
  // More than the whole space can never fit, so the answer is null.
  EXPECT_EQ(callbacks.ReserveCommandSpace(ctx, all + 1), nullptr);
}

TEST_F(LwpBridge, VideoMemoryComesFromTheContextsHeap) {
  LwpVideoMemoryRecord block{};
  // With local memory full, the same size fails with the third argument 1 and succeeds with 2.
  FillLocalMemory();
  EXPECT_EQ(callbacks.AllocateVideoMemory(ctx, 100, 1, block), LWP_ERROR_OUT_OF_MEMORY);
  ASSERT_EQ(callbacks.AllocateVideoMemory(ctx, 100, 2, block), LWP_OK);
  EXPECT_EQ(callbacks.FreeVideoMemory(ctx, block), LWP_OK);
  EXPECT_EQ(callbacks.FreeVideoMemory(ctx, block), 17u) << "a block that is already free";
}

TEST_F(LwpBridge, DestroyingAClientSaysWhetherTheLibraryDestroyedItsContext) {
  EXPECT_TRUE(KifDestroyLwpClient(client));
  EXPECT_EQ(client.handle, nullptr);
  EXPECT_FALSE(KifDestroyLwpClient(client)) << "there is no context left";

  constexpr LwpLibrary kRefusing{
      .LwpCreateContext = kLibrary.LwpCreateContext,
      .LwpDestroyContext = [](LwpContext*) { return LWP_ERROR_NULL_CONTEXT; },
  };
  ASSERT_TRUE(KifCreateLwpClient(*ctx, kRefusing, client));
  // The handle is cleared even when the library refuses, so the result is the one sign of the
  // failure.
  EXPECT_FALSE(KifDestroyLwpClient(client));
  EXPECT_EQ(client.handle, nullptr);
}

TEST_F(LwpBridge, TheLogLosesNoTextBetweenFilesAndBoundsTextsAndNames) {
  // Logging is still off, so this text must not appear in a.txt.
  Log("a.txt", "off");
  ctx->shaderSettings->lwpLog = true;
  for (int i = 0; i < 3; ++i) Log(i == 1 ? "b.txt" : "a.txt", "%d;", i);
  // A name of 36 characters is over the limit: its text is dropped and no file of that name
  // appears.
  const std::string longName(36, 'n');
  Log(longName.c_str(), "lost");
  // Each text is cut to 127 of its 500 characters, which leaves 100 * 127 = 12700 in the file.
  for (int i = 0; i < 100; ++i) Log("c.txt", "%s", std::string(500, 'x').c_str());
  // The files are read after the client is gone, by which time every accepted text has to be in
  // them.
  EXPECT_TRUE(KifDestroyLwpClient(client));

  EXPECT_EQ(File("a.txt"), "0;2;");
  EXPECT_EQ(File("b.txt"), "1;");
  EXPECT_EQ(File("c.txt"), std::string(100 * 127, 'x'));
  EXPECT_EQ(File(longName), std::nullopt);
}

TEST_F(LwpBridge, TheDriversLibraryWorksThroughTheBridge) {
  LwpClient library;
  ASSERT_TRUE(KifCreateLwpClient(*ctx, kLwpLibrary, library));
  const uint32_t program[] = {1, 2, 3};
  const uint32_t id = KifLwpInternBlock(library, program, sizeof(program));
  EXPECT_EQ(id, 1u);
  LwpStateSet* set = KifLwpCreateStateSet(library, 2);
  ASSERT_NE(set, nullptr);
  const Vec4 vector{1, 2, 3, 4};
  EXPECT_EQ(KifLwpSetConstants(library, set, 3, kLwpVertexBank, &vector, 1), LWP_OK);
  EXPECT_EQ(set->banks[kLwpVertexBank].data[3], vector);

  // Kept to find the packet's words and to wind the cursor back afterwards.
  uint32_t* const start = ctx->cursor->CommandWritePointer;
  EXPECT_EQ(kLwpLibrary.LwpSetStateSet(library.handle, set), LWP_OK);
  EXPECT_EQ(ctx->cursor->CommandWritePointer, start + 12);
  EXPECT_EQ(start[0], 0xC0022E00u);
  EXPECT_EQ(start[10], 0x40100u);
  // The simulated engine of this board does not run the library's packets.
  ctx->cursor->CommandWritePointer = start;

  // The block was interned once, so one release removes it and the second finds no such object.
  EXPECT_EQ(KifLwpReleaseBlock(library, id), LWP_OK);
  EXPECT_EQ(KifLwpReleaseBlock(library, id), LWP_ERROR_UNKNOWN_OBJECT);
  EXPECT_EQ(KifLwpDestroyStateSet(library, set), LWP_OK);
  EXPECT_TRUE(KifDestroyLwpClient(library));
  EXPECT_EQ(library.handle, nullptr);
}

}  // namespace
}  // namespace zrv::test
