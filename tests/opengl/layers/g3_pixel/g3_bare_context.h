// A third-generation context on a drawable in host memory, for the layer's writers that need only its state.
#pragma once

#include <vector>

#include "opengl/frontend/hardware_layers.h"
#include "opengl/layers/g3/state/attach.h"
#include "tests/opengl/layers/g3_pixel/packet_reader.h"
#include "tests/support/gl_fixture.h"

namespace zrv::test {

inline constexpr gl::HardwareLayer kThirdGenerationLayer{gl::G3GetContextSize, gl::G3GetTextureDataSize,
                                                         gl::G3AttachContext, gl::G3InitDrawable};

class G3BareTest : public GlTest {
 protected:
  void SetUp() override {
    gl::ContextDescription description = BareContext::UsualDescription();
    description.generation = 3;
    description.layer = &kThirdGenerationLayer;
    // The shaders' words are checked as the builders make them; the optimiser is turned on where it is tested.
    description.settings.vertexShaderPostOptimize = 0;
    Recreate(description);
    ASSERT_EQ(ctx().generation, 3);
  }

  // Runs a writer on a fresh buffer and reads back what it wrote.
  template <typename Writer>
  PacketLog Written(Writer writer) {
    words_.assign(1 << 14, 0xDEADBEEF);
    uint32_t* end = writer(words_.data());
    return PacketLog({words_.data(), end});
  }

  std::vector<uint32_t> words_;
};

}  // namespace zrv::test
