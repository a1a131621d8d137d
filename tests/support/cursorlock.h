// Holds the mouse pointer for as long as it lives. The test programs run side by side on
// one Wine desktop, whose pointer they share: a test that places the pointer and then
// waits on it holds one, so that another program's test cannot move it meanwhile.
#pragma once
#include <windows.h>

class CursorLock {
public:
    CursorLock() : mutex_(CreateMutexA(nullptr, FALSE, "RunewrightTestCursor"))
    {
        if (mutex_)
            WaitForSingleObject(mutex_, 300000);
    }
    ~CursorLock()
    {
        if (mutex_) {
            ReleaseMutex(mutex_);
            CloseHandle(mutex_);
        }
    }
    CursorLock(const CursorLock&) = delete;
    CursorLock& operator=(const CursorLock&) = delete;

private:
    HANDLE mutex_;
};
