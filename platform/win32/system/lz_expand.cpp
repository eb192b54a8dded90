// Files that may be stored compressed: opened for reading, or created, and copied out expanded.
#include <windows.h>

#include <lzexpand.h>

#include <cstring>

#include "platform/win32/handles.h"
#include "platform/win32/system/compressed_files.h"
#include "platform/win32/win32.h"

using namespace sim;

namespace {

struct LzFile final : KernelObject {
  LzFile(std::string fileName, bool forWriting) : name(std::move(fileName)), writing(forWriting) {}
  std::string Description() const override { return "the file " + name; }
  const std::string name;
  const bool writing;
};

constexpr size_t kMarkSize = sizeof kCompressedFileMark - 1;
constexpr size_t kHeaderSize = kMarkSize + 4;
constexpr int kMinimumCopy = 3;

std::shared_ptr<LzFile> Find(INT handle) {
  return handle > 0 ? Win32::Current().objects().Find<LzFile>(ULongToHandle(static_cast<ULONG>(handle))) : nullptr;
}

// Nothing when the data is cut short or a copy reaches back before the start.
std::optional<std::string> Expand(std::string_view stored) {
  if (stored.size() < kHeaderSize) return std::nullopt;
  uint32_t size = 0;
  for (int byte = 0; byte < 4; ++byte) size |= uint32_t{static_cast<uint8_t>(stored[kMarkSize + byte])} << (8 * byte);
  std::string out;
  out.reserve(size);
  size_t at = kHeaderSize;
  while (out.size() < size) {
    if (at >= stored.size()) return std::nullopt;
    const auto flags = static_cast<uint8_t>(stored[at++]);
    for (int item = 0; item < 8 && out.size() < size; ++item) {
      if ((flags >> item & 1) != 0) {
        if (at >= stored.size()) return std::nullopt;
        out.push_back(stored[at++]);
        continue;
      }
      if (at + 2 > stored.size()) return std::nullopt;
      const auto low = static_cast<uint8_t>(stored[at]);
      const auto high = static_cast<uint8_t>(stored[at + 1]);
      at += 2;
      const size_t offset = (size_t{low} | static_cast<size_t>(high >> 4) << 8) + 1;
      const size_t length = size_t{high & 0xFu} + kMinimumCopy;
      if (offset > out.size()) return std::nullopt;
      for (size_t copied = 0; copied < length && out.size() < size; ++copied) out.push_back(out[out.size() - offset]);
    }
  }
  return out;
}

}  // namespace

namespace sim {

std::string CompressForExpansion(std::string_view contents) {
  constexpr size_t kWindow = 4096;
  constexpr size_t kLongestCopy = 15 + kMinimumCopy;
  std::string out(kCompressedFileMark, kMarkSize);
  const auto size = static_cast<uint32_t>(contents.size());
  for (int byte = 0; byte < 4; ++byte) out.push_back(static_cast<char>(size >> (8 * byte)));
  size_t at = 0;
  while (at < contents.size()) {
    const size_t flagsAt = out.size();
    out.push_back('\0');
    uint8_t flags = 0;
    for (int item = 0; item < 8 && at < contents.size(); ++item) {
      // The longest earlier run that matches what follows, greedily.
      size_t bestLength = 0;
      size_t bestOffset = 0;
      for (size_t offset = 1; offset <= std::min(at, kWindow); ++offset) {
        size_t length = 0;
        while (length < kLongestCopy && at + length < contents.size() &&
               contents[at + length] == contents[at + length - offset]) {
          ++length;
        }
        if (length > bestLength) {
          bestLength = length;
          bestOffset = offset;
        }
      }
      if (bestLength >= kMinimumCopy) {
        const size_t stored = bestOffset - 1;
        out.push_back(static_cast<char>(stored & 0xFF));
        out.push_back(static_cast<char>(((stored >> 8) << 4) | (bestLength - kMinimumCopy)));
        at += bestLength;
      } else {
        flags = static_cast<uint8_t>(flags | 1u << item);
        out.push_back(contents[at++]);
      }
    }
    out[flagsAt] = static_cast<char>(flags);
  }
  return out;
}

}  // namespace sim

extern "C" {

INT LZOpenFileA(LPSTR name, LPOFSTRUCT info, WORD style) {
  if (name == nullptr) return LZERROR_BADINHANDLE;
  FileStore& files = Win32::Current().files();
  const bool create = (style & OF_CREATE) != 0;
  if (!create && !files.Contents(name)) {
    if (info != nullptr) info->nErrCode = ERROR_FILE_NOT_FOUND;
    return LZERROR_BADINHANDLE;
  }
  if (create) files.Replace(name, {});
  if (info != nullptr) {
    info->cBytes = sizeof *info;
    info->nErrCode = 0;
    CopyText(name, info->szPathName);
  }
  const HANDLE handle = Win32::Current().objects().Open(std::make_shared<LzFile>(name, create));
  return static_cast<INT>(HandleToULong(handle));
}

LONG LZCopy(INT source, INT destination) {
  const auto from = Find(source);
  if (!from) return LZERROR_BADINHANDLE;
  const auto to = Find(destination);
  if (!to || !to->writing) return LZERROR_BADOUTHANDLE;
  FileStore& files = Win32::Current().files();
  const std::optional<std::string> stored = files.Contents(from->name);
  if (!stored) return LZERROR_READ;
  std::optional<std::string> contents = *stored;
  if (stored->compare(0, kMarkSize, kCompressedFileMark) == 0) contents = Expand(*stored);
  if (!contents) return LZERROR_READ;
  if (Machine::Current().faults().ShouldFail(Service::kFileWrite)) return LZERROR_WRITE;
  files.NoteAccess(from->name);
  files.Replace(to->name, *contents);
  return static_cast<LONG>(contents->size());
}

void LZClose(INT file) {
  if (Find(file)) Win32::Current().objects().Close(ULongToHandle(static_cast<ULONG>(file)));
}

}  // extern "C"
