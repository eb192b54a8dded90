// A real context for tests of zrvogl's generic code, without a display driver or a hardware layer. Link zrvogl_static;
// gl* calls, those of extensions included, reach the context through the driver's own entry stubs.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "opengl/base/current_context.h"
#include "opengl/frontend/context_description.h"
#include "opengl/frontend/context_lifecycle.h"
#include "opengl/frontend/entry_stubs.h"
#include "opengl/kernel/drawable/drawable.h"
#include "platform/machine/machine.h"

namespace zrv::test {

// Double-buffered 8888 colour with 24 depth bits, 8 stencil bits and an accumulation buffer.
gl::DrawableFormat UsualFormat();

// A context with every setting at its default, on a drawable whose buffers are linear and lie in host memory.
class BareContext {
 public:
  static constexpr int kDefaultSize = 100;

  static gl::ContextDescription UsualDescription();

  // The context is current afterwards, unless memory ran out.
  explicit BareContext(const gl::ContextDescription& description = UsualDescription(), int width = kDefaultSize,
                       int height = kDefaultSize);
  ~BareContext();

  bool IsValid() const { return context_ != nullptr; }
  void MakeCurrent() { gl::IcdSetCurrentContext(context_.get()); }
  gl::GlContext& context() { return *context_; }
  gl::Drawable& drawable() { return *drawable_; }

 private:
  void SetUpBuffers();
  void SetUpBuffer(gl::DrawableBuffer& buffer, int bitsPerPixel, gl::SurfaceFormat format);

  std::unique_ptr<gl::Drawable> drawable_ = std::make_unique<gl::Drawable>();
  std::vector<std::vector<std::byte>> pixels_;
  gl::OwnedContext context_;
};

// Runs the test on a thread of a process of a machine without drivers, with a BareContext current.
class GlTest : public ::testing::Test {
 protected:
  GlTest() : GlTest(WithoutDrivers()) {}
  // On a machine whose card is of that generation, for a test that gives the card what the context wrote.
  explicit GlTest(sim::Generation generation) : GlTest(WithoutDrivers(generation)) {}

  // Starts again with another format, generation, settings or size.
  void Recreate(const gl::ContextDescription& description, int width = BareContext::kDefaultSize,
                int height = BareContext::kDefaultSize) {
    bare_.reset();
    bare_.emplace(description, width, height);
  }

  gl::GlContext& ctx() { return bare_->context(); }
  gl::Drawable& drawable() { return bare_->drawable(); }
  sim::Machine& machine() { return machine_; }

  // As glGetError, but also between glBegin and glEnd.
  GLenum TakeError() { return std::exchange(ctx().PendingGlError, GL_NO_ERROR); }

 private:
  explicit GlTest(const sim::MachineConfig& config) : machine_(config) { bare_.emplace(); }
  static sim::MachineConfig WithoutDrivers();
  static sim::MachineConfig WithoutDrivers(sim::Generation generation);

  sim::Machine machine_;
  sim::Thread thread_{machine_.CreateProcess()};
  std::optional<BareContext> bare_;
};

}  // namespace zrv::test
