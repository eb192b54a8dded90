// The form of a resource library: a module that holds a page's dialog templates, strings and bitmaps for one
// language, and exports them as one table under the name kResourceTableExport. LoadStringA, CreateDialogParamA,
// DialogBoxParamA and property-sheet pages read it through the library's module handle. Include <windows.h> first.
#pragma once

#include <windows.h>

// One control of a template, in pixels from the dialog's top left corner.
struct ResourceControl {
  const char* className;  // "Button", "Static", "Edit", "ComboBox", "ListBox", or a common control's class.
  const char* text;
  WORD id;
  DWORD style;  // WS_CHILD is always added, and WS_VISIBLE unless the control is hidden.
  short x, y, width, height;
  bool hidden = false;  // A place or a text that the dialog draws itself.
};

struct ResourceDialog {
  WORD id;
  const char* caption;
  DWORD style;
  short width, height;
  const ResourceControl* controls;
  UINT controlCount;
};

struct ResourceString {
  UINT id;
  const char* text;
};

// A device-independent bitmap of 1, 4, 8 or 24 bits: its header with the colour table behind it, and its rows
// bottom-up, each padded to four bytes. A bitmap with a name is found by that name (in any case), not by its number.
struct ResourceBitmap {
  WORD id;
  const BITMAPINFO* info;
  const BYTE* bits;
  const char* name = nullptr;
};

struct ResourceTable {
  const ResourceDialog* dialogs;
  UINT dialogCount;
  const ResourceString* strings;
  UINT stringCount;
  const ResourceBitmap* bitmaps;
  UINT bitmapCount;
  const WORD* icons;  // Only their numbers: icons are not drawn.
  UINT iconCount;
};

#define kResourceTableExport "ResourceLibraryTable"
using ResourceTableProc = const ResourceTable* (*)();
