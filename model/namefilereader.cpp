/*
 * Feeds its callers one character at a time from a stack of open files, so that included text
 * reads as if it stood in the including file. open starts the outermost file; nextChar takes
 * given-back characters first, then the current file, and on "$$" lets readDirective suspend that
 * file in includes_ and switch to the named one. When an included file ends, the last frame brings
 * back file, path and line number together. Given-back characters are returned as they stand, with
 * no comment, directive or line handling.
 */
#include "model/namefilereader.h"

#include <windows.h>

#include "model/namedatabase.h"
#include "model/nameerror.h"
#include "services/paths.h"
#include "services/strutil.h"

namespace {

// Nested includes beyond this are refused, so that a chain of files that include one
// another under different names cannot open files without end.
constexpr size_t kMaxIncludeDepth = 32;

bool isSpace(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}   // namespace

bool NameFileReader::open(const std::string& path)
{
    close();
    line_ = 1;
    pushedBack_.clear();
    path_ = path;
    file_ = fopen(path.c_str(), "rt");
    if (!file_)
        path_.clear();
    return file_ != nullptr;
}

// Path, line number and given-back characters stay until open resets them; a second call finds
// nothing left to close.
void NameFileReader::close()
{
    if (file_)
        fclose(file_);
    file_ = nullptr;
    for (IncludeFrame& frame : includes_)
        if (frame.file)
            fclose(frame.file);
    includes_.clear();
}

void NameFileReader::pushBackChar(int c)
{
    if (c >= 0)
        pushedBack_.push_back((char)c);
}

// Stored reversed because the buffer is read from its end: "@ab" is appended as "ba@", so '@'
// comes out first.
void NameFileReader::pushBackText(const std::string& text) { pushedBack_.append(text.rbegin(), text.rend()); }

int NameFileReader::nextChar()
{
    for (;;) {
        if (!pushedBack_.empty()) {
            // Without the cast a byte above 127 could turn negative, and 255 would look like the
            // end of input.
            int c = (unsigned char)pushedBack_.back();
            pushedBack_.pop_back();
            return c;
        }
        int c = file_ ? getc(file_) : EOF;
        // The line end that stops a comment falls through to the next test, so it is still counted
        // and returned.
        if (c == '#') {
            do
                c = getc(file_);
            while (c != '\n' && c != EOF);
        }
        if (c == '\n') {
            line_++;
            return c;
        }
        if (c == '$') {
            int next = getc(file_);
            if (next == '$') {
                readDirective();
                continue;
            }
            // A lone '$' is an ordinary character; the one after it goes back to the file to get
            // its normal handling.
            if (next != EOF)
                ungetc(next, file_);
            return c;
        }
        if (c != EOF)
            return c;
        if (includes_.empty())
            return -1;
        if (file_)
            fclose(file_);
        IncludeFrame frame = includes_.back();
        includes_.pop_back();
        file_ = frame.file;
        path_ = frame.path;
        line_ = frame.line;
    }
}

void NameFileReader::readDirective()
{
    std::string word;
    int c = getc(file_);
    while (c != EOF && IsCharAlphaA((char)c)) {
        word += (char)c;
        c = getc(file_);
    }
    if (c == EOF)
        throw NameRuleError("Premature end of file after $$");
    if (word != "include")
        throw NameRuleError("Unknown directive: " + quotedExcerpt(word));
    while (c != EOF && isSpace(c)) {
        if (c == '\n')
            throw NameRuleError("Missing file name after $$include.");
        c = getc(file_);
    }
    std::string name;
    while (c != ';') {
        if (c == EOF || c == '\n')
            throw NameRuleError("Missing ; after $$include");
        name += (char)c;
        c = getc(file_);
    }
    trimString(name);
    for (const IncludeFrame& frame : includes_) {
        const char* suspended = findFileName(frame.path.c_str());
        if (suspended && lstrcmpiA(suspended, name.c_str()) == 0)
            throw NameRuleError("Recursive $$include not allowed for " + quotedExcerpt(name));
    }
    if (includes_.size() >= kMaxIncludeDepth)
        throw NameRuleError("Includes are nested more than 32 deep at " + quotedExcerpt(name));
    std::string path;
    findDataFile(name.c_str(), path);
    // A binary file never becomes the current file: reading goes on right after the ';'.
    if (isBinaryNamesFile(path)) {
        database_.loadFile(path);
        return;
    }
    FILE* included = fopen(path.c_str(), "rt");
    if (!included)
        throw NameRuleError("Unable to open include file " + quotedExcerpt(name));
    includes_.push_back({path_, line_, file_});
    file_ = included;
    path_ = path;
    line_ = 1;
}

bool NameFileReader::readLine(std::string& line)
{
    line.clear();
    bool any = false;
    for (;;) {
        int c = nextChar();
        if (c == -1)
            return any;
        any = true;
        if (c == '\n')
            return true;
        line += (char)c;
    }
}
