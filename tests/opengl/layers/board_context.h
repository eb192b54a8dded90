// A context made on a board of one generation the way programs make one, so that it carries the layer the front end
// picks for that board; and, for tests that read what the layer writes, a stream of its own that is never submitted.
#pragma once

#include <gldrv.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "opengl/context/context.h"
#include "opengl/frontend/entry_stubs.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/services/settings.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/layer_procs.h"
#include "opengl/state/settings.h"
#include "tests/opengl/kernel/internals/driver_fixture.h"

namespace zrv::test {

class BoardContextTest : public DriverTest {
 protected:
  explicit BoardContextTest(sim::Generation generation) { config.adapter.generation = generation; }

  void TearDown() override {
    UseDriversStream();
    DriverTest::TearDown();
  }

  // Boots the machine, for a test that gives the driver settings before its first context.
  void Boot() {
    Start();
    started_ = true;
  }
  // Boots the machine, once, and makes a context current on a new window of that area.
  void OpenBoardContext(const gl::Rect& area = kArea) {
    if (!started_) Boot();
    UseDriversStream();
    ctx_ = &CreateContext(OpenWindow(area));
  }
  // The same with the first pixel format that `fits` takes.
  void OpenBoardContext(const std::function<bool(const PIXELFORMATDESCRIPTOR&)>& fits, const gl::Rect& area = kArea) {
    if (!started_) Boot();
    UseDriversStream();
    ctx_ = &CreateContext(OpenWindow(area), fits);
  }

  // After Boot: a value of the driver's settings, under the key that the front end reads it from, for the contexts
  // made from then on.
  using DriverTest::SetSetting;
  void SetSetting(const gl::Setting& setting, int32_t value) {
    std::string key = gl::IcdGetAdapterOpenGLKey(nullptr).c_str();
    if (setting.scope != gl::SettingScope::kPublic) key += "\\Private";
    machine().registry().Set(key, setting.name, sim::RegistryValue::Dword(static_cast<uint32_t>(value)));
  }

  gl::GlContext& ctx() { return *ctx_; }
  gl::Drawable& drawable() { return *ctx_->drawable; }
  // As glGetError, but also between glBegin and glEnd.
  GLenum TakeError() { return std::exchange(ctx().PendingGlError, GL_NO_ERROR); }

  // The packets go into a buffer that is never submitted, large enough that nothing flushes it.
  void UseOwnStream(size_t words) {
    UseDriversStream();
    gl::KifFlushCommandBuffer(ctx());
    gl::CommandCursor& cursor = *ctx().cursor;
    saved_ = Saved{&cursor, cursor};
    stream_.assign(words, 0);
    cursor.CommandBufferStart = cursor.CommandStateMark = cursor.CommandWritePointer = stream_.data();
    cursor.CommandBufferLimit = stream_.data() + stream_.size();
  }
  // The context writes into the driver's buffers again, as it was before the own stream; what the own stream holds is
  // left unsubmitted, and so are the patches recorded for its words.
  void UseDriversStream() {
    if (saved_.cursor == nullptr) return;
    if (ctx().layer->ResetPatchList) ctx().layer->ResetPatchList(ctx());
    *saved_.cursor = saved_.pointers;
    saved_ = {};
  }

  static constexpr gl::Rect kArea{40, 30, 140, 130};

 private:
  struct Saved {
    gl::CommandCursor* cursor = nullptr;
    gl::CommandCursor pointers;
  };

  gl::GlContext* ctx_ = nullptr;
  bool started_ = false;
  std::vector<uint32_t> stream_;
  Saved saved_;
};

}  // namespace zrv::test
