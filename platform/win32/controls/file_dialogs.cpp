/*
 * Answers the file-open call from the script in FileDialogs. A cancelled choice, an empty script
 * and a path too long for the buffer with its terminator all return FALSE.
 */
#include "platform/win32/controls/file_dialogs.h"

#include <windows.h>

#include <commdlg.h>

#include "platform/win32/handles.h"
#include "platform/win32/win32.h"

extern "C" BOOL GetOpenFileNameA(LPOPENFILENAMEA request) {
  if (request == nullptr || request->lpstrFile == nullptr) return sim::Fail(ERROR_INVALID_PARAMETER);
  const std::optional<std::string> choice = sim::Win32::Current().fileDialogs().Next();
  if (!choice || choice->size() + 1 > request->nMaxFile) return FALSE;
  sim::CopyText(*choice, {request->lpstrFile, request->nMaxFile});
  const size_t slash = choice->find_last_of('\\');
  // The name starts after the last backslash: C:\a\b.txt gives 5.
  request->nFileOffset = static_cast<WORD>(slash == std::string::npos ? 0 : slash + 1);
  return TRUE;
}
