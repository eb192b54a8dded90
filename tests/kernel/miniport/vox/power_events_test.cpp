/*
 * Drives the power event settings through the same escapes that user mode sends. SetUp brings up a
 * panel on a board with two power levels and discards what the start left behind, so each test
 * sees only its own messages and pending registry values. Requests are built as raw bytes by Get,
 * Event and Records; replies are read back by Stored, and PendingNames collects what is waiting to
 * be written to the registry.
 */
#include "common/numeric.h"
#include "common/vox_escape_records.h"
#include "common/vox_escapes.h"
#include "tests/kernel/miniport/vox/vox_fixture.h"

namespace zrv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Low battery is an event of its own only on boards that say so.
constexpr uint32_t kMains = 1, kBattery = 2, kLowBattery = 3;

using Answer = EscapeAnswer;

// A mobile board with two power states, as Ebbtide sees it through the escapes of user mode.
class VoxPowerEvents : public VoxTest {
 protected:
  void SetUp() override {
    Add(VOX_DISPLAY_LCD);
    board.levelBandwidth = {2000, 200};
    Desktop(Mode(1024, 768));
    ASSERT_TRUE(vox.ebbtide.present);
    // Drains the settings queued by the start; otherwise they would turn up in the first test that
    // asks for pending names.
    PendingNames();
    messages.clear();
  }

  Answer Get(std::initializer_list<uint32_t> events) {
    Bytes codes;
    for (uint32_t event : events) std::ranges::copy(Pack(event), std::back_inserter(codes));
    // The reply needs an 8 byte header and 136 bytes for each event asked about.
    return Escape(VOX_ESC_GET_POWER_EVENT_SETTINGS, 0, codes, 8 + 136 * uint32_t(events.size()));
  }

  // The size word and the last event, then the records.
  static Bytes Records(std::initializer_list<VoxPowerEventSettings> records) {
    Bytes bytes = Pack(uint32_t(8 + 136 * records.size()), 0u);
    for (const VoxPowerEventSettings& record : records) std::ranges::copy(Pack(record), std::back_inserter(bytes));
    return bytes;
  }
  static VoxPowerEventSettings Event(uint32_t event, uint32_t value, uint32_t state) {
    // 31 sets all five field bits. A record with fewer, such as 7, is refused.
    return {.size = 136, .validFields = 31, .event = event, .value = value, .state = state};
  }

  VoxStatus Set(const Bytes& records, uint32_t size = 0) {
    return Escape(VOX_ESC_SET_POWER_EVENT_SETTINGS, 0, records, 0, size).status;
  }

  std::vector<std::string> PendingNames() {
    std::vector<std::string> names;
    // Each successful call takes one setting off the queue, and the first other status ends the
    // loop.
    for (Answer answer; (answer = Escape(VOX_ESC_GET_NEXT_REGISTRY_SETTING, 0, {}, 1288)).status == VoxStatus::kDone;) {
      const auto setting = LoadUnaligned<VoxRegistrySetting>(answer.reply.data());
      names.emplace_back(setting.name.data());
      // Writes the value as user mode would, so tests can check the registry afterwards.
      registry[setting.name.data()] = Bytes(setting.data.begin(), setting.data.begin() + setting.length);
    }
    return names;
  }

  // value, state
  std::pair<uint32_t, uint32_t> Stored(uint32_t event) {
    // The record starts after the 8 byte header. The status is not looked at, so an event unknown
    // to the board reads from its blank record.
    const auto record = LoadUnaligned<VoxPowerEventSettings>(Get({event}).reply.data() + 8);
    return {record.value, record.state};
  }
};

TEST_F(VoxPowerEvents, EachAskedEventIsDescribedOrMarkedUnknown) {
  const Answer answer = Get({kBattery, kLowBattery});
  // One unknown event sets the status of the whole request, yet the known one is still described.
  // The unknown record has nothing but its size filled in.
  EXPECT_EQ(answer.status, VoxStatus::kNotSupported);
  ASSERT_EQ(answer.reply.size(), 8u + 2 * 136);
  const auto known = LoadUnaligned<VoxPowerEventSettings>(answer.reply.data() + 8);
  EXPECT_EQ(std::tuple(known.size, known.validFields, known.event, known.value), std::tuple(136, 31, 2, 0));
  EXPECT_EQ(known.allowedStates, 0b10u);  // Only the second state may be chosen by the user
  const auto unknown = LoadUnaligned<VoxPowerEventSettings>(answer.reply.data() + 8 + 136);
  EXPECT_EQ(Pack(unknown), Pack(VoxPowerEventSettings{.size = 136}));

  EXPECT_EQ(Get({kMains}).status, VoxStatus::kDone);
  // Two events need 8 + 2 * 136 = 280 bytes, and only 144 are offered.
  EXPECT_EQ(Escape(VOX_ESC_GET_POWER_EVENT_SETTINGS, 0, Pack(kMains, kMains), 8 + 136).status,
            VoxStatus::kOutputTooShort);
}

TEST_F(VoxPowerEvents, ChangesAreKeptAndStoredOnce) {
  // The states are 1 and 2, so subtracting from 3 gives the other one and makes sure that
  // something changes.
  const uint32_t otherBatteryState = 3 - Stored(kBattery).second;
  ASSERT_EQ(Set(Records({Event(kMains, 0, 2), Event(kBattery, 0, otherBatteryState)})), VoxStatus::kDone);
  EXPECT_EQ(Stored(kMains), std::pair(0u, 2u));
  EXPECT_EQ(Stored(kBattery), std::pair(0u, otherBatteryState));
  // Two changes in one request are announced once.
  EXPECT_THAT(messages, ElementsAre(0x11005));
  EXPECT_THAT(PendingNames(), UnorderedElementsAre("VOXEventPowerModeInfoAC", "VOXEventPowerModeInfoDC"));
  // State 2 is the new one, and the 1 after it is the state the event started with, which a
  // request for the defaults goes back to.
  EXPECT_EQ(registry["VOXEventPowerModeInfoAC"], Pack(1u, 0u, 0u, 2u, 1u, 0b10u));
  // Reading the queue empties it, so nothing is stored twice.
  EXPECT_THAT(PendingNames(), IsEmpty());

  // The same values again change nothing.
  messages.clear();
  ASSERT_EQ(Set(Records({Event(kMains, 0, 2)})), VoxStatus::kDone);
  EXPECT_THAT(messages, IsEmpty());

  // Asking for the defaults puts back the state that the event started with, whatever the record says.
  VoxPowerEventSettings defaults = Event(kMains, 77, 2);
  defaults.flags = VoxPowerEventSettings::kUseDefaults;
  ASSERT_EQ(Set(Records({defaults})), VoxStatus::kDone);
  EXPECT_EQ(Stored(kMains), std::pair(0u, 1u));
  EXPECT_THAT(messages, ElementsAre(0x11005));
}

TEST_F(VoxPowerEvents, AFaultyRecordKeepsItselfAndWhatFollowsFromBeingStored) {
  const auto mains = Stored(kMains);
  const auto battery = Stored(kBattery);
  VoxPowerEventSettings shortRecord = Event(kMains, 0, 2);
  // Four bytes less than a full record.
  shortRecord.size = 132;
  VoxPowerEventSettings partial = Event(kMains, 0, 2);
  partial.validFields = 7;
  struct Case {
    Bytes records;
    VoxStatus status;
  };
  // In the cases with two records the faulty one comes first and the valid mains change after it
  // must not take effect. The others fail alone: state 3 does not exist, 0 is no state, and too
  // few fields are valid.
  for (const auto& [records, status] : {
           Case{Records({Event(kBattery, 1, 2), Event(kMains, 0, 2)}), VoxStatus::kRefused},
           Case{Records({Event(kMains, 0, 3)}), VoxStatus::kRefused},
           Case{Records({Event(kMains, 0, 0)}), VoxStatus::kRefused},
           Case{Records({partial}), VoxStatus::kRefused},
           Case{Records({Event(kLowBattery, 25, 1), Event(kMains, 0, 2)}), VoxStatus::kNotSupported},
           Case{Records({shortRecord, Event(kMains, 0, 2)}), VoxStatus::kInputTooShort},
       }) {
    EXPECT_EQ(Set(records), status);
    EXPECT_EQ(Stored(kMains), mains);
    EXPECT_EQ(Stored(kBattery), battery);
  }
  // Checked after all the cases, so no refusal may have announced or queued anything.
  EXPECT_THAT(messages, IsEmpty());
  EXPECT_THAT(PendingNames(), IsEmpty());
}

// The header's size word may promise records that the request does not hold: only those that are there count.
TEST_F(VoxPowerEvents, OnlyTheRecordsThatWereSentAreRead) {
  // Header, size word and last event, and three records, 432 bytes in all, while at most one
  // record is really sent.
  const uint32_t promised = 16 + 8 + 136 * 3;
  Bytes records = Records({Event(kMains, 0, 2)});
  EXPECT_EQ(Set(records, promised), VoxStatus::kDone);
  EXPECT_EQ(Stored(kMains), std::pair(0u, 2u));

  // A record cut short is not read at all.
  records = Records({Event(kLowBattery, 50, 2)});
  // Leaves 132 of the 136 bytes.
  records.resize(records.size() - 4);
  // Had the record been read, its event would have given kNotSupported on this board; the status
  // shows that the length was checked first.
  EXPECT_EQ(Set(records, promised), VoxStatus::kInputTooShort);
  EXPECT_NE(Stored(kLowBattery).first, 50u);
}

}  // namespace
}  // namespace zrv::test
