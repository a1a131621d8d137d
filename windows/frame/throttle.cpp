#include "windows/frame/throttle.h"

#include <new>

#include "model/sheet.h"
#include "services/messages.h"

ThrottleState throttleState;

namespace {

// A script run that has not reported back by then is taken to have failed silently; it
// no longer keeps the application from closing.
constexpr DWORD kBusyTimeoutMs = 10000;

bool postNow(HWND target, UINT message, WPARAM wParam, LPARAM lParam)
{
    throttleState.lastPostTick = GetTickCount();
    throttleState.lastTarget = target;
    throttleState.lastMessage = message;
    return PostMessageA(target, message, wParam, lParam) != 0;
}

void becomeIdle()
{
    throttleState.pending = 0;
    throttleState.lastTarget = nullptr;
    throttleState.lastMessage = 0;
}

}   // namespace

void postThrottled(HWND target, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (throttleState.pending < 0)
        throttleState.pending = 0;
    if (throttleState.pending == 0) {
        throttleState.pending = 1;
        // Nobody would ever report a refused post done, which would stall the queue.
        if (!postNow(target, message, wParam, lParam))
            postNextThrottled();
        return;
    }
    try {
        throttleState.waiting.push_back(ThrottledPost{target, message, wParam, lParam});
    } catch (const std::bad_alloc&) {
        showOutOfMemory();
    }
}

void postNextThrottled()
{
    while (!throttleState.waiting.empty()) {
        ThrottledPost next = throttleState.waiting.front();
        throttleState.waiting.pop_front();
        if (postNow(next.target, next.message, next.wParam, next.lParam))
            return;
    }
    becomeIdle();
}

bool isAppBusy()
{
    if (const DlgItem* field = throttleState.focusedField)
        return field->script && *field->script && fieldValueChanged(field);
    return throttleState.pending == 1 && GetTickCount() - throttleState.lastPostTick < kBusyTimeoutMs;
}

void setFocusedField(DlgItem* field) { throttleState.focusedField = field; }

void clearFocusedField() { throttleState.focusedField = nullptr; }

DlgItem* focusedField() { return throttleState.focusedField; }
