// A vertex shader in force on the fourth generation: its compiled stream is the main set's vertex program, its staged
// constants fill the vertex bank and follow new values, and shader mode has its own coordinate entries.
#include <GL/gl.h>
#include <GL/glext.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "opengl/context/context.h"
#include "opengl/layers/g4/g4_context.h"
#include "opengl/layers/g4/programs/pixel_programs.h"
#include "opengl/layers/g4/programs/shader_binding.h"
#include "opengl/layers/g4/programs/vertex_programs.h"
#include "opengl/layers/g4/programs/vertex_shader.h"
#include "opengl/layers/g4/state/state_words.h"
#include "opengl/lwp/library/device.h"
#include "opengl/lwp/library/program_table.h"
#include "opengl/lwp/library/state_set.h"
#include "opengl/shading/vshader/current_shader.h"
#include "opengl/shading/vshader/table.h"
#include "opengl/state/dirty_parts.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/shader_state.h"
#include "opengl/swrast/validation.h"
#include "tests/opengl/layers/g4_draw/g4_draw_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;

class G4ShaderBinding : public G4Draw {
 protected:
  // The shader procedures of the layer take over before any shader is made. Nothing is drawn: the hooks run as
  // validation would run them.
  void SetUp() override {
    // Every compile rewrites its debug file in the working folder, which tests running side by side must not share.
    folder_ = std::filesystem::path(testing::TempDir()) / ("g4_shader_binding_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    G4Draw::SetUp();
    const auto shaders = ctx().vertexShader->vsTable->Shaders();
    for (VertexShaderRecord* shader : shaders) ctx().vertexShader->procs.VsFreeCompiled(ctx(), *shader, false);
    G4InstallVertexShaderProcs(ctx());
    for (VertexShaderRecord* shader : shaders) ASSERT_TRUE(G4AllocCompiledVertexShaders(ctx(), *shader));
  }

  void TearDown() override {
    G4Draw::TearDown();
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(folder_);
  }

  void RunHook(Flags<VertexShaderPart> parts) {
    ctx().dirty->DirtyVertexShaderParts = parts;
    G4UpdateVertexShaderState(ctx());
  }

  G4ContextState& State() { return G4(ctx()); }
  uint32_t VertexProgram() { return G4GetStateWord(*State().stateSet, lwp_word::kVertexProgram); }
  Words Registered(uint32_t block) {
    const LwpProgramEntry* entry = State().lwpClient.handle->device->programs->Find(block);
    if (entry == nullptr) return {};
    return Words(entry->program, entry->program + entry->dwords);
  }
  Vector VertexConstant(uint32_t slot) {
    const Vec4& v = State().stateSet->banks[0].data[slot];
    return {v[0], v[1], v[2], v[3]};
  }

  std::filesystem::path folder_, previous_;
};

TEST_F(G4ShaderBinding, ABoundShaderIsTheVertexProgramWithItsConstants) {
  glBindVertexShaderEXT(glGenVertexShadersEXT(1));
  glBeginVertexShaderEXT();
  const GLuint position = glBindParameterEXT(GL_CURRENT_VERTEX_EXT);
  const GLuint offset = glGenSymbolsEXT(GL_VECTOR_EXT, GL_LOCAL_CONSTANT_EXT, GL_FULL_RANGE_EXT, 1);
  const GLfloat first[4] = {1, 2, 3, 0};
  glSetLocalConstantEXT(offset, GL_FLOAT, first);
  const GLuint scale = glGenSymbolsEXT(GL_VECTOR_EXT, GL_INVARIANT_EXT, GL_FULL_RANGE_EXT, 1);
  const GLfloat half[4] = {0.5f, 0.5f, 0.5f, 1};
  glSetInvariantEXT(scale, GL_FLOAT, half);
  const GLuint moved = glGenSymbolsEXT(GL_VECTOR_EXT, GL_LOCAL_EXT, GL_FULL_RANGE_EXT, 1);
  glShaderOp3EXT(GL_OP_MADD_EXT, moved, position, scale, offset);
  glShaderOp1EXT(GL_OP_MOV_EXT, GL_OUTPUT_VERTEX_EXT, moved);
  glShaderOp1EXT(GL_OP_MOV_EXT, GL_OUTPUT_TEXTURE_COORD0_EXT + 1, position);
  glEndVertexShaderEXT();
  glEnable(GL_VERTEX_SHADER_EXT);
  ASSERT_EQ(TakeError(), GLenum{GL_NO_ERROR});

  RunHook(VertexShaderPart::kAll);
  EXPECT_EQ(State().vertexShaderFlag, 1u);
  const uint32_t block = VertexProgram();
  const Words words = Registered(block);
  ASSERT_GE(words.size(), 2u);
  EXPECT_THAT(Words(words.begin(), words.begin() + 2), ElementsAre(1, 0x101));
  EXPECT_EQ(words.back(), 32u);
  // Constants by first fit, in the order the operations read them: the invariant, then the local constant.
  EXPECT_THAT(VertexConstant(0), ElementsAre(0.5f, 0.5f, 0.5f, 1));
  EXPECT_THAT(VertexConstant(1), ElementsAre(1, 2, 3, 0));
  // Shader mode stores coordinates through its own entries.
  EXPECT_NE(ctx().immediate->glMultiTexCoord2fARB, nullptr);
  const G4CompiledVertexShader* compiled = G4CompiledFormOf(ctx(), CurrentVertexShader(ctx()));
  ASSERT_NE(compiled, nullptr);
  EXPECT_THAT(compiled->unitFlags, ElementsAre(0, 1, 0, 0, 0, 0, 0, 0));

  // A new value of the invariant reaches the bank at the next update; the code is not registered again.
  const GLfloat twice[4] = {2, 2, 2, 1};
  glSetInvariantEXT(scale, GL_FLOAT, twice);
  RunHook(VertexShaderPart::kConstants);
  EXPECT_THAT(VertexConstant(0), ElementsAre(2, 2, 2, 1));
  EXPECT_EQ(VertexProgram(), block);

  glDisable(GL_VERTEX_SHADER_EXT);
  RunHook({});
  EXPECT_EQ(State().vertexShaderFlag, 0u);
}

// A shader rebuilt and recorded anew many times leaves the library holding its current stream only, with as many
// references as at first: every form gives its stream back as it goes, and the set never names a stream given back.
TEST_F(G4ShaderBinding, RebuildsAndNewRecordingsGiveTheirStreamsBackToTheLibrary) {
  const GLuint name = glGenVertexShadersEXT(1);
  glBindVertexShaderEXT(name);
  const auto record = [](bool coordinates) {
    glBeginVertexShaderEXT();
    const GLuint position = glBindParameterEXT(GL_CURRENT_VERTEX_EXT);
    glShaderOp1EXT(GL_OP_MOV_EXT, GL_OUTPUT_VERTEX_EXT, position);
    if (coordinates) glShaderOp1EXT(GL_OP_MOV_EXT, GL_OUTPUT_TEXTURE_COORD0_EXT, position);
    glEndVertexShaderEXT();
  };
  const auto references = [&](uint32_t block) {
    const LwpProgramEntry* entry = State().lwpClient.handle->device->programs->Find(block);
    return entry != nullptr ? entry->references : 0u;
  };
  glEnable(GL_VERTEX_SHADER_EXT);
  record(false);
  ASSERT_EQ(TakeError(), GLenum{GL_NO_ERROR});
  RunHook(VertexShaderPart::kAll);
  const uint32_t first = VertexProgram();
  ASSERT_NE(first, 0u);
  const uint32_t held = references(first);

  std::vector<uint32_t> seen{first};
  for (int round = 0; round < 12; ++round) {
    record(round % 2 == 0);
    ASSERT_EQ(TakeError(), GLenum{GL_NO_ERROR});
    RunHook(VertexShaderPart::kAll);
    seen.push_back(VertexProgram());
    // Marked as another context's change of the shader marks it: the next update compiles it again.
    G4CompiledFormOf(ctx(), CurrentVertexShader(ctx()))->constantsDirty = true;
    RunHook({});
    seen.push_back(VertexProgram());
    EXPECT_GT(references(seen.back()), 0u) << "round " << round;
  }
  const uint32_t current = VertexProgram();
  EXPECT_EQ(references(current), held);
  for (uint32_t block : seen) {
    if (block != current) {
      EXPECT_EQ(references(block), 0u) << "block " << block;
    }
  }

  // Deleting the shader gives back the form's reference; the set keeps its own until another program is bound.
  glDisable(GL_VERTEX_SHADER_EXT);
  glBindVertexShaderEXT(0);
  glDeleteVertexShaderEXT(name);
  ASSERT_EQ(TakeError(), GLenum{GL_NO_ERROR});
  EXPECT_EQ(references(current), held - 1);
  EXPECT_EQ(VertexProgram(), current);
}

// A symbol that no operation reads has no register: a value given to it changes none of the constants in use.
TEST_F(G4ShaderBinding, AValueOfASymbolThatNoOperationReadsChangesNoConstant) {
  glBindVertexShaderEXT(glGenVertexShadersEXT(1));
  glBeginVertexShaderEXT();
  const GLuint position = glBindParameterEXT(GL_CURRENT_VERTEX_EXT);
  const GLuint offset = glGenSymbolsEXT(GL_VECTOR_EXT, GL_LOCAL_CONSTANT_EXT, GL_FULL_RANGE_EXT, 1);
  const GLfloat first[4] = {1, 2, 3, 0};
  glSetLocalConstantEXT(offset, GL_FLOAT, first);
  const GLuint spare = glGenSymbolsEXT(GL_VECTOR_EXT, GL_INVARIANT_EXT, GL_FULL_RANGE_EXT, 1);
  glSetInvariantEXT(spare, GL_FLOAT, first);
  const GLuint moved = glGenSymbolsEXT(GL_VECTOR_EXT, GL_LOCAL_EXT, GL_FULL_RANGE_EXT, 1);
  glShaderOp2EXT(GL_OP_ADD_EXT, moved, position, offset);
  glShaderOp1EXT(GL_OP_MOV_EXT, GL_OUTPUT_VERTEX_EXT, moved);
  glEndVertexShaderEXT();
  glEnable(GL_VERTEX_SHADER_EXT);
  ASSERT_EQ(TakeError(), GLenum{GL_NO_ERROR});
  RunHook(VertexShaderPart::kAll);
  ASSERT_THAT(VertexConstant(0), ElementsAre(1, 2, 3, 0));

  const GLfloat nines[4] = {9, 9, 9, 9};
  glSetInvariantEXT(spare, GL_FLOAT, nines);
  RunHook(VertexShaderPart::kConstants);
  EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});
  EXPECT_THAT(VertexConstant(0), ElementsAre(1, 2, 3, 0));
}

// Under a shader the units whose coordinates it writes are sampled, and no other; the flush of the transform state
// sends the shader's new constants.
TEST_F(G4ShaderBinding, AShadersWrittenCoordinatesChooseTheSampledUnitsAndAFlushSendsItsConstants) {
  for (uint32_t unit = 0; unit < 2; ++unit) {
    glActiveTextureARB(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, 5 + unit);
    const GLubyte texel[4] = {255, 128, 64, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glEnable(GL_TEXTURE_2D);
    SwResolveUnitTexture(ctx(), unit);
  }
  glBindVertexShaderEXT(glGenVertexShadersEXT(1));
  glBeginVertexShaderEXT();
  const GLuint position = glBindParameterEXT(GL_CURRENT_VERTEX_EXT);
  const GLuint scale = glGenSymbolsEXT(GL_VECTOR_EXT, GL_INVARIANT_EXT, GL_FULL_RANGE_EXT, 1);
  const GLfloat one[4] = {1, 1, 1, 1};
  glSetInvariantEXT(scale, GL_FLOAT, one);
  glShaderOp2EXT(GL_OP_MUL_EXT, GL_OUTPUT_VERTEX_EXT, position, scale);
  glShaderOp1EXT(GL_OP_MOV_EXT, GL_OUTPUT_TEXTURE_COORD0_EXT + 1, position);
  glEndVertexShaderEXT();
  glEnable(GL_VERTEX_SHADER_EXT);
  ASSERT_EQ(TakeError(), GLenum{GL_NO_ERROR});
  RunHook(VertexShaderPart::kAll);

  G4SelectPixelProgram(ctx());
  const PixelProgramEntry* entry = State().currentPixelProgram;
  ASSERT_NE(entry, nullptr);
  const Words words(entry->words, entry->words + entry->wordCount);
  const Words sampleUnit1{0x10054, 0x40001, 0x4C0001, 0x603210}, sampleUnit0{0x54, 0x40000, 0x4C0000};
  EXPECT_NE(std::search(words.begin(), words.end(), sampleUnit1.begin(), sampleUnit1.end()), words.end());
  EXPECT_EQ(std::search(words.begin(), words.end(), sampleUnit0.begin(), sampleUnit0.end()), words.end());

  const GLfloat three[4] = {3, 3, 3, 1};
  glSetInvariantEXT(scale, GL_FLOAT, three);
  G4FlushTclState(ctx());
  EXPECT_THAT(VertexConstant(0), ElementsAre(3, 3, 3, 1));
}

}  // namespace
}  // namespace zrv::test
