#include "controlpanel/config/profiles.h"

#include <strings.h>

#include "controlpanel/shared/registry.h"

namespace zrv::page {
namespace {

constexpr char kPrivateKey[] = R"(\OpenGL\Private)";
constexpr char kOverlayValue[] = "forceIRISOverlay";

bool SameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

DWORD DwordOr0(const PageRegKey& key, const char* name) {
  DWORD value = 0;
  return key.GetDword(name, value) ? value : 0;
}

void AddToList(HWND listBox, const std::string& name) {
  if (listBox != nullptr) SendMessageA(listBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
}

std::string ProfileKeyOf(const std::string& name) { return std::string(kProfilesKey) + "\\" + name; }

}  // namespace

void PageCfgNormalizeProfile(ProfileRecord& record) {
  record.capabilities &= ~(capability::kOptionB | capability::kNotOptionA);
  if (record.optionA == 0) record.capabilities |= capability::kNotOptionA;
  if (record.optionB == 1) record.capabilities |= capability::kOptionB;
}

void PageCfgReadProfile(const std::string& keyPath, ProfileRecord& record) {
  PageRegKey key;
  key.Open(keyPath.c_str(), KEY_READ);
  record.deleteable = DwordOr0(key, "Deleteable");
  record.capabilities = DwordOr0(key, "Capabilities");
  record.capabilitiesEx = DwordOr0(key, "CapabilitiesEx");
  record.optionA = (record.capabilities & capability::kNotOptionA) == 0 ? 1 : 0;
  record.optionB = (record.capabilities & capability::kOptionB) != 0 ? 1 : 0;
}

bool PageCfgWriteProfile(const std::string& keyPath, ProfileRecord& record) {
  PageCfgNormalizeProfile(record);
  PageRegKey key;
  if (key.Create(keyPath.c_str()) == 0) return false;
  bool written = key.SetDword("Capabilities", record.capabilities) == ERROR_SUCCESS;
  written = key.SetDword("CapabilitiesEx", record.capabilitiesEx) == ERROR_SUCCESS && written;
  return key.SetDword("Deleteable", record.deleteable) == ERROR_SUCCESS && written;
}

bool PageCfgProfileNameExists(const ProfileStore& store, const std::string& name) {
  if (SameName(name, kDefaultProfileKey)) return true;
  for (const ProfileRecord& profile : store.profiles) {
    if (SameName(profile.name, name)) return true;
  }
  return false;
}

bool PageCfgProfileNameUsable(const std::string& name) {
  return !name.empty() && name.size() <= kLongestProfileName && name.find('\\') == std::string::npos;
}

void PageCfgLoadProfiles(ProfileStore& store, HWND listBox) {
  store.profiles.clear();
  if (listBox != nullptr) SendMessageA(listBox, LB_RESETCONTENT, 0, 0);
  PageCfgReadProfile(ProfileKeyOf(kDefaultProfileKey), store.defaultProfile);
  store.profiles.push_back(store.defaultProfile);
  AddToList(listBox, store.defaultProfile.name);

  std::string currentProfile;
  {
    PageRegKey device;
    device.Open(store.deviceKeyPath.c_str(), KEY_READ);
    currentProfile = device.GetString("CurrentProfile");
    store.deviceOptionBit = (DwordOr0(device, "Capabilities") & capability::kDeviceOption) != 0 ? 1 : 0;
    store.appliedDeviceOptionBit = store.deviceOptionBit;
  }
  {
    PageRegKey privateKey;
    privateKey.Open((store.deviceKeyPath + kPrivateKey).c_str(), KEY_READ);
    store.forceIrisOverlay = DwordOr0(privateKey, kOverlayValue);
    store.appliedForceIrisOverlay = store.forceIrisOverlay;
  }

  int selection = 0;
  PageRegKey profilesKey;
  if (profilesKey.Open(kProfilesKey, KEY_READ) == ERROR_SUCCESS) {
    for (DWORD index = 0;; ++index) {
      const std::string name = profilesKey.EnumSubKey(index);
      if (name.empty()) break;
      if (SameName(name, store.defaultProfile.name) || SameName(name, kDefaultProfileKey) ||
          !PageCfgProfileNameUsable(name)) {
        continue;
      }
      ProfileRecord profile;
      profile.name = name;
      PageCfgReadProfile(ProfileKeyOf(name), profile);
      store.profiles.push_back(profile);
      AddToList(listBox, name);
      if (SameName(name, currentProfile)) selection = static_cast<int>(store.profiles.size()) - 1;
    }
  }
  if (listBox != nullptr) SendMessageA(listBox, LB_SETCURSEL, static_cast<WPARAM>(selection), 0);
  store.workingProfile = store.profiles[size_t(selection)];
  store.selectedProfile = selection;
}

int PageCfgRestartNeed(const ProfileStore& store, ProfileRecord record) {
  ProfileRecord device;
  PageCfgReadProfile(store.deviceKeyPath, device);
  PageCfgNormalizeProfile(record);
  PageRegKey key;
  key.Open(store.deviceKeyPath.c_str(), KEY_READ);
  DWORD rebootFlagsEx = 0, rebootFlags = 0;
  if (!key.GetDword("RebootFlagsEx", rebootFlagsEx)) return kRestartNeeded;
  if (((record.capabilitiesEx ^ device.capabilitiesEx) & rebootFlagsEx) != 0) return kRestartNeeded;
  const uint32_t difference = (record.capabilities ^ device.capabilities) & ~capability::kDeviceOption;
  int need = kNothingDiffers;
  if (difference == 0 && store.deviceOptionBit != store.appliedDeviceOptionBit) need = kSomethingDiffers;
  if (store.consumerBoardMode && store.forceIrisOverlay != store.appliedForceIrisOverlay) need |= kSomethingDiffers;
  if (!key.GetDword("RebootFlags", rebootFlags)) return kRestartNeeded;
  if (difference != 0) need |= (difference & rebootFlags) != 0 ? kRestartNeeded : kSomethingDiffers;
  return need;
}

namespace {

// Deletes the stored profiles that the page no longer lists. Answers whether every one of them went.
bool DeleteDroppedProfiles(const ProfileStore& store) {
  bool whole = true;
  PageRegKey profilesKey;
  if (profilesKey.Open(kProfilesKey, KEY_ALL_ACCESS) != ERROR_SUCCESS) return true;
  for (DWORD index = 0;;) {
    const std::string name = profilesKey.EnumSubKey(index);
    if (name.empty()) break;
    // A key with a name too long for a profile was never listed, so it is not the page's to delete; one that
    // cannot be deleted is stepped over.
    const bool known = PageCfgProfileNameExists(store, name) || !PageCfgProfileNameUsable(name);
    PageRegKey doomed;
    if (known) {
      ++index;
    } else if (doomed.DeleteTree(ProfileKeyOf(name).c_str()) == 0) {
      ++index;
      whole = false;
    }
  }
  return whole;
}

// The current profile's name and the device option, in each device's key. Answers whether all of it was written.
bool WriteCurrentProfile(ProfileStore& store) {
  bool whole = true;
  const std::string current =
      store.workingProfile.name == store.defaultProfile.name ? kDefaultProfileKey : store.workingProfile.name;
  DWORD capabilities = 0;
  bool written = false;
  {
    PageRegKey device;
    if (device.Open(store.deviceKeyPath.c_str(), KEY_ALL_ACCESS) == ERROR_SUCCESS) {
      whole = device.SetString("CurrentProfile", current.c_str()) == ERROR_SUCCESS && whole;
      capabilities = DwordOr0(device, "Capabilities");
      if (store.deviceOptionBit != 0) {
        capabilities |= capability::kDeviceOption;
      } else {
        capabilities &= ~capability::kDeviceOption;
      }
      written = device.SetDword("Capabilities", capabilities) == ERROR_SUCCESS;
    }
    if (written) store.appliedDeviceOptionBit = store.deviceOptionBit;
    whole = written && whole;
  }
  if (!store.secondDeviceKeyPath.empty()) {
    PageRegKey second;
    if (second.Open(store.secondDeviceKeyPath.c_str(), KEY_ALL_ACCESS) == ERROR_SUCCESS) {
      whole = second.SetString("CurrentProfile", current.c_str()) == ERROR_SUCCESS && whole;
      if (written) whole = second.SetDword("Capabilities", capabilities) == ERROR_SUCCESS && whole;
    } else {
      whole = false;
    }
  }
  return whole;
}

// On a consumer board, the overlay switch in each device's private key.
bool WriteOverlaySwitch(ProfileStore& store) {
  bool overlayWritten = true;
  if (store.consumerBoardMode) {
    for (const std::string* path : {&store.deviceKeyPath, &store.secondDeviceKeyPath}) {
      if (path->empty()) continue;
      PageRegKey privateKey;
      overlayWritten = privateKey.Create((*path + kPrivateKey).c_str()) != 0 &&
                       privateKey.SetDword(kOverlayValue, store.forceIrisOverlay) == ERROR_SUCCESS && overlayWritten;
    }
  }
  if (overlayWritten) store.appliedForceIrisOverlay = store.forceIrisOverlay;
  return overlayWritten;
}

}  // namespace

int PageCfgApplyProfiles(ProfileStore& store) {
  // Whatever could not be written stays unapplied: the page is left changed, so that the next Apply writes it.
  bool whole = DeleteDroppedProfiles(store);
  for (size_t i = 1; i < store.profiles.size(); ++i) {
    whole = PageCfgWriteProfile(ProfileKeyOf(store.profiles[i].name), store.profiles[i]) && whole;
  }

  const int need = PageCfgRestartNeed(store, store.workingProfile);
  whole = PageCfgWriteProfile(store.deviceKeyPath, store.workingProfile) && whole;
  if (!store.secondDeviceKeyPath.empty()) {
    whole = PageCfgWriteProfile(store.secondDeviceKeyPath, store.workingProfile) && whole;
  }
  whole = WriteCurrentProfile(store) && whole;
  const bool overlayWritten = WriteOverlaySwitch(store);
  store.unwritten = !(whole && overlayWritten);
  return need;
}

}  // namespace zrv::page
