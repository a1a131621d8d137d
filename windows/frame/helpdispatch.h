// Showing help by the kind of help file: WinHelp (.hlp), compiled HTML Help (.chm) and
// help descriptions (.help: ini files mapping keywords to documents and saying how to
// show them), which reach any document type Windows has a viewer for.
#pragma once
#include <windows.h>

// The HTML Help library, initialised on first use and uninitialised once at exit.
class HtmlHelpSession {
public:
    // Initialises HTML Help once (its cookie stays 0 when the library is missing or
    // refuses); whether the library can be called.
    bool ensureInitialized();
    // The table of contents of the file (its intro page).
    void showContents(HWND owner, const char* file);
    // The file's index entry for the keyword; a missing one says "not found".
    void showKeyword(HWND owner, const char* file, const char* keyword);
    void showPartialKeyword(HWND owner, const char* file, const char* keyword) { showKeyword(owner, file, keyword); }
    // Uninitialises when initialised; harmless a second time.
    void uninitialize();
    DWORD cookie() const { return cookie_; }

private:
    DWORD cookie_ = 0;         // 0 while not initialised
    bool initTried_ = false;   // initialisation is asked for once
};
extern HtmlHelpSession htmlHelpSession;

// Shows the help file's contents (no keyword) or the keyword's topic, by the file's
// extension, compared without regard to case. ".hlp": WinHelp owned by the frame,
// partial or exact key; ".chm": HTML Help owned by `owner`; ".help": the description's
// document for the keyword (or "Contents"), below the source directory, shown by its
// Command or else by the viewer Windows registers. Any other extension shows nothing.
void showHelp(HWND owner, const char* helpFile, const char* keyword, bool partial);

// Starts the viewer that the registry gives for the document's extension (the anchor
// after the delimiter left out): the description's PreferredApplication when it is
// registered with an open command, else the type registered for the extension; through
// DDE when the type has a complete ddeexec entry, else by its open command. Failures
// are reported as "Unable to View Help".
void openWithViewer(const char* description, const char* document, char delimiter);

struct Sheet;

// Shows the help topic of an item (category and text) from the first help file that
// lists it: the given help file (may be empty), then the help file of the game system
// of that name, then those of its loaded data sheets in their order; last the game
// system's help file once more, offering to search its index anyway. A help file that
// has the topic but cannot be located ends the search.
void findHelpTopic(HWND owner, const Sheet* sheet, const char* helpFile, const char* gameSystemName,
                   const char* category, const char* text);
