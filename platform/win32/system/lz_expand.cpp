// Files that may be stored compressed: opened for reading, or created, and copied out expanded.
#include <windows.h>

#include <lzexpand.h>

#include <cstring>

#include "platform/win32/handles.h"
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
