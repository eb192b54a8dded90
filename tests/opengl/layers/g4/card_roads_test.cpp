// The fourth generation's clears, fills and draws on the card: the layer's procedures and state hooks write their sets
// and vertices into the command stream, the card runs it with the library's blocks in its own video memory, and the
// pixels it leaves are those of the same request on the processor.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "opengl/base/surface_description.h"
#include "opengl/context/context.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/common/data_buffer.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/g4/g4_context.h"
#include "opengl/layers/g4/pixel/clears.h"
#include "opengl/layers/g4/state/state_hooks.h"
#include "opengl/layers/g4/state/state_words.h"
#include "opengl/layers/g4/state/surface_hooks.h"
#include "opengl/layers/g4/surface/address.h"
#include "opengl/layers/g4/surface/blit_sets.h"
#include "opengl/layers/g4/surface/blits.h"
#include "opengl/layers/g4/surface/processor_copy.h"
#include "opengl/lwp/library/device.h"
#include "opengl/lwp/library/state_set.h"
#include "opengl/lwp/lwp.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/layer_procs.h"
#include "platform/adapter/adapter.h"
#include "platform/win32/base/file_store.h"
#include "platform/win32/win32.h"
#include "tests/pictures/known_fields.h"
#include "tests/support/gl_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;

constexpr int kSide = BareContext::kDefaultSize;
constexpr uint32_t kRingDwordsLog2 = 14;
constexpr uint32_t kColourFormat8888 = 0x2007;
constexpr uint32_t kDepth24Stencil8 = 0x3002;
constexpr uint32_t kTrianglesCode = 4;

// At most this share of pixels may differ by more than 3 in a channel: the two rasterisers may part at an edge.
double ShareDiffering(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  size_t differing = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    for (int shift : {0, 8, 16, 24}) {
      if (std::abs(int(a[i] >> shift & 0xFF) - int(b[i] >> shift & 0xFF)) > 3) {
        ++differing;
        break;
      }
    }
  }
  return static_cast<double>(differing) / static_cast<double>(a.size());
}

class G4CardRoads : public GlTest {
 public:
  G4CardRoads() : GlTest(sim::Generation::kG4) {}

  void SetUp() override {
    StartRing();
    UseOwnStream();
    lwp_ = LwpCreateContext(nullptr, Record(), LWP_CLIENT_VERSION);
    ASSERT_NE(lwp_, nullptr);
    state_.lwpClient = {lwp_, &kLwpLibrary};
    colour_ = Carve(4 * kSide * kSide);
    depth_ = Carve(4 * kSide * kSide);
    state_.colorBaseAddress = CardAddress(colour_);
    state_.colorFormat = kColourFormat8888;
    state_.colorPitch = state_.colorHeight = kSide;
    state_.colorSurfaceFlag = 0;  // The carved surfaces are linear.
    state_.renderTargetCount = 1;
    state_.depthBaseAddress = CardAddress(depth_);
    state_.depthFormat = kDepth24Stencil8;
    ASSERT_TRUE(G4BuildFillStateSet(state_.lwpClient, state_.fill, kSide, kSide));
    const size_t dataBytes = 64 * 1024;
    LayerDataBuffer& data = state_.data->buffer;
    data.base = data.write = reinterpret_cast<uint32_t*>(Carve(dataBytes));
    data.end = data.base + dataBytes / 4;
    data.deviceAddress = CardAddress(reinterpret_cast<std::byte*>(data.base));
    previousState_ = std::exchange(ctx().layerState, static_cast<HwLayerState*>(&state_));
    previousReserve_ = std::exchange(ctx().layer->ReserveCommandSpace, ReserveData);
  }

  void TearDown() override {
    ctx().layer->ReserveCommandSpace = previousReserve_;
    ctx().layerState = previousState_;
    G4ReleaseBlitSet(state_.lwpClient, state_.fill);
    G4ReleaseBlitSet(state_.lwpClient, state_.drawableCopy);
    if (state_.stateSet != nullptr) LwpDestroyStateSet(lwp_, state_.stateSet);
    EXPECT_EQ(LwpDestroyContext(lwp_), LWP_OK);
  }

  using GlTest::ctx;
  using GlTest::machine;

  // Runs what the layer wrote since the last submission on the card.
  void Submit() {
    CommandCursor& cursor = *ctx().cursor;
    const std::span<const uint32_t> words(cursor.CommandStateMark, cursor.CommandWritePointer);
    cursor.CommandStateMark = cursor.CommandWritePointer;
    const uint32_t size = 1u << kRingDwordsLog2;
    ASSERT_LT(words.size(), size);
    uint32_t write = chip().Read(kWriteOffset);
    for (uint32_t word : words) {
      std::memcpy(&chip().VideoMemory()[4 * write], &word, 4);
      write = (write + 1) % size;
    }
    chip().Write(kWriteOffset, write);
  }

  // The card's picture, as words of its colour surface, and the processor's of the same request.
  std::vector<uint32_t> CardColour() const { return Words(colour_); }
  // The card's colour word of pixel (x, y), found through `addressing`.
  uint32_t CardColourAt(uint32_t x, uint32_t y, const G4AddressState& addressing) const {
    uint32_t word = 0;
    std::memcpy(&word, colour_ + G4GetSurfaceAddress(x, y, addressing), sizeof word);
    return word;
  }
  void MarkColourTiled() { state_.colorSurfaceFlag = 1; }
  std::vector<uint32_t> CardDepth() const { return Words(depth_); }
  std::vector<uint32_t> ProcessorColour() { return Words(*drawable().backLeft); }
  std::vector<uint32_t> ProcessorDepth() { return Words(*drawable().depth); }

  // Stencil in the top byte exactly; the processor truncates a clear's depth where the card rounds it.
  void ExpectTheDepthsAgree() {
    const std::vector<uint32_t> card = CardDepth(), processor = ProcessorDepth();
    for (size_t i = 0; i < card.size(); ++i) {
      const int64_t apart = int64_t{card[i] & 0xFFFFFF} - int64_t{processor[i] & 0xFFFFFF};
      if (card[i] >> 24 == processor[i] >> 24 && apart >= -1 && apart <= 1) continue;
      ADD_FAILURE() << "at " << i % kSide << ", " << i / kSide << " the card has " << std::hex << card[i]
                    << " and the processor " << processor[i];
      return;
    }
  }

  struct Vertex {
    std::array<float, 4> position;  // In clip space.
    std::array<float, 4> colour;
  };

  // Draws triangles through the context's main set, with the state that the layer's hooks give it from GL's, the
  // fill set's programs (position and colour, passed on) and its targets in the card's memory.
  void DrawOnCard(const std::vector<Vertex>& vertices, uint32_t primitiveCode = kTrianglesCode) {
    if (state_.stateSet == nullptr) {
      state_.stateSet = LwpCreateStateSet(lwp_, g4::kMainSetKind);
      ASSERT_NE(state_.stateSet, nullptr);
      G4InitStateSet(ctx());
    }
    for (auto update :
         {G4UpdateDepthState, G4UpdateAlphaTest, G4UpdateBlendState, G4UpdateStencilState, G4UpdateColorMask,
          G4UpdateCullState, G4UpdatePolygonState, G4UpdatePointState, G4UpdateLineState, G4UpdateRenderTarget}) {
      update(ctx());
    }
    LwpStateSet& set = *state_.stateSet;
    const auto put = [&](uint32_t w, uint32_t value) { G4SetStateWord(set, w, value); };
    put(lwp_word::kColorAddress, CardAddress(colour_));
    put(lwp_word::kColorFormat, kColourFormat8888);
    put(lwp_word::kDepthAddress, CardAddress(depth_));
    put(lwp_word::kDepthFormat, kDepth24Stencil8);
    put(lwp_word::kVertexProgram, state_.fill.vertexProgram);
    put(lwp_word::kPixelProgram, state_.fill.pixelProgram);
    constexpr uint32_t kStride = 32;
    const auto bytes = static_cast<uint32_t>(kStride * vertices.size());
    LayerDataBuffer& data = *state_.data->current;
    const uint32_t address = data.DeviceAddressOf(data.write);
    for (const Vertex& vertex : vertices) {
      for (float value : vertex.position) *data.write++ = std::bit_cast<uint32_t>(value);
      for (float value : vertex.colour) *data.write++ = std::bit_cast<uint32_t>(value);
    }
    for (uint32_t k = 0; k < 2; ++k) {
      const uint32_t base = lwp_word::Stream(k);
      for (const auto& [field, value] : {std::pair{lwp_stream_word::kEnable, 1u},
                                         {lwp_stream_word::kAddress, address + 16 * k},
                                         {lwp_stream_word::kOffset, 0u},
                                         {lwp_stream_word::kStride, kStride},
                                         {lwp_stream_word::kType, lwp_stream_word::kFloatType},
                                         {lwp_stream_word::kComponents, 4u},
                                         {lwp_stream_word::kSigned, 1u},
                                         {lwp_stream_word::kFetch, 0u},
                                         {lwp_stream_word::kSize, bytes}}) {
        put(base + field, value);
      }
    }
    ASSERT_EQ(LwpEmitStateSet(lwp_, &set), LWP_OK);
    uint32_t*& out = ctx().cursor->CommandWritePointer;
    *out++ = g4::kDrawPacket;
    *out++ = g4::DrawWord(static_cast<uint32_t>(vertices.size()), primitiveCode);
    Submit();
  }

  static void DrawOnProcessor(const std::vector<Vertex>& vertices, GLenum mode = GL_TRIANGLES) {
    glBegin(mode);
    for (const Vertex& vertex : vertices) {
      glColor4fv(vertex.colour.data());
      glVertex4fv(vertex.position.data());
    }
    glEnd();
  }

  // Does the same on the processor, with the context's own procedures.
  template <typename Draw>
  void OnProcessor(Draw draw) {
    ctx().layerState = previousState_;
    ctx().layer->ReserveCommandSpace = previousReserve_;
    draw();
    ctx().layerState = &state_;
    ctx().layer->ReserveCommandSpace = ReserveData;
  }

  sim::Chip& chip() { return machine().adapter().chip(); }
  std::byte* Colour() const { return colour_; }
  G4ContextState& Layer() { return state_; }

  // The stream's card address is where the next submission puts it in the ring, for the packets that point into it.
  void AlignStreamWithRing() {
    const CommandCursor& cursor = *ctx().cursor;
    const uint32_t write = chip().Read(kWriteOffset);
    ASSERT_LT(write + (1u << 12), 1u << kRingDwordsLog2) << "the next submission would wrap";
    ctx().commands->CommandBufferGpuAddress =
        chip().VideoMemoryBase() + 4 * write -
        4 * static_cast<uint32_t>(cursor.CommandStateMark - cursor.CommandBufferStart);
  }

 private:
  static constexpr uint32_t kRingBase = 0x1C0, kRingSizeLog2 = 0x1C1, kWriteOffset = 0x1C5, kEnable = 0x1D0;
  static constexpr size_t kFirstFree = 1 << 20;  // Video memory past the ring.

 public:
  void StartRing() {
    chip().Write(kRingBase, chip().VideoMemoryBase());
    chip().Write(kRingSizeLog2, kRingDwordsLog2);
    chip().Write(kEnable, 1);
  }

  void UseOwnStream() {
    CommandBufferState& commands = *ctx().commands;
    CommandCursor& cursor = *ctx().cursor;
    stream_.assign(1 << 16, 0);
    cursor.CommandBufferStart = cursor.CommandStateMark = cursor.CommandWritePointer = stream_.data();
    cursor.CommandBufferLimit = stream_.data() + stream_.size();
    commands.KernelCommandBuffer = commands.LayerBufferInKernel = commands.BufferSurfaceValid = true;
  }

  // Zeroed video memory, aligned as the library's blocks and the textures want it.
  std::byte* Carve(size_t bytes) {
    constexpr size_t kAlignment = 4096;
    std::byte* at = reinterpret_cast<std::byte*>(chip().VideoMemory().data()) + next_;
    std::memset(at, 0, bytes);
    next_ = (next_ + bytes + kAlignment - 1) / kAlignment * kAlignment;
    return at;
  }
  uint32_t CardAddress(const std::byte* at) {
    return chip().VideoMemoryBase() +
           static_cast<uint32_t>(at - reinterpret_cast<std::byte*>(chip().VideoMemory().data()));
  }

 private:
  static std::vector<uint32_t> Words(const std::byte* at) {
    std::vector<uint32_t> words(kSide * kSide);
    std::memcpy(words.data(), at, 4 * words.size());
    return words;
  }
  static std::vector<uint32_t> Words(const DrawableBuffer& buffer) {
    std::vector<uint32_t> words(kSide * kSide);
    for (int y = 0; y < kSide; ++y) std::memcpy(&words[y * kSide], buffer.address + y * buffer.pitchBytes, 4 * kSide);
    return words;
  }

  static G4CardRoads& Of(void* data) { return *static_cast<G4CardRoads*>(data); }

  // The data area lies in video memory from its start; nothing here needs a fresh buffer.
  static uint32_t ReserveData(GlContext& ctx, uint32_t streamWords, uint32_t dataWords) {
    LayerDataBuffer& data = *G4(ctx).data->current;
    if (data.FreeDwords() < dataWords || ctx.cursor->FreeDwords() < streamWords) return 0;
    return data.DeviceAddressOf(data.write);
  }

  const LwpClientCallbacks& Record() {
    record_ = {
        .Version = LWP_CLIENT_VERSION,
        .ChipFamily = 50,
        .ClientData = this,
        .Allocate = [](void*, size_t bytes) { return std::calloc(1, bytes); },
        .Free =
            [](void*, void* block) {
              std::free(block);
              return LWP_OK;
            },
        .AllocateVideoMemory =
            [](void* data, uint32_t bytes, uint32_t, LwpVideoMemoryRecord& block) {
              G4CardRoads& self = Of(data);
              block.cpuAddress = self.Carve(bytes);
              block.cardAddress = self.CardAddress(block.cpuAddress);
              block.handle = ++self.handles_;
              return LWP_OK;
            },
        .FreeVideoMemory = [](void*, const LwpVideoMemoryRecord&) { return LWP_OK; },
        .ReserveCommandSpace = [](void* data, uint32_t dwords) -> uint32_t* {
          const CommandCursor& cursor = *Of(data).ctx().cursor;
          return cursor.FreeDwords() >= dwords ? cursor.CommandWritePointer : nullptr;
        },
        .CommitCommandSpace =
            [](void* data, uint32_t dwords) {
              Of(data).ctx().cursor->CommandWritePointer += dwords;
              return true;
            },
        .WaitTimestamp = [](void*, Timestamp, bool) { return true; },
        .ReservedProc = [](void*) {},
        .QuerySetting =
            [](void* data, const char* name, uint32_t* value) {
              // With the setting on, the library writes every register block but the second inline.
              if (Of(data).inlineBlocks_ && std::string_view(name) == "LWPImmediatePacketFlagsEnable") *value = 1;
              return true;
            },
        .DebugMessage = [](void*, uint32_t, const char*, va_list) {},
        .LogToFile = [](void*, const char*, const char*, va_list) {},
    };
    return record_;
  }

  G4ContextState state_;
  LwpContext* lwp_ = nullptr;
  LwpClientCallbacks record_{};
  std::vector<uint32_t> stream_;
  size_t next_ = kFirstFree;
  uint32_t handles_ = 0;

 protected:
  bool inlineBlocks_ = false;

 private:
  std::byte* colour_ = nullptr;
  std::byte* depth_ = nullptr;
  void* previousState_ = nullptr;
  uint32_t (*previousReserve_)(GlContext&, uint32_t, uint32_t) = nullptr;
};

// Both roads first clear everything to one colour, depth and stencil, so that what a later request leaves shows.
void ClearEverything(G4CardRoads& test) {
  glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
  glClearDepth(0.75);
  glClearStencil(3);
  constexpr GLbitfield kAll = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
  G4ClearWithQuad(test.ctx(), kAll);
  test.Submit();
  test.OnProcessor([] { glClear(kAll); });
}

TEST_F(G4CardRoads, AClearOfEveryBufferLeavesWhatTheProcessorLeaves) {
  ClearEverything(*this);
  EXPECT_EQ(CardColour(), ProcessorColour());
  ExpectTheDepthsAgree();
  EXPECT_NE(CardColour()[0], 0u);
  ExpectKnownFields(machine().adapter().drawEngine().GetTotals());
}

// A scissored clear of colour through a mask, of depth alone, and of stencil through its write mask.
TEST_F(G4CardRoads, AScissoredAndMaskedClearKeepsWhatItMustKeep) {
  ClearEverything(*this);
  glEnable(GL_SCISSOR_TEST);
  glScissor(10, 20, 30, 40);
  glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
  glClearColor(1.0f, 0.0f, 0.0f, 0.0f);
  glClearDepth(0.125);
  glClearStencil(0xA5);
  glStencilMask(0x0F);
  struct Request {
    const char* name;
    GLbitfield mask;
  };
  for (const Request& request : {Request{"colour", GL_COLOR_BUFFER_BIT}, Request{"depth", GL_DEPTH_BUFFER_BIT},
                                 Request{"stencil", GL_STENCIL_BUFFER_BIT}}) {
    SCOPED_TRACE(request.name);
    G4ClearWithQuad(ctx(), request.mask);
    Submit();
    OnProcessor([&] { glClear(request.mask); });
    EXPECT_EQ(CardColour(), ProcessorColour());
    ExpectTheDepthsAgree();
  }
  EXPECT_NE(CardColour().front(), CardColour()[50 * kSide + 20]) << "the clear's box changed";
}

// A target marked tiled is drawn in the four-pipe tiles: read through them, it holds what the processor drew in rows.
// The box keeps within the whole tiles of the surface's rows.
TEST_F(G4CardRoads, ATiledTargetHoldsThePictureInItsTiles) {
  ClearEverything(*this);
  MarkColourTiled();
  glEnable(GL_SCISSOR_TEST);
  glScissor(8, 12, 60, 70);
  glClearColor(0.25f, 0.5f, 1.0f, 1.0f);
  G4ClearWithQuad(ctx(), GL_COLOR_BUFFER_BIT);
  Submit();
  OnProcessor([] { glClear(GL_COLOR_BUFFER_BIT); });
  const G4AddressState tiles = G4InitAddressState(kG4MemoryPipes, 4 * kG4PixelsPerTile, kSide, kSide, 1, 0);
  const std::vector<uint32_t> processor = ProcessorColour();
  const std::vector<uint32_t> linear = CardColour();
  int changed = 0;
  for (uint32_t y = 0; y < 96; ++y) {
    for (uint32_t x = 0; x < 96; ++x) {
      const size_t at = size_t{y} * kSide + x;
      if (processor[at] == ProcessorColour().front()) continue;  // Outside the box.
      EXPECT_EQ(CardColourAt(x, y, tiles), processor[at]) << "at " << x << ", " << y;
      changed += linear[at] != processor[at];
    }
  }
  EXPECT_GT(changed, 0) << "the tiles are not the rows";
}

// The colour-only clear leaves depth alone, as a colour clear on the processor does.
TEST_F(G4CardRoads, TheColourOnlyClearAndTheFillChangeOnlyColour) {
  ClearEverything(*this);
  glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
  G4Clear(ctx(), GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  Submit();
  OnProcessor([] { glClear(GL_DEPTH_BUFFER_BIT); });
  ExpectTheDepthsAgree();

  glEnable(GL_SCISSOR_TEST);
  glScissor(5, 60, 50, 25);
  const Rect box = HwScissorRect(ctx());
  glDisable(GL_SCISSOR_TEST);
  G4FillBufferRect(ctx(), *drawable().backLeft, drawable(), box, 0);
  Submit();
  OnProcessor([] {
    glEnable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
  });
  // The colour clear before it drew nothing on the card; the fill drew its box in the clear colour.
  std::vector<uint32_t> expected = ProcessorColour();
  const std::vector<uint32_t> card = CardColour();
  EXPECT_EQ(card, expected);
}

// A tiled source in the card's memory, placed by the layer's own addressing, whose pixels tell where they came from.
std::byte* TiledSource(G4CardRoads& test, int pitch) {
  std::byte* source = test.Carve(4 * pitch * pitch);
  const G4AddressState tiled = G4InitAddressState(4, 4 * 64, pitch, pitch, 1, 0);
  for (uint32_t y = 0; y < static_cast<uint32_t>(pitch); ++y) {
    for (uint32_t x = 0; x < static_cast<uint32_t>(pitch); ++x) {
      const uint32_t pixel = 0xFF000000 | (x * 2) << 16 | (y * 2) << 8 | ((x ^ y) & 0xFF);
      std::memcpy(source + G4GetSurfaceAddress(x, y, tiled), &pixel, 4);
    }
  }
  return source;
}

// The source's rectangle is the whole of its height, whose rows both copies count alike.
SurfaceDescription Describe(uint32_t address, int pitch, uint32_t tiling, Rect rect) {
  return {.address = address,
          .width = kSide,
          .height = kSide,
          .pitchBytes = 4 * pitch,
          .pitchPixels = pitch,
          .format = kSurfaceArgb8888,
          .tiling = tiling,
          .rect = rect};
}

// The processor's copy, into a drawable whose buffers are those surfaces.
std::vector<uint32_t> ProcessorCopy(G4CardRoads& test, std::byte* source, uint32_t sourceBytes,
                                    const SurfaceCopyRequest& request) {
  Drawable copying;
  const auto place = [&](DrawableBuffer& buffer, std::byte* at, uint32_t bytes) {
    buffer.Allocate = [](DrawableBuffer&, Drawable&, int32_t, int32_t, uint32_t) {
      return BufferAllocation::kAllocated;
    };
    buffer.base = buffer.address = at;
    buffer.gpuAddress = test.CardAddress(at);
    buffer.blockBytes = bytes;
  };
  place(*copying.backLeft, source, sourceBytes);
  place(*copying.frontLeft, test.Colour(), 4 * kSide * kSide);
  std::memset(test.Colour(), 0, 4 * kSide * kSide);
  EXPECT_TRUE(G4CopyDrawableRect(copying, request));
  return test.CardColour();
}

// A copy of a tiled surface into the colour surface: the card samples the source through the copy set's texture, the
// processor copies it pixel by pixel, and both leave the same pixels.
TEST_F(G4CardRoads, ASurfaceCopyReadsTheTiledSourceAsTheProcessorsCopyDoes) {
  constexpr int kPitch = 128;  // Tiled surfaces come in runs of 32 rows and columns.
  std::byte* source = TiledSource(*this, kPitch);
  const Rect whole{0, 0, kSide, kSide};
  const SurfaceCopyRequest request{Describe(CardAddress(source), kPitch, 1, whole),
                                   Describe(CardAddress(Colour()), kSide, 0, whole)};
  ASSERT_TRUE(G4EmitSurfaceCopy(ctx(), drawable(), request));
  Submit();
  const std::vector<uint32_t> card = CardColour();
  EXPECT_EQ(card, ProcessorCopy(*this, source, 4 * kPitch * kPitch, request));
  ExpectKnownFields(machine().adapter().drawEngine().GetTotals());
}

// The drawable copy's vertices travel in the command stream behind a skip packet, and its sampler reads a render
// surface; a part of the source lands at another place, as the processor's copy puts it.
TEST_F(G4CardRoads, ADrawableCopyLandsWhereTheProcessorsCopyPutsIt) {
  ASSERT_TRUE(G4BuildDrawableCopySet(Layer().lwpClient, Layer().drawableCopy));
  constexpr int kPitch = 128;
  std::byte* source = TiledSource(*this, kPitch);
  const SurfaceCopyRequest request{Describe(CardAddress(source), kPitch, 1, {8, 4, 40, 60}),
                                   Describe(CardAddress(Colour()), kSide, 0, {50, 30, 82, 86})};
  AlignStreamWithRing();
  ASSERT_TRUE(G4EmitDrawableCopy(ctx(), request));
  Submit();
  const std::vector<uint32_t> card = CardColour();
  EXPECT_EQ(card, ProcessorCopy(*this, source, 4 * kPitch * kPitch, request));
  EXPECT_NE(card[40 * kSide + 60], 0u);
  ExpectKnownFields(machine().adapter().drawEngine().GetTotals());
}

// The processor's copy names, in the error log, each surface that the card could not address, and copies it all the
// same: a tiled source of 100 rows and a linear destination of 400-byte rows.
TEST_F(G4CardRoads, TheProcessorsCopyLogsASurfaceTheCardCouldNotAddressAndCopiesItAllTheSame) {
  constexpr int kPitch = 128;
  std::byte* source = TiledSource(*this, kPitch);
  const Rect whole{0, 0, kSide, kSide};
  SurfaceCopyRequest request{Describe(CardAddress(source), kPitch, 1, whole),
                             Describe(CardAddress(Colour()), kSide, 0, whole)};
  sim::FileStore& files = machine().win32().files();
  files.TakeDebugOutput();
  const std::vector<uint32_t> copied = ProcessorCopy(*this, source, 4 * kPitch * kPitch, request);
  EXPECT_EQ(files.TakeDebugOutput(),
            "OGL ERR:Address error: height must be a multiple of 32\n"
            "OGL ERR:Address error: pitch must be multiple of 256 bytes for linear array\n");

  request.source.height = kPitch;
  EXPECT_EQ(ProcessorCopy(*this, source, 4 * kPitch * kPitch, request), copied);
  EXPECT_EQ(files.TakeDebugOutput(), "OGL ERR:Address error: pitch must be multiple of 256 bytes for linear array\n");
  EXPECT_NE(copied[40 * kSide + 60], 0u);
}

class G4CardRoadsInline : public G4CardRoads {
 protected:
  G4CardRoadsInline() { inlineBlocks_ = true; }
};

// Register blocks written one register at a time, and code loaded inline, draw as those loaded from video memory.
TEST_F(G4CardRoadsInline, BlocksWrittenInlineDrawAsThoseLoadedFromMemory) {
  ClearEverything(*this);
  EXPECT_EQ(CardColour(), ProcessorColour());
  ExpectTheDepthsAgree();
  EXPECT_NE(CardColour()[0], 0u);
}

namespace draws {

using Vertex = G4CardRoads::Vertex;

// A red triangle at the back, then a half-transparent green one in front that overlaps it and a blue one that faces
// away, each in its own depth.
const std::vector<Vertex> kScene{
    {{-0.8f, -0.8f, 0.5f, 1}, {1, 0, 0, 1}},         {{0.6f, -0.7f, 0.5f, 1}, {1, 0.2f, 0, 1}},
    {{-0.1f, 0.9f, 0.5f, 1}, {0.8f, 0, 0.2f, 1}},    {{-0.5f, 0.7f, -0.2f, 1}, {0, 1, 0, 0.5f}},
    {{-0.3f, -0.9f, -0.2f, 1}, {0, 0.6f, 0, 0.25f}}, {{0.9f, 0.1f, 0.8f, 1}, {0.2f, 1, 0.4f, 0.75f}},
    {{-0.9f, 0.0f, -0.5f, 1}, {0, 0, 1, 1}},         {{0.0f, 0.9f, -0.5f, 1}, {0, 0, 1, 1}},
    {{0.0f, -0.9f, -0.5f, 1}, {0, 0, 1, 1}},
};

struct State {
  const char* name;
  void (*set)();
};

const State kStates[] = {
    {"plain", [] {}},
    {"depth test",
     [] {
       glEnable(GL_DEPTH_TEST);
       glDepthFunc(GL_LESS);
     }},
    {"blending",
     [] {
       glEnable(GL_BLEND);
       glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
     }},
    {"culling",
     [] {
       glEnable(GL_CULL_FACE);
       glCullFace(GL_BACK);
     }},
    {"alpha test",
     [] {
       glEnable(GL_ALPHA_TEST);
       glAlphaFunc(GL_GREATER, 0.6f);
     }},
    {"colour mask", [] { glColorMask(GL_FALSE, GL_TRUE, GL_TRUE, GL_FALSE); }},
    {"logic op",
     [] {
       glEnable(GL_COLOR_LOGIC_OP);
       glLogicOp(GL_XOR);
     }},
    {"stencil",
     [] {
       glEnable(GL_STENCIL_TEST);
       glStencilFunc(GL_EQUAL, 3, 0xFF);
       glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
     }},
    {"scissor",
     [] {
       glEnable(GL_SCISSOR_TEST);
       glScissor(20, 10, 50, 60);
     }},
};

class EachState : public G4CardRoads, public ::testing::WithParamInterface<State> {};

// Each state drawn by the card gives the processor's picture; the stencil case draws twice, so that what the first
// draw wrote decides the second.
TEST_P(EachState, TheCardDrawsAsTheProcessorDoes) {
  ClearEverything(*this);
  GetParam().set();
  const int rounds = std::string_view(GetParam().name) == "stencil" ? 2 : 1;
  for (int round = 0; round < rounds; ++round) {
    DrawOnCard(kScene);
    OnProcessor([] { DrawOnProcessor(kScene); });
  }
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  EXPECT_LE(ShareDiffering(CardColour(), ProcessorColour()), 0.01);
  EXPECT_GT(ShareDiffering(CardColour(), std::vector<uint32_t>(kSide * kSide, CardColour().front())), 0.1)
      << "the triangles show";
  ExpectKnownFields(machine().adapter().drawEngine().GetTotals());
}

INSTANTIATE_TEST_SUITE_P(States, EachState, ::testing::ValuesIn(kStates), [](const auto& info) {
  std::string name = info.param.name;
  std::ranges::replace(name, ' ', '_');
  return name;
});

// Every primitive of the draw packet assembles as GL's of the same vertices: the strips' and fans' windings, the
// quads' second triangles, points of their size and lines of their width.
struct Mode {
  const char* name;
  GLenum mode;
  uint32_t code;
  bool stippled = false;
};

const Mode kModes[] = {
    {"points", GL_POINTS, 1},
    {"lines", GL_LINES, 2},
    {"line_strip", GL_LINE_STRIP, 3},
    {"line_loop", GL_LINE_LOOP, 12},
    {"stippled_lines", GL_LINES, 2, true},
    {"stippled_line_strip", GL_LINE_STRIP, 3, true},
    {"triangle_strip", GL_TRIANGLE_STRIP, 6},
    {"triangle_fan", GL_TRIANGLE_FAN, 5},
    {"quads", GL_QUADS, 13},
    {"quad_strip", GL_QUAD_STRIP, 14},
    {"polygon", GL_POLYGON, 15},
};

// Eight vertices on a circle, each of its own colour, in an order that makes every mode cover something: around it,
// or across it from side to side for a strip.
std::vector<Vertex> Ring(bool zigzag) {
  constexpr int kAround[] = {0, 1, 2, 3, 4, 5, 6, 7};
  constexpr int kAcross[] = {0, 1, 7, 2, 6, 3, 5, 4};
  std::vector<Vertex> ring;
  for (int i : zigzag ? kAcross : kAround) {
    const float angle = 0.785398f * static_cast<float>(i);
    ring.push_back({{0.85f * std::cos(angle), 0.85f * std::sin(angle), 0, 1},
                    {i & 1 ? 1.0f : 0.2f, i & 2 ? 1.0f : 0.3f, i & 4 ? 1.0f : 0.1f, 1}});
  }
  return ring;
}

class EachMode : public G4CardRoads, public ::testing::WithParamInterface<Mode> {};

TEST_P(EachMode, TheCardAssemblesAsTheProcessorDoes) {
  ClearEverything(*this);
  glPointSize(4);
  glLineWidth(3);
  if (GetParam().stippled) {
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(2, 0x3C5A);
  }
  glEnable(GL_CULL_FACE);  // Windings show: a triangle turned the wrong way would go.
  glCullFace(GL_BACK);
  const std::vector<Vertex> ring = Ring(GetParam().mode == GL_TRIANGLE_STRIP || GetParam().mode == GL_QUAD_STRIP);
  DrawOnCard(ring, GetParam().code);
  OnProcessor([&] { DrawOnProcessor(ring, GetParam().mode); });
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  EXPECT_LE(ShareDiffering(CardColour(), ProcessorColour()), 0.01);
  EXPECT_GT(ShareDiffering(CardColour(), std::vector<uint32_t>(kSide * kSide, CardColour().front())), 0.001)
      << "the primitives show";
  ExpectKnownFields(machine().adapter().drawEngine().GetTotals());
}

INSTANTIATE_TEST_SUITE_P(Modes, EachMode, ::testing::ValuesIn(kModes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace draws
}  // namespace
}  // namespace zrv::test
