// The clipboard is one for every process of the Wine prefix, and test shards run side by
// side: a test that puts data on it and reads it back holds this lock meanwhile.
#pragma once
#include <windows.h>

class ClipboardLock {
public:
    ClipboardLock() : mutex_(CreateMutexA(nullptr, FALSE, "RunewrightTestClipboard"))
    {
        if (mutex_)
            WaitForSingleObject(mutex_, 60000);
    }
    ~ClipboardLock()
    {
        if (mutex_) {
            ReleaseMutex(mutex_);
            CloseHandle(mutex_);
        }
    }
    ClipboardLock(const ClipboardLock&) = delete;
    ClipboardLock& operator=(const ClipboardLock&) = delete;

private:
    HANDLE mutex_;
};
