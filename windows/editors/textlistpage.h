// The pages that edit one of an item's ';'-separated texts as a list of entries, one per
// row: its categories, its automatic items and its adjustments. Entries are added from
// an edit field (or the directive editor), changed, cleared, moved and exchanged with
// the clipboard as plain text; the text is rebuilt from the rows when the page is left.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "model/gamesystem.h"
#include "model/item.h"
#include "windows/editors/propertysheet.h"

// Row data: 0 for an ordinary entry, kReverseMarker for the "--REVERSE--" row of the
// adjustments.
constexpr LPARAM kReverseMarker = 1;

class TextListPage : public PropertyPage {
public:
    // `text` is the item's property the page edits (owned by the item; null is an
    // empty list).
    TextListPage(Item* item, char** text, const char* title, const char* templateName, int helpContext);

    INT_PTR command(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) override;
    // Frees the item's text and stores the rows into it; stays on the page when that
    // fails.
    INT_PTR killActive(HWND window) override;
    // Rebuilds the rows from the item's text.
    INT_PTR setActive(HWND window) override;

    // Inserts the clipboard's plain text unchanged as one entry after the current row.
    virtual void paste(HWND window);
    // The current entry's text onto the clipboard; false when there is none or no memory.
    virtual bool copy(HWND window);
    virtual bool cut(HWND window);
    virtual void updateButtons(HWND window);
    // The rows as one text (null when no entry has text); false when it cannot be
    // stored. Every ';' of an entry is written "\;" and a '\' that would be read as an
    // escape is doubled, so each entry reads back as itself.
    virtual bool storeList(HWND listBox, char** text);
    // Swaps the current entry with the one above (or below); nothing at the ends.
    virtual void moveEntry(HWND window, bool up);
    // Fills the rows from the item's text.
    virtual void loadList(HWND window, int clearId, int addId, int changeId);
    // Whether the text may become an entry; says why not.
    virtual bool entryAllowed(HWND window, const std::string& text);

    void addFromEdit(HWND window);
    void deleteCurrent(HWND window);
    void changeCurrent(HWND window);
    // A new entry after the current row, selected.
    void insertText(HWND window, const char* text, LPARAM data = 0);

    Item* item;
    char** text;

protected:
    HWND list_ = nullptr;
    HWND edit_ = nullptr;   // null on a page without an edit field
    int defaultId_ = -1;
};

// The entries of a text split at each ';' not escaped by a '\' ("\;" and "\\" stand
// for the character after the '\'; other backslashes stay); empty entries included.
// An empty or null text gives no entries.
std::vector<std::string> splitEntryText(const char* text);
// The entries joined the way splitEntryText reads them, leaving out empty ones.
std::string joinEntryText(const std::vector<std::string>& entries);

class ItemCategoriesPage : public TextListPage {
public:
    explicit ItemCategoriesPage(Item* item);
};

// The adjustments: the entries before a "--REVERSE--" row are undone by those after it
// ('!' in the text), so both sides must hold as many entries.
class ItemAdjustmentsPage : public TextListPage {
public:
    explicit ItemAdjustmentsPage(Item* item);

    INT_PTR command(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) override;
    void updateButtons(HWND window) override;
    // Refused with "Mismatched Reverse" when the two sides differ in length.
    bool storeList(HWND listBox, char** text) override;
    void loadList(HWND window, int clearId, int addId, int changeId) override;
    // ';' and '!' would split the entry in two when the text is read again.
    bool entryAllowed(HWND window, const std::string& text) override;
};

// The automatic items: entries are written with the directive editor or chosen from
// the game system's items.
class ItemAutoItemsPage : public TextListPage {
public:
    ItemAutoItemsPage(Item* item, GameSystem* gameSystem);

    INT_PTR command(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) override;
    void updateButtons(HWND window) override;
    // The directive editor on the current entry; OK replaces its text.
    void editCurrent(HWND window);

    GameSystem* gameSystem;
};
