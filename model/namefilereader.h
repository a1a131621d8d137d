// The character reader of text names files and rule files: '#' comments up to the line
// end, "$$include name;" of further files (a binary names file is loaded into the
// database instead), characters given back to be read again, and the line number of the
// file being read.
//
// Errors of a directive throw NameRuleError with its message.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

class NameDatabase;

class NameFileReader {
public:
    explicit NameFileReader(NameDatabase& database) : database_(database) {}
    ~NameFileReader() { close(); }
    NameFileReader(const NameFileReader&) = delete;
    NameFileReader& operator=(const NameFileReader&) = delete;

    // Opens the file in text mode, line 1, nothing given back; false when it does not
    // open.
    bool open(const std::string& path);
    // Closes the current file and every suspended one.
    void close();
    // The next character (0 to 255), or -1 at the end of the last file.
    int nextChar();
    // The characters up to the next line end, which is not stored. False at the end of
    // the input when no character was read.
    bool readLine(std::string& line);
    // Puts a character, or a text in its order, in front of what is read next.
    void pushBackChar(int c);
    void pushBackText(const std::string& text);

    int lineNumber() const { return line_; }
    const std::string& fileName() const { return path_; }
    NameDatabase& database() { return database_; }

private:
    // A file whose reading an include interrupted.
    struct IncludeFrame {
        std::string path;
        int line;
        FILE* file;
    };
    // Reads the directive after "$$" and opens (or loads) the file it names.
    void readDirective();

    NameDatabase& database_;
    FILE* file_ = nullptr;
    std::string path_;
    int line_ = 1;
    std::string pushedBack_;   // read from the back: the last character is the next one
    std::vector<IncludeFrame> includes_;
};
