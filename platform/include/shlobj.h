// Shell extensions that add pages to a property sheet.
#pragma once

#include <windows.h>

#include <objbase.h>
#include <prsht.h>

struct ITEMIDLIST;
using LPCITEMIDLIST = const ITEMIDLIST*;

struct IShellExtInit : IUnknown {
  // The display control panel passes no folder and no key, and a data object whose "Display Device" format holds the
  // device's name as wide text.
  STDMETHOD(Initialize)(LPCITEMIDLIST folder, IDataObject* data, HKEY programKey) = 0;
};

struct IShellPropSheetExt : IUnknown {
  STDMETHOD(AddPages)(LPFNADDPROPSHEETPAGE addPage, LPARAM parameter) = 0;
  STDMETHOD(ReplacePage)(UINT pageId, LPFNADDPROPSHEETPAGE replaceWith, LPARAM parameter) = 0;
};

extern "C" const IID IID_IShellExtInit;
extern "C" const IID IID_IShellPropSheetExt;

// What an in-process server exports.
using DllGetClassObjectProc = HRESULT (*)(REFCLSID classId, REFIID interfaceId, void** result);
using DllCanUnloadNowProc = HRESULT (*)();
