// Registry access for the pages: each call goes to the registry directly or, when the user may not write below
// HKEY_LOCAL_MACHINE, as one record over the registry service's pipe. PageRegKey is the key object every page uses.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

namespace zrv::page {

inline constexpr char kRegistryPipeName[] = R"(\\.\pipe\KORB_qvlzeRegistry)";
inline constexpr size_t kPipeTextCapacity = 2048;

enum RegistryPipeOp : uint32_t {
  REGPIPE_OP_OPEN_KEY = 1,
  REGPIPE_OP_CREATE_KEY = 2,
  REGPIPE_OP_CLOSE_KEY = 3,
  REGPIPE_OP_ENUM_VALUE = 4,
  REGPIPE_OP_SET_VALUE = 5,
  REGPIPE_OP_ENUM_KEY = 6,
  REGPIPE_OP_QUERY_VALUE = 7,
  REGPIPE_OP_DELETE_VALUE = 8,
  REGPIPE_OP_DELETE_KEY = 9,
};

// The request and the reply of one pipe call. Key handles are the service's 32-bit ids, or a predefined root.
struct RegistryPipeRecord {
  uint32_t op;
  uint32_t result;
  uint32_t key;
  uint32_t index;
  uint32_t type;
  uint32_t access;
  char name[kPipeTextCapacity];
  uint32_t nameLength;
  uint8_t data[kPipeTextCapacity];
  uint32_t dataLength;
  uint32_t disposition;
};
static_assert(sizeof(RegistryPipeRecord) == 4132);

// Each has the arguments of the registry function it stands for and answers a Win32 status. In pipe mode a text
// argument of 2048 characters or more, or data over 2048 bytes, fails the call with ERROR_INVALID_PARAMETER before
// anything is sent.
LONG PageRegOpenKey(HKEY parent, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
LONG PageRegCreateKey(HKEY parent, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM access,
                      void* security, PHKEY result, LPDWORD disposition);
LONG PageRegCloseKey(HKEY key);
LONG PageRegEnumValue(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD reserved, LPDWORD type,
                      LPBYTE data, LPDWORD dataLength);
LONG PageRegSetValue(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD dataLength);
LONG PageRegEnumKey(HKEY key, DWORD index, LPSTR name, DWORD nameCapacity);
LONG PageRegQueryValue(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataLength);
LONG PageRegDeleteValue(HKEY key, LPCSTR name);
LONG PageRegDeleteKey(HKEY parent, LPCSTR subKey);

// Sets usePipe when HKEY_LOCAL_MACHINE "System" cannot be opened with full access.
void PageChooseRegistryRoute();

// Holds at most one open key below its root; must be closed in the mode it was opened in.
class PageRegKey {
 public:
  explicit PageRegKey(HKEY root = HKEY_LOCAL_MACHINE) : root_(root) {}
  // Also opens subKey with full access; the key stays closed on failure.
  static PageRegKey OpenOnConstruct(const char* subKey, HKEY root = HKEY_LOCAL_MACHINE);
  PageRegKey(PageRegKey&& other) noexcept : root_(other.root_), key_(other.key_) { other.key_ = nullptr; }
  PageRegKey(const PageRegKey&) = delete;
  PageRegKey& operator=(const PageRegKey&) = delete;
  virtual ~PageRegKey();

  LONG Open(const char* subKey, REGSAM access);
  void Close();
  // REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY, or 0 on failure.
  DWORD Create(const char* subKey);
  // 1 when the key is gone afterwards, else 0.
  int DeleteTree(const char* subKey);
  static int DeleteTreeRecursive(HKEY parent, const char* subKey);
  // Copies every value and sub-key of sourcePath (below the root) to targetPath below HKEY_LOCAL_MACHINE. Answers 1
  // only when all of it was copied; a value that cannot be read or written whole fails the copy.
  int CopyTree(const char* sourcePath, const char* targetPath);
  // The name of the open key's sub-key at index, or empty.
  std::string EnumSubKey(DWORD index) const;

  // Each answers ERROR_PATH_NOT_FOUND without writing when no key is open.
  LONG SetString(const char* name, const char* text);
  LONG SetDword(const char* name, DWORD value);
  LONG SetBinary(const char* name, const void* data, DWORD size);

  // A REG_SZ value, terminated within the 261 bytes read, or empty on any failure. The typed reads refuse a value of
  // another type whenever the type is known; through the pipe it is known only when the service gives it.
  std::string GetString(const char* name) const;
  // True when a REG_DWORD (or four bytes of binary) value was read.
  bool GetDword(const char* name, DWORD& value) const;
  // True on success; on failure size becomes 0.
  bool GetBinary(const char* name, void* buffer, DWORD& size) const;
  bool DeleteValue(const char* name);
  // The type of a value that is there, whatever its size; nothing when it is missing or no key is open. Through a
  // registry service that does not give types, a value that is there has the type ~0.
  std::optional<DWORD> ValueType(const char* name) const;

  HKEY GetHandle() const { return key_; }
  bool IsOpen() const { return key_ != nullptr; }

 private:
  HKEY root_;
  HKEY key_ = nullptr;
};

// Writes the display-state values that the miniport has pending into the key it names. True only when the key was
// found and every value was written whole.
bool PageStoreDisplayState(const char* deviceName);

}  // namespace zrv::page
