/*
 * Carries requests from a test to the display driver and runs the simulated desktop around them.
 * Packet wraps a payload in a header and hands it to Escape, and the helpers for clients, pools
 * and surfaces build on Packet and check its status. Start must come first, because escapes are
 * sent from the process it enters.
 */
#include "tests/kernel/display/display_fixture.h"

namespace zrv::test {

// Opens and deletes a device context for each call, so no context state passes from one escape to
// the next.
int Channel::Escape(int code, const Bytes& input, void* output, size_t outputSize) const {
  const HDC dc = CreateDCA(nullptr, "\\\\.\\display1", nullptr, nullptr);
  const int result = ExtEscape(dc, code, input.size(), reinterpret_cast<const char*>(input.data()), outputSize,
                               static_cast<char*>(output));
  DeleteDC(dc);
  return result;
}

int Channel::Packet(uint32_t function, const Bytes& payload, void* reply, size_t replySize) const {
  // The length in the header counts the header as well as the payload.
  const Bytes input = PackWithTail(
      EscapePacketHeader{static_cast<uint32_t>(sizeof(EscapePacketHeader) + payload.size()), function}, payload);
  return Escape(ZRV_ESCAPE_PACKET, input, reply, replySize);
}

uint32_t Channel::CreateClient() const {
  uint32_t client = 0;
  EXPECT_EQ(Qbx(ZRV_PKT_QBX_CREATE_CONTEXT, Pack(0), client), KIF_STATUS_OK);
  return client;
}

uint32_t Channel::OpenPool() const {
  QbxPoolRecord record;
  EXPECT_EQ(Update(FindMemoryService(MemoryService::kOpenPool)->packet, record), KIF_STATUS_OK);
  return record.heap;
}

BlockReply Channel::Primary() const {
  BlockReply reply;
  EXPECT_EQ(Memory(MemoryService::kQueryBlock, BlockRequest{.handle = kPrimarySurfaceHandle}, &reply), KIF_STATUS_OK);
  return reply;
}

FreeMemoryReply Channel::FreeMemory() const {
  FreeMemoryReply reply;
  EXPECT_EQ(Qbx(FindMemoryService(MemoryService::kFreeMemory)->packet, Pack(FreeMemoryRequest{}), reply),
            KIF_STATUS_OK);
  return reply;
}

SubmissionRecord Channel::Prepare(uint32_t client, const std::vector<uint32_t>& words) const {
  const auto bytes = static_cast<uint32_t>(words.size() * sizeof(uint32_t));
  SubmissionRecord record{.client = client, .bytes = bytes};
  // Throws instead of only recording a failure, because without a buffer there is no address to
  // copy the words to.
  if (const QbxStatus status = Update(ZRV_PKT_QBX_ACQUIRE_BUFFER, record); status != KIF_STATUS_OK) {
    throw std::runtime_error("no command buffer: " + sim::Hex(status));
  }
  std::ranges::copy(words, record.cpuAddress.Get());
  // Submission starts from a fresh record that carries over only the granted handle, the address
  // and the length.
  return {.flags = SubmissionRecord::kClipToWindow | SubmissionRecord::kReportWindowMoves,
          .client = client,
          .handle = record.grantedHandle,
          .bytes = bytes,
          .gpuAddress = record.gpuAddress};
}

std::vector<uint32_t> FillPackets(const BlockReply& surface, const RECT& area, uint32_t colour) {
  // Packs y above x, so (5, 3) becomes 0x30005. Coordinates must lie between 0 and 65535, or x
  // would spill into y.
  const auto point = [](LONG x, LONG y) { return static_cast<uint32_t>(y << 16 | x); };
  // clang-format off
  return {0x10501, surface.gpuAddress, surface.pitch, 0x5C0, 0, 0x51F, colour, 0x51B, 0x52F036DA,
          0xC0011100, point(area.left, area.top), point(area.right, area.bottom)};
  // clang-format on
}

// The machine is built first, since the thread enters a process that belongs to it.
void DisplayTest::Start() { thread_.emplace(machine.emplace(config).CreateProcess()); }

void DisplayTest::TearDown() {
  // Leaves the process before the machine shuts down. The machine is absent if Start was never
  // called or a test has already cleared it.
  thread_.reset();
  if (machine) {
    EXPECT_THAT(machine->ShutDown(), testing::IsEmpty());
  }
}

sim::Process& DisplayTest::InAnotherProcess(std::function<void()> body) {
  sim::Process& process = machine->CreateProcess("other.exe");
  process.Run(std::move(body));
  return process;
}

HWND DisplayTest::NewWindow(int x, int y, int width, int height) {
  const WNDCLASSA windowClass{.lpfnWndProc = DefWindowProcA, .lpszClassName = "plain"};
  // The result is ignored, so a further window can be made when the class is already registered.
  RegisterClassA(&windowClass);
  return CreateWindowExA(0, "plain", "", WS_POPUP | WS_VISIBLE, x, y, width, height, nullptr, nullptr, nullptr,
                         nullptr);
}

}  // namespace zrv::test
