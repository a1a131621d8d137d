// A DDE client of its own process for the tests: connects through the system's DDE
// library to a service and topic, runs each execute text given and writes what happened
// into the result file, one line each:
//
//     ddepeer RESULTFILE SERVICE TOPIC [EXECUTE...]
//
//     connect 1              (or "connect 0 <DdeGetLastError>")
//     execute 1 0            (the transaction's result, then DdeGetLastError)
#include <windows.h>
#include <ddeml.h>

#include <cstdio>
#include <cstring>

namespace {

HDDEDATA CALLBACK ignoreCallback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) { return nullptr; }

}   // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    FILE* out = fopen(argv[1], "w");
    if (!out)
        return 2;
    DWORD instance = 0;
    if (DdeInitializeA(&instance, ignoreCallback, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR) {
        fprintf(out, "initialize 0\n");
        fclose(out);
        return 1;
    }
    HSZ service = DdeCreateStringHandleA(instance, argv[2], CP_WINANSI);
    HSZ topic = DdeCreateStringHandleA(instance, argv[3], CP_WINANSI);
    HCONV conversation = DdeConnect(instance, argv[2][0] ? service : nullptr, topic, nullptr);
    if (!conversation) {
        fprintf(out, "connect 0 %u\n", DdeGetLastError(instance));
    } else {
        fprintf(out, "connect 1\n");
        for (int i = 4; i < argc; i++) {
            DWORD result = 0;
            HDDEDATA done = DdeClientTransaction((LPBYTE)argv[i], (DWORD)strlen(argv[i]) + 1, conversation, nullptr, 0,
                                                 XTYP_EXECUTE, 20000, &result);
            fprintf(out, "execute %d %u\n", done ? 1 : 0, done ? 0u : DdeGetLastError(instance));
            fflush(out);
        }
        DdeDisconnect(conversation);
    }
    DdeFreeStringHandle(instance, service);
    DdeFreeStringHandle(instance, topic);
    DdeUninitialize(instance);
    fclose(out);
    return 0;
}
