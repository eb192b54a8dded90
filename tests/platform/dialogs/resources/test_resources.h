// The numbers of the test resource library's dialogs, controls and strings.
#pragma once

#include <windows.h>

namespace zrv::test::resources {

inline constexpr const char* kLibrary = "dialog_test_resources.enu";

enum : WORD {
  kChoiceDialog = 100,
  kFirstPage = 101,
  kSecondPage = 102,
  kFirstRadio = 1001,
  kSecondRadio = 1002,
  kOtherRadio = 1003,
  kNameEdit = 1004,
  kOptionCheck = 1101,
  kLevelSlider = 1102,
};

enum : UINT { kGreeting = 7 };

}  // namespace zrv::test::resources
