// A client of the LWP library made of host memory: it counts what the library takes and gives back, keeps the packets
// that the library writes, and answers settings from a table.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "opengl/lwp/library/device.h"
#include "opengl/lwp/library/link_record.h"
#include "opengl/lwp/lwp.h"

namespace zrv::test {

struct VideoUpload {
  uint32_t bytes;
  uint32_t kind;
  uint32_t handle;
  std::vector<std::byte> memory;
};

class LwpTestClient {
 public:
  LwpTestClient();
  ~LwpTestClient();

  gl::LwpClientCallbacks& record() { return record_; }

  // The allocation after `count` more succeed fails, and so does every later one.
  void FailAllocationsAfter(size_t count) { allocationsLeft_ = count; }
  void StopFailing() { allocationsLeft_.reset(); }
  size_t LiveAllocations() const { return live_.size(); }
  size_t Allocations() const { return allocations_; }

  std::map<std::string, uint32_t> settings;
  std::vector<std::string> asked;

  std::vector<uint32_t> TakePackets() { return std::exchange(packets_, {}); }
  void RefuseCommandSpace(bool refuse) { refuseSpace_ = refuse; }

  const std::map<uint32_t, VideoUpload>& uploads() const { return uploads_; }
  size_t UploadCount() const { return uploadCount_; }
  std::vector<uint32_t> freedHandles;

  // The card address of an upload is its cpu address less this, so either can be found from the other.
  static constexpr uint32_t kCardBase = 0x1000000;

 private:
  static LwpTestClient& Of(void* data) { return *static_cast<LwpTestClient*>(data); }

  gl::LwpClientCallbacks record_{};
  std::set<void*> live_;
  size_t allocations_ = 0;
  std::optional<size_t> allocationsLeft_;
  std::vector<uint32_t> packets_;
  std::vector<uint32_t> space_;
  bool refuseSpace_ = false;
  std::map<uint32_t, VideoUpload> uploads_;
  size_t uploadCount_ = 0;
  uint32_t nextHandle_ = 1;
};

// A link that a test can count: every block is made from the words that the test chose, so equal state gives equal
// blocks and a changed word changes one block.
struct CountingLink {
  static gl::LwpLinkRecord* Link(gl::LwpDevice& device, const gl::LwpStateSet& set);
  static inline int links = 0;
};

}  // namespace zrv::test
