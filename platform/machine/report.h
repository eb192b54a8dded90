// What went wrong on a machine: the faults of its drivers as they happen, and what they leak at shut-down.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

class Report {
 public:
  // A misuse that a real machine would answer with a hang, a crash or a corrupt picture.
  void AddFault(std::string_view text);
  // Called by a resource's keeper when it is torn down with the resource still handed out.
  void AddLeak(std::string_view text);

  // Each line is returned once, so a test that expects a problem takes it and the machine ends clean.
  std::vector<std::string> Take();

 private:
  void Add(std::string_view kind, std::string_view text);

  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// "0x1F", for the texts of a report.
std::string Hex(uint64_t value);

}  // namespace sim
