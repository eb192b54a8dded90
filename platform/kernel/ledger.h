// The resources that the kernel has handed to drivers and not got back.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "platform/machine/report.h"

namespace sim {

class Ledger {
 public:
  explicit Ledger(Report& report) : report_(report) {}

  // `kind` is a literal, such as "pool block". One address may be handed out several times.
  void Enter(std::string_view kind, const void* address, std::string detail = {});
  // Records a fault and answers false when no such resource is out.
  bool Remove(std::string_view kind, const void* address);
  bool Holds(std::string_view kind, const void* address) const;
  // How many resources are out, of every kind.
  size_t Count() const;

  // A miniport has no routine that stops it: what it holds once it has started is its own until the machine goes off.
  void MarkAllResident();
  void ReportLeaks();

 private:
  struct Entry {
    std::string detail;
    bool resident = false;
  };

  Report& report_;
  mutable std::mutex mutex_;
  std::multimap<std::pair<std::string_view, const void*>, Entry> entries_;
};

}  // namespace sim
