/*
 * Covers the exchange in which the library lists the memory it wants and the display driver
 * returns addresses for it. A test boots with certain hardware and registry values, asks for the
 * linked list of requests, writes grants into its nodes and commits the list. The results are read
 * from the instance's memory ranges, where an empty range means that a grant was not taken.
 */
#include "kernel/miniport/core/device_extension.h"
#include "kernel/miniport/mm/instance.h"
#include "tests/kernel/miniport/mm/capture_driver.h"

namespace zrv::test {
namespace {

// A request reduced to what the tests compare, so that a whole list can be checked with one
// equality.
struct Asked {
  uint32_t id;
  uint32_t size;
  MmMemoryType type;

  bool operator==(const Asked&) const = default;
};

// The memory that the library asks of the display driver, and what it makes of the grants.
class MemoryRequests : public CaptureDriverTest {
 protected:
  MmInstance& Instance() { return *ExtensionOf(view().Extension()).MmInstance; }

  // The returned record is just the head. The nodes are reached through pointers, so what a test
  // writes into them is what a later commit with this list reads.
  MmMemoryRequestList List() {
    MmMemoryRequestList list{.operation = MmMemoryRequestList::Operation::kList};
    EXPECT_EQ(MmExchangeMemoryRequests(&Instance(), list), NO_ERROR);
    return list;
  }

  std::vector<Asked> Requests() {
    std::vector<Asked> asked;
    const MmMemoryRequestList list = List();
    for (const MmMemoryRequest* request = list.first; request; request = request->next) {
      asked.push_back({request->id, request->size,
                       request->type.Has(MmMemoryType::kAgp) ? MmMemoryType::kAgp : MmMemoryType::kSystem});
    }
    // The count in the head must match the number of linked nodes, since a commit is refused when
    // the two differ.
    EXPECT_EQ(asked.size(), list.count);
    return asked;
  }

  // The first number is the request's id, which does not give its place in the list: the loop
  // buffer with id 5 comes before the stream copies with id 3.
  static constexpr Asked kAgpDescriptors{1, 160016, MmMemoryType::kAgp};
  static constexpr Asked kAgpPhysicalLists{2, 80016, MmMemoryType::kAgp};
  static constexpr Asked kLoopBuffer{5, 345600, MmMemoryType::kSystem};
  static constexpr Asked kStreamCopies{3, 614400, MmMemoryType::kAgp};
  static constexpr Asked kCaptureCopies{4, 2764800, MmMemoryType::kAgp};
};

TEST_F(MemoryRequests, TheListNamesWhatTheUnitsThatAreOnNeed) {
  struct Case {
    const char* name;
    std::vector<uint8_t> hardwareTable;
    std::vector<std::pair<const char*, uint32_t>> values;
    std::vector<Asked> asked;
  };
  const Case cases[] = {
      {"without VIP", {0x0F, 0, 0, 0}, {}, {kAgpDescriptors, kAgpPhysicalLists, kLoopBuffer}},
      {"with VIP", {0x0F, 0, 0, 2}, {}, {kAgpDescriptors, kAgpPhysicalLists, kLoopBuffer, kStreamCopies}},
      {"VIP without its copies",
       {0x0F, 0, 0, 2},
       {{"MMLIB\\EnableUseAGPMemcpyForSPDIF", 0}},
       {kAgpDescriptors, kAgpPhysicalLists, kLoopBuffer}},
      {"with capture copies",
       {0x0F, 0, 0, 0},
       {{"MMLIB\\EnableUseAGPMemcpyForVidCap", 1}},
       {kAgpDescriptors, kAgpPhysicalLists, kLoopBuffer, kCaptureCopies}},
      {"with every unit off", {0x0F, 0, 0, 2}, {{"MMLIB\\EnableUseAGPMemcpyForVidCap", 1}, {"DisableMMAll", 1}}, {}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // The hardware table is in place before PowerOn, and the registry values are set between
    // PowerOn and Boot, so that the boot sees both.
    config.adapter.hardwareTable = test.hardwareTable;
    PowerOn();
    for (const auto& [name, value] : test.values) SetValue(name, value);
    Boot();
    EXPECT_EQ(Requests(), test.asked);
  }
}

TEST_F(MemoryRequests, OnlyTheGrantsBeforeTheFirstGapAreTakenFromTheirFirstAlignedByte) {
  Boot();
  MmMemoryRequestList list = List();
  ASSERT_GE(list.count, 3u);
  MmMemoryRequest& descriptors = *list.first;
  MmMemoryRequest& physicalLists = *descriptors.next;
  MmMemoryRequest& loop = *physicalLists.next;

  alignas(16) static uint8_t block[0x50000];
  // The grant starts 4 bytes past a multiple of 16, so the library moves the start up to block +
  // 16 and loses 12 bytes: 160016 becomes 160004.
  descriptors.address = block + 4;
  descriptors.type = MmMemoryType::kAgp;
  // This gap ends the list of grants. The loop buffer after it has an address and is still left
  // empty by the first commit.
  physicalLists.address = nullptr;
  loop.address = block + 0x40000;
  list.operation = MmMemoryRequestList::Operation::kCommit;
  ASSERT_EQ(MmExchangeMemoryRequests(&Instance(), list), NO_ERROR);

  const mm::Memory& memory = Instance().memory;
  EXPECT_EQ(memory.agpDescriptors.data(), block + 16);
  EXPECT_EQ(memory.agpDescriptors.size(), descriptors.size - 12);
  EXPECT_TRUE(memory.agpPhysicalLists.empty());
  EXPECT_TRUE(memory.loopBuffer.empty());

  // A pool that must lie in AGP memory is not taken from another kind.
  physicalLists.address = block + 0x30000;
  // A grant of the wrong kind is passed over but is not a gap, so the loop buffer behind it is now
  // taken. Its address is already aligned and it keeps its full size.
  physicalLists.type = MmMemoryType::kSystem;
  ASSERT_EQ(MmExchangeMemoryRequests(&Instance(), list), NO_ERROR);
  EXPECT_TRUE(memory.agpPhysicalLists.empty());
  EXPECT_EQ(memory.loopBuffer.data(), block + 0x40000);
  EXPECT_EQ(memory.loopBuffer.size(), kLoopBuffer.size);
}

TEST_F(MemoryRequests, BadExchangesAreRefusedAndAnOptionTurnsTheExchangeOff) {
  Boot();
  MmMemoryRequestList list = List();
  // The list now claims one node more than it links, and the commit must notice that.
  ++list.count;
  list.operation = MmMemoryRequestList::Operation::kCommit;
  EXPECT_EQ(MmExchangeMemoryRequests(&Instance(), list), ERROR_INVALID_PARAMETER);
  list.operation = static_cast<MmMemoryRequestList::Operation>(3);
  EXPECT_EQ(MmExchangeMemoryRequests(&Instance(), list), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(MmExchangeMemoryRequests(nullptr, list), ERROR_INVALID_PARAMETER);

  PowerOn();
  SetValue("MMLIB\\EnableUseMMLibMemHandler", 0);
  Boot();
  // With the handler turned off the call still succeeds but leaves the record alone. The odd count
  // of 77 would show any write.
  MmMemoryRequestList untouched{.operation = MmMemoryRequestList::Operation::kList, .count = 77};
  EXPECT_EQ(MmExchangeMemoryRequests(&Instance(), untouched), NO_ERROR);
  EXPECT_EQ(untouched.count, 77u);
  EXPECT_EQ(untouched.first, nullptr);
}

}  // namespace
}  // namespace zrv::test
