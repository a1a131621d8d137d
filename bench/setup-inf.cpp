// Reading a release's setup information: a SETUP.INF whose [Files] lines are spread
// over it and 20 included files, loaded and its setup description read with the file
// list checked (every destination against the earlier ones), at 500 and at 5,000 file
// lines. Prints both times and, last, "setup-inf: G x growth" (the time at 5,000 lines
// over the time at 500; 10 is linear).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "bench/benchclock.h"
#include "setup/setupinfo.h"
#include "setup/setupstate.h"

namespace {

const int kIncludes = 20;
const int kRounds = 7;

void writeFile(const std::string& path, const std::string& text)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) {
        printf("cannot write %s\n", path.c_str());
        exit(1);
    }
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

// Lines i of n: plain names, names in quotes with blanks, groups now and then.
std::string fileLines(int from, int to)
{
    std::string text = "[Files]\r\n";
    char line[256];
    for (int i = from; i < to; i++) {
        if (i % 97 == 0) {
            snprintf(line, sizeof line, ":Group %d\r\n", i);
            text += line;
        }
        if (i % 3 == 0)
            snprintf(line, sizeof line, "\"src %d.da_\" \"data\\Sub Dir %d\\file %d.dat\" %d\r\n", i, i % 50, i,
                     1000 + i);
        else
            snprintf(line, sizeof line, "f%d.ex_ bin\\f%d.exe %d\r\n", i, i, 2000 + i);
        text += line;
    }
    return text;
}

// The release in `folder` with `lines` file lines; the path of its SETUP.INF.
std::string writeRelease(const std::string& folder, int lines)
{
    CreateDirectoryA(folder.c_str(), nullptr);
    int share = lines / (kIncludes + 1);
    std::string main =
        "[main]\r\nappname=Bench\r\nexename=bench.exe\r\ndirectory=C:\\Bench\r\n"
        "[Files]\r\nbench.ex_ bench.exe 100\r\n[Include]\r\n";
    for (int i = 0; i < kIncludes; i++) {
        char name[32];
        snprintf(name, sizeof name, "part%02d.inf", i);
        main += std::string(name) + "\r\n";
        writeFile(folder + "\\" + name, fileLines(share * (i + 1), share * (i + 2)));
    }
    main += fileLines(0, share);
    // What is left over after the even shares.
    main += fileLines(share * (kIncludes + 1), lines);
    std::string path = folder + "\\SETUP.INF";
    writeFile(path, main);
    return path;
}

double readSeconds(const std::string& path, size_t expectedFiles)
{
    double best = 1e9;
    for (int round = 0; round < kRounds; round++) {
        resetSetupState();
        double start = benchSeconds();
        bool ok = setupState.info.load(path) && readSetupInfo();
        double took = benchSeconds() - start;
        if (!ok || setupState.files.size() != expectedFiles) {
            printf("the release did not read: %zu files\n", setupState.files.size());
            exit(1);
        }
        best = std::min(best, took);
    }
    resetSetupState();
    return best;
}

void removeRelease(const std::string& folder)
{
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + "\\*.*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileA((folder + "\\" + fd.cFileName).c_str());
        } while (FindNextFileA(h, &fd));
        FindClose(h);
    }
    RemoveDirectoryA(folder.c_str());
}

}   // namespace

int main()
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    double seconds[2];
    int sizes[2] = {500, 5000};
    for (int i = 0; i < 2; i++) {
        std::string folder = std::string(temp) + "rwbench-setup-" + std::to_string(sizes[i]);
        std::string path = writeRelease(folder, sizes[i]);
        seconds[i] = readSeconds(path, (size_t)sizes[i] + 1);
        printf("%d file lines with %d includes: %.2f ms\n", sizes[i], kIncludes, seconds[i] * 1000);
        removeRelease(folder);
    }
    printf("setup-inf: %.1f x growth\n", seconds[1] / seconds[0]);
    return 0;
}
