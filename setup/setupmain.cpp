// Entry point of setup.exe.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    MessageBoxA(nullptr, "This setup program holds no release to install.", "Setup", MB_OK | MB_ICONHAND);
    return 1;
}
