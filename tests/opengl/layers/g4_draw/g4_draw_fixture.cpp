#include "tests/opengl/layers/g4_draw/g4_draw_fixture.h"

#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/frontend/hardware_layers.h"
#include "opengl/frontend/services/context_settings.h"
#include "opengl/frontend/services/settings.h"
#include "opengl/kernel/device/command_buffer.h"
#include "opengl/kernel/device/video_memory.h"
#include "opengl/layers/g4/context/attach.h"
#include "opengl/shading/fixed/cache.h"
#include "opengl/state/layer_procs.h"
#include "platform/adapter/adapter.h"

namespace zrv::test {
namespace {

using namespace gl;

constexpr HardwareLayer kFourthGeneration{G4GetContextSize, G4GetTextureDataSize, G4AttachContext,
                                          [](Drawable& drawable) { static_cast<void>(G4InitDrawable(drawable)); }};

constexpr uint32_t kDrawOpcode = 0x36;
constexpr uint32_t kBoardMemoryBytes = 64u << 20;

}  // namespace

void G4Draw::SetUp() {
  Start();
  machine().adapter().drawEngine().Watch([this](const sim::Draw& draw) { draws_.push_back(draw); });
  host_.emplace();
  ASSERT_TRUE(host_->IsValid());
  const HDC dc = GetDC(OpenWindow({40, 30, 140, 110}));

  ContextDescription description = BareContext::UsualDescription();
  description.settings = IcdReadContextSettings(IcdGetAdapterOpenGLKey(dc));
  description.generation = 4;
  description.layer = &kFourthGeneration;
  context_ = IcdConstructContext(description);
  ASSERT_NE(context_, nullptr);
  KifResetSubmitState(ctx());
  ASSERT_TRUE(KifOpenContextDevice(ctx(), dc));
  ASSERT_TRUE(KifOpenSharedMemory(ctx()));
  ctx().drawable = ctx().readDrawable = &host_->drawable();
  ctx().drawable->adapter.memorySize = kBoardMemoryBytes;  // What object buffers are budgeted from.
  IcdSetCurrentContext(context_.get());
  ProgRetainFixedFunctionCache();
  ASSERT_TRUE(IcdInitContextState(ctx()));
  IcdEnterDrawable(ctx());
  ASSERT_TRUE(KifInitCommandBuffer(ctx()));
  ctx().layer->UpdateDrawSurface(ctx());
  ctx().layer->EmitFullState(ctx());
  KifFlushCommandBuffer(ctx());
  static_cast<void>(Drawn());
}

void G4Draw::TearDown() {
  if (context_) {
    KifFlushCommandBuffer(ctx());
    IcdSetCurrentContext(nullptr);
    context_.reset();
    ProgReleaseFixedFunctionCache();
  }
  host_.reset();
  DriverTest::TearDown();
}

std::vector<sim::Draw> G4Draw::Drawn() {
  glFinish();
  std::vector<sim::Draw> fresh(draws_.begin() + static_cast<ptrdiff_t>(taken_), draws_.end());
  taken_ = draws_.size();
  return fresh;
}

std::vector<Words> G4Draw::DrawPackets() const {
  std::vector<Words> packets;
  for (const std::vector<uint32_t>& buffer : executed) {
    for (size_t at = 0; at < buffer.size();) {
      const uint32_t header = buffer[at];
      const uint32_t kind = header >> 30;
      if (kind == 2) {
        ++at;
        continue;
      }
      const uint32_t count = ((header >> 16) & 0x3FFF) + 1;
      if (kind == 3 && ((header >> 8) & 0xFF) == kDrawOpcode && at + 1 + count <= buffer.size()) {
        packets.emplace_back(buffer.begin() + static_cast<ptrdiff_t>(at),
                             buffer.begin() + static_cast<ptrdiff_t>(at + 1 + count));
      }
      at += 1 + count;
    }
  }
  return packets;
}

std::vector<std::vector<Vector>> G4Draw::Primitives(const std::vector<sim::Draw>& draws) {
  std::vector<std::vector<Vector>> primitives;
  for (const sim::Draw& draw : draws) {
    for (const auto& primitive : draw.Primitives()) {
      std::vector<Vector>& positions = primitives.emplace_back();
      for (const sim::DrawVertex& vertex : primitive) positions.push_back(vertex.position);
    }
  }
  return primitives;
}

}  // namespace zrv::test
