// Which capabilities each revision of each chip has.

#include <array>
#include <initializer_list>

#include "common/boards.h"
#include "kernel/miniport/bran/capabilities.h"

namespace zrv::mini::bran {
namespace {

constexpr BranCapabilities kFamily5Early{0x1000B, 0x810001FE, 0x44348, 0x40, 0x1};
constexpr BranCapabilities kFamily5EarlyPci{0x10001, 0x107C1FE, 0x44348, 0, 0x1};
constexpr BranCapabilities kFamily5EarlyHighEnd{0x1004B, 0x810009FE, 0x44348, 0x40, 0x1};
constexpr BranCapabilities kFamily5Step4HighEnd{0x1004B, 0x810009FE, 0x4348, 0x40, 0x1};
constexpr BranCapabilities kFamily5Step4Pci{0x10001, 0x107C1FE, 0x4348, 0, 0x1};
constexpr BranCapabilities kFamily5Late{0x1000B, 0x810001FE, 0x4348, 0x40, 0x1};
constexpr BranCapabilities kFamily5Step5HighEnd{0x1007B, 0x810009FE, 0x4348, 0x40, 0x1};
constexpr BranCapabilities kFamily5Step5Pci{0x10001, 0x8107C1FE, 0x4348, 0, 0x1};
constexpr BranCapabilities kFamily5Video{0x1007B, 0x810421FE, 0x4348, 0, 0x1};
constexpr BranCapabilities kFamily6Step1{0x2004F, 0xA5800BFE, 0xD038368, 0x1000040, 0};
constexpr BranCapabilities kFamily6Step2{0x2007F, 0xA5800BFE, 0xD038368, 0x1000040, 0};
constexpr BranCapabilities kFamily7Step1{0x2004F, 0xFD980BFE, 0x1E038368, 0x1000040, 0};
constexpr BranCapabilities kFamily7Step2{0x2007F, 0xFD980BFE, 0x1E038368, 0x1000040, 0};
constexpr BranCapabilities kFamily7Step3{0x2007F, 0xFD980BFE, 0x1E038368, 0x1000042, 0};
constexpr BranCapabilities kFamily8{0x4007F, 0x810009FE, 0x20A14140, 0x9041000, 0x1};
constexpr BranCapabilities kFamily8TwoChip{0x4000F, 0x810001FE, 0xA14140, 0x9041008, 0x1};
constexpr BranCapabilities kFamily22Step1{0x2007F, 0xFD980BFE, 0x1C1BA368, 0x1004000, 0};
constexpr BranCapabilities kFamily22Step2{0x2007F, 0xFD980BFE, 0x1C1B8368, 0x1004000, 0};
constexpr BranCapabilities kFamily23{0x2007F, 0xFD980BFE, 0x1C1B8368, 0x1004200, 0};
constexpr BranCapabilities kFamily42Step1{0x2007F, 0xAD800BFE, 0xC1214360, 0x9803841, 0};
constexpr BranCapabilities kFamily42Step2{0x2007F, 0xAD800BFE, 0xC1214360, 0x9803845, 0};
constexpr BranCapabilities kFamily43Step1{0x2007F, 0x7D980BFE, 0xD0214360, 0x9802043, 0};
constexpr BranCapabilities kFamily43Step2{0x2007F, 0x7D980BFE, 0xD0214360, 0x9802047, 0};
constexpr BranCapabilities kFamily44Step1{0x800FF, 0x10009FE, 0x20210160, 0x892B8100, 0x3};
constexpr BranCapabilities kFamily44OnePipe{0x800FF, 0x10009FE, 0x20210160, 0x89338100, 0x3};
constexpr BranCapabilities kFamily44{0x800FF, 0x10009FE, 0x20210160, 0x89238100, 0x3};
constexpr BranCapabilities kFamily44Late{0x800FF, 0x10009FE, 0x20210160, 0x99238100, 0x3};
constexpr BranCapabilities kFamily45{0x800FF, 0x10009FE, 0x20210160, 0x8D318000, 0x3};
constexpr BranCapabilities kFamily47Step1{0x4007F, 0x25800BFE, 0xE1214160, 0x9603405, 0};
constexpr BranCapabilities kFamily47Step2{0x4007F, 0x25800BFE, 0xE1214160, 0x19603405, 0};
constexpr BranCapabilities kFamily48{0x4007F, 0x75980BFE, 0xF0214160, 0x9602405, 0};
constexpr BranCapabilities kFamily49Dual{0x400FF, 0x75980BFE, 0xF0214160, 0xB202005, 0};
constexpr BranCapabilities kFamily49{0x4007F, 0x75980BFE, 0xF0214160, 0xB202005, 0};

struct Revision {
  uint32_t key;
  uint32_t step;
  const BranCapabilities& capabilities;
};

class AsicTable {
 public:
  // Every one of the devices comes in every one of the revisions.
  constexpr void Add(std::initializer_list<uint16_t> devices, std::initializer_list<Revision> revisions) {
    for (uint16_t device : devices) {
      for (const Revision& revision : revisions) {
        rows_[count_++] = {FindBoard(device)->family, device, revision.key, revision.step, &revision.capabilities};
      }
    }
  }

  constexpr const BranAsicEntry* begin() const { return rows_.data(); }
  constexpr const BranAsicEntry* end() const { return rows_.data() + count_; }

 private:
  std::array<BranAsicEntry, 128> rows_{};
  size_t count_ = 0;
};

consteval AsicTable MakeAsicTable() {
  using namespace device_id;
  AsicTable table;
  table.Add({kVireo5100, kVireo5200}, {{0, 1, kFamily5Early},
                                       {1, 2, kFamily5Early},
                                       {2, 3, kFamily5Early},
                                       {3, 4, kFamily5Late},
                                       {0x100, 5, kFamily5Late}});
  table.Add({kVireo5300}, {{1, 2, kFamily5EarlyHighEnd},
                           {2, 3, kFamily5EarlyHighEnd},
                           {3, 4, kFamily5Step4HighEnd},
                           {0x100, 5, kFamily5Step5HighEnd}});
  table.Add({kVireo5100Pci}, {{0, 1, kFamily5EarlyPci},
                              {1, 2, kFamily5EarlyPci},
                              {2, 3, kFamily5EarlyPci},
                              {3, 4, kFamily5Step4Pci},
                              {0x100, 5, kFamily5Step5Pci}});
  table.Add({kVireo5300Video}, {{0xF, 5, kFamily5Video}, {0x10F, 5, kFamily5Video}});
  table.Add({kVireo4100, kVireo4200}, {{0, 1, kFamily6Step1}, {1, 2, kFamily6Step2}});
  table.Add({kRoamer4100, kRoamer4200}, {{0, 1, kFamily7Step1}, {1, 2, kFamily7Step2}, {3, 3, kFamily7Step3}});
  table.Add({kTessel6600}, {{0, 1, kFamily8}, {1, 2, kFamily8}, {2, 3, kFamily8}});
  table.Add({kVireo6500}, {{2, 3, kFamily8}});
  table.Add({kSolstra6600, kSolstra6600Companion},
            {{0, 1, kFamily8TwoChip}, {1, 2, kFamily8TwoChip}, {2, 3, kFamily8TwoChip}});
  table.Add({kVireo3100, kVireo3200}, {{0, 1, kFamily22Step1}, {1, 2, kFamily22Step2}});
  table.Add({kRoamer3100, kRoamer3200}, {{0, 1, kFamily23}});
  table.Add({kVireo5500, kVireo5600}, {{0, 1, kFamily42Step1}, {1, 2, kFamily42Step2}});
  table.Add({kRoamer5500, kRoamerTessel5600}, {{0, 1, kFamily43Step1}, {1, 2, kFamily43Step2}});
  table.Add({kQvl4500, kQvl4500Secondary, kQvl4700, kQvl4700Secondary},
            {{0, 1, kFamily44Step1}, {1, 2, kFamily44}, {2, 3, kFamily44}});
  table.Add({kQvl4300, kQvl4300Secondary},
            {{0, 1, kFamily44OnePipe}, {1, 2, kFamily44OnePipe}, {2, 3, kFamily44OnePipe}});
  table.Add({kQvl4700B, kQvl4700BSecondary, kQvl4700C, kQvl4700CSecondary},
            {{0, 1, kFamily44Late}, {1, 2, kFamily44Late}, {2, 3, kFamily44Late}});
  table.Add({kQvl5800}, {{0, 3, kFamily44Late}});
  table.Add({kQvl4810, kQvl4810Secondary, kQvl4820, kQvl4820Secondary, kQvl4830, kQvl4830Secondary, kQvl4840,
             kQvl4840Secondary},
            {{0, 1, kFamily45}});
  table.Add({kVireo7100, kVireo7200, kVireo7300, kVireo7400}, {{0, 1, kFamily47Step1}, {1, 2, kFamily47Step2}});
  table.Add({kRoamer7100, kRoamer7200, kRoamer7300, kRoamer7400, kRoamerTessel4100}, {{0, 1, kFamily48}});
  table.Add({kVireo7500, kVireo7600}, {{0, 1, kFamily49Dual}});
  table.Add({kVireo7700, kVireo7800}, {{0, 1, kFamily49}});
  return table;
}

constexpr AsicTable kAsicTable = MakeAsicTable();

}  // namespace

const BranAsicEntry* FindAsic(uint32_t deviceId, uint32_t revisionKey) {
  const BranAsicEntry* best = nullptr;
  for (const BranAsicEntry& row : kAsicTable) {
    if (row.deviceId != deviceId || row.revisionKey > revisionKey) continue;
    if (best == nullptr || row.revisionKey > best->revisionKey) best = &row;
  }
  return best;
}

}  // namespace zrv::mini::bran
