#include "kernel/miniport/outputs/tv/line_program.h"

#include <algorithm>
#include <span>

#include "kernel/miniport/outputs/tv/access.h"

namespace zrv::mini {
namespace {

// One horizontal list serves three kinds of line, so each entry says what all three do during its segment.
enum Track { kPictureLine, kSyncLine, kEqualisingLine, kTracks };

enum Segment : int8_t { kUnset = -1, kSync, kBlank, kBorder, kPicture, kLineEnd, kBurst, kLineMiddle = 7 };

enum Region : int8_t {
  kFrameEnd = 0,
  kBlackLevelLines = 1,
  kVerticalSync = 3,
  kEqualising = 4,
  kBlankWithoutBurst = 5,
  kBlankLines = 6,
  kBorderLines = 7,
  kPictureLines = 8,
};

// The program's entries. A horizontal one gives the segment that a picture line is in until the entry's end, that of
// a sync line and of an equalising line (sync or blank: one bit each), and the entry's length; a vertical one the
// region and how many half-lines it lasts. Program memory holds two entries in a word.
namespace horizontal_entry {
using SegmentCode = BitField<13, 11>;
using SyncLineSegment = BitField<10, 10>;
using EqualisingLineSegment = BitField<9, 9>;
using LengthLessOne = BitField<8, 0>;
}  // namespace horizontal_entry
namespace vertical_entry {
using RegionCode = BitField<13, 10>;
using Distance = BitField<9, 0>;
}  // namespace vertical_entry
namespace program_word {
using Upper = BitField<27, 14>;
using Lower = BitField<13, 0>;
}  // namespace program_word

// The end of a segment.
struct Event {
  int32_t position;
  std::array<int8_t, kTracks> state;
};

class EventList {
 public:
  // Keeps the list in order. Of two events at one position, the first has the say.
  void Add(int32_t position, int8_t state, Track track = kPictureLine) {
    const auto at = std::ranges::lower_bound(Events(), position, {}, &Event::position);
    if (at == Events().end() || at->position != position) {
      std::move_backward(at, Events().end(), Events().end() + 1);
      *at = {position, {kUnset, kUnset, kUnset}};
      ++count_;
    }
    if (at->state[track] == kUnset) at->state[track] = state;
  }

  std::span<Event> Events() { return {events_.data(), count_}; }

 private:
  std::array<Event, 24> events_;
  size_t count_ = 0;
};

EventList HorizontalEvents(const TvTimingSet& set) {
  const int32_t syncEnd = set.syncWidth - set.breezeway;
  const int32_t activeStart = syncEnd + set.backPorch;
  const int32_t middle = set.lineLength / 2 - set.breezeway;
  const int32_t nextSync = set.lineLength - set.breezeway;

  EventList list;
  list.Add(8, kSync);
  list.Add(syncEnd, kSync);
  list.Add(syncEnd + set.burstStart, kBlank);
  list.Add(syncEnd + set.burstStart + set.burstLength, kBurst);
  list.Add(activeStart, kBlank);
  list.Add(activeStart + set.pictureStart, kBorder);
  list.Add(middle - 31, kPicture);
  list.Add(middle, kLineMiddle);
  list.Add(activeStart + set.pictureStart + set.pictureLength, kPicture);
  list.Add(activeStart + set.activeLength, kBorder);
  list.Add(nextSync, kBlank);
  list.Add(set.lineLength, kLineEnd);

  list.Add(middle - set.syncWidth, kSync, kSyncLine);
  list.Add(middle, kBlank, kSyncLine);
  list.Add(nextSync - set.syncWidth, kSync, kSyncLine);
  list.Add(nextSync, kBlank, kSyncLine);
  list.Add(set.lineLength, kSync, kSyncLine);

  list.Add(set.syncWidth / 2 - set.breezeway, kSync, kEqualisingLine);
  list.Add(middle, kBlank, kEqualisingLine);
  list.Add(middle + set.syncWidth / 2, kSync, kEqualisingLine);
  list.Add(nextSync, kBlank, kEqualisingLine);
  list.Add(set.lineLength, kSync, kEqualisingLine);
  return list;
}

// A track that has no event at some position is, there, inside the segment that its next event ends.
void FillTracks(std::span<Event> events) {
  for (size_t i = events.size() - 1; i-- > 0;) {
    for (int track = 0; track < kTracks; ++track) {
      const int8_t next = events[i + 1].state[track];
      if (events[i].state[track] == kUnset) events[i].state[track] = next == kLineMiddle ? int8_t{kPicture} : next;
    }
  }
}

bool Append(TvLineProgram::List& list, uint32_t entry) {
  if (list.count == list.entries.size()) return false;
  list.entries[list.count++] = static_cast<uint16_t>(entry);
  return true;
}

bool EncodeHorizontal(const TvTimingSet& set, TvLineProgram::List& list) {
  constexpr int32_t kShortestSegment = 4;
  EventList events = HorizontalEvents(set);
  if (events.Events().front().position <= 0 || events.Events().back().position != set.lineLength) return false;
  FillTracks(events.Events());

  int32_t position = 0;
  for (const Event& event : events.Events()) {
    const auto [segment, syncLine, equalisingLine] = event.state;
    const int32_t longest = segment == kLineEnd ? 127 : 511;
    for (int32_t rest = std::max(event.position - position, kShortestSegment); rest > 0;) {
      // A segment that is too long is split, and never so that its last piece is too short.
      const int32_t length = rest <= longest ? rest : std::min(longest, rest - kShortestSegment);
      using namespace horizontal_entry;
      const uint32_t entry = SegmentCode::Encode(segment) | SyncLineSegment::Encode(syncLine) |
                             EqualisingLineSegment::Encode(equalisingLine) | LengthLessOne::Encode(length - 1);
      if (!Append(list, entry)) return false;
      position += length;
      rest -= length;
    }
  }
  return true;
}

EventList VerticalEvents(const TvObjectData& tv) {
  const TvTimingSet& set = tv.timingSet;
  const int32_t tall = Has625Lines(tv.standard);
  const int32_t body = set.blankingLines + set.topBorder + set.pictureLines + 4 - tall;
  const int32_t blackLines = set.blackLevelOffset;

  EventList list;
  list.Add(1, kBorderLines);
  list.Add(set.linesPerFrame - body, kBorderLines);
  for (int32_t field = 1; field <= 2; ++field) {
    const int32_t start = set.linesPerFrame * field - body;
    list.Add(start + set.preEqualisingEnd, kEqualising);
    list.Add(start + set.verticalSyncEnd, kVerticalSync);
    list.Add(start + set.postEqualisingEnd, kEqualising);
    if (set.postEqualisingEnd < set.firstLine) list.Add(start + set.firstLine, kBlankWithoutBurst);
    if (blackLines != 0) {
      const int32_t black = (blackLines / 2 + blackLines % 2 * (field - 1)) * 2 + (tv.IsModern() ? field : 0);
      list.Add(start + set.blankingLines - black, kBlankLines);
    }
    const int32_t blankingEnd = (start + (1 - 2 * (2 - field) * tall - field) * 2 + set.blankingLines) & ~1;
    list.Add(blankingEnd, blackLines > 0 ? kBlackLevelLines : kBlankLines);
    list.Add(blankingEnd + set.topBorder - field + 1, kBorderLines);
    list.Add(blankingEnd + set.topBorder + set.pictureLines, kPictureLines);
    list.Add(2 * set.linesPerFrame - 2 * field - (2 - field) * body + 2, kBorderLines);
  }
  list.Add(2 * set.linesPerFrame, kFrameEnd);
  return list;
}

bool EncodeVertical(const TvObjectData& tv, TvLineProgram::List& list) {
  using namespace vertical_entry;
  EventList events = VerticalEvents(tv);
  int32_t position = 0;
  for (const Event& event : events.Events()) {
    const int32_t distance = event.position - std::exchange(position, event.position);
    if (distance <= 0 || distance > static_cast<int32_t>(Distance::kMax)) return false;
    if (!Append(list, RegionCode::Encode(event.state[kPictureLine]) | Distance::Encode(distance))) return false;
  }
  return true;
}

}  // namespace

std::optional<TvLineProgram> TvBuildLineProgram(const TvObjectData& tv) {
  TvLineProgram program;
  if (tv.timingSet.pictureLines < 2) return std::nullopt;
  if (!EncodeHorizontal(tv.timingSet, program.horizontal) || !EncodeVertical(tv, program.vertical)) return std::nullopt;
  return program;
}

// The horizontal list grows down from the top of the memory, the vertical one up from the end of the line buffer.
void TvWriteLineProgram(const TvObjectData& tv) {
  TvSavedRegisters saved(tv, {});
  saved.Modify(tv::output_control::kRegister, tv::output_control::kHoldRestart, tv::output_control::kHoldEncoder);
  tv.Write(tv::line_buffer::kRegister, tv::line_buffer::Start::Encode(tv.timing.lineStart));

  const auto& [horizontal, vertical] = tv.timing.lineProgram;
  using namespace program_word;
  // The horizontal entries run down from the top of the memory, the vertical ones up from after the line start.
  for (uint32_t i = 0; i < horizontal.Words(); ++i) {
    const uint32_t word = Upper::Encode(horizontal.entries[2 * i]) | Lower::Encode(horizontal.entries[2 * i + 1]);
    TvWriteProgramWord(tv, word, tv.bufferLines - 1 - i);
  }
  for (uint32_t i = 0; i < vertical.Words(); ++i) {
    const uint32_t word = Upper::Encode(vertical.entries[2 * i + 1]) | Lower::Encode(vertical.entries[2 * i]);
    TvWriteProgramWord(tv, word, 2 * tv.timing.lineStart + 1 + i);
  }
}

}  // namespace zrv::mini
