// A third-generation context of the layer on a drawable in host memory, with a command buffer of the kernel driver
// whose buffers a test reads as they go to the engine.
#pragma once

#include <cstring>
#include <optional>
#include <vector>

#include "opengl/frontend/hardware_layers.h"
#include "opengl/kernel/device/command_buffer.h"
#include "opengl/layers/g3/state/attach.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/layer_procs.h"
#include "tests/opengl/kernel/internals/driver_fixture.h"
#include "tests/opengl/layers/g3_pixel/packet_reader.h"
#include "tests/support/gl_fixture.h"

namespace zrv::test {

inline constexpr gl::HardwareLayer kThirdGeneration{gl::G3GetContextSize, gl::G3GetTextureDataSize, gl::G3AttachContext,
                                                    gl::G3InitDrawable};

class G3StreamTest : public DriverTest {
 protected:
  G3StreamTest() { config.adapter.generation = sim::Generation::kG3; }
  // A context of the layer on a drawable in host memory, with a command buffer of the kernel driver.
  void SetUp() override {
    gl::ContextDescription description = BareContext::UsualDescription();
    description.generation = 3;
    description.layer = &kThirdGeneration;
    Start();
    bare_.emplace(description);
    ASSERT_TRUE(bare_->IsValid());
    ctx = &bare_->context();
    gl::KifResetSubmitState(*ctx);
    ASSERT_TRUE(gl::KifInitCommandBuffer(*ctx));
    // Every buffer, as it goes to the engine.
    captured = &words_;
    ctx->layer->ParkOpenPrimitive = [](gl::GlContext& c) {
      captured->insert(captured->end(), static_cast<const uint32_t*>(c.commands->CommandStateMark),
                       static_cast<const uint32_t*>(c.commands->CommandWritePointer));
    };
  }
  void TearDown() override {
    captured = nullptr;
    if (bare_ && bare_->IsValid()) gl::KifReleaseContextCommandBuffer(*ctx);
    bare_.reset();
    DriverTest::TearDown();
  }

  // What a job writes into the stream, over as many buffers as it takes.
  template <typename Job>
  PacketLog Written(Job job) {
    gl::KifFlushCommandBuffer(*ctx);
    words_.clear();
    job();
    gl::KifFlushCommandBuffer(*ctx);
    return PacketLog(words_);
  }

  static std::vector<std::byte> Bytes(const std::vector<uint32_t>& words, size_t count) {
    std::vector<std::byte> bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    bytes.resize(count);
    return bytes;
  }

  static inline std::vector<uint32_t>* captured = nullptr;
  std::vector<uint32_t> words_;
  std::optional<BareContext> bare_;
  gl::GlContext* ctx = nullptr;
};

}  // namespace zrv::test
