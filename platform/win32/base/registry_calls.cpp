// The registry calls of user mode. Text is stored wide, and these calls give and take it narrow.
#include "platform/win32/handles.h"
#include "platform/win32/win32.h"

using namespace sim;

namespace {

// The machine has one user, whose keys are kept here.
constexpr const char* kUserRoot = "USER";
// The classes' key is a view of the machine's.
constexpr const char* kClassesRoot = R"(SOFTWARE\Classes)";

// What a key handle stands for: a path from the root of the registry and the rights granted when
// it was opened. It holds no key data, so the key can be deleted while the handle is open, and
// calls must expect to find nothing there.
struct OpenKey final : KernelObject {
  OpenKey(std::string keyPath, REGSAM grantedAccess) : path(std::move(keyPath)), access(grantedAccess) {}
  std::string Description() const override { return "the key " + path; }

  std::string PathOf(const char* subkey) const {
    std::string_view below = subkey != nullptr ? subkey : "";
    // "Classes\" and "Classes" name the same key. A separator is added just when both parts have
    // text, so null or empty text below a key gives the key's own path.
    if (below.ends_with('\\')) below.remove_suffix(1);
    return path + (path.empty() || below.empty() ? "" : "\\") + std::string(below);
  }

  const std::string path;
  const REGSAM access;
};

Registry& TheRegistry() { return Machine::Current().registry(); }

bool WriteFails() { return Machine::Current().faults().ShouldFail(Service::kRegistryWrite); }

// The predefined keys are not in the object table, so each call makes a temporary object for them.
// HKEY_LOCAL_MACHINE is the empty path, which puts the other two roots inside the same tree. An
// unknown handle gives null.
std::shared_ptr<OpenKey> FindKey(HKEY key) {
  if (key == HKEY_LOCAL_MACHINE) return std::make_shared<OpenKey>("", KEY_ALL_ACCESS);
  if (key == HKEY_CURRENT_USER) return std::make_shared<OpenKey>(kUserRoot, KEY_ALL_ACCESS);
  if (key == HKEY_CLASSES_ROOT) return std::make_shared<OpenKey>(kClassesRoot, KEY_ALL_ACCESS);
  return Win32::Current().objects().Find<OpenKey>(key);
}

constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | DELETE;

// Compares with the separator included: "USER\Software" begins with "USER\" and is the user's,
// while "USERDATA" begins with "USERD" and is the machine's.
bool IsMachineKey(const std::string& path) {
  return !(SameName(path, kUserRoot) ||
           (path.size() > 4 && SameName(path.substr(0, 5), std::string(kUserRoot) + "\\")));
}

// What the user may be granted: below HKEY_LOCAL_MACHINE only reading, unless the user administers the machine.
bool MayGrant(const std::string& path, REGSAM access) {
  return Machine::Current().config().administrator || !IsMachineKey(path) || (access & kWriteRights) == 0;
}

LONG CheckAccess(const std::shared_ptr<OpenKey>& key, REGSAM access) {
  if (!key) return ERROR_INVALID_HANDLE;
  // One shared right is enough, so callers should ask for a single right at a time. Success is 0,
  // which lets them test the result directly as an error.
  return (key->access & access) != 0 ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

HKEY Open(const std::string& path, REGSAM access) {
  return static_cast<HKEY>(Win32::Current().objects().Open(std::make_shared<OpenKey>(path, access)));
}

// A null name means the key's default value, which is stored under the empty name.
const char* ValueName(const char* name) { return name != nullptr ? name : ""; }

// Values of these types are converted between narrow and wide; the others pass through byte for
// byte.
bool IsText(DWORD type) { return type == REG_SZ || type == REG_MULTI_SZ; }

std::vector<uint8_t> Narrowed(std::span<const uint8_t> wide) {
  std::vector<uint8_t> narrow;
  // Takes the low byte of each character and puts a question mark where the high byte is set: 41
  // 00 AC 20 becomes "A?". An odd byte at the end is dropped.
  for (size_t i = 0; i + 1 < wide.size(); i += sizeof(WCHAR)) narrow.push_back(wide[i + 1] == 0 ? wide[i] : '?');
  return narrow;
}

// Adds a zero high byte to each character, so the three bytes of "Hi" with its null are stored as
// six.
std::vector<uint8_t> Widened(std::span<const uint8_t> narrow) {
  std::vector<uint8_t> wide;
  for (uint8_t character : narrow) wide.insert(wide.end(), {character, 0});
  return wide;
}

}  // namespace

LONG RegOpenKeyExA(HKEY parent, LPCSTR subkey, DWORD, REGSAM access, PHKEY key) {
  *key = nullptr;
  // Without a machine there is no registry to ask, so every key is simply missing.
  if (Machine::CurrentIfAny() == nullptr) return ERROR_FILE_NOT_FOUND;
  const auto above = FindKey(parent);
  if (!above) return ERROR_INVALID_HANDLE;
  const std::string path = above->PathOf(subkey);
  if (!TheRegistry().HasKey(path)) return ERROR_FILE_NOT_FOUND;
  // Decided once, here: later calls on the handle look at the rights stored in it.
  if (!MayGrant(path, access)) return ERROR_ACCESS_DENIED;
  *key = Open(path, access);
  return ERROR_SUCCESS;
}

LONG RegCreateKeyExA(HKEY parent, LPCSTR subkey, DWORD, LPSTR, DWORD, REGSAM access, LPSECURITY_ATTRIBUTES, PHKEY key,
                     LPDWORD disposition) {
  *key = nullptr;
  const auto above = FindKey(parent);
  if (!above) return ERROR_INVALID_HANDLE;
  const std::string path = above->PathOf(subkey);
  // Must be read before CreateKey, after which the key is there in any case and the disposition
  // could not be told.
  const bool exists = TheRegistry().HasKey(path);
  // Making a key needs write rights even if the caller asks just to read. A user who is no
  // administrator can open an existing machine key with KEY_READ this way, but gets
  // ERROR_ACCESS_DENIED if it is missing.
  if (!MayGrant(path, access) || (!exists && !MayGrant(path, kWriteRights))) return ERROR_ACCESS_DENIED;
  // Opening an existing key writes nothing, so a simulated write failure does not touch it.
  if (!exists && WriteFails()) return ERROR_NO_SYSTEM_RESOURCES;

  TheRegistry().CreateKey(path);
  if (disposition != nullptr) *disposition = exists ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
  *key = Open(path, access);
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
  if (!FindKey(key)) return ERROR_INVALID_HANDLE;
  Win32::Current().objects().Close(key);
  return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY handle, LPCSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
  const auto key = FindKey(handle);
  if (const LONG error = CheckAccess(key, KEY_QUERY_VALUE)) return error;
  const std::optional<RegistryValue> value = TheRegistry().Get(key->path, ValueName(name));
  if (!value) return ERROR_FILE_NOT_FOUND;

  if (type != nullptr) *type = value->type;
  // A caller may ask for the type alone, or for nothing but whether the value exists; a buffer
  // without its size is an error.
  if (size == nullptr) return data == nullptr ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
  const std::vector<uint8_t> bytes = IsText(value->type) ? Narrowed(value->data) : value->data;
  // Takes the caller's capacity and leaves the needed size in its place, so the size is known even
  // when the buffer is missing or too small. "Hi" with its null needs 3 narrow bytes: a capacity
  // of 2 gives ERROR_MORE_DATA and a size of 3.
  const DWORD capacity = std::exchange(*size, static_cast<DWORD>(bytes.size()));
  if (data == nullptr) return ERROR_SUCCESS;
  if (capacity < bytes.size()) return ERROR_MORE_DATA;
  std::ranges::copy(bytes, data);
  return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY handle, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  const auto key = FindKey(handle);
  if (const LONG error = CheckAccess(key, KEY_SET_VALUE)) return error;
  if (WriteFails()) return ERROR_NO_SYSTEM_RESOURCES;
  const std::vector<uint8_t> bytes(data, data + size);
  // The size is taken as given: a terminating null is stored if the caller counted it, and none is
  // added.
  TheRegistry().Set(key->path, ValueName(name), {type, IsText(type) ? Widened(bytes) : bytes});
  return ERROR_SUCCESS;
}

LONG RegDeleteValueA(HKEY handle, LPCSTR name) {
  const auto key = FindKey(handle);
  if (const LONG error = CheckAccess(key, KEY_SET_VALUE)) return error;
  return TheRegistry().Remove(key->path, ValueName(name)) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

LONG RegDeleteKeyA(HKEY parent, LPCSTR subkey) {
  const auto above = FindKey(parent);
  if (!above) return ERROR_INVALID_HANDLE;
  // Without a subkey the path would be that of the parent itself.
  if (subkey == nullptr || *subkey == '\0') return ERROR_INVALID_PARAMETER;
  const std::string path = above->PathOf(subkey);
  if (!TheRegistry().HasKey(path)) return ERROR_FILE_NOT_FOUND;
  // The right to delete depends on the path and the user, not on the access that the parent's
  // handle was opened with.
  if (!MayGrant(path, DELETE)) return ERROR_ACCESS_DENIED;
  if (WriteFails()) return ERROR_NO_SYSTEM_RESOURCES;
  switch (TheRegistry().RemoveKey(path)) {
    case Registry::Removal::kRemoved: return ERROR_SUCCESS;
    // A key with keys below it is not removed; they have to be deleted first.
    case Registry::Removal::kHasSubKeys: return ERROR_ACCESS_DENIED;
    case Registry::Removal::kMissing: break;
  }
  return ERROR_FILE_NOT_FOUND;
}

LONG RegEnumKeyExA(HKEY handle, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD, LPSTR, LPDWORD, PFILETIME) {
  const auto key = FindKey(handle);
  if (const LONG error = CheckAccess(key, KEY_ENUMERATE_SUB_KEYS)) return error;
  const std::optional<std::vector<std::string>> names = TheRegistry().SubKeysOf(key->path);
  if (!names) return ERROR_FILE_NOT_FOUND;
  // Tested before the buffers, so a loop over rising indexes ends with ERROR_NO_MORE_ITEMS. The
  // names are read afresh on each call, so deleting a key during the loop can shift the rest.
  if (index >= names->size()) return ERROR_NO_MORE_ITEMS;
  const std::string& found = (*names)[index];
  if (name == nullptr || nameLength == nullptr) return ERROR_INVALID_PARAMETER;
  // The null needs a place too: a name of 4 letters needs a capacity of 5, though the length
  // returned is 4.
  if (*nameLength <= found.size()) return ERROR_MORE_DATA;
  CopyText(found, std::span(name, *nameLength));
  *nameLength = static_cast<DWORD>(found.size());
  return ERROR_SUCCESS;
}

LONG RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD capacity) {
  // The capacity is this function's own copy, so the length written to it does not reach the
  // caller.
  return RegEnumKeyExA(key, index, name, &capacity, nullptr, nullptr, nullptr, nullptr);
}

LONG RegEnumValueA(HKEY handle, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD, LPDWORD type, LPBYTE data,
                   LPDWORD dataLength) {
  const auto key = FindKey(handle);
  if (const LONG error = CheckAccess(key, KEY_QUERY_VALUE)) return error;
  const std::optional<RegistryKey> values = TheRegistry().ValuesOf(key->path);
  if (!values) return ERROR_FILE_NOT_FOUND;
  if (index >= values->size()) return ERROR_NO_MORE_ITEMS;
  const auto& [found, value] = *std::next(values->begin(), index);
  if (name == nullptr || nameLength == nullptr) return ERROR_INVALID_PARAMETER;
  if (*nameLength <= found.size()) return ERROR_MORE_DATA;
  // The name, its length and the type are stored before the data is looked at, so they are filled
  // in even when the data does not fit.
  CopyText(found, std::span(name, *nameLength));
  *nameLength = static_cast<DWORD>(found.size());

  if (type != nullptr) *type = value.type;
  if (dataLength == nullptr) return data == nullptr ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
  const std::vector<uint8_t> bytes = IsText(value.type) ? Narrowed(value.data) : value.data;
  // Follows the same size protocol as RegQueryValueExA, counting text in narrow bytes.
  const DWORD capacity = std::exchange(*dataLength, static_cast<DWORD>(bytes.size()));
  if (data == nullptr) return ERROR_SUCCESS;
  if (capacity < bytes.size()) return ERROR_MORE_DATA;
  std::ranges::copy(bytes, data);
  return ERROR_SUCCESS;
}
