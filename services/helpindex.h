// Whether a help file has a keyword, without a help viewer: a WinHelp file (".hlp") is
// read through its internal directory and its keyword B-tree ("|KWBTREE"); a help
// description (".help") through its "Index" section; a compiled HTML Help file (".chm")
// is taken to have every keyword. Read-only; pages are read when a lookup needs them
// and kept until the index is closed. One index serves one question or a few.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

class HelpIndex {
public:
    HelpIndex() = default;
    ~HelpIndex();
    HelpIndex(const HelpIndex&) = delete;
    HelpIndex& operator=(const HelpIndex&) = delete;

    // 1 when the file can be asked, 0 otherwise (also when a file is held already, even
    // after a failed opening, until close).
    int open(const char* path);
    // 0 or more when the keyword is there (a WinHelp file gives its topic count), -1
    // when not or when the file turns out unreadable. Whole keywords compare without
    // regard to case; a beginning of a keyword is not one.
    int hasKeyword(const char* keyword);
    void close();

private:
    struct Entry {
        std::string key;
        long value;   // index pages: child page; directory: file offset; keywords: topic count
    };
    struct Page {
        bool loaded = false;
        short previous = -1;   // index pages: the child for texts before the first entry
        std::vector<Entry> entries;
    };
    struct Tree {
        long dataStart = 0;
        unsigned pageSize = 0;
        short rootPage = 0;
        short levels = 0;
        bool keywords = false;   // keyword leaves carry a count and an offset
        std::vector<Page> pages;
    };

    void startTree(Tree& tree, long offset, bool keywords);
    const Page& loadPage(Tree& tree, int level, int number);
    const Entry* find(Tree& tree, const char* text);

    bool descriptionMode_ = false;
    bool chm_ = false;
    std::string fileName_;
    FILE* file_ = nullptr;
    bool held_ = false;
    Tree directory_;
    Tree keywords_;
};
