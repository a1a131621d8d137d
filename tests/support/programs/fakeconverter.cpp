// A stand-in for an external converter program, for the tests. Called as a converter is:
//
//     fakeconverter INPUT OUTPUT ERRORFILE
//
// and behaving as the environment says:
//     RW_FAKE_ARGS    file that receives the command line as given (to check quoting)
//     RW_FAKE_SLEEP   milliseconds to wait first
//     RW_FAKE_OUTPUT  "copy": the input copied to OUTPUT; any other text: that text
//                     written to OUTPUT; unset: no output
//     RW_FAKE_ERROR   text written to ERRORFILE (unset: no error file)
//     RW_FAKE_EXIT    the exit code (default 0)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string env(const char* name, bool* set = nullptr)
{
    char value[4096];
    DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    if (set)
        *set = n > 0 && n < sizeof value;
    return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

void writeFile(const char* path, const std::string& text)
{
    if (FILE* f = fopen(path, "wb")) {
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }
}

}   // namespace

int main(int argc, char** argv)
{
    bool set = false;
    std::string argsFile = env("RW_FAKE_ARGS", &set);
    if (set)
        writeFile(argsFile.c_str(), GetCommandLineA());
    if (argc != 4)
        return 9;
    std::string sleep = env("RW_FAKE_SLEEP", &set);
    if (set)
        Sleep((DWORD)atol(sleep.c_str()));
    std::string output = env("RW_FAKE_OUTPUT", &set);
    if (set) {
        if (output == "copy")
            CopyFileA(argv[1], argv[2], FALSE);
        else
            writeFile(argv[2], output);
    }
    std::string error = env("RW_FAKE_ERROR", &set);
    if (set)
        writeFile(argv[3], error);
    return atoi(env("RW_FAKE_EXIT").c_str());
}
