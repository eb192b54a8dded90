#include "controlpanel/shared/registry.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "controlpanel/shared/adapter_state.h"

namespace zrv::page {
namespace {

constexpr DWORD kReplyStatusNoPipe = 1;
constexpr size_t kEnumBufferSize = 256;
constexpr size_t kStringBufferSize = 261;
// What a typed read's type holds when the registry service did not say.
constexpr DWORD kTypeNotGiven = ~DWORD{0};

bool UsePipe() { return AdapterState().usePipe; }

uint32_t KeyId(HKEY key) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key)); }
HKEY KeyOf(uint32_t id) { return reinterpret_cast<HKEY>(static_cast<uintptr_t>(id)); }

std::unique_ptr<RegistryPipeRecord> NewRecord(RegistryPipeOp op, HKEY key) {
  auto record = std::make_unique<RegistryPipeRecord>();
  std::memset(record.get(), 0, sizeof *record);
  record->op = op;
  record->key = KeyId(key);
  return record;
}

// A text that does not fit with its terminator fails the call rather than reaching the service cut short.
bool PutText(char (&field)[kPipeTextCapacity], const char* text) {
  if (text == nullptr) return true;
  const size_t length = std::strlen(text);
  if (length >= kPipeTextCapacity) return false;
  std::memcpy(field, text, length + 1);
  return true;
}

DWORD Lowered(DWORD capacity) { return std::min<DWORD>(capacity, kPipeTextCapacity); }

// Sends the request and answers the reply's status, or 1 when the service cannot be reached.
LONG Call(RegistryPipeRecord& request, RegistryPipeRecord& reply) {
  DWORD read = 0;
  std::memset(&reply, 0, sizeof reply);
  if (!CallNamedPipeA(kRegistryPipeName, &request, sizeof request, &reply, sizeof reply, &read, NMPWAIT_WAIT_FOREVER) ||
      read != sizeof reply) {
    return kReplyStatusNoPipe;
  }
  return static_cast<LONG>(reply.result);
}

// Copies a reply's text into the caller's buffer of `capacity` bytes, terminated within it.
void TakeText(char* target, DWORD capacity, const char* source) {
  if (target == nullptr || capacity == 0) return;
  const size_t length = strnlen(source, std::min<size_t>(capacity - 1, kPipeTextCapacity - 1));
  std::memcpy(target, source, length);
  target[length] = '\0';
}

}  // namespace

LONG PageRegOpenKey(HKEY parent, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result) {
  if (!UsePipe()) return RegOpenKeyExA(parent, subKey, options, access, result);
  auto request = NewRecord(REGPIPE_OP_OPEN_KEY, parent);
  request->access = access;
  if (!PutText(request->name, subKey)) return ERROR_INVALID_PARAMETER;
  if (result != nullptr) *result = nullptr;
  auto reply = std::make_unique<RegistryPipeRecord>();
  const LONG status = Call(*request, *reply);
  if (status == ERROR_SUCCESS && result != nullptr) *result = KeyOf(reply->key);
  return status;
}

LONG PageRegCreateKey(HKEY parent, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM access,
                      void* security, PHKEY result, LPDWORD disposition) {
  if (!UsePipe()) {
    return RegCreateKeyExA(parent, subKey, reserved, keyClass, options, access,
                           static_cast<LPSECURITY_ATTRIBUTES>(security), result, disposition);
  }
  auto request = NewRecord(REGPIPE_OP_CREATE_KEY, parent);
  request->access = access;
  if (!PutText(request->name, subKey)) return ERROR_INVALID_PARAMETER;
  if (result != nullptr) *result = nullptr;
  auto reply = std::make_unique<RegistryPipeRecord>();
  const LONG status = Call(*request, *reply);
  if (status == ERROR_SUCCESS) {
    if (result != nullptr) *result = KeyOf(reply->key);
    if (disposition != nullptr) *disposition = reply->disposition;
  }
  return status;
}

LONG PageRegCloseKey(HKEY key) {
  if (!UsePipe()) return RegCloseKey(key);
  auto request = NewRecord(REGPIPE_OP_CLOSE_KEY, key);
  auto reply = std::make_unique<RegistryPipeRecord>();
  return Call(*request, *reply);
}

LONG PageRegEnumValue(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD reserved, LPDWORD type,
                      LPBYTE data, LPDWORD dataLength) {
  if (!UsePipe()) return RegEnumValueA(key, index, name, nameLength, reserved, type, data, dataLength);
  if (nameLength != nullptr) *nameLength = Lowered(*nameLength);
  if (dataLength != nullptr) *dataLength = Lowered(*dataLength);
  auto request = NewRecord(REGPIPE_OP_ENUM_VALUE, key);
  request->index = index;
  request->nameLength = nameLength ? *nameLength : 0;
  request->dataLength = dataLength ? *dataLength : 0;
  auto reply = std::make_unique<RegistryPipeRecord>();
  const LONG status = Call(*request, *reply);
  if (status == kReplyStatusNoPipe) return status;
  const DWORD nameRoom = request->nameLength, dataRoom = request->dataLength;
  TakeText(name, nameRoom, reply->name);
  if (type != nullptr) *type = reply->type;
  if (nameLength != nullptr) *nameLength = std::min<DWORD>(reply->nameLength, nameRoom);
  if (data != nullptr) std::memcpy(data, reply->data, std::min<DWORD>(reply->dataLength, dataRoom));
  if (dataLength != nullptr) *dataLength = std::min<DWORD>(reply->dataLength, dataRoom);
  return status;
}

LONG PageRegSetValue(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD dataLength) {
  if (!UsePipe()) return RegSetValueExA(key, name, reserved, type, data, dataLength);
  // Data the record cannot carry whole is refused, never stored cut short.
  if (dataLength > kPipeTextCapacity) return ERROR_INVALID_PARAMETER;
  auto request = NewRecord(REGPIPE_OP_SET_VALUE, key);
  request->type = type;
  if (!PutText(request->name, name)) return ERROR_INVALID_PARAMETER;
  if (data != nullptr) std::memcpy(request->data, data, dataLength);
  request->dataLength = dataLength;
  auto reply = std::make_unique<RegistryPipeRecord>();
  return Call(*request, *reply);
}

LONG PageRegEnumKey(HKEY key, DWORD index, LPSTR name, DWORD nameCapacity) {
  if (!UsePipe()) return RegEnumKeyA(key, index, name, nameCapacity);
  nameCapacity = Lowered(nameCapacity);
  auto request = NewRecord(REGPIPE_OP_ENUM_KEY, key);
  request->index = index;
  request->dataLength = nameCapacity;
  auto reply = std::make_unique<RegistryPipeRecord>();
  const LONG status = Call(*request, *reply);
  if (status != kReplyStatusNoPipe) TakeText(name, nameCapacity, reinterpret_cast<const char*>(reply->data));
  return status;
}

LONG PageRegQueryValue(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataLength) {
  if (!UsePipe()) return RegQueryValueExA(key, name, reserved, type, data, dataLength);
  if (dataLength != nullptr) *dataLength = Lowered(*dataLength);
  auto request = NewRecord(REGPIPE_OP_QUERY_VALUE, key);
  if (!PutText(request->name, name)) return ERROR_INVALID_PARAMETER;
  request->dataLength = dataLength ? *dataLength : 0;
  auto reply = std::make_unique<RegistryPipeRecord>();
  const LONG status = Call(*request, *reply);
  if (status == kReplyStatusNoPipe) return status;
  const DWORD room = request->dataLength;
  if (data != nullptr) std::memcpy(data, reply->data, std::min<DWORD>(reply->dataLength, room));
  if (dataLength != nullptr) *dataLength = std::min<DWORD>(reply->dataLength, room);
  // The reply of this call need not carry the type: a service that leaves it zero leaves the caller's as it was. A type
  // it gives lets a reader refuse a value of the wrong kind, as it can when it reads directly.
  if (type != nullptr && reply->type != REG_NONE) *type = reply->type;
  return status;
}

LONG PageRegDeleteValue(HKEY key, LPCSTR name) {
  if (!UsePipe()) return RegDeleteValueA(key, name);
  auto request = NewRecord(REGPIPE_OP_DELETE_VALUE, key);
  if (!PutText(request->name, name)) return ERROR_INVALID_PARAMETER;
  auto reply = std::make_unique<RegistryPipeRecord>();
  return Call(*request, *reply);
}

LONG PageRegDeleteKey(HKEY parent, LPCSTR subKey) {
  if (!UsePipe()) return RegDeleteKeyA(parent, subKey);
  auto request = NewRecord(REGPIPE_OP_DELETE_KEY, parent);
  if (!PutText(request->name, subKey)) return ERROR_INVALID_PARAMETER;
  auto reply = std::make_unique<RegistryPipeRecord>();
  return Call(*request, *reply);
}

void PageChooseRegistryRoute() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System", 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    RegCloseKey(key);
    return;
  }
  AdapterState().usePipe = true;
}

PageRegKey PageRegKey::OpenOnConstruct(const char* subKey, HKEY root) {
  PageRegKey key(root);
  key.Open(subKey, KEY_ALL_ACCESS);
  return key;
}

PageRegKey::~PageRegKey() { Close(); }

LONG PageRegKey::Open(const char* subKey, REGSAM access) {
  Close();
  HKEY opened = nullptr;
  const LONG status = PageRegOpenKey(root_, subKey, 0, access, &opened);
  if (status == ERROR_SUCCESS) key_ = opened;
  return status;
}

void PageRegKey::Close() {
  if (key_ != nullptr) PageRegCloseKey(key_);
  key_ = nullptr;
}

DWORD PageRegKey::Create(const char* subKey) {
  Close();
  HKEY created = nullptr;
  DWORD disposition = 0;
  if (PageRegCreateKey(root_, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &created,
                       &disposition) != ERROR_SUCCESS) {
    return 0;
  }
  key_ = created;
  return disposition;
}

int PageRegKey::DeleteTree(const char* subKey) {
  Close();
  return DeleteTreeRecursive(root_, subKey);
}

int PageRegKey::DeleteTreeRecursive(HKEY parent, const char* subKey) {
  HKEY opened = nullptr;
  if (PageRegOpenKey(parent, subKey, 0, KEY_ALL_ACCESS, &opened) == ERROR_SUCCESS) {
    std::array<char, kEnumBufferSize> name{};
    for (DWORD index = 0; PageRegEnumKey(opened, index, name.data(), name.size()) == ERROR_SUCCESS;) {
      if (!DeleteTreeRecursive(opened, name.data())) ++index;
    }
    std::array<uint8_t, kEnumBufferSize> data{};
    for (DWORD index = 0;;) {
      DWORD nameLength = name.size(), dataLength = data.size(), type = 0;
      if (PageRegEnumValue(opened, index, name.data(), &nameLength, nullptr, &type, data.data(), &dataLength) !=
          ERROR_SUCCESS) {
        break;
      }
      if (PageRegDeleteValue(opened, name.data()) != ERROR_SUCCESS) ++index;
    }
    PageRegCloseKey(opened);
  }
  return PageRegDeleteKey(parent, subKey) == ERROR_SUCCESS ? 1 : 0;
}

int PageRegKey::CopyTree(const char* sourcePath, const char* targetPath) {
  if (Open(sourcePath, KEY_READ) != ERROR_SUCCESS) return 0;
  PageRegKey target(HKEY_LOCAL_MACHINE);
  target.DeleteTree(targetPath);
  if (target.Create(targetPath) == 0) return 0;

  // Every value is copied whole whatever its size; one that cannot be read or written fails the copy.
  bool whole = true;
  std::vector<uint8_t> data(kPipeTextCapacity);
  std::array<char, kPipeTextCapacity> name{};
  for (DWORD index = 0;; ++index) {
    DWORD nameLength = name.size(), dataLength = data.size(), type = 0;
    LONG status = PageRegEnumValue(key_, index, name.data(), &nameLength, nullptr, &type, data.data(), &dataLength);
    if (status == ERROR_MORE_DATA && !UsePipe() && dataLength > data.size()) {
      data.resize(dataLength);
      nameLength = name.size();
      status = PageRegEnumValue(key_, index, name.data(), &nameLength, nullptr, &type, data.data(), &dataLength);
    }
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS ||
        PageRegSetValue(target.GetHandle(), name.data(), 0, type, data.data(), dataLength) != ERROR_SUCCESS) {
      whole = false;
      break;
    }
  }
  for (DWORD index = 0; whole; ++index) {
    const std::string child = EnumSubKey(index);
    if (child.empty()) break;
    const std::string from = std::string(sourcePath) + "\\" + child;
    const std::string to = std::string(targetPath) + "\\" + child;
    PageRegKey source(root_);
    if (!source.CopyTree(from.c_str(), to.c_str())) whole = false;
  }
  Close();
  target.Close();
  return whole ? 1 : 0;
}

std::string PageRegKey::EnumSubKey(DWORD index) const {
  if (key_ == nullptr) return {};
  std::array<char, kStringBufferSize> name{};
  if (PageRegEnumKey(key_, index, name.data(), name.size()) != ERROR_SUCCESS) return {};
  return name.data();
}

LONG PageRegKey::SetString(const char* name, const char* text) {
  if (key_ == nullptr) return ERROR_PATH_NOT_FOUND;
  return PageRegSetValue(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                         static_cast<DWORD>(std::strlen(text) + 1));
}

LONG PageRegKey::SetDword(const char* name, DWORD value) {
  if (key_ == nullptr) return ERROR_PATH_NOT_FOUND;
  return PageRegSetValue(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

LONG PageRegKey::SetBinary(const char* name, const void* data, DWORD size) {
  if (key_ == nullptr) return ERROR_PATH_NOT_FOUND;
  return PageRegSetValue(key_, name, 0, REG_BINARY, static_cast<const BYTE*>(data), size);
}

std::string PageRegKey::GetString(const char* name) const {
  if (key_ == nullptr) return {};
  std::array<char, kStringBufferSize> text{};
  DWORD size = text.size() - 1, type = kTypeNotGiven;
  if (PageRegQueryValue(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ && type != kTypeNotGiven)) {
    return {};
  }
  // Terminated by the size read, whether or not the stored text was.
  text[std::min<size_t>(size, text.size() - 1)] = '\0';
  return text.data();
}

bool PageRegKey::GetDword(const char* name, DWORD& value) const {
  if (key_ == nullptr) return false;
  DWORD read = 0, size = sizeof read, type = kTypeNotGiven;
  if (PageRegQueryValue(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(&read), &size) != ERROR_SUCCESS ||
      size != sizeof read || (type != REG_DWORD && type != REG_BINARY && type != kTypeNotGiven)) {
    return false;
  }
  value = read;
  return true;
}

bool PageRegKey::GetBinary(const char* name, void* buffer, DWORD& size) const {
  if (key_ != nullptr &&
      PageRegQueryValue(key_, name, nullptr, nullptr, static_cast<BYTE*>(buffer), &size) == ERROR_SUCCESS) {
    return true;
  }
  size = 0;
  return false;
}

std::optional<DWORD> PageRegKey::ValueType(const char* name) const {
  if (key_ == nullptr) return std::nullopt;
  uint8_t probe = 0;
  DWORD type = kTypeNotGiven, size = sizeof probe;
  const LONG status = PageRegQueryValue(key_, name, nullptr, &type, &probe, &size);
  return status == ERROR_SUCCESS || status == ERROR_MORE_DATA ? std::optional(type) : std::nullopt;
}

bool PageRegKey::DeleteValue(const char* name) {
  return key_ != nullptr && PageRegDeleteValue(key_, name) == ERROR_SUCCESS;
}

bool PageStoreDisplayState(const char* deviceName) {
  const HDC dc = CreateDCA(nullptr, deviceName, nullptr, nullptr);
  if (dc == nullptr) return false;
  auto setting = std::make_unique<VoxRegistrySetting>();
  std::memset(setting.get(), 0, sizeof *setting);
  PageRegKey key(HKEY_LOCAL_MACHINE);
  // The reply holds the path from byte 4 on, terminated within the reply.
  const char* path = reinterpret_cast<const char*>(setting.get()) + sizeof(uint32_t);
  const size_t room = sizeof *setting - sizeof(uint32_t);
  const bool found =
      PageSendPacket(dc, VOX_ESC_GET_REGISTRY_PATH, 0, 0, nullptr, sizeof *setting, setting.get()) == kPacketOk &&
      path[0] != '\0' && strnlen(path, room) < room;
  if (!found || key.Create(path) == 0) {
    DeleteDC(dc);
    return false;
  }
  bool whole = true;
  while (true) {
    std::memset(setting.get(), 0, sizeof *setting);
    if (PageSendPacket(dc, VOX_ESC_GET_NEXT_REGISTRY_SETTING, 0, 0, nullptr, sizeof *setting, setting.get()) !=
        kPacketOk) {
      break;
    }
    const bool named = setting->name[0] != '\0' && setting->name.back() == '\0';
    if (!named || setting->length > setting->data.size() ||
        key.SetBinary(setting->name.data(), setting->data.data(), setting->length) != ERROR_SUCCESS) {
      whole = false;
    }
  }
  DeleteDC(dc);
  key.Close();
  return whole;
}

}  // namespace zrv::page
