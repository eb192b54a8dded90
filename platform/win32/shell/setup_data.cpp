// What the package's INF files and setup program leave for the setup tools: the display device as the installation
// framework knows it, with the co-installer its class key names; the programs and plug-in builds on the disk; the
// installation INF and the uninstall information file; the video entries and the uninstall entry.
#include "platform/win32/shell/package_data.h"
#include "platform/win32/system/compressed_files.h"
#include "platform/win32/system/device_installation.h"
#include "platform/win32/win32.h"

namespace sim {
namespace {

constexpr char kDisplayClass[] = "{7A3C51E0-94D2-4B1F-8E6A-25C0D3B1F4A7}";
constexpr char kVideoKey[] = R"(SYSTEM\CurrentControlSet\Control\Video)";
constexpr char kProfileVideoKey[] =
    R"(SYSTEM\CurrentControlSet\Hardware Profiles\Current\SYSTEM\CurrentControlSet\Control\Video)";
constexpr char kUninstallEntry[] = R"(SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\ZRV.qvlze)";

// The package's own installation INF, which names the product in lower case, and its compiled twin.
constexpr char kPackageInf[] = R"inf([Version]
Signature="$CHICAGO$"
Class=Display
Provider=%ZRV%

[Manufacturer]
%ZRV%=ZRV

[ZRV]
%Tessel%=Tessel.Install, PCI\VEN_5A52&DEV_7E55

[Tessel.Install]
CopyFiles=zrvqvlze.Miniport, zrvqvlze.Display

[Strings]
ZRV="ZRV"
Tessel="ZRV Tessel (zrvqvlze)"
)inf";

constexpr char kUninstallInformation[] = R"inf([Version]
Signature="$CHICAGO$"

[DefaultUnInstall]
DelReg=Package.DelReg

[Package.DelReg]
HKLM,"SOFTWARE\DENTROVA"
HKLM,"SYSTEM\CurrentControlSet\Services\ZRVQVLZE"
HKLM,"SYSTEM\CurrentControlSet\Services\QVLZEUTIL"
HKLM,"SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\ZRV.qvlze"
HKLM,"SOFTWARE\Microsoft\Windows\CurrentVersion\Run",zrvmxins
HKLM,"SOFTWARE\Microsoft\Windows\CurrentVersion\RunOnce",zrvmxins
)inf";

void SetVideoEntry(Registry& registry, const std::string& key, const char* driver) {
  registry.Set(key + R"(\0000)", "drv", RegistryValue::Text(driver));
}

}  // namespace

void InstallSetupData(Machine& machine) {
  Registry& registry = machine.registry();
  FileStore& files = machine.win32().files();

  const std::string instance = std::string(kDeviceEnumKey).append("\\").append(kDisplayInstance);
  const std::string driverKey = std::string(kDisplayClass) + R"(\0000)";
  registry.Set(instance, "Service", RegistryValue::Text("ZRVQVLZE"));
  registry.Set(instance, "Driver", RegistryValue::Text(driverKey));
  registry.Set(instance, "Class", RegistryValue::Text("Display"));
  registry.Set(R"(SYSTEM\CurrentControlSet\Services\ZRVQVLZE\Enum)", "0", RegistryValue::Text(kDisplayInstance));
  registry.Set(R"(SYSTEM\CurrentControlSet\Services\ZRVQVLZE\Enum)", "Count", RegistryValue::Dword(1));
  const std::string classKey = std::string(kDeviceClassKey).append("\\").append(driverKey);
  registry.Set(classKey, "CoInstallers32", RegistryValue::TextList({"zrvcoinst.dll,QVLZECoInstaller"}));
  registry.Set(classKey, "DriverDesc", RegistryValue::Text("ZRV Tessel"));
  registry.Set(classKey + R"(\Display\shellex\PropertySheetHandlers\ZRV Pages)", "",
               RegistryValue::Text("{D5744000-E0B5-11CF-9419-0000C01BA164}"));

  // The display's entry, one left by an earlier installation of the package, and another driver's.
  for (const char* video : {kVideoKey, kProfileVideoKey}) {
    SetVideoEntry(registry, std::string(video) + R"(\{3B2F1C40-0D6A-4E55-9A1B-7C8E2F60D115})", "zrvdisp");
    SetVideoEntry(registry, std::string(video) + R"(\{3B2F1C41-0D6A-4E55-9A1B-7C8E2F60D115})", "zrvdisp");
    SetVideoEntry(registry, std::string(video) + R"(\{9E40A2D7-61C3-4F08-B5E2-0A7D3C9B1E42})", "otherdisp");
  }
  registry.Set(kUninstallEntry, "DisplayName", RegistryValue::Text("ZRV QVL Tessel display drivers"));

  const std::string system = R"(C:\WINNT\system32\)";
  for (const char* program : {"zrvuninst.exe", "zrvmaxinst.exe", "zrvutilsvc.exe", "rundll32.exe"}) {
    files.Replace(system + program, std::string("program ") + program + "\n");
  }
  // The plug-in's builds, the newest stored compressed as the installation media hold it.
  files.Replace(system + "zrvom3gl.drv", "plug-in build for host version 3\n");
  files.Replace(system + "zrvom4gl.drv", "plug-in build for host version 4\n");
  files.Replace(system + "zrvom5gl.drv", CompressForExpansion("plug-in build for host version 5, plug-in build\n"));
  files.Replace(R"(C:\WINNT\INF\OEM3.INF)", kPackageInf);
  files.Replace(R"(C:\WINNT\INF\OEM3.PNF)", "compiled OEM3.INF\n");
  files.Replace(R"(C:\WINNT\zrvuninst.in)", kUninstallInformation);
}

}  // namespace sim
