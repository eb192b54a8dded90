#include "kernel/miniport/mm/requests.h"

#include <cstring>

#include "common/multimedia_requests.h"
#include "common/numeric.h"
#include "kernel/miniport/mm/instance.h"

namespace zrv::mini::mm {
namespace {

constexpr VP_STATUS kFailure = kMultimediaFailure;
constexpr char kLibraryVersion[] = "4.12.0083";

// The two buffers that a request points to, which may be one.
class Exchange {
 public:
  explicit Exchange(const MultimediaRequest& request) : request_(request) {}

  template <typename Record>
  std::optional<Record> Input() const {
    return request_.inputSize >= sizeof(Record) ? std::optional(LoadUnaligned<Record>(request_.input)) : std::nullopt;
  }

  bool HasRoom(size_t size) const { return size <= request_.outputSize; }
  uint32_t written() const { return written_; }

  // Appends to the output.
  template <typename Record>
  VP_STATUS Put(const Record& record) {
    if (!HasRoom(written_ + sizeof record)) return kFailure;
    StoreUnaligned(static_cast<uint8_t*>(request_.output) + written_, record);
    written_ += sizeof record;
    return NO_ERROR;
  }

 private:
  MultimediaRequest request_;
  uint32_t written_ = 0;
};

// ---- The board ----

VP_STATUS SetCapturePort(MmInstance& mm, Exchange& exchange) {
  const auto setup = exchange.Input<CapturePortSetup>();
  if (!setup || setup->port != 0) return kFailure;
  SetUpCapturePort(mm, *setup);
  return NO_ERROR;
}

VP_STATUS GetBoardByte(MmInstance& mm, Exchange& exchange) {
  return exchange.Put<uint32_t>(mm.Has(MM_FLAG_NO_VIDEO_CAPTURE) ? 0 : mm.board.CapturePortWiring());
}

uint32_t* FindSetting(Options& options, BoardSetting which) {
  if (which == BoardSetting::kForceOneField) return &options.ForceOneField;
  return which == BoardSetting::kHorMirror ? &options.HorMirror : nullptr;
}

VP_STATUS GetBoardSetting(MmInstance& mm, Exchange& exchange) {
  const auto query = exchange.Input<BoardSettingQuery>();
  if (!query) return kFailure;
  const uint32_t* setting = FindSetting(mm.options, query->which);
  return exchange.Put(setting ? BoardSettingAnswer{.valid = true, .value = *setting} : BoardSettingAnswer{});
}

VP_STATUS SetBoardSetting(MmInstance& mm, Exchange& exchange) {
  const auto change = exchange.Input<BoardSettingChange>();
  if (!change || !exchange.HasRoom(sizeof(BoardSettingReceipt))) return kFailure;
  uint32_t* setting = FindSetting(mm.options, change->which);
  if (setting) *setting = change->value;
  return exchange.Put(BoardSettingReceipt{.valid = setting != nullptr});
}

// ---- The loop transfer, which keeps the bus loaded for measurements ----

void QueueLoopTransfer(void* instance, const MmTransferInfo*) {
  constexpr uintptr_t kSourceOffset = 4096;
  MmInstance& mm = InstanceAt(instance);
  LoopTransfer& loop = mm.loop;
  const MmBusMasterRequest request{.completion = QueueLoopTransfer,
                                   .context = &mm,
                                   .source = kSourceOffset,
                                   .destination = reinterpret_cast<uintptr_t>(mm.memory.loopBuffer.data()),
                                   .byteCount = static_cast<uint32_t>(mm.memory.loopBuffer.size())};
  if (loop.runs && QueueTransfer(mm, request, loop.transferId) != BusMasterStatus::kDone) loop.runs = false;
}

bool StartLoopTransfer(MmInstance& mm) {
  if (mm.loop.runs.exchange(true)) return false;
  QueueLoopTransfer(&mm, nullptr);
  return mm.loop.runs;
}

// Cancelling keeps the last round from becoming a second loop after a quick restart.
bool StopLoopTransfer(MmInstance& mm) {
  if (!mm.loop.runs.exchange(false)) return false;
  CancelTransfer(mm, mm.loop.transferId);
  return true;
}

// ---- Library queries ----

std::optional<CaptureHardware> Classify(const DetectionQuery& query) {
  BoardTable table{query.tableRevision, std::min<uint32_t>(query.tableLength, query.table.size())};
  std::copy_n(query.table.begin(), table.length, table.data.begin());
  return ClassifyCaptureHardware(query.decoderId, query.probeByte, table);
}

VP_STATUS QueryLibrary(MmInstance& mm, Exchange& exchange) {
  const auto query = exchange.Input<LibraryQuery>();
  if (!query || !exchange.HasRoom(sizeof(LibraryAnswer))) return kFailure;
  LibraryAnswer answer{.code = query->code, .size = offsetof(LibraryAnswer, data)};
  bool succeeded = true;
  switch (query->code) {
    case LibraryQueryCode::kVersion:
      answer.size = sizeof answer;
      std::ranges::copy(kLibraryVersion, answer.data.begin());
      break;
    case LibraryQueryCode::kDetection: {
      const auto detection = exchange.Input<DetectionQuery>();
      if (!detection) return kFailure;
      const std::optional<CaptureHardware> found = Classify(*detection);
      succeeded = found.has_value();
      StoreUnaligned(answer.data.data(), found.value_or(CaptureHardware{}).bits);
      answer.size += sizeof(CaptureHardware::bits);
      break;
    }
    case LibraryQueryCode::kStartLoop: succeeded = StartLoopTransfer(mm); break;
    case LibraryQueryCode::kStopLoop: succeeded = StopLoopTransfer(mm); break;
    default: return STATUS_INVALID_PARAMETER;
  }
  answer.status = succeeded ? LibraryAnswer::Status::kSuccess : LibraryAnswer::Status::kFailure;
  return exchange.Put(answer);
}

// ---- The trace ----

template <typename Record>
VP_STATUS ServeTrace(MmInstance& mm, Exchange& exchange, uint32_t (*operation)(MmInstance&, const Record&)) {
  if (!exchange.HasRoom(sizeof(uint32_t))) return kFailure;
  const std::optional<Record> record = exchange.Input<Record>();
  const uint32_t answer = record ? operation(mm, *record) : trace_answer::kBadRequest;
  exchange.Put(answer);
  return answer == trace_answer::kDone ? NO_ERROR : kFailure;
}

uint32_t SetTraceOptions(MmInstance& mm, const TraceOptions& options) {
  ApplyTraceOptions(mm, options);
  return trace_answer::kDone;
}

VP_STATUS ReadTrace(MmInstance& mm, Exchange& exchange) {
  const Trace& trace = mm.trace;
  if (trace.ringSize == 0 || !exchange.HasRoom((1 + trace.ringSize) * sizeof(uint32_t))) return kFailure;
  if (exchange.Input<uint32_t>().value_or(0) != 0) {
    exchange.Put(trace_answer::kBadRead);
    return kFailure;
  }
  const uint32_t pending = trace.pending;
  exchange.Put(pending + 1);
  for (uint32_t index = 0; index < pending; ++index) exchange.Put(trace.Pending(index).pairs[0].value);
  // The count is one more than the values; a zero stands for the last where there is room.
  exchange.Put(uint32_t{0});
  return NO_ERROR;
}

VP_STATUS Serve(MmInstance& mm, MultimediaCode code, Exchange& exchange) {
  using enum MultimediaCode;
  switch (code) {
    case kSetCapturePort: return SetCapturePort(mm, exchange);
    case kGetBoardByte: return GetBoardByte(mm, exchange);
    case kLibraryQuery: return QueryLibrary(mm, exchange);
    case kGetBoardSetting: return GetBoardSetting(mm, exchange);
    case kSetBoardSetting: return SetBoardSetting(mm, exchange);
    case kTraceStart: return ServeTrace(mm, exchange, StartTrace);
    case kTraceOptions: return ServeTrace(mm, exchange, SetTraceOptions);
    case kTraceRecord: return ServeTrace(mm, exchange, AppendTraceRecord);
    case kTraceWriteNow: return ServeTrace(mm, exchange, WriteTraceRecordNow);
    case kTraceRead: return ReadTrace(mm, exchange);
    case kTraceStop: StopTrace(mm); return NO_ERROR;
    case kIgnoredF8:
    case kIgnoredF9: return NO_ERROR;
  }
  return kFailure;
}

}  // namespace

VP_STATUS MmHandleRequest(MmInstance* instance, uint32_t, VIDEO_REQUEST_PACKET& packet) {
  if (!packet.StatusBlock || !packet.InputBuffer || packet.InputBufferLength < sizeof(MultimediaRequest))
    return kFailure;
  const auto request = LoadUnaligned<MultimediaRequest>(packet.InputBuffer);
  if ((request.inputSize != 0 && !request.input) || (request.outputSize != 0 && !request.output)) return kFailure;

  Exchange exchange(request);
  const VP_STATUS status = Serve(*instance, request.code, exchange);
  // The port copies this many bytes of its own buffer back, and that holds no more than the request.
  packet.StatusBlock->Information = std::min({exchange.written(), packet.InputBufferLength, packet.OutputBufferLength});
  return status;
}

}  // namespace zrv::mini::mm
