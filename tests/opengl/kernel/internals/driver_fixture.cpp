#include "tests/opengl/kernel/internals/driver_fixture.h"

#include "common/escape.h"
#include "opengl/base/current_context.h"
#include "opengl/kernel/device/device_heap.h"
#include "opengl/kernel/device/monitors.h"
#include "opengl/services/settings.h"
#include "opengl/state/device.h"
#include "opengl/state/linear_block.h"
#include "platform/win32/win32.h"

DLLEXPORT BOOL DllMain(HINSTANCE, DWORD reason, LPVOID);

namespace zrv::test {

using namespace gl;

void DriverTest::Start() {
  machine_.emplace(config);
  thread_.emplace(machine_->CreateProcess());
  machine_->win32().engine().FilterEscapes([this](const auto& call, const auto& deliver) {
    const std::optional<QbxStatus> answer = Intercept(call.code, call.input);
    return answer ? EncodeQbxResult(*answer) : deliver();
  });
  machine_->adapter().commandProcessor().Watch(
      [this](auto dwords) { executed.emplace_back(dwords.begin(), dwords.end()); });
  ASSERT_TRUE(DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr));

  const WNDCLASSA windowClass{.style = CS_OWNDC, .lpfnWndProc = DefWindowProcA, .lpszClassName = "Test"};
  RegisterClassA(&windowClass);
}

void DriverTest::TearDown() {
  if (!machine_) return;
  answers_.clear();
  StopAnswering();
  machine_->adapter().commandProcessor().Hold(false);
  EmptyLocalMemory();
  DllMain(nullptr, DLL_PROCESS_DETACH, nullptr);
  thread_.reset();
  EXPECT_THAT(machine_->ShutDown(), ::testing::IsEmpty());
}

std::optional<QbxStatus> DriverTest::Intercept(uint32_t escape, std::span<const char> input) {
  uint32_t function = escape;
  if (escape == ZRV_ESCAPE_PACKET) {
    function = LoadUnaligned<EscapePacketHeader>(input.data()).function;
    input = input.subspan(sizeof(EscapePacketHeader));
  }
  sent.push_back({function, {input.begin(), input.end()}});

  if (std::deque<QbxStatus>& queue = answers_[function]; !queue.empty()) {
    const QbxStatus status = queue.front();
    queue.pop_front();
    return status;
  }
  const auto standing = standingAnswers_.find(function);
  return standing != standingAnswers_.end() ? std::optional(standing->second) : std::nullopt;
}

void DriverTest::Answer(uint32_t function, std::initializer_list<QbxStatus> statuses) { answers_[function] = statuses; }

std::vector<uint32_t> DriverTest::SentFunctions() const {
  std::vector<uint32_t> functions;
  for (const Packet& packet : sent) functions.push_back(packet.function);
  return functions;
}

void DriverTest::SetSetting(const char* name, uint32_t value) {
  const std::string key = std::string(IcdGetAdapterOpenGLKey(nullptr).c_str()) + "\\Private";
  machine_->registry().Set(key, name, sim::RegistryValue::Dword(value));
}

HWND DriverTest::OpenWindow(const Rect& area) {
  return CreateWindowExA(0, "Test", "", WS_POPUP | WS_VISIBLE, area.left, area.top, area.Width(), area.Height(),
                         nullptr, nullptr, nullptr, nullptr);
}

GlContext& DriverTest::CreateContext(HWND window) {
  return CreateContext(window, [](const PIXELFORMATDESCRIPTOR& descriptor) {
    return descriptor.cStencilBits != 0 && descriptor.cAccumBits != 0;
  });
}

GlContext& DriverTest::CreateContext(HWND window, const std::function<bool(const PIXELFORMATDESCRIPTOR&)>& fits) {
  const HDC dc = GetDC(window);
  PIXELFORMATDESCRIPTOR descriptor{};
  int format = 0;
  while (DrvDescribePixelFormat(dc, ++format, sizeof descriptor, &descriptor) != 0) {
    const bool plainSwap = (descriptor.dwFlags & (PFD_DOUBLEBUFFER | PFD_SWAP_COPY)) == PFD_DOUBLEBUFFER;
    if (plainSwap && fits(descriptor)) break;
  }
  if (!DrvSetPixelFormat(dc, format) || DrvSetContext(dc, DrvCreateContext(dc), nullptr) == nullptr) {
    throw std::runtime_error("No context could be made current");
  }
  sent.clear();
  executed.clear();
  return CurrentContext();
}

uint32_t DriverTest::FreeLocalBytes(KifDevice& device) {
  const FreeMemoryRequest request{.heap = device.heap.handle};
  FreeMemoryReply reply;
  device.qbx.CallMemoryService(device.firstDc, MemoryService::kFreeMemory, &request, &reply);
  return reply.localFreeBytes;
}

void DriverTest::FillLocalMemory(uint32_t spareBytes) {
  if (filler_ == nullptr) filler_ = KifOpenPrivateDevice(OwnedDc(KifCreateDisplayDc()).Get());
  LinearBlock spare{.size = spareBytes};
  ASSERT_TRUE(spareBytes == 0 || KifAllocLinearVideoMemory(*filler_, spare));
  for (LinearBlock block{.size = 1u << 28}; block.size >= 4096;) {
    if (!KifAllocLinearVideoMemory(*filler_, block)) block.size /= 2;
  }
  KifFreeSurfaceByHandle(*filler_, spare);
}

void DriverTest::EmptyLocalMemory() { KifClosePrivateDevice(std::exchange(filler_, nullptr)); }

}  // namespace zrv::test
