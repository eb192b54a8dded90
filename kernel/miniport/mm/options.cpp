#include "kernel/miniport/mm/options.h"

#include "kernel/miniport/mm/instance.h"
#include "kernel/miniport/mm/registry.h"

namespace zrv::mini::mm {
namespace {

struct OptionRow {
  const char16_t* name;
  uint32_t Options::*word;
  const char16_t* readout = nullptr;
};

constexpr OptionRow kOptionRows[] = {
    {u"OutDebugRegistry", &Options::OutDebugRegistry},
    {u"EnableBMFixOverride", &Options::EnableBMFixOverride, u"ROBMFixOverrideEnabled"},
    {u"EnableUseFrameForDescriptor", &Options::EnableUseFrameForDescriptor, u"ROUseFrameForDescriptorEnabled"},
    {u"EnableUseMMLibMemHandler", &Options::EnableUseMMLibMemHandler, u"ROUseMMLibMemHandlerEnabled"},
    {u"EnableUseAGPMemForDescriptor", &Options::EnableUseAGPMemForDescriptor, u"ROUseAGPMemForDescriptorEnabled"},
    {u"EnableUseVidMemForDescriptor", &Options::EnableUseVidMemForDescriptor, u"ROUseVidMemForDescriptorEnabled"},
    {u"EnableUseSysMemForDescriptor", &Options::EnableUseSysMemForDescriptor, u"ROUseSysMemForDescriptorEnabled"},
    {u"EnableUseAGPMemForPhysicalList", &Options::EnableUseAGPMemForPhysicalList, u"ROUseAGPMemForPhysicalListEnabled"},
    {u"EnableMemcpyBM", &Options::EnableMemcpyBM, u"ROMemcpyBMEnabled"},
    {u"EnableUseAGPMemcpyForSPDIF", &Options::EnableUseAGPMemcpyForSPDIF, u"ROUseAGPMemcpyForSPDIFEnabled"},
    {u"EnableUseGUIForVIDDMA", &Options::EnableUseGUIForVIDDMA, u"ROUseGUIForVIDDMAEnabled"},
    {u"EnableKestrelWriteCombine", &Options::EnableKestrelWriteCombine, u"ROKestrelWriteCombineEnabled"},
    {u"EnableUseWidthAndPitchAlways", &Options::EnableUseWidthAndPitchAlways, u"ROUseWidthAndPitchAlwaysEnabled"},
    {u"EnableNoVIPDuringModeChange", &Options::EnableNoVIPDuringModeChange, u"RONoVIPDuringModeChangeEnabled"},
    {u"EnablebNoBusMasterOnSourceDestInVidMem", &Options::EnablebNoBusMasterOnSourceDestInVidMem,
     u"RObNoBusMasterOnSourceDestInVidMemEnabled"},
    {u"ForceOneField", &Options::ForceOneField},
    {u"HorMirror", &Options::HorMirror},
    {u"DisableSWFlipFix", &Options::DisableSWFlipFix},
};

// These words let the read-out tell why a workaround is on.
constexpr uint32_t kOnByRequest = 0x80000001;
constexpr uint32_t kOnForChipset = 0x110001;

uint32_t ReadCaptureCopyOption(const MmInstance& mm) {
  if (const auto asked = ReadNumber(mm, {kOptionsKey, u"EnableUseAGPMemcpyForVidCap"})) {
    return *asked != 0 ? kOnByRequest : 0;
  }
  return ReadNumber(mm, {kOptionsKey, u"EnableUseAGPMemcpyForVidCapVIAFix"}).value_or(0) != 0 ? kOnForChipset : 0;
}

void ReadDecoderId(MmInstance& mm) {
  auto& id = mm.options.PhilipsEnumID;
  if (!MmReadRegistry(mm, {kOptionsKey, u"PhilipsEnumID"}, std::as_writable_bytes(std::span(id)))) {
    std::u16string_view(mm.osLevel < OsLevel::kWindowsXp ? u"phildec" : u"phildecN").copy(id.data(), id.size());
  }
  id.back() = u'\0';
}

// The installer sets this value for one start, in which a secondary adapter leaves its I2C bus alone.
void ConsumeInstallMark(MmInstance& mm) {
  constexpr ValueName kMark{kOptionsKey, u"MMLibDuringInstall"};
  if (ReadNumber(mm, kMark).value_or(0) == 0) return;
  if (mm.Has(MM_FLAG_SECONDARY)) mm.flags.Set(MM_FLAG_NO_I2C);
  WriteDword(mm, kMark, 0);
}

void MmWriteOptionReadouts(const MmInstance& mm) {
  for (const OptionRow& row : kOptionRows) {
    if (row.readout) WriteReadout(mm, row.readout, mm.options.*row.word);
  }
  WriteReadout(mm, u"ROUseAGPMemcpyForVidCapEnabled", mm.options.EnableUseAGPMemcpyForVidCap);
  WriteReadout(mm, u"ROUseNonInterruptDrivenBMEnabled", false);
  WriteReadout(mm, u"ROKestrelWriteCombineFixDisabled", true);
  WriteReadout(mm, u"ROLocalVideoSize", mm.localMemorySize);
}

}  // namespace

void MmReadOptions(MmInstance& mm) {
  Options& options = mm.options;
  for (const OptionRow& row : kOptionRows) {
    options.*row.word = ReadNumber(mm, {kOptionsKey, row.name}).value_or(options.*row.word);
  }
  if (options.EnableBMFixOverride) options.EnableBMFixOverride = kOnByRequest;
  options.EnableUseAGPMemcpyForVidCap = ReadCaptureCopyOption(mm);
  ReadDecoderId(mm);
  ConsumeInstallMark(mm);
  MmWriteOptionReadouts(mm);
}

}  // namespace zrv::mini::mm
