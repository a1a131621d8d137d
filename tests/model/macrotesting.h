// A MacroInput reading from a string, for the preprocessor's tests.
#pragma once
#include <cstring>
#include <string>

#include "model/macroinput.h"

// A text handed out byte by byte, as a MacroInput source.
struct StringSource {
    std::string text;
    size_t pos = 0;
    static int read(void* context)
    {
        StringSource* s = static_cast<StringSource*>(context);
        return s->pos < s->text.size() ? (unsigned char)s->text[s->pos++] : -1;
    }
};

// Reads until the preprocessor gives -1.
inline std::string readAllMacroChars(MacroInput* mi)
{
    std::string out;
    for (int c = readMacroChar(mi); c >= 0; c = readMacroChar(mi))
        out += (char)c;
    return out;
}

// The source counts the line feeds it delivers as lines, as an owner does.
class MacroRun {
public:
    MacroRun()
    {
        memset(&mi, 0, sizeof mi);
        mi.source = &MacroRun::read;
        mi.sourceContext = this;
        mi.line = 1;
    }
    ~MacroRun() { freeMacroInput(&mi); }
    MacroRun(const MacroRun&) = delete;
    MacroRun& operator=(const MacroRun&) = delete;

    // Reads the text through the preprocessor until it gives -1; returns what the reader
    // saw.
    std::string run(const std::string& input)
    {
        text = input;
        pos = 0;
        std::string out;
        for (int c = readMacroChar(&mi); c >= 0; c = readMacroChar(&mi))
            out += (char)c;
        return out;
    }
    // The characters of the source not read yet.
    std::string unread() const { return text.substr(pos); }

    MacroInput mi;

private:
    static int read(void* context)
    {
        MacroRun* self = static_cast<MacroRun*>(context);
        if (self->pos >= self->text.size())
            return -1;
        unsigned char c = (unsigned char)self->text[self->pos++];
        if (c == '\n')
            self->mi.line++;
        return c;
    }

    std::string text;
    size_t pos = 0;
};

// One row of a table: a source text and what the reader gets.
struct MacroCase {
    const char* source;
    const char* expected;
};

// One row of an error table: a source, a part of the one message it must show and that
// message's title ("Error" for the string-table messages, "Macro Error" for the others).
struct MacroErrorCase {
    const char* source;
    const char* message;
    const char* title;
};

const char kErr[] = "Error";
const char kMacroErr[] = "Macro Error";

#include <gtest/gtest.h>

#include "support/dialogseam.h"

// Runs each source and checks that it shows exactly its one message, with its title,
// and that reading ends there.
inline void checkMacroErrors(const MacroErrorCase* cases, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        const MacroErrorCase& c = cases[i];
        SCOPED_TRACE(c.source);
        DialogSeam seam;
        seam.expectMessage(c.message).press(IDOK);
        MacroRun run;
        run.run(c.source);
        ASSERT_EQ(seam.messages().size(), 1u);
        EXPECT_EQ(seam.messages()[0].title, c.title);
    }
}

// Runs each source and compares what the reader gets; no message may be shown.
inline void checkMacroExpansions(const MacroCase* cases, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        SCOPED_TRACE(cases[i].source);
        DialogSeam seam;
        MacroRun run;
        EXPECT_EQ(run.run(cases[i].source), cases[i].expected);
    }
}
