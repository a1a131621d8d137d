// DDE execute round trips: a client on another thread initiates a conversation with the
// running program's frame and sends 1,000 executes of a command the server ignores,
// each waited for until acknowledged; compared in the same run with 1,000 plain posted
// messages that a window of the program's thread answers by posting back. Prints the
// figures and, last, "dde: R x post loop".
#include <windows.h>
#include <dde.h>

#include <cstdio>
#include <cstring>

#include "bench/benchapp.h"
#include "bench/benchclock.h"
#include "services/appstate.h"

namespace {

constexpr int executes = 1000;
constexpr int rounds = 5;
constexpr UINT kMsgPing = WM_APP + 1;
constexpr UINT kMsgPong = WM_APP + 2;

HWND echoWindow = nullptr;

LRESULT CALLBACK echoProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == kMsgPing) {
        PostMessageA((HWND)wParam, kMsgPong, (WPARAM)window, lParam);
        return 0;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

// Waits on the client's thread for the message, handling the others.
bool waitFor(UINT message, MSG& msg)
{
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == message)
            return true;
        DispatchMessageA(&msg);
    }
    return false;
}

struct ClientRun {
    double ddeSeconds = 0;
    double postSeconds = 0;
    bool ok = false;
};

DWORD WINAPI clientThread(void* param)
{
    auto* run = static_cast<ClientRun*>(param);
    HWND client = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    HWND server = nullptr;
    {
        // The initiate is sent: the answer arrives as a sent message, inside this call.
        ATOM service = GlobalAddAtomA("Runewright"), topic = GlobalAddAtomA("System");
        SendMessageA(appState.frameWindow, WM_DDE_INITIATE, (WPARAM)client, MAKELPARAM(service, topic));
        GlobalDeleteAtom(service);
        GlobalDeleteAtom(topic);
        server = appState.frameWindow;
    }
    const char text[] = "[Foo]";
    MSG msg;
    run->ok = true;
    double start = benchSeconds();
    for (int i = 0; i < executes && run->ok; i++) {
        HGLOBAL command = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof text);
        memcpy(GlobalLock(command), text, sizeof text);
        GlobalUnlock(command);
        PostMessageA(server, WM_DDE_EXECUTE, (WPARAM)client, (LPARAM)command);
        if (!waitFor(WM_DDE_ACK, msg)) {
            run->ok = false;
            break;
        }
        UINT_PTR status = 0, handle = 0;
        UnpackDDElParam(WM_DDE_ACK, msg.lParam, &status, &handle);
        FreeDDElParam(WM_DDE_ACK, msg.lParam);
        GlobalFree((HGLOBAL)handle);
        run->ok = status == 0x8000;
    }
    run->ddeSeconds = benchSeconds() - start;
    PostMessageA(server, WM_DDE_TERMINATE, (WPARAM)client, 0);

    start = benchSeconds();
    for (int i = 0; i < executes && run->ok; i++) {
        PostMessageA(echoWindow, kMsgPing, (WPARAM)client, i);
        run->ok = waitFor(kMsgPong, msg) && msg.lParam == i;
    }
    run->postSeconds = benchSeconds() - start;
    DestroyWindow(client);
    return 0;
}

// Runs one client on its own thread while this thread serves the frame as the program's
// loop does.
ClientRun measure()
{
    ClientRun run;
    HANDLE thread = CreateThread(nullptr, 0, clientThread, &run, 0, nullptr);
    for (;;) {
        DWORD woke = MsgWaitForMultipleObjects(1, &thread, FALSE, 60000, QS_ALLINPUT);
        if (woke != WAIT_OBJECT_0 + 1)
            break;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    CloseHandle(thread);
    return run;
}

}   // namespace

int main()
{
    BenchApplication app("dde");
    if (!app.start())
        return 1;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = echoProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "DdeBenchEcho";
    RegisterClassA(&wc);
    echoWindow = CreateWindowA("DdeBenchEcho", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, wc.hInstance, nullptr);
    double ddeBest = 1e9, postBest = 1e9;
    for (int round = 0; round < rounds; round++) {
        ClientRun run = measure();
        if (!run.ok) {
            printf("an execute was not acknowledged positively\n");
            return 1;
        }
        ddeBest = run.ddeSeconds < ddeBest ? run.ddeSeconds : ddeBest;
        postBest = run.postSeconds < postBest ? run.postSeconds : postBest;
    }
    DestroyWindow(echoWindow);
    DestroyWindow(appState.frameWindow);
    printf("%d DDE executes, each acknowledged: %.2f ms (best of %d)\n", executes, ddeBest * 1000, rounds);
    printf("%d posted messages, each answered: %.2f ms (best of %d)\n", executes, postBest * 1000, rounds);
    printf("dde: %.2f x post loop\n", ddeBest / postBest);
    return 0;
}
