// The program and source directories and the path operations every layer uses.
//
// Paths are plain texts whose separators are '\' and '/' (and ':' after a drive);
// directories compare without regard to case. Nothing here reports an error: a file
// that is not found is a false result and callers word their own messages.
#pragma once
#include <string>

// Where the running executable lies, without a trailing separator (at most 259
// characters). Set first thing at start-up by initProgramDirectory.
extern std::string programDirectory;
// The root of the user's data (at most 259 characters): the setting "Source
// Directory" of the main section, by default the program directory (loaded by
// loadSourceDirectory, services/settings.h).
extern std::string sourceDirectory;

// Sets programDirectory from the running module's path.
void initProgramDirectory();

// out = the name alone when the directory is empty, else the directory and the name
// joined by one '\' (none added when the directory already ends in '\').
void joinPath(const char* directory, const char* name, std::string& out);
std::string joinPath(const std::string& directory, const std::string& name);

// Whether a file or directory of that path exists.
bool pathExists(const std::string& path);
// Whether a file or directory matches the path or pattern. Unlike pathExists it takes
// wildcards, and a path ending in a separator (a drive's root among them) matches
// nothing.
bool fileExists(const char* path, int unused = 0);

// Looks for the name in the source directory, then in the program directory. True
// when found; `path` then holds the full path and `directory` (when given) the
// directory it was found in. When not found, `path` holds the source-directory
// candidate. An absolute name is only looked for as written.
bool findDataFile(const char* name, std::string& path, std::string* directory = nullptr);
// The same into a buffer, cut to size - 1 characters.
bool findDataFileBuf(const char* name, char* buffer, int size, std::string* directory = nullptr);

// The path up to, not including, its last '\' or '/'; empty when there is none.
void extractDirectory(const char* path, std::string& out);
// The file-name part (after the last '\', '/' or ':'); the whole text when there is
// none; null for an empty or null text.
const char* findFileName(const char* path);
inline char* findFileName(char* path) { return const_cast<char*>(findFileName(static_cast<const char*>(path))); }
// The path relative to the source directory when it lies below it (the empty text
// for the source directory itself), else the path unchanged.
void makeSourceRelativePath(const char* path, std::string& out);

// Path splitting as window titles and dropped files need it. Here a separator is '\',
// '/' or ':', and the first character of a path is never taken as one, so "\name" has
// no directory part and the whole text as its name. A null path counts as empty.
//
// The directory part: the text before the last separator, or up to and including it
// when it is ':' ("C:name" and "C:\name" both give "C:"). Returns 0 with it in `out`;
// -1 when there is no separator or the part does not fit in `capacity` characters with
// the terminator, `out` then holding the empty text (when capacity allows).
int getDirectoryPart(const char* path, char* out, int capacity);
// The name part: the text after the last separator, or the whole path when there is
// none (empty for an empty path). Returns 0, or -1 with the empty text when the name
// does not fit in `capacity` characters with the terminator.
int getFileNamePart(const char* path, char* out, int capacity);
// The same name part without a length limit.
void getFileNameString(const char* path, std::string& out);

// How many untitled names have been given out; program-wide, never reset. Only
// makeUntitledName changes it.
extern int untitledCounter;
// The title of a new window that has no file yet: "Untitled" for the first, then
// "Untitled 1", "Untitled 2"... Each call takes the next number.
void makeUntitledName(std::string& out);
