// The token of the machine's one user: its groups come from the machine's description, and its one privilege of
// note allows the shut-down.
#include <windows.h>

#include <winprocess.h>
#include <winsecurity.h>

#include <cstring>

#include "platform/win32/handles.h"
#include "platform/win32/system/system_records.h"
#include "platform/win32/win32.h"

using namespace sim;

namespace {

const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(~uintptr_t{0});
constexpr BYTE kSidRevision = 1;
constexpr BYTE kMaxSubAuthorities = 8;
constexpr LUID kShutdownPrivilege = {0x13, 0};
constexpr DWORD kUserDomain = 21;
constexpr DWORD kFirstExtraGroup = 1100;

struct Token final : KernelObject {
  explicit Token(DWORD grantedAccess) : access(grantedAccess) {}
  std::string Description() const override { return "a token"; }
  const DWORD access;
};

size_t SidSize(BYTE count) { return offsetof(SID, SubAuthority) + sizeof(DWORD) * count; }

struct GroupEntry {
  SID_IDENTIFIER_AUTHORITY authority;
  std::vector<DWORD> subAuthorities;
  DWORD attributes;
};

std::vector<GroupEntry> GroupsOfUser() {
  const MachineConfig& config = Machine::Current().config();
  constexpr DWORD kEnabled = SE_GROUP_MANDATORY | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_ENABLED;
  std::vector<GroupEntry> groups = {
      {SECURITY_WORLD_SID_AUTHORITY, {0}, kEnabled},
      {SECURITY_NT_AUTHORITY, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS}, kEnabled},
  };
  if (config.administrator || config.administratorsForDenyOnly) {
    groups.push_back({SECURITY_NT_AUTHORITY,
                      {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS},
                      config.administrator ? kEnabled : SE_GROUP_USE_FOR_DENY_ONLY});
  }
  for (unsigned group = 0; group < config.extraGroups; ++group) {
    groups.push_back(
        {SECURITY_NT_AUTHORITY, {kUserDomain, 3'000'000'001u, 2'000'000'002u, kFirstExtraGroup + group}, kEnabled});
  }
  return groups;
}

bool TokenHas(const std::shared_ptr<Token>& token, DWORD access) {
  if (!token) return Fail(ERROR_INVALID_HANDLE, false);
  if ((token->access & access) != access) return Fail(ERROR_ACCESS_DENIED, false);
  return true;
}

}  // namespace

extern "C" {

HANDLE GetCurrentProcess() { return kCurrentProcess; }

BOOL OpenProcessToken(HANDLE process, DWORD access, HANDLE* token) {
  if (process != kCurrentProcess || token == nullptr) return Fail(ERROR_INVALID_HANDLE);
  *token = Win32::Current().objects().Open(std::make_shared<Token>(access));
  return *token != nullptr;
}

BOOL GetTokenInformation(HANDLE handle, TOKEN_INFORMATION_CLASS kind, LPVOID buffer, DWORD size, LPDWORD needed) {
  if (!TokenHas(Win32::Current().objects().Find<Token>(handle), TOKEN_QUERY)) return FALSE;
  if (kind != TokenGroups || needed == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  const std::vector<GroupEntry> groups = GroupsOfUser();
  size_t total = offsetof(TOKEN_GROUPS, Groups) + sizeof(SID_AND_ATTRIBUTES) * groups.size();
  for (const GroupEntry& group : groups) total += SidSize(static_cast<BYTE>(group.subAuthorities.size()));
  *needed = static_cast<DWORD>(total);
  if (buffer == nullptr || size < total) return Fail(ERROR_INSUFFICIENT_BUFFER);

  auto* list = static_cast<TOKEN_GROUPS*>(buffer);
  list->GroupCount = static_cast<DWORD>(groups.size());
  auto* next = reinterpret_cast<BYTE*>(&list->Groups[0]) + sizeof(SID_AND_ATTRIBUTES) * groups.size();
  for (size_t index = 0; index < groups.size(); ++index) {
    const GroupEntry& group = groups[index];
    auto* sid = reinterpret_cast<SID*>(next);
    sid->Revision = kSidRevision;
    sid->SubAuthorityCount = static_cast<BYTE>(group.subAuthorities.size());
    sid->IdentifierAuthority = group.authority;
    std::memcpy(sid->SubAuthority, group.subAuthorities.data(), sizeof(DWORD) * group.subAuthorities.size());
    list->Groups[index] = {sid, group.attributes};
    next += SidSize(sid->SubAuthorityCount);
  }
  return TRUE;
}

BOOL AllocateAndInitializeSid(const SID_IDENTIFIER_AUTHORITY* authority, BYTE count, DWORD sub0, DWORD sub1, DWORD sub2,
                              DWORD sub3, DWORD sub4, DWORD sub5, DWORD sub6, DWORD sub7, PSID* result) {
  if (authority == nullptr || result == nullptr || count == 0 || count > kMaxSubAuthorities) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  auto* sid = static_cast<SID*>(LocalAlloc(LPTR, SidSize(count)));
  if (sid == nullptr) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  const DWORD subs[] = {sub0, sub1, sub2, sub3, sub4, sub5, sub6, sub7};
  sid->Revision = kSidRevision;
  sid->SubAuthorityCount = count;
  sid->IdentifierAuthority = *authority;
  std::memcpy(sid->SubAuthority, subs, sizeof(DWORD) * count);
  *result = sid;
  return TRUE;
}

PVOID FreeSid(PSID sid) { return LocalFree(sid); }

BOOL EqualSid(PSID first, PSID second) {
  if (first == nullptr || second == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  const auto* a = static_cast<const SID*>(first);
  const auto* b = static_cast<const SID*>(second);
  return a->SubAuthorityCount == b->SubAuthorityCount && std::memcmp(a, b, SidSize(a->SubAuthorityCount)) == 0;
}

BOOL LookupPrivilegeValueA(LPCSTR systemName, LPCSTR name, PLUID luid) {
  if (systemName != nullptr || name == nullptr || luid == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (!SameName(name, SE_SHUTDOWN_NAME)) return Fail(ERROR_NO_SUCH_PRIVILEGE);
  *luid = kShutdownPrivilege;
  return TRUE;
}

BOOL AdjustTokenPrivileges(HANDLE handle, BOOL disableAll, TOKEN_PRIVILEGES* newState, DWORD, TOKEN_PRIVILEGES*,
                           LPDWORD) {
  if (!TokenHas(Win32::Current().objects().Find<Token>(handle), TOKEN_ADJUST_PRIVILEGES)) return FALSE;
  if (!disableAll && newState == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  SystemRecords& system = Win32::Current().system();
  const DWORD process = GetCurrentProcessId();
  if (disableAll) {
    system.EnableShutDown(process, false);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  bool allAssigned = true;
  for (DWORD index = 0; index < newState->PrivilegeCount; ++index) {
    const LUID_AND_ATTRIBUTES& entry = newState->Privileges[index];
    const bool isShutdown =
        entry.Luid.LowPart == kShutdownPrivilege.LowPart && entry.Luid.HighPart == kShutdownPrivilege.HighPart;
    if (!isShutdown || !Machine::Current().config().shutdownPrivilege) {
      allAssigned = false;
      continue;
    }
    system.EnableShutDown(process, (entry.Attributes & SE_PRIVILEGE_ENABLED) != 0);
  }
  SetLastError(allAssigned ? ERROR_SUCCESS : ERROR_NOT_ALL_ASSIGNED);
  return TRUE;
}

BOOL ExitWindowsEx(UINT flags, DWORD) {
  const bool allowed = Win32::Current().system().ShutDownEnabled(GetCurrentProcessId());
  if (!allowed && (flags & (EWX_SHUTDOWN | EWX_REBOOT | EWX_POWEROFF)) != 0) return Fail(ERROR_PRIVILEGE_NOT_HELD);
  Win32::Current().system().RecordShutDown(flags);
  return TRUE;
}

}  // extern "C"
