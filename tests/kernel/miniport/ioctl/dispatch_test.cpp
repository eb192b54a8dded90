/*
 * Sends control requests to a simulated miniport and checks how it treats codes, callers, buffer
 * lengths and record contents. Three suites are plain aliases of RequestTest, while Replies adds
 * GiveBack so that a long sweep can undo what its requests took. A test changes config first if it
 * has to, then boots, and only then sends requests, because those settings shape the machine that
 * boots. Request returns the status and the raw bytes, which lets the sweeps look for stale filler
 * in replies whose layout they do not know.
 */
#include "common/boards.h"
#include "common/escape.h"
#include "common/vox_escapes.h"
#include "tests/support/miniport_requests.h"

namespace zrv::test {
namespace {

using Dispatch = RequestTest;
using Escapes = RequestTest;
using Services = RequestTest;
using ::testing::ElementsAre;

// Codes advance by 4 because their low two bits hold the transfer method, so adding 4 names the
// next function. An unknown neighbour and a reserved code get the same answer.
TEST_F(Dispatch, UnknownAndReservedCodesAreInvalidFunctions) {
  Boot();
  EXPECT_EQ(Tell(IOCTL_ZRV_GET_SUBMISSION_PARAMETERS + 4), ERROR_INVALID_FUNCTION);
  EXPECT_EQ(Tell(IOCTL_ZRV_RESERVED_E9C), ERROR_INVALID_FUNCTION);
  EXPECT_EQ(Tell(IOCTL_VIDEO_SET_PALETTE_REGISTERS), NO_ERROR);
}

TEST_F(Dispatch, Windows2000LacksTheNewerRequests) {
  config.system = sim::SystemVersion::kWindows2000;
  Boot();
  EXPECT_EQ(Tell(IOCTL_VIDEO_SWITCH_DUALVIEW, 1u), ERROR_INVALID_FUNCTION);
  EXPECT_EQ(Request(IOCTL_ZRV_GET_GAMMA_RAMP, {}, kGammaRampBytes).status, ERROR_INVALID_FUNCTION);
}

TEST_F(Dispatch, OnlyTheKernelMaySendPrivateRequests) {
  Boot();
  uint64_t reply = 0;
  const auto fromUserMode = [&](uint32_t code) {
    return view().IoControl(code, nullptr, 0, &reply, 8, nullptr, UserMode);
  };
  EXPECT_EQ(fromUserMode(IOCTL_ZRV_GET_MEMORY_MANAGER), ERROR_ACCESS_DENIED);
  EXPECT_EQ(reply, 0u);
  EXPECT_EQ(fromUserMode(IOCTL_VIDEO_QUERY_NUM_AVAIL_MODES), NO_ERROR);
}

// The port driver's buffer is exactly as long as the request says, and starts out full of stale bytes.
TEST_F(Dispatch, NoRequestOverrunsAShortBufferOrReturnsStaleBytes) {
  BootToDefaultMode();
  // Bits 2 to 13 of a code hold its function, so 0x232228 is function 0x2228 / 4 = 0x88A and a
  // step of 4 visits each function once. The first element is spelled std::pair because the bare
  // braces after it take their type from it.
  for (const auto& [first, last] : {std::pair{0x230000u, 0x230490u}, {0x232000, 0x232228}, {0x233E80, 0x233F38}}) {
    for (uint32_t code = first; code <= last; code += 4) {
      // These take something that would have to be given back, or act on the address that they are sent.
      if (code == IOCTL_ZRV_ALLOCATE_POOL || code == IOCTL_ZRV_ALLOCATE_LEGACY_POOL) continue;
      for (const auto& [in, out] : {std::pair{0u, 0u}, {3, 3}, {0, 4}, {4, 0}, {0, 12}, {4, 8}, {7, 20}}) {
        const Reply reply = Request(code, Bytes(in), out);
        EXPECT_THAT(reply.Words(), ::testing::Each(::testing::Ne(0xCDCDCDCD))) << std::hex << code;
      }
    }
  }
}

class Replies : public RequestTest {
 protected:
  // Undoes what a request that succeeded has taken, from what it answered.
  void GiveBack(uint32_t code, const Reply& reply);
};

// Reads the reply as the record that belongs to the code and sends the matching release request; a
// code without a case is left alone. Pass only successful replies. A failing ASSERT returns from
// this function only, so the caller's sweep goes on.
void Replies::GiveBack(uint32_t code, const Reply& reply) {
  using PublicRanges = std::array<VIDEO_PUBLIC_ACCESS_RANGES, 2>;
  switch (code) {
    case IOCTL_VIDEO_MAP_VIDEO_MEMORY: {
      const VIDEO_MEMORY mapped{reply.As<VIDEO_MEMORY_INFORMATION>().VideoRamBase};
      ASSERT_EQ(Request(IOCTL_VIDEO_UNMAP_VIDEO_MEMORY, Pack(mapped)).status, NO_ERROR);
      break;
    }
    case IOCTL_VIDEO_QUERY_PUBLIC_ACCESS_RANGES:
    case IOCTL_ZRV_MAP_PEER_FRAME_BUFFER: {
      const auto ranges = reply.As<PublicRanges>();
      const std::array<VIDEO_MEMORY, 2> mapped{{{ranges[0].VirtualAddress}, {ranges[1].VirtualAddress}}};
      ASSERT_EQ(Request(IOCTL_VIDEO_FREE_PUBLIC_ACCESS_RANGES, Pack(mapped)).status, NO_ERROR);
      break;
    }
    case IOCTL_VIDEO_SHARE_VIDEO_MEMORY: {
      const VIDEO_SHARE_MEMORY shared{.RequestedVirtualAddress =
                                          reply.As<VIDEO_SHARE_MEMORY_INFORMATION>().VirtualAddress};
      ASSERT_EQ(Request(IOCTL_VIDEO_UNSHARE_VIDEO_MEMORY, Pack(shared)).status, NO_ERROR);
      break;
    }
    case IOCTL_ZRV_MAP_MEMORY_POOL: {
      const auto mapped = reply.As<PoolMappingReply>();
      const PoolMappingRequest unmap{
          .offset = mapped.offset, .size = mapped.size, .address = mapped.userAddress, .agpContext = mapped.agpContext};
      ASSERT_EQ(Request(IOCTL_ZRV_UNMAP_MEMORY_POOL, Pack(unmap)).status, NO_ERROR);
      break;
    }
    case IOCTL_ZRV_MAP_FRAME_BUFFER:
      ASSERT_EQ(Request(IOCTL_ZRV_UNMAP_FRAME_BUFFER, Pack(reply.As<ProcessMapping>())).status, NO_ERROR);
      break;
    default: break;
  }
}

// Every request with inputs of zeroes and many lengths. The port's buffer and the stack that the miniport runs on are
// full of stale bytes, so whatever a reply holds, its handler wrote.
TEST_F(Replies, HoldOnlyWhatTheirHandlerWrote) {
  BootToDefaultMode();
  // Ends up with 166 pairs: 3 input lengths times 41 output lengths, then 38 equal pairs from 12
  // to 160 and 5 larger ones. Equal lengths suit records that go in and come back through the same
  // buffer.
  std::vector<std::pair<uint32_t, uint32_t>> lengths;
  for (uint32_t in : {0u, 4u, 8u}) {
    for (uint32_t out = 0; out <= 160; out += 4) lengths.emplace_back(in, out);
  }
  for (uint32_t size = 12; size <= 160; size += 4) lengths.emplace_back(size, size);
  for (uint32_t size : {256u, 1024u, 1100u, 2048u, 4096u}) lengths.emplace_back(size, size);

  for (const auto& [first, last] : {std::pair{0x230000u, 0x230490u}, {0x232000, 0x232228}, {0x233E80, 0x233F38}}) {
    for (uint32_t code = first; code <= last; code += 4) {
      if (code == IOCTL_ZRV_ALLOCATE_POOL || code == IOCTL_ZRV_ALLOCATE_LEGACY_POOL) continue;
      for (const auto& [in, out] : lengths) {
        const Reply reply = Request(code, Bytes(in), out);
        EXPECT_THAT(reply.Words(), ::testing::Each(::testing::Ne(0xCDCDCDCD)))
            << std::hex << code << std::dec << " with " << in << " bytes in and " << out << " out";
        // Done before the next length is tried, as otherwise one code could pile up a mapping for
        // many of the pairs.
        if (reply.status == NO_ERROR) GiveBack(code, reply);
      }
    }
  }
}

// The bytes of a record that none of its fields covers.
template <typename Record>
std::vector<bool> PaddingOf() {
  // Fills a record with ones and lets the compiler zero only its padding, so a byte that reads 0
  // belongs to no field. For a 4-byte number followed by an 8-byte pointer, bytes 4 to 7 come out
  // true. A byte that a bit-field shares with padding keeps some ones and is not counted.
  Record record;
  std::memset(static_cast<void*>(&record), 0xFF, sizeof record);
  __builtin_clear_padding(&record);
  const auto bytes = std::bit_cast<std::array<uint8_t, sizeof(Record)>>(record);
  std::vector<bool> padding;
  for (uint8_t byte : bytes) padding.push_back(byte == 0);
  return padding;
}

// A record's padding is no field's, so its bytes could only be what was on the stack or in the caller's input.
TEST_F(Replies, HaveTheirPaddingCleared) {
  BootToDefaultMode();
  // The input's padding is filler on purpose, and the fields are copied in one by one because
  // packing the whole struct would not guarantee those bytes. A handler that echoes its input
  // record unchanged would send the 0xCD back.
  Bytes registry(sizeof(RegistryRequest), 0xCD);
  char read[8] = {};
  const RegistryRequest wanted{"Greeting", read, sizeof read};
  std::memcpy(&registry[offsetof(RegistryRequest, name)], &wanted.name, sizeof wanted.name);
  std::memcpy(&registry[offsetof(RegistryRequest, data)], &wanted.data, sizeof wanted.data);
  std::memcpy(&registry[offsetof(RegistryRequest, length)], &wanted.length, sizeof wanted.length);
  ASSERT_EQ(Tell(IOCTL_ZRV_WRITE_REGISTRY, RegistryRequest{"Greeting", read, 1}), NO_ERROR);

  const struct {
    uint32_t code;
    Bytes input;
    std::vector<bool> padding;
  } kCases[] = {
      {IOCTL_VIDEO_MAP_VIDEO_MEMORY, Pack(VIDEO_MEMORY{}), PaddingOf<VIDEO_MEMORY_INFORMATION>()},
      {IOCTL_ZRV_GET_MEMORY_MANAGER_VIEW, {}, PaddingOf<MemoryManagerView>()},
      {IOCTL_ZRV_READ_REGISTRY, registry, PaddingOf<RegistryRequest>()},
  };
  for (const auto& each : kCases) {
    // Without a single padding byte the loop below would check nothing and pass.
    ASSERT_THAT(each.padding, ::testing::Contains(true)) << std::hex << each.code;
    const Reply reply = Request(each.code, each.input, each.padding.size());
    ASSERT_EQ(reply.status, NO_ERROR) << std::hex << each.code;
    ASSERT_EQ(reply.bytes.size(), each.padding.size()) << std::hex << each.code;
    for (size_t i = 0; i < each.padding.size(); ++i) {
      if (each.padding[i]) {
        EXPECT_EQ(reply.bytes[i], 0) << std::hex << each.code << " at byte " << std::dec << i;
      }
    }
    GiveBack(each.code, reply);
  }
}

// The status tells what was refused: an unknown function, a view or index out of range, or a
// payload of the wrong length. The 7 bytes of the first case are one less than the two words of
// the version reply. No refusal may return bytes.
TEST_F(Escapes, TheHeaderAndLengthsAreCheckedBeforeAnyFunctionRuns) {
  struct Case {
    uint32_t function;
    uint32_t index;
    uint32_t payloadSize;
    uint32_t replySize;
    int view;
    uint32_t status;
  };
  Boot();
  for (const Case& c :
       {Case{VOX_ESC_GET_VERSION, 0, 0, 7, 0, ERROR_INVALID_NAME},
        Case{VOX_ESC_GET_VERSION, 0, 0, 8, 2, ERROR_INVALID_PARAMETER},
        Case{0x110008, 0, 0, 64, 0, ERROR_INVALID_FUNCTION}, Case{0x140008, 0, 0, 64, 0, ERROR_INVALID_FUNCTION},
        Case{VOX_ESC_SET_CONTROLLER_GAMMA, 0, 1031, 0, 0, ERROR_INSUFFICIENT_BUFFER},
        Case{VOX_ESC_GET_CONTROLLER_CAPS, 2, 0, 72, 0, ERROR_INVALID_PARAMETER},
        Case{VOX_ESC_GET_DISPLAY_INFO, 7, 0, 32, 0, ERROR_INVALID_PARAMETER}}) {
    const Reply reply = Escape(c.function, c.index, Bytes(c.payloadSize), c.replySize, c.view);
    EXPECT_EQ(reply.status, c.status) << std::hex << c.function;
    EXPECT_TRUE(reply.bytes.empty());
  }
  EXPECT_EQ(Request(IOCTL_ZRV_VOX_ESCAPE, Bytes(15), 8).status, ERROR_INSUFFICIENT_BUFFER);
}

TEST_F(Escapes, TheReplyIsOnlyAsLongAsTheFunctionSays) {
  config.adapter.topology = sim::Topology::kTwoChip;
  Boot();
  EXPECT_THAT(Escape(VOX_ESC_GET_VERSION, 0, {}, 64).Words(), ElementsAre(8, 0x10007));
}

TEST_F(Services, MismatchedBuildsAreRefusedAndLogged) {
  Boot();
  constexpr uint32_t kSize = sizeof(AdapterRecord);
  // The length must match exactly, so one byte less and four more are both refused, as is a
  // full-length record with other leading values. The three refusals leave three log entries, told
  // apart by 28, 29 and 30.
  EXPECT_EQ(Request(IOCTL_ZRV_GET_ADAPTER_RECORD, Pack(AdapterRecord{}), kSize - 1).status, ERROR_INVALID_FUNCTION);
  EXPECT_EQ(Request(IOCTL_ZRV_GET_ADAPTER_RECORD, Pack(AdapterRecord{}), kSize + 4).status, ERROR_INVALID_FUNCTION);
  EXPECT_EQ(Request(IOCTL_ZRV_GET_ADAPTER_RECORD, Pack(AdapterRecord{1, 1}), kSize).status, ERROR_INVALID_FUNCTION);
  using Logged = sim::LoggedError;
  EXPECT_THAT(machine().videoPort().ErrorLog(),
              ElementsAre(Logged{0xC1010004, 28}, Logged{0xC1010004, 29}, Logged{0xC1010004, 30}));
  EXPECT_EQ(Adapter().DeviceId, device_id::kQvl4500);
  EXPECT_EQ(Adapter(1).ViewIndex, 1u);
  EXPECT_EQ(Adapter(1).SharedState, Adapter(0).SharedState);
}

TEST_F(Services, RegistryValuesGoBothWays) {
  Boot();
  char written[] = "hello";
  char read[8] = {};
  // Six bytes are the five letters and the terminator. The request holds pointers, so the value
  // arrives in read itself, while the reply tells the stored length, 6 of the 8 offered.
  EXPECT_EQ(Tell(IOCTL_ZRV_WRITE_REGISTRY, RegistryRequest{"Greeting", written, 6}), NO_ERROR);
  EXPECT_EQ(Ask<RegistryRequest>(IOCTL_ZRV_READ_REGISTRY, RegistryRequest{"Greeting", read, 8}).length, 6u);
  EXPECT_STREQ(read, written);
  EXPECT_EQ(Tell(IOCTL_ZRV_READ_REGISTRY, RegistryRequest{"Greeting", read, 5}), ERROR_INSUFFICIENT_BUFFER);
  // A name of 127 characters is the longest accepted. The temporary string lives until the call
  // has returned, so its pointer stays valid.
  EXPECT_EQ(Tell(IOCTL_ZRV_WRITE_REGISTRY, RegistryRequest{std::string(127, 'n').c_str(), written, 6}), NO_ERROR);
  EXPECT_EQ(Tell(IOCTL_ZRV_WRITE_REGISTRY, RegistryRequest{std::string(128, 'n').c_str(), written, 6}),
            ERROR_INSUFFICIENT_BUFFER);
}

TEST_F(Services, TheMarqueeSettingsAreKeptInTheRegistry) {
  constexpr uint32_t kSize = sizeof(MarqueeRecord);
  Boot();
  const auto marquee = Ask<MarqueeRecord>(IOCTL_ZRV_GET_MARQUEE_MODE);
  EXPECT_EQ(std::tuple(marquee.size, marquee.mode, marquee.savedSettings, marquee.control),
            std::tuple(kSize, 0, 17, 0));

  const MarqueeRecord wanted{.size = kSize, .mode = 2, .savedSettings = 5, .control = 9};
  EXPECT_EQ(Ask<MarqueeRecord>(IOCTL_ZRV_SET_MARQUEE_MODE, wanted).mode, 2u);
  EXPECT_EQ(Dword("OvlMarqueeMode"), 2u);
  EXPECT_EQ(Dword("OvlSavedSettings"), 5u);
  const auto read = Ask<MarqueeRecord>(IOCTL_ZRV_GET_MARQUEE_MODE);
  EXPECT_EQ(std::tuple(read.mode, read.savedSettings, read.control), std::tuple(2, 5, 9));

  // A record that is not all there changes nothing and is not written past.
  const Bytes record = Pack(MarqueeRecord{.size = kSize, .mode = 3});
  for (const uint32_t code : {IOCTL_ZRV_GET_MARQUEE_MODE, IOCTL_ZRV_SET_MARQUEE_MODE}) {
    const bool setting = code == IOCTL_ZRV_SET_MARQUEE_MODE;
    // The get has a full record as input but no room for a reply, and the set has room but no
    // input, so only the side that the request depends on is missing.
    EXPECT_EQ(Request(code, setting ? Bytes() : record, setting ? kSize : 0).status, ERROR_INVALID_PARAMETER);
    const Reply cut = Request(code, setting ? Bytes(record.begin(), record.begin() + 24) : Bytes(), 24);
    EXPECT_EQ(cut.status, ERROR_INSUFFICIENT_BUFFER);
    EXPECT_TRUE(cut.bytes.empty());
  }
  // The refused record carried mode 3, so a 2 here shows that it was not stored.
  EXPECT_EQ(Dword("OvlMarqueeMode"), 2u);
}

TEST_F(Services, TheBootAdapterReachesItsBiosAndItsPorts) {
  constexpr uint32_t kScratch = 0x20;
  Boot();
  chip().Stored(837) = 0x1234;
  // The simulated BIOS clears register 837, which must read 0x1234 again afterwards, so the
  // handler has to save it before the call and put it back. Edi becomes 41 + 0x10001 = 0x1002A,
  // and di keeps the low 16 bits, 0x2A = 42.
  machine().videoPort().SetVideoBios([&](VIDEO_X86_BIOS_ARGUMENTS& cpu) {
    chip().Stored(837) = 0;
    cpu.Edi = cpu.Ebx + 0x10001;
    return NO_ERROR;
  });
  EXPECT_EQ(Ask<VideoBiosRequest>(IOCTL_ZRV_CALL_VIDEO_BIOS, VideoBiosRequest{.bx = 41}).di, 42);
  EXPECT_EQ(chip().Stored(837), 0x1234u);

  Ask<uint32_t>(IOCTL_ZRV_PORT_BUFFER_IO, PortRequest{PortAccess::kWrite, kScratch, 0xAABB});
  // Two accesses in one request: the modify replaces the bits under the mask 0xFF, turning 0xAABB
  // into 0xAA0C, and the read then returns the result.
  const PortRequest change{{PortAccess::kModify, PortAccess::kRead}, kScratch, 0x0C, 0xFF};
  EXPECT_EQ(Ask<uint32_t>(IOCTL_ZRV_PORT_BUFFER_IO, change), 0xAA0Cu);
  EXPECT_EQ(RegisterAtByte(kScratch), 0xAA0Cu);
}

TEST_F(Services, AnyOtherAdapterHasNeither) {
  config.adapter.bootDevice = false;
  Boot();
  EXPECT_EQ(Request(IOCTL_ZRV_CALL_VIDEO_BIOS, Pack(VideoBiosRequest{}), 20).status, ERROR_INVALID_PARAMETER);
  EXPECT_EQ(Ask<uint32_t>(IOCTL_ZRV_PORT_BUFFER_IO, PortRequest{PortAccess::kRead, 0xF00}), 0u);
}

TEST_F(Services, TheCallingProcessIsIdentified) {
  Boot();
  sim::Process& process = machine().CreateProcess();
  // NtCurrentProcess is a pseudo handle for whichever process is current, so the thread has to be
  // inside the new process before the request is sent.
  sim::Thread thread(process);
  const auto reply = Ask<ProcessRequest>(IOCTL_ZRV_GET_PROCESS_ID, ProcessRequest{NtCurrentProcess(), 0, 99});
  EXPECT_EQ(reply.id, process.Id());
  EXPECT_EQ(reply.cookie, 99u);
}

}  // namespace
}  // namespace zrv::test
