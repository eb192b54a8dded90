// The person at the screen, as far as the file-open dialog goes: each dialog takes the next scripted path, and one
// without a script is cancelled.
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace sim {

class FileDialogs {
 public:
  // Nothing cancels that dialog.
  void Script(std::optional<std::string> choice) {
    std::lock_guard lock(mutex_);
    script_.push_back(std::move(choice));
  }
  std::optional<std::string> Next() {
    std::lock_guard lock(mutex_);
    if (script_.empty()) return std::nullopt;
    std::optional<std::string> choice = std::move(script_.front());
    script_.pop_front();
    return choice;
  }

 private:
  std::mutex mutex_;
  std::deque<std::optional<std::string>> script_;
};

}  // namespace sim
