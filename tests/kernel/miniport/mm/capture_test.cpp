/*
 * Exercises the multimedia interrupt service, the capture transfers and the trace ring against a
 * simulated chip. The tests boot the miniport, call it through its private interfaces, DxApi and
 * multimedia control codes, raise chip interrupts by hand and then look at registers, buffers and
 * callback logs. Transfers are asynchronous here: a queued transfer is checked after
 * LetTransfersRun, which Finished calls before it collects the completed ids. Registry options are
 * set before the boot that StartWith performs, and memory pools are granted after it.
 */
#include "platform/adapter/capture_dma.h"
#include "tests/kernel/miniport/mm/capture_driver.h"

namespace zrv::test {
namespace {

// Registers routines that append letters to one shared string, so that a single comparison checks
// which routines ran, how often and in what order.
class Interrupts : public CaptureDriverTest {
 protected:
  // Interrupt(0x1, 1) in the tests raises this source: mask 0x1 in group 1. The next bit of the
  // group, 0x200, goes with Interrupt(0x2, 1).
  static constexpr uint32_t kSource = 0x100;  // Bit 0 of the second group.

  void SetUp() override {
    BootToDefaultMode();
    // The registration service takes the library instance itself as its first argument, and the
    // Context of the capture control is where the test gets it.
    instance = static_cast<MmInstance*>(Private<MmCaptureControl>().value().Context);
    service = Private<MmInterruptRegistration>().value();
  }

  // The letter is a template parameter because a routine is a plain function pointer and cannot
  // capture. Each letter makes a distinct function, which also lets the service tell the
  // registrations apart.
  template <char Letter>
  static void Note(void* log, const MmInterruptInfo*) {
    *static_cast<std::string*>(log) += Letter;
  }

  // Takes the request by value and returns it as the service left it, with status and handle
  // filled in. The returned copy can be sent again with kUnregister, while the caller's original
  // stays unchanged.
  MmInterruptRequest Send(MmInterruptRequest request,
                          MmInterruptOperation operation = MmInterruptOperation::kRegister) {
    request.operation = operation;
    service.request(instance, &request);
    return request;
  }

  MmInterruptRequest For(MmInterruptRoutine atInterrupt, MmInterruptRoutine deferred, uint32_t priority = 1,
                         uint32_t source = kSource) {
    MmInterruptRequest request{.clientClass = 1,
                               .source = source,
                               .mode = MmInterruptMode::kEveryTime,
                               .priority = priority,
                               .interruptRoutine = atInterrupt,
                               .deferredRoutine = deferred,
                               .context = &log};
    // A level is marked only if its routine is not null, so For(nullptr, f) asks for the deferred
    // level alone.
    request.levels.Set(MmInterruptLevel::kInterrupt, atInterrupt);
    request.levels.Set(MmInterruptLevel::kDeferred, deferred);
    return request;
  }

  MmInstance* instance = nullptr;
  MmInterruptRegistration service{};
  std::string log;
};

TEST_F(Interrupts, RoutinesRunByLevelAndPriorityWhileTheyAreRegistered) {
  MmInterruptRequest once = For(nullptr, Note<'o'>, 3);
  once.mode = MmInterruptMode::kOnce;
  // Braced initializers run from left to right, so H is registered last and still runs first. That
  // shows priority, not registration order, at work.
  const MmInterruptRequest made[] = {Send(For(Note<'I'>, Note<'d'>)), Send(once), Send(For(Note<'H'>, nullptr, 3))};
  // An equal request gets the handle of the existing registration instead of a second one, which
  // is why a single o appears in the log.
  EXPECT_EQ(Send(once).handle, made[1].handle);
  Interrupt(0x1, 1);
  // The second interrupt comes after a mode set, so the registrations and the chip's enable bit
  // must survive it.
  ASSERT_EQ(SetMode(DefaultMode()).status, NO_ERROR);
  Interrupt(0x1, 1);
  EXPECT_EQ(log, "HIodHId");

  for (const MmInterruptRequest& request : made) {
    // The source stays enabled while a registration for it remains, and is turned off after the
    // third removal. Unregistering o still succeeds although its one run is over.
    EXPECT_EQ(chip().EnabledInterrupts(1), 0x1);
    EXPECT_EQ(Send(request, MmInterruptOperation::kUnregister).status, MmInterruptStatus::kDone);
  }
  EXPECT_EQ(chip().EnabledInterrupts(1), 0);
}

TEST_F(Interrupts, SourcesThatFireWhileTheDeferredCallWaitsAreNotLost) {
  Send(For(nullptr, Note<'a'>));
  Send(For(nullptr, Note<'b'>, 1, 0x200));
  {
    // At DISPATCH_LEVEL the deferred call cannot run, so both interrupts arrive before it does. It
    // runs once the level drops at the end of the scope, and must then serve both sources, each
    // one time.
    const sim::RaisedLevel raised(machine().kernel().processor, DISPATCH_LEVEL);
    Interrupt(0x1, 1);
    Interrupt(0x2, 1);
  }
  EXPECT_EQ(log, "ab");
}

TEST_F(Interrupts, ARefusedRegistrationLeavesNothingBehind) {
  using enum MmInterruptStatus;
  // The two bad sources have two bits set each, while 0x20 is a single bit and gets the separate
  // status for a source that is not supported.
  for (const auto& [source, status] :
       {std::pair{0x3u, kBadSource}, {0x20100000, kBadSource}, {0x20, kSourceNotSupported}}) {
    EXPECT_EQ(Send(For(Note<'x'>, nullptr, 1, source)).status, status);
  }
  {
    // Registration at device level must fail as well. The test accepts any status but kDone, and
    // the log at the end proves that x was not kept.
    const sim::RaisedLevel raised(machine().kernel().processor, sim::kDeviceLevel);
    EXPECT_NE(Send(For(Note<'x'>, nullptr)).status, kDone);
  }
  // These three registrations use up the deferred nodes. The next request needs a node at both
  // levels, so its interrupt half must not stay behind when the deferred half finds none;
  // otherwise x would show up in the log.
  for (const MmInterruptRoutine routine : {Note<'a'>, Note<'b'>, Note<'c'>}) Send(For(nullptr, routine));
  EXPECT_EQ(Send(For(Note<'x'>, Note<'y'>)).status, kNoFreeNode);
  Interrupt(0x1, 1);
  EXPECT_EQ(log, "abc");
}

// Prepares a capture port with three buffers and a known pattern in video memory, and keeps the
// DxApi interface and the interrupt record that the driver reports into.
class Capture : public CaptureDriverTest {
 protected:
  static constexpr uint32_t kOffset = 0x40'0000;

  void StartWith(Flags<CapturePortFlag> flags = CapturePortFlag::kVideo) {
    BootToDefaultMode();
    // The pattern runs from 1 to 251 and repeats, so it has no zero: a zero in a target buffer
    // means that the byte was not written. Since 251 divides neither a page nor the pitches in
    // use, a wrong offset gives wrong bytes. Offset 64, for example, holds 65.
    for (uint32_t i = 0; i < 0x4000; ++i) chip().VideoMemory()[kOffset + i] = 1 + i % 251;
    const CapturePortSetup setup{.flags = flags,
                                 .videoCount = 3,
                                 .wants = {CaptureWant::kBuffer0, CaptureWant::kBuffer1, CaptureWant::kBuffer2}};
    ASSERT_EQ(Multimedia(MultimediaCode::kSetCapturePort, Pack(setup)), NO_ERROR);
    dx = Published<DXAPI_INTERFACE>(GUID_DxApi);
    // The callback does nothing, because the tests read the reported flags from irq afterwards.
    const DDENABLEIRQINFO enable{DDIRQ_BUSMASTER | DDIRQ_VPORT0_VSYNC, 0, [](DX_IRQDATA*) {}, &irq};
    ASSERT_EQ(dx.DxEnableIrq(dx.Context, &enable, nullptr), S_OK);
  }

  Bytes Video(uint32_t at, uint32_t count) {
    const auto bytes = chip().VideoMemory().subspan(kOffset + at, count);
    return {bytes.begin(), bytes.end()};
  }

  // lastLine is the index of the last line, not a count: two lines are sent with 1, and ~0u wraps
  // round to no lines at all.
  HRESULT Transfer(const DDSURFACEDATA& surface, uint32_t lastLine, MDL& list, ULONG_PTR id = 1, DWORD flags = 0) {
    const DDTRANSFERININFO in{&surface, 0, lastLine, id, flags, &list};
    DWORD polarity;
    return dx.DxTransfer(dx.Context, &in, &polarity);
  }

  // Runs the queued transfers, then reads completion statuses until there are no more. Reading
  // uses a status up, so a later call returns just what has completed since.
  std::vector<ULONG_PTR> Finished() {
    LetTransfersRun();
    std::vector<ULONG_PTR> ids;
    for (ULONG_PTR id; dx.DxGetTransferStatus(dx.Context, nullptr, &id) == S_OK;) ids.push_back(id);
    return ids;
  }

  static DDSURFACEDATA Surface(uint32_t width, uint32_t height, uint32_t pitch) {
    return {.dwSurfaceOffset = kOffset, .dwWidth = width, .dwHeight = height, .dwPitch = pitch, .dwFormatBitCount = 8};
  }

  // Plays the display driver's part: it asks what sizes the library wants, allocates them and
  // sends the same record back with the base addresses filled in. It needs a booted driver.
  void GrantPools() {
    auto pools = Ask<MultimediaPoolsRecord>(IOCTL_ZRV_GET_MULTIMEDIA_POOLS);
    pools.agp.base = machine().kernel().memory.Allocate(pools.agp.requested);
    pools.system.base = machine().kernel().memory.Allocate(pools.system.requested);
    ASSERT_EQ(Tell(IOCTL_ZRV_SET_MULTIMEDIA_POOLS, pools), NO_ERROR);
  }

  DXAPI_INTERFACE dx{};
  DX_IRQDATA irq{};
};

TEST_F(Capture, ATransferIsCutAtPageEndsAndCompletesEvenAcrossAModeSet) {
  StartWith();
  const MmCaptureControl control = Private<MmCaptureControl>().value();
  MmCaptureQueryRecord client{.operation = MmCaptureOperation::kOpen};
  ASSERT_EQ(control.query(control.Context, &client), STATUS_SUCCESS);

  const sim::LowMemory pages(4 * PAGE_SIZE);
  // The target starts 100 bytes before a page end, so that 10000 bytes split into 100 + 4096 +
  // 4096 + 1708.
  const std::span<uint8_t> target = pages.bytes().subspan(PAGE_SIZE - 100, 10000);
  int completions = 0;
  MmCaptureRequestRecord request{
      .operation = MmCaptureOperation::kQueueTransfer,
      .flags = MmCaptureRequestFlag::kTransfer,
      .handle = client.handle,
      .transferRoutine = [](void* count, const MmTransferInfo*) { ++*static_cast<int*>(count); },
      .context = &completions,
      .from = kOffset,
      .to = reinterpret_cast<uintptr_t>(target.data()),
      .byteCount = 10000};
  ASSERT_EQ(control.request(control.Context, &request), STATUS_SUCCESS);
  LetTransfersRun();
  std::vector<uint32_t> commands;
  for (const auto& descriptor : chip().Get<sim::CaptureDma>().LastList()) commands.push_back(descriptor.command);
  // Each command carries its byte count, and the last descriptor of the list also has the top bit
  // set.
  EXPECT_THAT(commands, ElementsAre(100, 4096, 4096, 0x8000'0000 | 1708));
  EXPECT_EQ(Bytes(target.begin(), target.end()), Video(0, 10000));
  EXPECT_EQ(completions, 1);

  // The same request is queued again and the mode is set before the transfers are run. The count
  // must reach exactly 2: the transfer is neither dropped nor completed twice.
  ASSERT_EQ(control.request(control.Context, &request), STATUS_SUCCESS);
  ASSERT_EQ(SetMode(DefaultMode()).status, NO_ERROR);
  LetTransfersRun();
  EXPECT_EQ(completions, 2);
}

TEST_F(Capture, FramesArriveInOrderUnlessTheyAreCancelled) {
  StartWith();
  Bytes buffers[3] = {Bytes(8), Bytes(8), Bytes(8)};
  MDL lists[3] = {Describe(buffers[0]), Describe(buffers[1]), Describe(buffers[2])};
  const DDSURFACEDATA surface = Surface(4, 2, 64);
  for (ULONG_PTR id = 0; id < 3; ++id) ASSERT_EQ(Transfer(surface, 1, lists[id], id), S_OK);
  // Cancelling names the transfer by its id. Id 1 then never shows up among the finished ones and
  // its buffer keeps its zeros, while 0 and 2 keep their order.
  EXPECT_EQ(Transfer(surface, 1, lists[1], 1, DDTRANSFER_CANCEL), S_OK);
  EXPECT_THAT(Finished(), ElementsAre(0, 2));
  EXPECT_EQ(irq.dwIrqFlags, DDIRQ_BUSMASTER);
  // The lines are packed in the buffer: four bytes from offset 0, then four from offset 64, the
  // pitch.
  EXPECT_THAT(buffers[2], ElementsAre(1, 2, 3, 4, 65, 66, 67, 68));
  EXPECT_EQ(buffers[1], Bytes(8));
}

TEST_F(Capture, TransfersThatCannotBeMadeWholeAreRefused) {
  StartWith();
  Bytes buffer(8000);
  MDL list = Describe(buffer);
  DDSURFACEDATA outside = Surface(4, 2, 64);
  // The first line of four bytes still fits before the end of video memory, but the second starts
  // 64 bytes further on and lies past it.
  outside.dwSurfaceOffset = chip().VideoMemory().size() - 8;
  EXPECT_EQ(Transfer(Surface(4, 2, 64), ~0u, list), E_FAIL) << "no lines";
  EXPECT_EQ(Transfer(Surface(0, 2, 64), 1, list), E_FAIL) << "no width";
  // 1001 lines of four bytes make 4004 bytes, which the 8000-byte buffer can hold, so the refusal
  // is about the number of pieces and not the size.
  EXPECT_EQ(Transfer(Surface(4, 1001, 64), 1000, list), E_FAIL) << "too many descriptors";
  EXPECT_EQ(Transfer(outside, 1, list), E_FAIL) << "past video memory";
  // This has to come before the allocation below, which then gets frames above 4 GB. The surface
  // is one that other tests transfer with success, so the buffer's place is the difference.
  machine().kernel().memory.UseHighFrames(true);
  const sim::LowMemory high(PAGE_SIZE);
  list = Describe(high.bytes());
  EXPECT_EQ(Transfer(Surface(4, 2, 64), 1, list), E_FAIL) << "above 4 GB";
}

TEST_F(Capture, AWholeFrameWaitsForItsSecondFieldAndTheBuffersTakeTurns) {
  StartWith();
  DDSURFACEDATA interleaved = Surface(2, 2, 16);
  interleaved.dwOverlayFlags = 0x800000;
  Bytes buffer(4);
  MDL list = Describe(buffer);
  ASSERT_EQ(Transfer(interleaved, 1, list), S_OK);
  // The first field alone raises the field interrupt but must not start the transfer. The frame is
  // complete when the second field's interrupt arrives.
  Interrupt(0x1, 1);
  EXPECT_EQ(irq.dwIrqFlags, DDIRQ_VPORT0_VSYNC);
  EXPECT_THAT(Finished(), ElementsAre());
  Interrupt(0x2, 1);
  EXPECT_THAT(Finished(), ElementsAre(1));
  // The second line comes from offset 32, two pitches of 16, and so begins with 33.
  EXPECT_THAT(buffer, ElementsAre(1, 2, 33, 34));

  const DDVIDEOPORTDATA port{.dwOriginOffset = 0x20};
  const DDVIDEOPORTININFO in{&port};
  DDAUTOFLIPOUTINFO next{};
  dx.DxGetCurrentAutoflip(dx.Context, &in, &next);
  // The answer is the buffer that follows the one last filled: 2 after the second buffer's
  // interrupt, and 0 after the third, where the count of three wraps round.
  EXPECT_EQ(next.dwSurfaceIndex, 2);
  Interrupt(0x4, 1);
  dx.DxGetCurrentAutoflip(dx.Context, &in, &next);
  EXPECT_EQ(next.dwSurfaceIndex, 0);

  const DDSURFACEDATA target{.dwSurfaceOffset = 0x50'0000};
  const DDFLIPVIDEOPORTINFO flip{&port, &interleaved, &target, DDVPFLIP_VIDEO};
  // The register must hold the current surface's address plus the port's origin of 0x20 for the
  // flip to find its buffer. After the flip it holds the target's address with the same origin
  // added.
  chip().Stored(585) = chip().VideoMemoryBase() + kOffset + 0x20;
  EXPECT_EQ(dx.DxFlipVideoPort(dx.Context, &flip, nullptr), S_OK);
  EXPECT_EQ(chip().Stored(585), chip().VideoMemoryBase() + 0x50'0020);
}

TEST_F(Capture, GrantedCopyBuffersCarryFramesThatFitThem) {
  SetValue("MMLIB\\EnableUseAGPMemcpyForVidCap", 1);
  StartWith();
  GrantPools();

  // The destination holds exactly 1000 * 700 bytes, so its size is not why the large frame is
  // refused.
  Bytes buffer(700'000);
  MDL list = Describe(buffer);
  EXPECT_EQ(Transfer(Surface(1000, 700, 1000), 699, list), E_FAIL);
  ASSERT_EQ(Transfer(Surface(2, 2, 4), 1, list), S_OK);
  EXPECT_THAT(Finished(), ElementsAre(1));
  // With a copy buffer the lines keep the surface's pitch of 4 instead of being packed: 5 and 6
  // land at offset 4. The gaps stay zero although video memory holds 3 and 4 there.
  EXPECT_THAT(std::span(buffer).first(8), ElementsAre(1, 2, 0, 0, 5, 6, 0, 0));
}

TEST_F(Capture, EveryWayOfRunningTheEngineMovesTheSameBytes) {
  SetValue("MMLIB\\EnableUseAGPMemForDescriptor", 0);
  // A copy of the registry with the descriptor option off and nothing else changed by the test.
  // Restoring it in each round keeps one round's option from staying on in the next.
  const auto registry = config.registry;
  for (const std::string option : {"EnableMemcpyBM", "EnableBMFixOverride", "EnableUseGUIForVIDDMA",
                                   "EnableUseFrameForDescriptor", "EnableUseWidthAndPitchAlways"}) {
    SCOPED_TRACE(option);
    ShutDown();
    config.registry = registry;
    SetValue("MMLIB\\" + option, 1);
    StartWith();
    GrantPools();
    Bytes buffer(200);
    MDL list = Describe(buffer);
    ASSERT_EQ(Transfer(Surface(100, 2, 256), 1, list), S_OK);
    EXPECT_THAT(Finished(), ElementsAre(1));
    EXPECT_THAT(std::span(buffer).first(100), ElementsAreArray(Video(0, 100)));
    // The second line starts one pitch, 256 bytes, into the surface and follows directly after the
    // first 100 bytes in the buffer.
    EXPECT_THAT(std::span(buffer).last(100), ElementsAreArray(Video(256, 100)));
  }
}

TEST_F(Capture, TheFieldsOfAFrameFlipTogetherAndTheOverlayFollows) {
  using enum CapturePortFlag;
  StartWith({kVideo, kFieldPerBuffer, kVideoFlipsAlternate, kVbiFlipsAlternate});
  const uint32_t target = chip().VideoMemoryBase() + 0x50'0000;
  DDSURFACEDATA shown = Surface(16, 20, 32);
  shown.dwOverlayOffset = 0x1000;
  const DDSURFACEDATA next{.dwSurfaceOffset = 0x50'0000, .dwOverlayOffset = 0x2000};
  const auto flip = [&](DWORD which, DWORD vbiLines) {
    const DDVIDEOPORTDATA port{.dwVBIHeight = vbiLines};
    const DDFLIPVIDEOPORTINFO in{&port, &shown, &next, which};
    return dx.DxFlipVideoPort(dx.Context, &in, nullptr);
  };

  // The two fields start 0x80 apart. The flip moves the pair to the target and keeps that
  // distance, so the second register ends at target + 0x80.
  chip().Stored(584) = 0x100;
  chip().Stored(586) = 0x180;
  EXPECT_EQ(flip(DDVPFLIP_VIDEO, 0), S_OK);
  EXPECT_THAT((std::array{chip().Stored(584), chip().Stored(586)}), ElementsAre(target, target + 0x80));
  // The surface has 20 lines and must hold both fields: two of 11 lines need 22 and are refused,
  // two of 10 just fit. The second field then starts 10 lines of 32 bytes after the first.
  EXPECT_EQ(flip(DDVPFLIP_VBI, 11), E_FAIL);
  EXPECT_EQ(flip(DDVPFLIP_VBI, 10), S_OK);
  EXPECT_THAT((std::array{chip().Stored(591), chip().Stored(592)}), ElementsAre(target, target + 10 * 32));

  // The register is set to the shown surface's overlay offset first, so that the flip starts from
  // a chip that is showing that surface.
  chip().Stored(274) = shown.dwOverlayOffset;
  const DDFLIPOVERLAYINFO overlay{&shown, &next};
  EXPECT_EQ(dx.DxFlipOverlay(dx.Context, &overlay, nullptr), S_OK);
  EXPECT_EQ(chip().Stored(274), next.dwOverlayOffset);
}

TEST_F(Capture, AClientHearsOfFieldsUntilItClosesAndCaptureOutlivesAModeSet) {
  StartWith({CapturePortFlag::kVideo, CapturePortFlag::kVideoRoutines, CapturePortFlag::kLineUnit32});
  const MmCaptureControl control = Private<MmCaptureControl>().value();
  MmCaptureQueryRecord client{.operation = MmCaptureOperation::kOpen};
  ASSERT_EQ(control.query(control.Context, &client), STATUS_SUCCESS);
  EXPECT_EQ(client.handle, 26988);

  using Fields = std::vector<std::pair<uint32_t, uint32_t>>;
  Fields fields;
  MmCaptureRequestRecord request{.operation = MmCaptureOperation::kSetRoutines,
                                 .flags = MmCaptureRequestFlag::kVideo,
                                 .handle = client.handle,
                                 .fieldRoutine =
                                     [](void* seen, const MmFieldInfo* info) {
                                       static_cast<Fields*>(seen)->emplace_back(info->flags.ToWord(), info->offset);
                                     },
                                 .context = &fields};
  ASSERT_EQ(control.request(control.Context, &request), STATUS_SUCCESS);
  // The field routine must report this value as the field's offset, and the value put in 596 must
  // still be there after the mode set.
  chip().Stored(586) = 0x7000;
  chip().Stored(596) = 0x10;
  ASSERT_EQ(SetMode({0, 800, 600, 32, 60}).status, NO_ERROR);
  EXPECT_EQ(chip().Stored(596), 0x10);
  Interrupt(0x2, 1);

  client.operation = MmCaptureOperation::kClose;
  ASSERT_EQ(control.query(control.Context, &client), STATUS_SUCCESS);
  // The client is closed by now, so this field must add nothing: the list keeps the one entry from
  // before the close.
  Interrupt(0x2, 1);
  EXPECT_EQ(fields, (Fields{{0x321, 0x7000}}));
}

TEST_F(Capture, TheLoopTransferRepeatsUntilItIsStopped) {
  // The query itself returns NO_ERROR even when the loop command is refused. Whether the command
  // worked is told by the third word of the answer.
  const auto succeeds = [&](LibraryQueryCode code) {
    std::array<uint32_t, 16> answer{};
    EXPECT_EQ(Multimedia(MultimediaCode::kLibraryQuery, Pack(LibraryQuery{.code = code}), answer), NO_ERROR);
    return answer[2] == 0x54530000;
  };
  StartWith();
  EXPECT_FALSE(succeeds(LibraryQueryCode::kStartLoop)) << "no buffer yet";
  GrantPools();
  const uint8_t* buffer = Ask<MultimediaPoolsRecord>(IOCTL_ZRV_GET_MULTIMEDIA_POOLS).system.base;
  // Puts a mark at offset 4096 of video memory, lets transfers run and looks for it in the first
  // byte of the system pool. Two different marks in a row prove that the loop repeats without
  // being started again.
  const auto arrives = [&](uint8_t mark) {
    chip().VideoMemory()[4096] = mark;
    LetTransfersRun();
    return *buffer == mark;
  };

  ASSERT_TRUE(succeeds(LibraryQueryCode::kStartLoop));
  EXPECT_FALSE(succeeds(LibraryQueryCode::kStartLoop));
  EXPECT_TRUE(arrives(1));
  EXPECT_TRUE(arrives(2));
  ASSERT_TRUE(succeeds(LibraryQueryCode::kStopLoop));
  // Lets a pass that was under way at the stop come to its end. Otherwise it could still carry the
  // next mark over and make a stopped loop look alive.
  LetTransfersRun();
  EXPECT_FALSE(arrives(3));
  EXPECT_FALSE(succeeds(LibraryQueryCode::kStopLoop));
}

using Trace = CaptureDriverTest;

// Follows records through the ring: they are refused until a start with an accepted ring size,
// then wait in order, and one pacing interrupt writes the oldest to its register.
TEST_F(Trace, RecordsPlayOneToAnInterruptAndBadOnesAreRefused) {
  using enum MultimediaCode;
  constexpr uint32_t kScratch = 0x3000, kPacingInterrupt = 0x40;
  Boot();
  std::array<uint32_t, 4> out{};
  const auto record = [](uint32_t index, uint32_t value, uint32_t count = 1) {
    return Pack(TraceRecord{.count = count, .pairs = {{{index, value}}}});
  };
  TraceOptions options{.options = {TraceOption::kWriteRegisters, TraceOption::kSetRingSize}, .ringSize = 20};
  EXPECT_EQ(Multimedia(kTraceStart, Pack(options), out), kMultimediaFailure);
  EXPECT_EQ(out[0], 0x80000040);
  EXPECT_EQ(Multimedia(kTraceRecord, record(kScratch, 1), out), kMultimediaFailure) << "no ring yet";

  options.ringSize = 4;
  ASSERT_EQ(Multimedia(kTraceStart, Pack(options), out), NO_ERROR);
  EXPECT_EQ(Multimedia(kTraceWriteNow, record(0x4000, 1), out), kMultimediaFailure);
  // The record claims 17 pairs, and the count alone is enough to have it refused.
  EXPECT_EQ(Multimedia(kTraceRecord, record(kScratch, 1, 17), out), kMultimediaFailure);
  for (const uint32_t value : {11, 22, 33}) Multimedia(kTraceRecord, record(kScratch, value), out);
  // Each call overwrites out, so this is the answer to the third record, the one with 33.
  EXPECT_EQ(out[0], 0x80000010);

  Interrupt(kPacingInterrupt);
  EXPECT_EQ(chip().Stored(kScratch), 11);
  EXPECT_EQ(Multimedia(kTraceRead, {}, out), NO_ERROR);
  // The interrupt has used up 11, so the oldest record still waiting is the one with 22.
  EXPECT_THAT(std::span(out).first(2), ElementsAre(2, 22));
  Multimedia(kTraceStop, {});
  // The record with 22 was still in the ring when the trace stopped. The register keeps 11, so
  // stopping also ends the playing of what is left.
  Interrupt(kPacingInterrupt);
  EXPECT_EQ(chip().Stored(kScratch), 11);
}

}  // namespace
}  // namespace zrv::test
