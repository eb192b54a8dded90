/*
 * Works out how one block holds the extension and the library instances behind it, and gives the
 * block its start values. MpGetExtensionSize tells how much to allocate; MpLayOutExtension later
 * computes the same layout again to set the pointers. The layout is not stored, so the libraries
 * must report the same sizes each time, or the instances would overlap or run past the end.
 */
#include "kernel/miniport/core/device_extension.h"

#include <memory>
#include <string_view>

#include "common/numeric.h"
#include "kernel/miniport/bran/bran.h"
#include "kernel/miniport/core/vox_access.h"

namespace zrv::mini {
namespace {

constexpr uint32_t kAreaAlignment = 16;

// Hands out consecutive areas of a block, as offsets from its start.
class Carver {
 public:
  // Returns the old end and moves it on by the rounded size: areas of 100 and 20 bytes start at 0
  // and 112, and used() is then 144.
  uint32_t Take(uint32_t size) { return std::exchange(used_, used_ + AlignUp(size, kAreaAlignment)); }
  uint32_t used() const { return used_; }

 private:
  uint32_t used_ = 0;
};

// A VOX instance is followed by the private areas of its objects.
struct VoxArea {
  VoxObjectMemoryList objects{.size = sizeof objects};
  std::array<uint32_t, std::tuple_size_v<decltype(objects.entries)>> objectOffsets;
  uint32_t size;

  VoxArea() {
    uint32_t instanceSize = 0;
    VoxGetInstanceSize(instanceSize, objects);
    Carver carver;
    // The instance comes first, so that the object offsets count from its address, as
    // MpLayOutVoxObjects assumes.
    carver.Take(instanceSize);
    std::ranges::transform(objects.entries, objectOffsets.begin(),
                           [&](auto& entry) { return carver.Take(entry.size); });
    size = carver.used();
  }
};

struct ExtensionLayout {
  MmSizeRecord mmSizes{};
  PerChip<uint32_t> vox;
  uint32_t mm;
  uint32_t bran;
  uint32_t memoryManager;
  uint32_t size;

  ExtensionLayout() {
    MmGetInstanceSize(mmSizes);
    Carver carver;
    carver.Take(sizeof(MiniportDeviceExtension));
    for (uint32_t& offset : vox) offset = carver.Take(VoxArea().size);
    mm = carver.Take(mmSizes.instanceSize);
    bran = carver.Take(BranGetInstanceSize());
    memoryManager = carver.Take(sizeof(MemoryManagerRecord));
    size = carver.used();
  }
};

template <typename T>
T* At(void* block, uint32_t offset) {
  return reinterpret_cast<T*>(static_cast<std::byte*>(block) + offset);
}

void CopyRegistryPath(MiniportDeviceExtension& ext, const char16_t* fullPath) {
  constexpr std::u16string_view kMachineRoot = u"\\REGISTRY\\MACHINE\\";
  const std::u16string_view path = fullPath ? fullPath : u"";
  // The root is cut off by its length, not compared, and a path no longer than it leaves
  // RegistryPath empty. Copying at most one character less than the array holds keeps the final
  // zero.
  if (path.size() > kMachineRoot.size())
    path.copy(ext.RegistryPath.data(), ext.RegistryPath.size() - 1, kMachineRoot.size());
}

}  // namespace

uint32_t MpGetExtensionSize() { return ExtensionLayout().size; }

void MpLayOutExtension(MiniportDeviceExtension& ext, const VIDEO_PORT_CONFIG_INFO& config) {
  std::construct_at(&ext);
  // Zero would be a valid DAC type, the internal one, so all ones marks what has not been set yet.
  ext.MemoryTypeCode = ext.BiosChipInfo.dacType = ext.HwDebug = ~0u;
  // Nothing is allowed until the registry has been read.
  ext.FeatureDisable.words = {~0u, ~0u};
  ext.AdapterPowerState = VideoPowerOn;
  ext.BusState = BusWriteState::kNormal;
  ext.PageSize = PAGE_SIZE;
  ext.ServiceContexts.fill({&ext});
  CopyRegistryPath(ext, config.DriverRegistryPath);

  const ExtensionLayout layout;
  for (uint32_t chip = 0; chip < kMaxChips; ++chip) ext.VoxInstances[chip] = At<VoxInstance>(&ext, layout.vox[chip]);
  // An MM size of 0 takes no room, and its offset is then that of the next area, so the pointer
  // must stay null.
  if (layout.mmSizes.instanceSize != 0) ext.MmInstance = At<MmInstance>(&ext, layout.mm);
  ext.MmBufferSizes = {layout.mmSizes.descriptorPoolSize, layout.mmSizes.physicalListPoolSize};
  ext.BranInstance = std::construct_at(At<BranInstance>(&ext, layout.bran));
  ext.BranInstance->size = BranGetInstanceSize();
  ext.MemoryManager = std::construct_at(At<MemoryManagerRecord>(&ext, layout.memoryManager));
}

VoxObjectMemoryList MpLayOutVoxObjects(VoxInstance* instance) {
  VoxArea area;
  for (size_t object = 0; object < area.objectOffsets.size(); ++object) {
    area.objects.entries[object].address = At<void>(instance, area.objectOffsets[object]);
  }
  return area.objects;
}

MmInstance* MpGetMmInstance(MiniportDeviceExtension* ext) { return ext ? ext->MmInstance : nullptr; }

MmInstance* MpGetMmInstanceOfDevice(void* deviceObject) {
  if (!deviceObject) return nullptr;
  // A device without an extension and an extension without MM both give null.
  return MpGetMmInstance(static_cast<MiniportDeviceExtension*>(VideoPortGetAssociatedDeviceExtension(deviceObject)));
}

}  // namespace zrv::mini
