// Inputs for the rich text tests: texts in global memory as the program holds them, and
// documents read from them.
#pragma once
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "support/filetestutil.h"
#include "windows/printing/rtfdocument.h"

// A movable global block holding the bytes and, unless `terminated` is false, a zero.
class GlobalText {
public:
    explicit GlobalText(const std::string& bytes, bool terminated = true)
    {
        size_t size = bytes.size() + (terminated ? 1 : 0);
        handle_ = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
        char* p = static_cast<char*>(GlobalLock(handle_));
        memcpy(p, bytes.data(), bytes.size());
        if (terminated)
            p[bytes.size()] = 0;
        GlobalUnlock(handle_);
    }
    ~GlobalText() { GlobalFree(handle_); }
    GlobalText(const GlobalText&) = delete;
    GlobalText& operator=(const GlobalText&) = delete;
    HGLOBAL handle() const { return handle_; }

private:
    HGLOBAL handle_;
};

// A document read from RTF held in global memory, with the reader's result.
struct ReadRtf {
    RtfDocument doc;
    int result;
    explicit ReadRtf(const std::string& rtf)
    {
        GlobalText memory(rtf);
        GlobalMemoryInput input(memory.handle());
        result = doc.readRtf(input);
    }
    std::string text() { return doc.text(); }
};

// A malloc'ed string from a writer as a std::string, freed.
inline std::string takeString(char* text)
{
    std::string s = text ? text : "<null>";
    free(text);
    return s;
}

inline std::string richTextFixture(const char* name) { return readWholeFile(fixturePath("richtext", name)); }
