// Installing a release's files: 2,000 files of 50 KiB (about 100 MB) in 20 folders,
// copied by the install run's copyFiles (its progress dialog, the uninstall log, and per
// file installFile: expanded through the LZ functions into a temporary file beside its
// destination, checked by version, renamed, given the source's times), against a plain
// CopyFile of the same tree. Prints both times and, last,
// "install-copy: R x plain copy".
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "bench/benchclock.h"
#include "setup/installlog.h"
#include "setup/installrun.h"
#include "setup/setupstate.h"

namespace {

const int kFiles = 2000;
const int kFolders = 20;
const size_t kFileSize = 50 * 1024;
const int kRounds = 3;

std::string relative(int i)
{
    char name[64];
    // The folder repeats every 20 files and every tenth file is a dll: 1230 gives
    // "part10\file1230.dll", 1231 gives "part11\file1231.dat". As 10 divides 20, the dlls all fall
    // in part00 and part10.
    snprintf(name, sizeof name, "part%02d\\file%04d.%s", i % kFolders, i, i % 10 == 0 ? "dll" : "dat");
    return name;
}

// Works depth first, because RemoveDirectoryA removes only empty folders. Results are ignored: a
// folder that does not exist yet, as before the first round, simply leaves nothing to do.
void removeTree(const std::string& folder)
{
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::string name = fd.cFileName;
            // Following "." would recurse into the same folder without end, and ".." would climb
            // out of the tree being deleted.
            if (name == "." || name == "..")
                continue;
            std::string child = folder + "\\" + name;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                removeTree(child);
            else
                DeleteFileA(child.c_str());
        } while (FindNextFileA(h, &fd));
        // The search handle must be closed before the folder is removed, since an open one keeps
        // the directory in use.
        FindClose(h);
    }
    RemoveDirectoryA(folder.c_str());
}

void writeRelease(const std::string& folder)
{
    CreateDirectoryA(folder.c_str(), nullptr);
    for (int f = 0; f < kFolders; f++) {
        char name[32];
        snprintf(name, sizeof name, "\\part%02d", f);
        CreateDirectoryA((folder + name).c_str(), nullptr);
    }
    std::string bytes(kFileSize, '\0');
    // Every file gets this same pattern. Its first byte is 0, so no file starts with the signature
    // of LZ-compressed data.
    for (size_t i = 0; i < bytes.size(); i++)
        bytes[i] = static_cast<char>((i * 7919) >> 3);
    for (int i = 0; i < kFiles; i++) {
        FILE* f = fopen((folder + "\\" + relative(i)).c_str(), "wb");
        if (!f) {
            printf("cannot write the release\n");
            exit(1);
        }
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
}

void makeFolders(const std::string& folder)
{
    CreateDirectoryA(folder.c_str(), nullptr);
    for (int f = 0; f < kFolders; f++) {
        char name[32];
        snprintf(name, sizeof name, "\\part%02d", f);
        CreateDirectoryA((folder + name).c_str(), nullptr);
    }
}

double installSeconds(const std::string& release, const std::string& target)
{
    removeTree(target);
    makeFolders(target);
    // The setup state is global and the disks and files below are appended to it, so the reset has
    // to come before they are filled in on each round.
    resetSetupState();
    SetupState& s = setupState;
    s.setupDirectory = release;
    s.installDirectory = target;
    s.disks.push_back(DiskInfo{0, ""});
    for (int i = 0; i < kFiles; i++) {
        FileEntry f;
        f.size = static_cast<long>(kFileSize);
        f.source = f.destination = relative(i);
        s.files.push_back(f);
    }
    // Emptying the target, making its folders and listing the files stay outside the timing;
    // opening and closing the log count towards it.
    double start = benchSeconds();
    openInstallLog(s.log, nullptr, target, "Bench");
    if (!copyFiles()) {
        printf("the copy failed\n");
        exit(1);
    }
    closeInstallLog(s.log);
    return benchSeconds() - start;
}

double copySeconds(const std::string& release, const std::string& target)
{
    removeTree(target);
    makeFolders(target);
    double start = benchSeconds();
    for (int i = 0; i < kFiles; i++) {
        if (!CopyFileA((release + "\\" + relative(i)).c_str(), (target + "\\" + relative(i)).c_str(), FALSE)) {
            printf("copying %s failed\n", relative(i).c_str());
            exit(1);
        }
    }
    return benchSeconds() - start;
}

}   // namespace

int main()
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // The process id keeps two runs at the same time out of each other's folders.
    std::string base = std::string(temp) + "rwbench-install-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(base.c_str(), nullptr);
    std::string release = base + "\\release", target = base + "\\installed";
    writeRelease(release);
    double install = 1e9, copy = 1e9;
    for (int round = 0; round < kRounds; round++) {
        // Both copies use the same target, which each empties before its clock starts. Alternating
        // them spreads slow spells of the machine over both, and the minimum drops the disturbed
        // rounds.
        install = std::min(install, installSeconds(release, target));
        copy = std::min(copy, copySeconds(release, target));
    }
    removeTree(base);
    // The size is in decimal megabytes: 2000 * 51200 / 1e6 = 102.4, printed as 102.
    printf("install run's copy of %d files (%.0f MB): %.3f s\n", kFiles, kFiles * kFileSize / 1e6, install);
    printf("plain CopyFile of the same tree: %.3f s\n", copy);
    printf("install-copy: %.2f x plain copy\n", install / copy);
    return 0;
}
