#include <windows.h>

// Loading and unloading need no work: the library keeps no state.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
