// The installation data of the driver package that no program of the package writes: what its INF files and setup
// program leave in the registry and on the disk.
#pragma once

namespace sim {

class Machine;

inline constexpr const char* kMonitorInfPath = R"(C:\WINNT\INF\MONITOR.INF)";

// Writes it for every display device that the machine has: "drv", "RebootFlags" and "RebootFlagsEx" in each device
// key, "MonitorFile" and the standard monitor INF, the Run value "zrvmxins" and the placement hook's settings.
void InstallPackageData(Machine& machine);

}  // namespace sim
