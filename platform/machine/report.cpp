#include "platform/machine/report.h"

#include <cinttypes>
#include <cstdio>
#include <utility>

namespace sim {
namespace {

// A driver that goes wrong in a loop says nothing new after its first lines.
constexpr size_t kMaxLines = 100;

}  // namespace

void Report::AddFault(std::string_view text) { Add("fault: ", text); }

void Report::AddLeak(std::string_view text) { Add("leak: ", text); }

std::vector<std::string> Report::Take() {
  std::lock_guard lock(mutex_);
  return std::exchange(lines_, {});
}

void Report::Add(std::string_view kind, std::string_view text) {
  std::lock_guard lock(mutex_);
  if (lines_.size() < kMaxLines) lines_.push_back(std::string(kind).append(text));
}

std::string Hex(uint64_t value) {
  char text[sizeof "0x" + 2 * sizeof value];
  std::snprintf(text, sizeof text, "0x%" PRIX64, value);
  return text;
}

}  // namespace sim
