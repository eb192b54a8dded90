// A bare context, with ways to define a list and to see what it is made of and what it does.
#pragma once

#include <gmock/gmock.h>

#include <functional>
#include <vector>

#include "opengl/base/driver.h"
#include "opengl/context/context.h"
#include "opengl/dlist/store/namespace.h"
#include "opengl/state/list_state.h"
#include "tests/support/gl_fixture.h"

namespace zrv::test {

using Commands = std::function<void()>;

class ListTest : public GlTest {
 protected:
  static constexpr int kSize = 32;

  // Every test starts in a fresh context of generation 1 with no capability bits set.
  ListTest() { Restart(); }
  // The driver record outlives the fixture, so bits left set here would reach the next test.
  ~ListTest() override { gl::Driver().Capabilities = 0; }

  // The capabilities are set before the context is recreated, so that it comes up under them.
  // Lists and hooks of the earlier context have to be set up again.
  void Restart(int generation = 1, uint32_t capabilities = 0) {
    gl::Driver().Capabilities = capabilities;
    gl::ContextDescription description = BareContext::UsualDescription();
    description.generation = generation;
    Recreate(description, kSize, kSize);
  }

  static void Define(GLuint name, const Commands& commands, GLenum mode = GL_COMPILE) {
    glNewList(name, mode);
    commands();
    glEndList();
  }

  gl::ListNamespace& space() { return *ctx().lists->listNamespace; }

  // The name must exist, because the result of Find is dereferenced unchecked. The pointers lead
  // into the list itself, so they are of use only until it is redefined or deleted.
  std::vector<const gl::ListRecord*> Records(GLuint name) {
    std::vector<const gl::ListRecord*> records;
    for (const gl::ListRecord& record : *space().lists.Find(name)) records.push_back(&record);
    return records;
  }

  std::vector<gl::ListOpcode> Opcodes(GLuint name) {
    std::vector<gl::ListOpcode> opcodes;
    for (const gl::ListRecord* record : Records(name)) opcodes.push_back(record->Opcode());
    return opcodes;
  }

  // The buffer has room for a matrix, since glGetFloatv writes as many values as the state has,
  // whatever count says.
  static std::vector<float> Get(GLenum pname, size_t count = 4) {
    std::vector<float> values(16);
    glGetFloatv(pname, values.data());
    values.resize(count);
    return values;
  }

  static std::vector<uint32_t> Pixels() {
    std::vector<uint32_t> pixels(kSize * kSize);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }

  // On leaving feedback mode glRenderMode returns the number of floats written, which trims the
  // buffer. The commands must fit in 200000 floats, because an overflow gives -1 instead of a
  // length.
  static std::vector<float> Feedback(const Commands& commands) {
    std::vector<float> buffer(200000);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    commands();
    buffer.resize(glRenderMode(GL_RENDER));
    return buffer;
  }

  // Defines a list that reports its name when it runs; Reports answers the names.
  static void DefineReporter(GLuint name, float report = 0) {
    Define(name, [=] { glPassThrough(report != 0 ? report : static_cast<float>(name)); });
  }
  // A pass-through takes two floats, a token and its value, so the names are at the odd indices.
  // This holds only while the commands draw nothing that feedback would report.
  static std::vector<float> Reports(const Commands& commands) {
    const std::vector<float> tokens = Feedback(commands);
    std::vector<float> names;
    for (size_t i = 1; i < tokens.size(); i += 2) names.push_back(tokens[i]);
    return names;
  }
};

}  // namespace zrv::test
