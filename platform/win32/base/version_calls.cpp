// Files carry a version resource when their contents open with the line kVersionResourceMark, followed by lines of
// "name=text".
#include <windows.h>

#include <winver.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/base/file_store.h"
#include "platform/win32/handles.h"
#include "platform/win32/win32.h"

using namespace sim;

namespace {

constexpr char kWindowsFolder[] = R"(C:\WINNT)";
constexpr char kSystemFolder[] = R"(C:\WINNT\system32)";

UINT CopyPath(std::string_view path, LPSTR buffer, UINT size) {
  if (buffer == nullptr || size <= path.size()) return static_cast<UINT>(path.size() + 1);
  return static_cast<UINT>(CopyText(path, {buffer, size}));
}

// The block that GetFileVersionInfoA gives: the number of language and code-page pairs in four bytes, the pairs (two
// 16-bit words each), then the resource's lines, each terminated in place of its line end, and one more terminator.
// The pairs come from a line "\VarFileInfo\Translation=" of eight hexadecimal digits a pair, blank-separated.
constexpr char kTranslationName[] = R"(\VarFileInfo\Translation)";

std::optional<std::string> ResourceOf(LPCSTR file) {
  if (file == nullptr) return std::nullopt;
  const std::optional<std::string> contents = Win32::Current().files().Contents(file);
  const std::string_view mark = kVersionResourceMark;
  if (!contents || contents->compare(0, mark.size(), mark) != 0) return std::nullopt;
  std::string lines = contents->substr(mark.size());
  std::vector<uint16_t> pairs;
  size_t start = 0;
  while (start < lines.size()) {
    const size_t end = std::min(lines.find('\n', start), lines.size());
    const std::string_view line = std::string_view(lines).substr(start, end - start);
    std::string prefix = kTranslationName;
    prefix.append("=");
    if (line.size() > prefix.size() && SameName(line.substr(0, prefix.size()), prefix)) {
      std::string_view digits = line.substr(prefix.size());
      while (digits.size() >= 8) {
        const uint32_t pair = static_cast<uint32_t>(std::stoul(std::string(digits.substr(0, 8)), nullptr, 16));
        pairs.push_back(static_cast<uint16_t>(pair >> 16));
        pairs.push_back(static_cast<uint16_t>(pair));
        digits.remove_prefix(std::min<size_t>(digits.size(), 9));
      }
    }
    start = end + 1;
  }
  for (char& c : lines) {
    if (c == '\n') c = '\0';
  }
  lines.push_back('\0');
  const uint32_t count = static_cast<uint32_t>(pairs.size() / 2);
  std::string block(sizeof count + pairs.size() * sizeof(uint16_t), '\0');
  std::memcpy(block.data(), &count, sizeof count);
  if (!pairs.empty()) std::memcpy(block.data() + sizeof count, pairs.data(), pairs.size() * sizeof(uint16_t));
  return block + lines;
}

}  // namespace

extern "C" {

UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) { return CopyPath(kWindowsFolder, buffer, size); }
UINT GetSystemDirectoryA(LPSTR buffer, UINT size) { return CopyPath(kSystemFolder, buffer, size); }

DWORD GetFileAttributesA(LPCSTR name) {
  const std::optional<uint32_t> attributes = name != nullptr ? Win32::Current().files().Attributes(name) : std::nullopt;
  return attributes ? *attributes : Fail<DWORD>(ERROR_FILE_NOT_FOUND, INVALID_FILE_ATTRIBUTES);
}

DWORD GetFileVersionInfoSizeA(LPCSTR file, LPDWORD handle) {
  if (handle != nullptr) *handle = 0;
  const std::optional<std::string> block = ResourceOf(file);
  return block ? static_cast<DWORD>(block->size() + 1) : Fail<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND);
}

BOOL GetFileVersionInfoA(LPCSTR file, DWORD, DWORD size, LPVOID block) {
  const std::optional<std::string> resource = ResourceOf(file);
  if (!resource) return Fail(ERROR_RESOURCE_TYPE_NOT_FOUND);
  if (block == nullptr || size < resource->size() + 1) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(block, resource->c_str(), resource->size() + 1);
  return TRUE;
}

BOOL VerQueryValueA(LPCVOID block, LPCSTR name, LPVOID* value, UINT* length) {
  if (block == nullptr || name == nullptr || value == nullptr) return FALSE;
  uint32_t pairs = 0;
  std::memcpy(&pairs, block, sizeof pairs);
  const char* lines = static_cast<const char*>(block) + sizeof pairs + pairs * 2 * sizeof(uint16_t);
  if (SameName(name, kTranslationName)) {
    if (pairs == 0) return FALSE;
    *value = const_cast<char*>(static_cast<const char*>(block) + sizeof pairs);
    if (length != nullptr) *length = static_cast<UINT>(pairs * 2 * sizeof(uint16_t));
    return TRUE;
  }
  // The lines end with two terminators.
  for (const char* line = lines; *line != '\0'; line += std::strlen(line) + 1) {
    const char* equals = std::strchr(line, '=');
    if (equals == nullptr || !SameName({line, size_t(equals - line)}, name)) continue;
    *value = const_cast<char*>(equals + 1);
    if (length != nullptr) *length = static_cast<UINT>(std::strlen(equals + 1) + 1);
    return TRUE;
  }
  return FALSE;
}

DWORD VerInstallFileA(DWORD, LPCSTR srcName, LPCSTR destName, LPCSTR srcDir, LPCSTR destDir, LPCSTR, LPSTR tmpFile,
                      UINT* tmpFileLength) {
  if (tmpFile != nullptr && tmpFileLength != nullptr && *tmpFileLength > 0) tmpFile[0] = '\0';
  if (srcName == nullptr || destName == nullptr || srcDir == nullptr || destDir == nullptr) return VIF_CANNOTREADSRC;
  const auto join = [](std::string folder, const char* name) {
    if (!folder.empty() && folder.back() != '\\') folder.push_back('\\');
    return folder + name;
  };
  FileStore& files = Win32::Current().files();
  const std::optional<std::string> contents = files.Contents(join(srcDir, srcName));
  if (!contents) return VIF_CANNOTREADSRC;
  const std::string target = join(destDir, destName);
  if (const auto attributes = files.Attributes(target); attributes && (*attributes & 0x1) != 0) return VIF_WRITEPROT;
  files.Replace(target, *contents);
  return 0;
}

}  // extern "C"
