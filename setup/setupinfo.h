// The setup description: the general settings and the file list of the loaded setup
// information file, read into the installer state at start-up.
#pragma once
#include <string>
#include <vector>

// Splits a [Files] line into at most four fields (source, destination, size, disk).
// A field is a run of characters up to a blank or tab, or a text in double quotes
// (the quotes dropped). A quote without its partner ends the splitting; the rest of
// the line is then reported on the standard error stream.
std::vector<std::string> splitFilesLine(const std::string& line);

// Reads [Files] into the state's groups and file entries. The first bad line is
// reported (messages 25, 26, 28, 31, 6) and gives false.
bool readFileList();

// Reads the general settings, the install directory, the disks and the file list from
// the loaded setup information. The first problem is reported (its messages have no
// owner) and gives false; the installer then ends.
bool readSetupInfo();
// The title in [disk] of the disk file (disk<N>.inf for the disk of index N - 1) in the
// directory, cut to 255 characters; empty when the file or the title is missing.
std::string readDiskTitle(const std::string& directory, int disk);
// The appname in [main] of another release's setup information (setup.inf in that
// directory, its includes not read), cut to 63 characters; empty when missing.
std::string readReleaseAppName(const std::string& directory);
