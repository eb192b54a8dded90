/*
 * Seeds the machine's registry and file store with the state that an installed display driver
 * package leaves behind. One pass writes the values of each display device, then the machine-wide
 * values and the two files they lead to, then a key for each page library, and ends in
 * InstallSetupData for the setup tools' part. Nothing is read back here: the constants above the
 * function are the whole input, and code elsewhere meets them only through the registry and the
 * files.
 */
#include "platform/win32/shell/package_data.h"

#include "platform/win32/shell/display_panel.h"
#include "platform/win32/win32.h"

namespace sim {
namespace {

constexpr const char* kDisplayDriverName = "zrvdisp";
// The capability bits whose change the OpenGL page asks a restart for, and none of the extended ones.
constexpr uint32_t kRebootFlags = 0x1000;
constexpr uint32_t kRebootFlagsEx = 0;
constexpr const char* kMonitorSelect = R"(SOFTWARE\DENTROVA\QVLZEMonitorSelect)";
constexpr const char* kHooks = R"(SOFTWARE\DENTROVA\QVLZEHOOKS)";
constexpr const char* kRun = R"(SOFTWARE\Microsoft\Windows\CurrentVersion\Run)";
constexpr const char* kMiniportService = R"(SYSTEM\CurrentControlSet\Services\ZRVQVLZE)";
// The service's ImagePath is relative to the Windows directory, while the file store is addressed
// by full path. Both constants name the same driver file, so they have to change together.
constexpr const char* kMiniportImage = R"(System32\DRIVERS\zrvmini.sys)";
constexpr const char* kMiniportFile = R"(C:\WINNT\system32\drivers\zrvmini.sys)";
constexpr const char* kMiniportVersion = "4.12.01.2210";

// The page libraries that the installation registers with the display panel, by extension name.
struct PageLibraryEntry {
  const char* name;
  const char* classId;
};
// Each name serves twice, as the key below kPanelExtensions and as the "Library" value in it. The
// ids do not follow the rows: zrvpmon stands last but carries D5744004, after D5744005 and
// D5744006. The id of zrvpinf appears again in InstallSetupData as a property sheet handler.
constexpr PageLibraryEntry kPageLibraries[] = {
    {"zrvpinf", "{D5744000-E0B5-11CF-9419-0000C01BA164}"}, {"zrvpcfg", "{D5744001-E0B5-11CF-9419-0000C01BA164}"},
    {"zrvpadj", "{D5744002-E0B5-11CF-9419-0000C01BA164}"}, {"zrvpmscr", "{D5744003-E0B5-11CF-9419-0000C01BA164}"},
    {"zrvp3d", "{D5744005-E0B5-11CF-9419-0000C01BA164}"},  {"zrvpevis", "{D5744006-E0B5-11CF-9419-0000C01BA164}"},
    {"zrvpmon", "{D5744004-E0B5-11CF-9419-0000C01BA164}"},
};

// The literal needs its "inf" delimiter because the text itself holds a parenthesis followed by a
// quote, after "Standard monitor types", which would end a plain raw string. Each install section
// names Monitor.DelReg, so the modes of the previous monitor go before new ones are written;
// Generic.AddReg adds no mode, which leaves such a monitor with a MaxResolution only.
constexpr const char* kMonitorInf = R"inf([Version]
Signature="$CHICAGO$"
Class=Monitor
ClassGUID={6C1E0B93-2F47-4A85-B3D0-91E47A5C2F08}

[Manufacturer]
%ABC%=ABC
%GEN%=Generic

[ABC]
%ABC1234%=ABC1234.Install, Monitor\ABC1234
%ABC2000%=ABC2000.Install, Monitor\ABC2000

[Generic]
%Plain1600%=Plain1600.Install
%Generic%=Generic.Install, *PNP09FF

[ABC1234.Install]
DelReg=Monitor.DelReg
AddReg=ABC1234.AddReg, Monitor.AddReg

[ABC2000.Install]
DelReg=Monitor.DelReg
AddReg=ABC2000.AddReg, Monitor.AddReg

[Plain1600.Install]
DelReg=Monitor.DelReg
AddReg=Plain1600.AddReg, Monitor.AddReg

[Generic.Install]
DelReg=Monitor.DelReg
AddReg=Generic.AddReg, Monitor.AddReg

[Monitor.DelReg]
HKR,MODES
HKR,,MaxResolution

[Monitor.AddReg]
HKR,,DPMS,,1

[ABC1234.AddReg]
HKR,"MODES\1280,1024",Mode1,,"31.0-80.0,55.0-75.0,+,+"
HKR,,MaxResolution,,"1280,1024"

[ABC2000.AddReg]
HKR,"MODES\1600,1200",Mode1,,"31.0-96.0,55.0-85.0,+,+"
HKR,,MaxResolution,,"1600,1200"

[Plain1600.AddReg]
HKR,"MODES\1600,1200",Mode1,,"31.0-75.0,50.0-60.0,+,+"
HKR,,MaxResolution,,"1600,1200"

[Generic.AddReg]
HKR,,MaxResolution,,"1280,1024"

[Strings]
ABC="ABC Displays"
GEN="(Standard monitor types)"
ABC1234="ABC 1234 Colour Monitor"
ABC2000="ABC 2000 Colour Monitor"
Plain1600="Plain Monitor 1600 x 1200"
Generic="Generic Monitor"
)inf";

}  // namespace

void InstallPackageData(Machine& machine) {
  Registry& registry = machine.registry();
  GraphicsEngine& engine = machine.win32().engine();
  // With no display device the loop does nothing, and the machine-wide values below are still
  // written.
  for (size_t display = 0; display < engine.DisplayCount(); ++display) {
    const std::string& key = engine.Device(display).registryKey;
    registry.Set(key, "drv", RegistryValue::Text(kDisplayDriverName));
    registry.Set(key, "RebootFlags", RegistryValue::Dword(kRebootFlags));
    registry.Set(key, "RebootFlagsEx", RegistryValue::Dword(kRebootFlagsEx));
  }
  registry.Set(kMonitorSelect, "MonitorFile", RegistryValue::Text(kMonitorInfPath));
  machine.win32().files().Replace(kMonitorInfPath, kMonitorInf);
  registry.Set(kRun, "zrvmxins", RegistryValue::Text("zrvmaxinst"));
  for (const char* setting : {"Reports", "Windows", "FullScreen", "SwapScreens"}) {
    registry.Set(kHooks, setting, RegistryValue::Dword(0));
  }
  registry.Set(kMiniportService, "ImagePath", RegistryValue::Text(kMiniportImage));
  // The driver file is no real image but text: the mark, then one line of path, '=' and value,
  // here ending in "FileVersion=4.12.01.2210".
  std::string versionResource(kVersionResourceMark);
  versionResource.append("\\StringFileInfo\\040904b0\\FileVersion=").append(kMiniportVersion).append("\n");
  machine.win32().files().Replace(kMiniportFile, versionResource);
  for (const PageLibraryEntry& library : kPageLibraries) {
    std::string key(kPanelExtensions);
    key.append("\\").append(library.name);
    registry.Set(key, "Library", RegistryValue::Text(library.name));
    registry.Set(key, "ClassId", RegistryValue::Text(library.classId));
  }
  InstallSetupData(machine);
}

}  // namespace sim
