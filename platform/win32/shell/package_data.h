// The installation data of the driver package that no program of the package writes: what its INF files and setup
// program leave in the registry and on the disk.
#pragma once

namespace sim {

class Machine;

inline constexpr const char* kMonitorInfPath = R"(C:\WINNT\INF\MONITOR.INF)";

// Writes it for every display device that the machine has: "drv", "RebootFlags" and "RebootFlagsEx" in each device
// key, "MonitorFile" and the standard monitor INF, the Run value "zrvmxins" and the placement hook's settings.
void InstallPackageData(Machine& machine);

// The display device's instance below the enumeration key.
inline constexpr const char* kDisplayInstance = R"(PCI\VEN_5A52&DEV_7E55\4&1F3A&0&0008)";

// What the setup tools meet: the device as the installation framework knows it, its co-installer, the programs,
// plug-in builds and INF files on the disk, the uninstall information and entry, and the video entries. Part of
// InstallPackageData.
void InstallSetupData(Machine& machine);

}  // namespace sim
