// Calling a DLL's exports as a PowerBuilder host does: resolved by name (or by
// ordinal, as MAKEINTRESOURCEA gives one) with GetProcAddress and called as
// stdcall with 32-bit arguments. Windows only.
#ifndef COMMON_EXPORTS_H
#define COMMON_EXPORTS_H

#include <windows.h>

// The export name of module as a pointer of function type Fn; null when
// module is null or has no such export.
template <typename Fn>
Fn ExportOf(HMODULE module, const char* name) {
  if (!module) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Calls export name of module as stdcall with args, its result in *result;
// false when the module has no such export.
template <typename R, typename... A>
bool CallExport(HMODULE module, const char* name, R* result, A... args) {
  static_assert(((sizeof(A) == 4) && ...), "every argument is 32 bits wide");
  typedef R(__stdcall * Fn)(A...);
  Fn fn = ExportOf<Fn>(module, name);
  if (!fn) return false;
  *result = fn(args...);
  return true;
}

#endif
