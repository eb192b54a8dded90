// Drivers that the machines of a process start from modules loaded once, rather than loading them afresh at each boot.
#pragma once

namespace sim {

class Module;

// From now on each machine booted starts these as its miniport and its display driver, and leaves them loaded when it
// ends; null for either loads that one afresh again, as a boot does by default. The modules must outlive every machine
// that starts them. A driver's globals are then those that the last machine left, so a caller that wants each boot to
// find them as loaded boots each machine in a process of its own, forked while no machine had started them.
void StartLoadedDrivers(const Module* miniport, const Module* displayDriver);

}  // namespace sim
