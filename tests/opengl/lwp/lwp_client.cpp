/*
 * Backs the library's client callbacks with host memory and builds link records for tests. The
 * constructor fills the callback table with captureless lambdas; those that need state get the
 * client object back from their data pointer and update its counters, maps and buffers.
 * CountingLink::Link allocates through the same table, so its blocks appear in the live set and
 * obey the failure countdown. Reservations share one buffer, so a commit has to come before the
 * next reservation.
 */
#include "tests/opengl/lwp/lwp_client.h"

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "opengl/lwp/library/program_table.h"
#include "opengl/lwp/library/state_set.h"

namespace zrv::test {

using namespace gl;

LwpTestClient::LwpTestClient() {
  space_.resize(1 << 16);
  // ClientData points at this object, so a copied or moved client would still count into the old
  // one.
  record_ = {
      .Version = LWP_CLIENT_VERSION,
      .ChipFamily = 50,
      .DeviceValue = 0,
      .Reserved3 = 6,
      .ClientData = this,
      .Allocate = [](void* data, size_t bytes) -> void* {
        LwpTestClient& client = Of(data);
        // The countdown is only touched when a limit is set. With 2 left, two calls see 2 and 1
        // and go on; the third sees 0 and wraps the counter round, and the next line puts it back
        // to 0 so that later calls fail too.
        if (client.allocationsLeft_ && (*client.allocationsLeft_)-- == 0) {
          client.allocationsLeft_ = 0;
          return nullptr;
        }
        void* block = std::calloc(1, bytes == 0 ? 1 : bytes);
        client.live_.insert(block);
        ++client.allocations_;
        return block;
      },
      .Free =
          [](void* data, void* block) {
            LwpTestClient& client = Of(data);
            EXPECT_EQ(client.live_.erase(block), 1u) << "freed twice or never allocated";
            std::free(block);
            return LWP_OK;
          },
      .AllocateVideoMemory =
          [](void* data, uint32_t bytes, uint32_t kind, LwpVideoMemoryRecord& record) {
            LwpTestClient& client = Of(data);
            const uint32_t handle = client.nextHandle_++;
            // Map nodes do not move when others are added, so the memory address given out below
            // holds until this handle is erased.
            VideoUpload& upload = client.uploads_[handle];
            upload = {bytes, kind, handle, std::vector<std::byte>(bytes)};
            record.cpuAddress = upload.memory.data();
            // Card addresses that are not aligned show that the library aligns them.
            record.cardAddress = kCardBase + handle * 0x1000 + 4;
            record.handle = handle;
            ++client.uploadCount_;
            return LWP_OK;
          },
      .FreeVideoMemory =
          [](void* data, const LwpVideoMemoryRecord& record) {
            LwpTestClient& client = Of(data);
            client.freedHandles.push_back(record.handle);
            return client.uploads_.erase(record.handle) == 1 ? LWP_OK : LWP_ERROR_UNKNOWN_OBJECT;
          },
      .ReserveCommandSpace = [](void* data, uint32_t dwords) -> uint32_t* {
        LwpTestClient& client = Of(data);
        if (client.refuseSpace_ || dwords > client.space_.size()) return nullptr;
        // Words left from an earlier reservation cannot pass for new ones: a word that is
        // committed but was not written shows as 0xDEADBEEF.
        std::fill(client.space_.begin(), client.space_.end(), 0xDEADBEEF);
        return client.space_.data();
      },
      .CommitCommandSpace =
          [](void* data, uint32_t dwords) {
            LwpTestClient& client = Of(data);
            client.packets_.insert(client.packets_.end(), client.space_.begin(), client.space_.begin() + dwords);
            return true;
          },
      .WaitTimestamp = nullptr,
      .ReservedProc = nullptr,
      .QuerySetting =
          [](void* data, const char* name, uint32_t* value) {
            LwpTestClient& client = Of(data);
            client.asked.emplace_back(name);
            // An absent setting leaves the caller's value as it was, yet the call still reports
            // success.
            if (auto it = client.settings.find(name); it != client.settings.end()) *value = it->second;
            return true;
          },
      .DebugMessage = [](void*, uint32_t, const char*, va_list) {},
      .LogToFile = nullptr,
  };
}

LwpTestClient::~LwpTestClient() {
  for (void* block : live_) std::free(block);
}

namespace {

// Lays out a block as its payload length followed by the payload: five words take 24 bytes and
// begin with 5. Null means that the allocation failed.
uint32_t* NewBlock(LwpDevice& device, std::span<const uint32_t> payload) {
  auto* block = static_cast<uint32_t*>(device.client.Allocate(device.client.ClientData, 4 * (payload.size() + 1)));
  if (block == nullptr) return nullptr;
  block[0] = static_cast<uint32_t>(payload.size());
  std::ranges::copy(payload, block + 1);
  return block;
}

}  // namespace

// Register block i is made of state word 2 + i; the code blocks are the programs; word 200 names literal vector 0 and
// word 1057 fills fetch constant 0.
LwpLinkRecord* CountingLink::Link(LwpDevice& device, const LwpStateSet& set) {
  ++links;
  auto* record = static_cast<LwpLinkRecord*>(device.client.Allocate(device.client.ClientData, sizeof(LwpLinkRecord)));
  if (record == nullptr) return nullptr;
  for (uint32_t i = 0; i < kLwpRegisterBlocks; ++i) {
    std::vector<uint32_t> payload(kLwpRegisterBlockLengths[i]);
    // State word 5 holding 0x12 gives block 3 the words 0x120300, 0x120301 and so on. A block that
    // gets no memory stays null and linking goes on.
    for (uint32_t j = 0; j < payload.size(); ++j) payload[j] = set.words[2 + i] << 16 | i << 8 | j;
    record->blocks[i] = NewBlock(device, payload);
  }
  for (const auto& [index, word] : {std::pair{kLwpVertexCodeBlock, 0u}, {kLwpPixelCodeBlock, 1u}}) {
    const LwpProgramEntry* program = device.programs->Find(set.words[word]);
    record->blocks[index] = NewBlock(device, {program->program, program->dwords});
  }
  std::vector<uint32_t> literals(kLwpLiteralLength);
  // With word 200 at 10, vector 0 holds 10, 11, 12, 13 and the mask word is 1. With word 200 at 0
  // the block is still made, all zero.
  if (set.words[200] != 0) {
    for (uint32_t c = 0; c < 4; ++c) literals[c] = set.words[200] + c;
    literals[kLwpLiteralMaskWord] = 1;
  }
  record->blocks[kLwpLiteralBlock] = NewBlock(device, literals);
  for (uint32_t j = 0; j < kLwpFetchBlocks; ++j) {
    std::vector<uint32_t> fetch(kLwpFetchLength);
    if (j == 0 && set.words[1057] != 0) {
      fetch[0] = 1;
      for (uint32_t k = 1; k < fetch.size(); ++k) fetch[k] = set.words[1057] + k;
    }
    record->blocks[kLwpFirstFetchBlock + j] = NewBlock(device, fetch);
  }
  return record;
}

}  // namespace zrv::test
