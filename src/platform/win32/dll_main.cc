#include <windows.h>

// The global objects are constructed before this runs for the process attach and destroyed
// after it runs for the process detach; the entry point itself has nothing to do.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
