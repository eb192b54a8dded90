// The help that the programs asked to show, which nobody reads.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

namespace sim {

struct HelpRequest {
  HWND window;
  std::string file;
  UINT command;
  ULONG_PTR data;
};

class HelpRequests {
 public:
  // The current machine's.
  static HelpRequests& Of();

  void Add(HelpRequest request) {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(request));
  }
  std::vector<HelpRequest> All() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  std::mutex mutex_;
  std::vector<HelpRequest> requests_;
};

}  // namespace sim
