// Installing one file of the release: the destination drive checked, the directories
// made, the file expanded into a temporary file beside its destination and put in place
// only when complete and not older than the installed one.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

// A file version, most significant part in the high 16 bits; kNoVersion when the file
// carries no version information.
const int64_t kNoVersion = -1;
int64_t getFileVersion(const std::string& path);
// "Unknown" for kNoVersion, else "a.b.c.d".
std::string formatVersion(int64_t version);
// Whether a file of version `incoming` would replace a newer installed one: the
// installed file has a version and the incoming one has none or a lower one (the parts
// compared as unsigned numbers).
bool replacesNewerVersion(int64_t installed, int64_t incoming);
// Whether the destination's versions are compared: a program or library, by its
// extension in any case.
bool isVersionedFile(const std::string& path);

// Bytes as the messages show them: "1023", "10.0K", "10K", "1.0M", "100M".
std::string formatSize(double bytes);

// Creates every missing directory along the path, recording each at the head of the
// run's created directories. False when a part exists as a file or cannot be made.
bool makeDirectories(const std::string& path);

// Whether the path names a drive and directory the run can install to; reads the
// drive's cluster size and free space into the state. With the space test, too little
// free space asks whether to go on (message 21); only Yes passes. Messages are owned by
// `owner`.
bool checkDestination(HWND owner, const std::string& path, bool spaceTest);

// Asks a question of the run: the text of the key in the section when the setup
// information has it ("\r\n" written in it is a line break; caption "Note"), else
// string `messageId`. Returns the button.
int askQuestion(HWND owner, const std::string& section, const std::string& key, UINT messageId, UINT flags);

// Dispatches the waiting messages of the thread. False, leaving the message queued,
// when a close request waits. A pressed Stop button asks whether to stop (message 27);
// any answer but Yes withdraws the request.
bool pumpMessages(HWND owner);
// pumpMessages when 20 ms have passed since the queue was last looked at or a pressed
// Stop waits for its question; else true at once.
bool pumpMessagesWhenDue(HWND owner);

// Expands the source into a temporary file in the destination's directory, then, unless
// the installed file is a newer version the user keeps, replaces the destination with
// it (also a read-only one; a font of the release is released first) and gives it the
// source's times. True when the file is installed or kept; false after a message when
// the run must stop. Nothing is left of the temporary file either way.
bool installFile(HWND owner, const std::string& source, const std::string& destination, long part);
