// Contexts that join another's objects, use them and go, on every board: the memory that they took comes back.
#include <gmock/gmock.h>

#include <array>
#include <string>

#include "common/qbx_memory.h"
#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/state/device.h"
#include "opengl/state/shared_section.h"
#include "platform/kernel/kernel.h"
#include "platform/win32/base/memory.h"
#include "platform/win32/win32.h"
#include "tests/support/wgl_fixture.h"

namespace zrv::test {
namespace {

constexpr char kVertexProgram[] =
    "!!ARBvp1.0\nDP4 result.position.x, state.matrix.mvp.row[0], vertex.position;\n"
    "DP4 result.position.y, state.matrix.mvp.row[1], vertex.position;\n"
    "DP4 result.position.z, state.matrix.mvp.row[2], vertex.position;\n"
    "DP4 result.position.w, state.matrix.mvp.row[3], vertex.position;\n"
    "MOV result.color, vertex.color;\nMOV result.texcoord[0], vertex.texcoord[0];\nEND\n";
// The texture's sample is multiplied by the colour, so running this program reads the shared
// texture as well as the shared program.
constexpr char kFragmentProgram[] =
    "!!ARBfp1.0\nTEMP t;\nTEX t, fragment.texcoord[0], texture[0], 2D;\nMUL result.color, t, fragment.color;\nEND\n";

// The names are fixed so that a context that joins later can use the objects without being told
// what they are called.
constexpr GLuint kList = 1;
constexpr GLuint kTexture = 1;
constexpr GLuint kProgram = 1;
constexpr GLuint kShader = 1;

// Position and colour lie interleaved: the stride is 28 bytes and the colour starts at byte 12.
struct Vertex {
  std::array<float, 3> position;
  std::array<float, 4> color;
};

// Records in the section that every process shares.
size_t SharedRecordCount() {
  // As the driver has already made the section, this opens the existing one by name and the size
  // of 1 has no effect. A view of length 0 reaches to the section's end.
  const HANDLE section = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 1, "ZRVSHM");
  auto* view = static_cast<std::byte*>(MapViewOfFile(section, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  size_t count = 0;
  // Processes may map the section at different addresses, so the records are linked by offsets
  // from its start and not by pointers. kNoOffset ends the chain.
  for (int32_t offset = reinterpret_cast<gl::SharedMemoryHeader*>(view)->firstRecord; offset != gl::kNoOffset;) {
    ++count;
    offset = reinterpret_cast<gl::VideoMemoryRecord*>(view + offset)->next;
  }
  UnmapViewOfFile(view);
  CloseHandle(section);
  return count;
}

// What the display driver's heaps have free, as the current context's device is told.
uint64_t FreeVideoBytes() {
  // Needs a current context, since the request goes out through that context's device and names
  // its heap.
  gl::KifDevice& device = *gl::CurrentContext().device;
  const FreeMemoryRequest request{.heap = device.heap.handle};
  FreeMemoryReply reply;
  device.qbx.CallMemoryService(device.firstDc, MemoryService::kFreeMemory, &request, &reply);
  // Widening the first term makes the addition run in 64 bits, so two large heaps cannot wrap the
  // sum.
  return uint64_t{reply.localFreeBytes} + reply.agpFreeBytes;
}

// MakeObjects runs once in the fixture's own context. Visit can then be repeated at will, and
// snapshots from Now taken around the repetitions tell what was not given back.
class ContextsThatShare : public WglTest, public ::testing::WithParamInterface<sim::Generation> {
 protected:
  void SetUp() override {
    config.adapter.generation = GetParam();
    Start();
  }

  // Takes a pointer to a member of the dispatch table, whatever that entry's signature. A null
  // entry means that this board does not offer the function, and the objects that depend on it are
  // left out.
  bool Has(auto entry) const { return ext.*entry != nullptr; }

  // Something of every kind that a share group holds, each used once by the context that makes it.
  void MakeObjects() {
    std::array<uint32_t, 16 * 16> texels{};
    texels.fill(0xFF40C080);
    glBindTexture(GL_TEXTURE_2D, kTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    // Has to be set before the image is given, because the smaller levels are derived when level 0
    // is specified. Without them the mipmap filter would leave the texture incomplete, and drawing
    // would not sample it.
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP_SGIS, GL_TRUE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());

    // Eight strips of 40 vertices put 320 vertices with colours and texture coordinates into the
    // list.
    glNewList(kList, GL_COMPILE);
    for (int strip = 0; strip < 8; ++strip) {
      glBegin(GL_TRIANGLE_STRIP);
      for (int i = 0; i < 40; ++i) {
        glColor3f(0.1f * strip, 0.5f, 0.01f * i);
        glTexCoord2f(0.025f * i, 0.1f * strip);
        glVertex3f(-1 + 0.05f * i, -1 + 0.2f * strip + 0.1f * (i % 2), 0);
      }
      glEnd();
    }
    glEndList();

    for (int i = 0; i < 32; ++i) {
      vertices_[i] = {{-1 + 0.06f * i, 0.5f * (i % 2), 0}, {1, 0.25f, 0.5f, 1}};
    }
    // Where there are no buffer objects buffer_ stays 0, and DrawArrays reads the same vertices
    // from client memory.
    if (Has(&gl::DispatchTable::glNewObjectBufferZRV)) {
      buffer_ = ext.glNewObjectBufferZRV(sizeof vertices_, vertices_.data(), GL_STATIC_ZRV);
    }
    const std::string extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // The extension string is asked because glProgramStringARB serves vertex and fragment programs
    // alike, so its presence does not tell whether fragment programs exist.
    fragmentPrograms_ = extensions.find("GL_ARB_fragment_program") != std::string::npos;
    if (Has(&gl::DispatchTable::glProgramStringARB)) LoadProgram(GL_VERTEX_PROGRAM_ARB, kVertexProgram);
    if (fragmentPrograms_) LoadProgram(GL_FRAGMENT_PROGRAM_ARB, kFragmentProgram);
    if (Has(&gl::DispatchTable::glBeginVertexShaderEXT)) DefineVertexShader();
    if (Has(&gl::DispatchTable::glBeginFragmentShaderZRV)) DefineFragmentShader();
    UseObjects();
    ASSERT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  }

  // Run by the context that makes the objects and by those that join. It binds each object itself,
  // since bindings are a context's own even where the objects are shared.
  void UseObjects() {
    glViewport(0, 0, 4, 4);  // what is drawn matters less than that it is drawn
    glBindTexture(GL_TEXTURE_2D, kTexture);
    glEnable(GL_TEXTURE_2D);
    glCallList(kList);
    DrawArrays();
    // Each stage is switched off again after its two draws, so the next one is exercised alone.
    const auto drawWith = [&](GLenum stage) {
      glEnable(stage);
      glCallList(kList);
      DrawArrays();
      glDisable(stage);
    };
    if (Has(&gl::DispatchTable::glBindProgramARB)) {
      ext.glBindProgramARB(GL_VERTEX_PROGRAM_ARB, kProgram);
      drawWith(GL_VERTEX_PROGRAM_ARB);
      if (fragmentPrograms_) {
        ext.glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, kProgram + 1);
        drawWith(GL_FRAGMENT_PROGRAM_ARB);
      }
    }
    if (Has(&gl::DispatchTable::glBindVertexShaderEXT)) {
      ext.glBindVertexShaderEXT(kShader);
      drawWith(GL_VERTEX_SHADER_EXT);
    }
    if (Has(&gl::DispatchTable::glBindFragmentShaderZRV)) {
      ext.glBindFragmentShaderZRV(kShader);
      drawWith(GL_FRAGMENT_SHADER_ZRV);
    }
    glDisable(GL_TEXTURE_2D);
    SwapBuffers(dc());
    // Waits until the card is done, so that neither a deletion nor a count of memory that follows
    // meets work in progress.
    glFinish();
  }

  // A context that joins the first one's objects, draws with all of them and is deleted.
  void Visit() {
    const HGLRC other = wglCreateContext(dc());
    ASSERT_NE(other, nullptr);
    // Sharing is set up before the new context is made current or owns a list, as wglShareLists
    // requires of the context that joins.
    ASSERT_TRUE(wglShareLists(context(), other));
    ASSERT_TRUE(wglMakeCurrent(dc(), other));
    // Calling a list that does not exist raises no error, so without this check a context that
    // shares nothing could still get through UseObjects.
    ASSERT_TRUE(glIsList(kList) && glIsTexture(kTexture));
    UseObjects();
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    // The first context comes back before the deletion, so the other one is not current when it
    // goes and FreeVideoBytes finds a current context afterwards.
    ASSERT_TRUE(wglMakeCurrent(dc(), context()));
    EXPECT_TRUE(wglDeleteContext(other));
  }

  struct Held {
    size_t driverBytes;
    size_t displayDriverBytes;
    size_t kernelResources;
    size_t sharedRecords;
    uint64_t freeVideoBytes;
  };

  Held Now() {
    // The values fill Held by position, so their order has to follow the order of its members.
    return {sim::LocalBytesHeld(process()), machine().win32().engine().LentBytes(), machine().kernel().ledger.Count(),
            SharedRecordCount(), FreeVideoBytes()};
  }

 private:
  void LoadProgram(GLenum target, const std::string& text) {
    // Vertex and fragment programs draw their names from one space, and a name stays with the
    // target it was first used for; the fragment program is therefore number 2.
    ext.glBindProgramARB(target, target == GL_VERTEX_PROGRAM_ARB ? kProgram : kProgram + 1);
    ext.glProgramStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()), text.data());
  }

  // Copies position and colour without applying a matrix, so the vertices are taken as clip
  // coordinates.
  void DefineVertexShader() {
    ext.glBindVertexShaderEXT(kShader);
    ext.glBeginVertexShaderEXT();
    ext.glShaderOp1EXT(GL_OP_MOV_EXT, GL_OUTPUT_VERTEX_EXT, ext.glBindParameterEXT(GL_CURRENT_VERTEX_EXT));
    ext.glShaderOp1EXT(GL_OP_MOV_EXT, GL_OUTPUT_COLOR0_EXT, ext.glBindParameterEXT(GL_CURRENT_COLOR));
    ext.glEndVertexShaderEXT();
  }

  void DefineFragmentShader() {
    ext.glBindFragmentShaderZRV(kShader);
    ext.glBeginFragmentShaderZRV();
    ext.glSampleMapZRV(GL_REG_0_ZRV, GL_TEXTURE0_ARB, GL_SWIZZLE_STR_ZRV);
    ext.glEndFragmentShaderZRV();
  }

  void DrawArrays() {
    if (buffer_ != 0) {
      // The array setup is repeated at each draw because it belongs to the context: one that has
      // just joined has none of it.
      ext.glArrayObjectZRV(GL_VERTEX_ARRAY, 3, GL_FLOAT, sizeof(Vertex), buffer_, 0);
      ext.glArrayObjectZRV(GL_COLOR_ARRAY, 4, GL_FLOAT, sizeof(Vertex), buffer_, sizeof(Vertex::position));
    } else {
      glVertexPointer(3, GL_FLOAT, sizeof(Vertex), vertices_[0].position.data());
      glColorPointer(4, GL_FLOAT, sizeof(Vertex), vertices_[0].color.data());
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(vertices_.size()));
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
  }

  // Client arrays point into this storage, so it has to outlive the drawing and is a member rather
  // than a local.
  std::array<Vertex, 32> vertices_{};
  GLuint buffer_ = 0;
  bool fragmentPrograms_ = false;
};

TEST_P(ContextsThatShare, ComeAndGoHundredsOfTimesAndGiveBackAllThatTheyTook) {
  MakeObjects();
  Visit();  // what the first one fills, a cache or a list's room, may stay
  const Held before = Now();
  // An ASSERT in Visit leaves just that function, so the loop itself stops at the first failure. A
  // loss of one record a visit would appear as 200 in the exact comparisons below.
  for (int i = 0; i < 200 && !HasFailure(); ++i) Visit();
  const Held after = Now();
  EXPECT_EQ(after.driverBytes, before.driverBytes);
  EXPECT_EQ(after.displayDriverBytes, before.displayDriverBytes);
  EXPECT_EQ(after.kernelResources, before.kernelResources);
  EXPECT_EQ(after.sharedRecords, before.sharedRecords);
  EXPECT_EQ(after.freeVideoBytes, before.freeVideoBytes);
}

INSTANTIATE_TEST_SUITE_P(, ContextsThatShare,
                         ::testing::Values(sim::Generation::kG1, sim::Generation::kG2, sim::Generation::kG3,
                                           sim::Generation::kG4),
                         [](const auto& info) { return "G" + std::to_string(static_cast<int>(info.param)); });

}  // namespace
}  // namespace zrv::test
