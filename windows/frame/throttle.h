// Throttled posting of field scripts and the busy rule that keeps the application open
// while one is due.
//
// A sheet dialog posts the request to run a field's script through postThrottled; only
// one such request is out at a time, the others wait in order. The window that handled
// one calls postNextThrottled when it is done, which posts the next.
#pragma once
#include <windows.h>

#include <deque>

struct DlgItem;

// One waiting request.
struct ThrottledPost {
    HWND target;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// The throttle's program-wide state.
struct ThrottleState {
    int pending = 0;             // 1 while a throttled post is out and not yet done
    DWORD lastPostTick = 0;      // GetTickCount when the last one was posted
    HWND lastTarget = nullptr;   // its target window, null when idle
    UINT lastMessage = 0;        // and its message
    std::deque<ThrottledPost> waiting;
    DlgItem* focusedField = nullptr;   // the sheet field whose edit control has the focus
};
extern ThrottleState throttleState;

// Posts the message at once when no throttled post is out, else queues it behind the
// others. Without memory for the queue "Insufficient memory." is shown and the request
// is dropped. A post the system refuses (the target is gone) counts as done at once.
void postThrottled(HWND target, UINT message, WPARAM wParam, LPARAM lParam);
// The throttled post last made is done: posts the first waiting request (skipping any
// whose target is gone), or returns to idle when none is waiting.
void postNextThrottled();

// Whether closing must be refused now. With a focused field: exactly when the field has
// a script and has been typed into since it got the focus (DLGITEM_CHANGED). Without
// one: while a throttled post is out and less than 10 seconds old.
bool isAppBusy();

// A sheet dialog reports the field whose edit control got the focus, and that none has.
void setFocusedField(DlgItem* field);
void clearFocusedField();
DlgItem* focusedField();
