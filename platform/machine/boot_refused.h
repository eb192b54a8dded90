// A boot that a driver of the stages asked for refused.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace sim {

// The machine has been shut down by the time this is thrown, and what that found (faults met while it booted, what
// the drivers left behind) comes with the refusal rather than being lost with it.
class BootRefused : public std::runtime_error {
 public:
  BootRefused(const std::string& why, std::vector<std::string> problems);
  const std::vector<std::string>& problems() const { return problems_; }

 private:
  std::vector<std::string> problems_;
};

}  // namespace sim
