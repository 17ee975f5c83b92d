#include <windows.h>

// Loading and unloading need no work: the bridge keeps no state of its own.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
