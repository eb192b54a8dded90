/*
 * Records what drivers hold, keyed by kind and address, so that a wrong release becomes a fault
 * and whatever remains at the end becomes a leak. The mutex guards the entries.
 */
#include "platform/kernel/ledger.h"

#include <iterator>

namespace sim {
namespace {

std::string Describe(std::string_view kind, const void* address) {
  return std::string(kind) + " at " + Hex(reinterpret_cast<uintptr_t>(address));
}

}  // namespace

void Ledger::Enter(std::string_view kind, const void* address, std::string detail) {
  std::lock_guard lock(mutex_);
  entries_.insert({{kind, address}, {std::move(detail)}});
}

bool Ledger::Remove(std::string_view kind, const void* address) {
  std::lock_guard lock(mutex_);
  const auto [first, end] = entries_.equal_range({kind, address});
  if (first == end) {
    report_.AddFault("release of an unknown " + Describe(kind, address));
    return false;
  }
  // Takes out a single entry, the last of those that match, so one release balances one Enter.
  entries_.erase(std::prev(end));
  return true;
}

bool Ledger::Holds(std::string_view kind, const void* address) const {
  std::lock_guard lock(mutex_);
  return entries_.contains({kind, address});
}

size_t Ledger::Count() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

void Ledger::MarkAllResident() {
  std::lock_guard lock(mutex_);
  // Spares what is held now from the leak report; later entries are not marked.
  for (auto& [key, entry] : entries_) entry.resident = true;
}

void Ledger::ReportLeaks() {
  std::lock_guard lock(mutex_);
  // The exchange empties the ledger, so a second call does not report the same leaks again.
  for (const auto& [key, entry] : std::exchange(entries_, {})) {
    if (entry.resident) continue;
    report_.AddLeak(Describe(key.first, key.second) + (entry.detail.empty() ? "" : ", " + entry.detail));
  }
}

}  // namespace sim
