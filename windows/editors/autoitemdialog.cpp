/*
 * Lets the user build or edit the text of one automatic item entry in a modal dialog. A list shows
 * the possible directives, and choosing one copies the controls of its panel template into the
 * dialog. On opening, the rows are asked in list order whether they accept the incoming text; the
 * first that does is selected and splits the text into its fields with fillPanel. While the dialog
 * runs, commands the dialog does not handle itself go to the selected directive, and OK calls its
 * makeText to check the fields and join them again. makeText and fillPanel of a directive
 * therefore share one text format, and a change to one needs the matching change in the other.
 */
#include "windows/editors/autoitemdialog.h"

#include <cctype>
#include <cstring>
#include <strings.h>

#include "model/itemfind.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/help.h"
#include "services/messages.h"
#include "services/stringclasses.h"
#include "services/windowutil.h"
#include "windows/editors/propertysheet.h"
#include "windows/selectitem/selectcategorydialog.h"
#include "windows/selectitem/selectitemdialog.h"

namespace {

// Serves both as the help id given to BaseDialog and as the context number of the Help button.
constexpr int kAutoItemHelp = 242;

std::string fieldText(HWND panel, int id)
{
    std::string text;
    getDlgItemString(panel, id, text);
    return text;
}

void setField(HWND panel, int id, const std::string& text) { SetDlgItemTextA(panel, id, text.c_str()); }

// Cuts blanks, tabs and line ends from both ends and keeps those inside: " a b " has its first
// other character at 1 and its last at 3, so substr(1, 3) gives "a b". Text made only of blanks
// gives an empty string.
std::string trimmed(const std::string& text)
{
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return "";
    size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// An empty string counts as not numeric, so callers that allow a blank field must test for that
// first.
bool allDigits(const std::string& text)
{
    if (text.empty())
        return false;
    // The cast matters because isdigit is undefined for negative values, which a plain char can
    // hold for characters above 127.
    for (char c : text)
        if (!isdigit((unsigned char)c))
            return false;
    return true;
}

// A backslash before every ',', ';' and backslash.
std::string escapeText(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == ',' || c == ';' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// The text goes through "%s", so a percent sign in it is shown as it is and not read as a format.
void notAllowed(HWND panel, const char* title, const char* text)
{
    showMessageBox(panel, title, MB_OK | MB_ICONEXCLAMATION, "%s", text);
}

// Chooses a category of the game system and an item in it; the item's name, or empty.
std::string chooseItemName(HWND owner, GameSystem* gameSystem, Category* category)
{
    // Without a category the user picks one first; cancelling that step ends the whole choice with
    // an empty name, which callers treat as "change nothing".
    if (!category) {
        SelectCategoryDlg categories(owner, gameSystem);
        if (!categories.choose(&category) || !category)
            return "";
    }
    SelectItemDlg items(owner, gameSystem, nullptr, category, nullptr, nullptr, true, true, nullptr);
    Item* chosen = nullptr;
    if (items.choose(&chosen) != 1 || !chosen || !chosen->name)
        return "";
    return chosen->name;
}

// Relies wholly on the base class: makeText writes the bare directive and fillPanel has nothing to
// fill.
class NoArgDirective : public AutoItemDirective {
public:
    NoArgDirective(const char* directive, const char* name) : AutoItemDirective("AutoItemNoArgs", directive, name) {}
};

// Directives of the form "directive:value", with everything after the first colon taken as the
// value.
class ArgDirective : public AutoItemDirective {
public:
    ArgDirective(const char* directive, const char* name) : AutoItemDirective("AutoItemArg", directive, name) {}

    bool makeText(HWND panel, std::string& text, std::string& error) override
    {
        std::string value = fieldText(panel, IDC_AUTOITEM_VALUE);
        if (value.empty()) {
            error = displayName + " requires a value.";
            return false;
        }
        // Line breaks typed in a multi-line field become single spaces, so the directive stays on
        // one line. The loop ends because the replacement never contains another "\r\n".
        for (size_t at; (at = value.find("\r\n")) != std::string::npos;)
            value.replace(at, 2, " ");
        text = directive + ":" + value;
        return true;
    }
    void fillPanel(HWND panel, const std::string& text) override
    {
        // Only the first colon separates, so "?if:a:b" shows "a:b". Text without a colon, such as
        // the empty text of a newly chosen row, leaves the field untouched.
        size_t colon = text.find(':');
        if (colon != std::string::npos)
            setField(panel, IDC_AUTOITEM_VALUE, text.substr(colon + 1));
    }
};

// Directives of the form "directive:name[addAs]=value", where the bracketed part and the value are
// both optional.
class OptionDirective : public AutoItemDirective {
public:
    OptionDirective(const char* directive, const char* name) : AutoItemDirective("AutoItemOption", directive, name) {}

    bool makeText(HWND panel, std::string& text, std::string& error) override
    {
        std::string name = fieldText(panel, IDC_AUTOITEM_NAME);
        std::string addAs = fieldText(panel, IDC_AUTOITEM_ADDAS);
        std::string value = fieldText(panel, IDC_AUTOITEM_VALUE);
        if (name.empty()) {
            error = "Option name must be present";
            return false;
        }
        // These characters mark where the name ends when fillPanel reads the text back, so a name
        // holding one would be split in the wrong place.
        if (name.find_first_of("=[]") != std::string::npos) {
            error = "Option name may not contain the '=', '[' or ']' characters.";
            SetFocus(GetDlgItem(panel, IDC_AUTOITEM_NAME));
            return false;
        }
        text = directive + ":" + name;
        if (!addAs.empty())
            text += "[" + addAs + "]";
        if (!value.empty())
            text += "=" + value;
        return true;
    }
    void fillPanel(HWND panel, const std::string& text) override
    {
        // A newly chosen row passes empty text. Leaving here also keeps substr(1) below within
        // range, since it would throw on an empty string.
        if (text.empty())
            return;
        size_t colon = text.find(':');
        std::string rest = text.substr(colon == std::string::npos ? 1 : colon + 1);
        size_t equals = rest.find('=');
        size_t open = rest.find('[');
        size_t close = open == std::string::npos ? std::string::npos : rest.find(']', open);
        // Brackets count as the add-as part only when they close before the first '='. In
        // "Size[Big]=3" the bracket closes at 8 and '=' is at 9, so "Big" is taken out; in
        // "Size=a[1]" the '=' comes first and the brackets stay in the value.
        if (close != std::string::npos && (equals == std::string::npos || close < equals)) {
            setField(panel, IDC_AUTOITEM_ADDAS, rest.substr(open + 1, close - open - 1));
            rest.erase(open, close - open + 1);
            // Erasing the brackets moves the '=': "Size[Big]=3" becomes "Size=3" and its position
            // goes from 9 to 4.
            equals = rest.find('=');
        }
        // With no '=' the position is npos, and substr then returns the whole rest as the name.
        setField(panel, IDC_AUTOITEM_NAME, rest.substr(0, equals));
        if (equals != std::string::npos)
            setField(panel, IDC_AUTOITEM_VALUE, rest.substr(equals + 1));
    }
};

// Directives of the form "directive:dialog:field=value"; all three parts are required.
class SetDialogDirective : public AutoItemDirective {
public:
    SetDialogDirective(const char* directive, const char* name) : AutoItemDirective("AutoItemSet", directive, name) {}

    bool makeText(HWND panel, std::string& text, std::string& error) override
    {
        std::string dialog = fieldText(panel, IDC_AUTOITEM_COMBO);
        std::string field = fieldText(panel, IDC_AUTOITEM_NAME);
        std::string value = fieldText(panel, IDC_AUTOITEM_VALUE);
        if (dialog.empty() || field.empty() || value.empty()) {
            error = "The dialog, field and value must be set.";
            return false;
        }
        text = directive + ":" + dialog + ":" + field + "=" + value;
        return true;
    }
    void fillPanel(HWND panel, const std::string& text) override
    {
        // Each search starts after the previous mark and passes npos on, so a missing mark leaves
        // all the fields alone. For "?set:Main:Name=Bob" the marks are at 4, 9 and 14, which gives
        // "Main", "Name" and "Bob".
        size_t first = text.find(':');
        size_t second = first == std::string::npos ? first : text.find(':', first + 1);
        size_t equals = second == std::string::npos ? second : text.find('=', second + 1);
        if (equals == std::string::npos)
            return;
        setField(panel, IDC_AUTOITEM_COMBO, trimmed(text.substr(first + 1, second - first - 1)));
        setField(panel, IDC_AUTOITEM_NAME, trimmed(text.substr(second + 1, equals - second - 1)));
        setField(panel, IDC_AUTOITEM_VALUE, trimmed(text.substr(equals + 1)));
    }
};

// Takes a directive as free text, for those that have no row of their own. The whole text is shown
// and edited in one field.
class GenericDirective : public AutoItemDirective {
public:
    GenericDirective() : AutoItemDirective("AutoItemUnknown", "?", "<Generic Directive>") {}

    bool makeText(HWND panel, std::string& text, std::string& error) override
    {
        text = fieldText(panel, IDC_AUTOITEM_VALUE);
        // The shortest text allowed is '?' and two more characters, such as "?ab".
        if (text.size() > 2 && text[0] == '?')
            return true;
        error = "Generic automatic item directives must start with ? and be longer than two characters.";
        return false;
    }
    // Matches anything whose first character after blanks is '?'. This is so broad that the row
    // has to be asked last, or it would take texts that belong to the specific directives.
    bool accepts(const std::string& text) override
    {
        size_t first = text.find_first_not_of(" \t");
        return first != std::string::npos && text[first] == '?';
    }
    void fillPanel(HWND panel, const std::string& text) override { setField(panel, IDC_AUTOITEM_VALUE, text); }
};

// A reference to an item rather than a '?' directive, in the form "category:name[addAs]=value"
// where only the name is required.
class ItemRefDirective : public AutoItemDirective {
public:
    ItemRefDirective() : AutoItemDirective("AutoItemItem", "", "<item>") {}

    bool makeText(HWND panel, std::string& text, std::string& error) override
    {
        std::string category = fieldText(panel, IDC_AUTOITEM_COMBO);
        std::string name = fieldText(panel, IDC_AUTOITEM_NAME);
        std::string addAs = fieldText(panel, IDC_AUTOITEM_ADDAS);
        std::string value = fieldText(panel, IDC_AUTOITEM_VALUE);
        if (name.empty()) {
            error = "The item name must have a value.";
            return false;
        }
        // The limits follow the way fillPanel cuts the text. It takes the value off at the last
        // '=', so the value may hold brackets but no '='. It ends the add-as part at the first ']'
        // after the first '[', so a further '[' inside that part does no harm.
        if ((name + category).find_first_of("[]=") != std::string::npos ||
            addAs.find_first_of("]=") != std::string::npos || value.find('=') != std::string::npos) {
            error = "The characters [, ] and = may not be present in the automatic item name.";
            return false;
        }
        text = category.empty() ? "" : category + ":";
        text += name;
        if (!addAs.empty())
            text += "[" + addAs + "]";
        if (!value.empty())
            text += "=" + value;
        return true;
    }
    // The exact opposite of the generic row, so between them these two accept every text,
    // including the empty text of a new entry.
    bool accepts(const std::string& text) override { return !GenericDirective().accepts(text); }
    bool command(HWND panel, int id, WPARAM, LPARAM) override
    {
        if (id != IDC_AUTOITEM_BROWSE)
            return false;
        // An empty category field leaves the pointer null, which makes chooseItemName ask for a
        // category first. A name that is not found stops here with a message, and true reports the
        // command as handled.
        std::string categoryName = fieldText(panel, IDC_AUTOITEM_COMBO);
        Category* category = nullptr;
        if (!categoryName.empty()) {
            category = findCategory(gameSystem, categoryName.c_str(), 1);
            if (!category) {
                showMessageBox(panel, "No Data Available", MB_OK | MB_ICONINFORMATION,
                               "There is no category called %s.", categoryName.c_str());
                return true;
            }
        }
        std::string name = chooseItemName(panel, gameSystem, category);
        if (!name.empty())
            setField(panel, IDC_AUTOITEM_NAME, name);
        return true;
    }
    void fillPanel(HWND panel, const std::string& text) override
    {
        HWND combo = GetDlgItem(panel, IDC_AUTOITEM_COMBO);
        // The category choices are loaded before any text is looked at, so they are there for a
        // newly chosen row with empty text too. Without a game system the combo box stays empty.
        for (Category* c = gameSystem ? gameSystem->categories : nullptr; c; c = c->next)
            SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)c->name);
        std::string rest = text;
        // The parts come off from the end. "Weapons:Sword[Blade]=2" first loses "=2", then
        // "[Blade]", then "Weapons:", and "Sword" is left as the name. This order keeps brackets
        // or colons in the value, and colons in the add-as part, from being taken as marks. A '='
        // or '[' at position 0 has no name before it and is left in place.
        size_t equals = rest.rfind('=');
        if (equals != std::string::npos && equals > 0) {
            setField(panel, IDC_AUTOITEM_VALUE, rest.substr(equals + 1));
            rest.erase(equals);
        }
        size_t open = rest.find('[');
        if (open != std::string::npos && open > 0) {
            size_t close = rest.find(']', open);
            // A bracket that is never closed takes all the remaining text as the add-as part, and
            // the erase below removes the same stretch.
            size_t length = close == std::string::npos ? std::string::npos : close - open - 1;
            setField(panel, IDC_AUTOITEM_ADDAS, rest.substr(open + 1, length));
            rest.erase(open, close == std::string::npos ? std::string::npos : close - open + 1);
        }
        size_t colon = rest.find(':');
        if (colon != std::string::npos) {
            setField(panel, IDC_AUTOITEM_COMBO, rest.substr(0, colon));
            rest.erase(0, colon + 1);
        }
        setField(panel, IDC_AUTOITEM_NAME, rest);
    }
};

// The panels with a list of values (208) and its buttons.
class ValueListDirective : public AutoItemDirective {
public:
    using AutoItemDirective::AutoItemDirective;

    // Handles the edit field, the list and its buttons for the subclasses, which catch the ids
    // they treat differently and pass the others here. True means the command was handled.
    bool command(HWND panel, int id, WPARAM wParam, LPARAM) override
    {
        HWND list = GetDlgItem(panel, IDC_AUTOITEM_LIST);
        // LB_GETCURSEL gives -1 when nothing is selected; the cases below test for a negative row
        // before using it.
        int row = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
        int count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
        switch (id) {
        case IDC_AUTOITEM_NAME:
            if (HIWORD(wParam) != EN_CHANGE)
                return false;
            // Typing makes Add the default button, so Enter adds the entry instead of closing the
            // dialog.
            setDefaultButton(panel, &defaultId_, IDC_AUTOITEM_ADD);
            return true;
        case IDC_AUTOITEM_LIST:
            if (HIWORD(wParam) == LBN_SELCHANGE)
                showEntry(panel);
            return true;
        case IDC_AUTOITEM_ADD: {
            std::string entry = fieldText(panel, IDC_AUTOITEM_NAME);
            if (entry.find(';') != std::string::npos) {
                notAllowed(panel, "Character Not Allowed", "The character ; is not allowed in list entries.");
                return true;
            }
            if (!entry.empty()) {
                insertEntry(panel, entry);
                // The added text is left selected, so that typing the next entry replaces it.
                SendDlgItemMessageA(panel, IDC_AUTOITEM_NAME, EM_SETSEL, 0, -1);
                // Has to come after insertEntry: that call writes the edit field, which can raise
                // EN_CHANGE and make Add the default again.
                setDefaultButton(panel, &defaultId_, IDOK);
            }
            return true;
        }
        case IDC_AUTOITEM_DELETE:
            if (row < 0)
                return true;
            SendMessageA(list, LB_DELETESTRING, row, 0);
            // The count was taken before the deletion. With 3 entries, deleting row 0 selects row
            // 0 again, now the following entry, while deleting row 2 selects row 1, the new last
            // one. After the only entry is deleted nothing is selected, and showEntry empties the
            // field.
            if (count > 1)
                SendMessageA(list, LB_SETCURSEL, row < count - 1 ? row : count - 2, 0);
            showEntry(panel);
            return true;
        case IDC_AUTOITEM_UP:
        case IDC_AUTOITEM_DOWN: {
            // Moves the entry by deleting it and inserting it one place away. The target index is
            // right in both directions: with 3 entries, moving row 1 down leaves 2 after the
            // deletion, and inserting at 2 puts it at the end. At either end of the list nothing
            // happens.
            int other = id == IDC_AUTOITEM_UP ? row - 1 : row + 1;
            if (row < 0 || other < 0 || other >= count)
                return true;
            std::string entry;
            // The text must be read before the row is deleted, as the list box holds the only
            // copy.
            getListBoxText(list, row, entry);
            SendMessageA(list, LB_DELETESTRING, row, 0);
            SendMessageA(list, LB_INSERTSTRING, other, (LPARAM)entry.c_str());
            SendMessageA(list, LB_SETCURSEL, other, 0);
            return true;
        }
        case IDC_AUTOITEM_CHANGE: {
            std::string entry = fieldText(panel, IDC_AUTOITEM_NAME);
            // The same check as Add: a ';' would end the whole entry when it is read again.
            if (entry.find(';') != std::string::npos) {
                notAllowed(panel, "Character Not Allowed", "The character ; is not allowed in list entries.");
                return true;
            }
            replaceCurrent(panel, entry);
            return true;
        }
        default: return false;
        }
    }
    // Puts the selected entry in the edit field. Subclasses override this where the entry belongs
    // in another field or is split over two, and the shared list code calls it after a change of
    // selection.
    void showEntry(HWND panel) override { setField(panel, IDC_AUTOITEM_NAME, currentEntry(panel)); }

protected:
    // Binds the panel: OK is the default button again.
    void startPanel(HWND panel)
    {
        // The directive object outlives its controls, which are created anew whenever its row is
        // chosen, so the button id remembered from an earlier panel is dropped first.
        defaultId_ = -1;
        setDefaultButton(panel, &defaultId_, IDOK);
    }
    // Each entry as "," and the entry with '\' doubled and ',' written "\,".
    static void appendListEntries(HWND panel, std::string& text)
    {
        // The entries "a,b" and "c" add ",a\,b,c" to the text. The comma before each entry means
        // that the caller must already have written the head of the directive.
        HWND list = GetDlgItem(panel, IDC_AUTOITEM_LIST);
        for (int row = 0, count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0); row < count; ++row) {
            std::string entry;
            getListBoxText(list, row, entry);
            text += ',';
            for (char c : entry) {
                if (c == '\\' || c == ',')
                    text += '\\';
                text += c;
            }
        }
    }
    static int entryCount(HWND panel) { return (int)SendDlgItemMessageA(panel, IDC_AUTOITEM_LIST, LB_GETCOUNT, 0, 0); }
    static std::string currentEntry(HWND panel)
    {
        // With no selection the result is empty, so showing it clears the fields.
        HWND list = GetDlgItem(panel, IDC_AUTOITEM_LIST);
        std::string entry;
        int row = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
        if (row >= 0)
            getListBoxText(list, row, entry);
        return entry;
    }
    void insertEntry(HWND panel, const std::string& entry)
    {
        HWND list = GetDlgItem(panel, IDC_AUTOITEM_LIST);
        // The new entry goes after the selected one. With no selection the index is -1 + 1 = 0, so
        // it goes to the top. LB_INSERTSTRING places it at that index without sorting and returns
        // the row, which is then selected so that entries added in turn keep their order.
        int row = (int)SendMessageA(list, LB_GETCURSEL, 0, 0) + 1;
        row = (int)SendMessageA(list, LB_INSERTSTRING, row, (LPARAM)entry.c_str());
        SendMessageA(list, LB_SETCURSEL, row, 0);
        showEntry(panel);
    }
    // Does nothing without a selection or with an empty entry. A list box cannot change a string
    // in place, so the row is deleted, inserted again at the same index and selected again.
    static void replaceCurrent(HWND panel, const std::string& entry)
    {
        HWND list = GetDlgItem(panel, IDC_AUTOITEM_LIST);
        int row = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
        if (row < 0 || entry.empty())
            return;
        SendMessageA(list, LB_DELETESTRING, row, 0);
        SendMessageA(list, LB_INSERTSTRING, row, (LPARAM)entry.c_str());
        SendMessageA(list, LB_SETCURSEL, row, 0);
    }
    // Adds every token as an entry and shows the first.
    static void addEntries(HWND panel, StringTokenizer& tokens, bool trim)
    {
        HWND list = GetDlgItem(panel, IDC_AUTOITEM_LIST);
        // Selection is left to selectFirst, which the callers run next. With trim set, the blanks
        // around each token are dropped before it is stored.
        for (std::string token; tokens.next(token);)
            SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)(trim ? trimmed(token) : token).c_str());
    }
    // LB_SETCURSEL sends no LBN_SELCHANGE, so the edit fields have to be filled by calling
    // showEntry here.
    void selectFirst(HWND panel)
    {
        if (entryCount(panel) > 0) {
            SendDlgItemMessageA(panel, IDC_AUTOITEM_LIST, LB_SETCURSEL, 0, 0);
            showEntry(panel);
        }
    }

    // Passed by address to setDefaultButton here and in the subclasses, so all the code of one
    // panel shares the same remembered button.
    int defaultId_ = -1;
};

// Directives of the form "directive:title,from-to,entry,entry...". The counts may be left out, or
// given as a minimum alone, and an entry is "item" or "item=value".
class ChooseDirective : public ValueListDirective {
public:
    ChooseDirective(const char* directive, const char* name) : ValueListDirective("AutoItemChoose", directive, name) {}

    // The text is built up while the fields are checked, so on a false return it may hold an
    // unfinished entry; the caller must use it only on success.
    bool makeText(HWND panel, std::string& text, std::string& error) override
    {
        std::string title = fieldText(panel, IDC_AUTOITEM_TITLE);
        std::string fromText = trimmed(fieldText(panel, IDC_AUTOITEM_COUNT));
        std::string toText = trimmed(fieldText(panel, IDC_AUTOITEM_TO));
        if (title.empty()) {
            error = "Title must be present in ?choose.";
            return false;
        }
        text = directive + ":" + escapeText(title);
        // Counts left blank stay 0, so the comparison with the number of entries below always
        // passes for them. A maximum without a minimum is not looked at.
        int from = 0;
        int to = 0;
        if (!fromText.empty()) {
            // Only digits: a word would be read as a count of 0.
            if (!allDigits(fromText) || (!toText.empty() && !allDigits(toText))) {
                error = "Count must be blank or greater than zero";
                return false;
            }
            from = atoi(fromText.c_str());
            text += "," + escapeText(fromText);
            if (!toText.empty()) {
                // A minimum of 0 is allowed only together with a maximum: "0" and "3" give "0-3",
                // while "0" alone is refused. "3" and "2" fail because the maximum is below the
                // minimum.
                to = atoi(toText.c_str());
                if (to < from) {
                    error = "The from count must not be greater than the to count.";
                    return false;
                }
                text += "-" + escapeText(toText);
            } else if (from <= 0) {
                error = "Count must be blank or greater than zero";
                return false;
            }
        }
        int entries = entryCount(panel);
        if (entries == 0) {
            error = "At least one item value must be present.";
            return false;
        }
        // Both counts must be covered by the list: with 2 to 4 asked for and 3 entries, 3 < 4 is
        // refused. One entry starting with '*' lifts this limit. The message names just the counts
        // above 0.
        if ((entries < from || entries < to) && !anyStarred(panel)) {
            char message[200];
            if (from > 0 && to > 0)
                snprintf(message, sizeof message,
                         "There must be at least as many items available as the minimum (%d) and maximum (%d) item "
                         "counts.",
                         from, to);
            else if (from > 0)
                snprintf(message, sizeof message,
                         "There must be at least as many items available as the minimum (%d) item count.", from);
            else
                snprintf(message, sizeof message,
                         "There must be at least as many items available as the maximum (%d) item count.", to);
            error = message;
            return false;
        }
        appendListEntries(panel, text);
        return true;
    }
    // Add and Change are handled here because an entry is made from two fields, and Browse adds an
    // item picked from the game system. Everything else goes to the shared list code.
    bool command(HWND panel, int id, WPARAM wParam, LPARAM lParam) override
    {
        switch (id) {
        case IDC_AUTOITEM_ADD:
        case IDC_AUTOITEM_CHANGE: {
            std::string item = fieldText(panel, IDC_AUTOITEM_NAME);
            std::string value = fieldText(panel, IDC_AUTOITEM_VALUE);
            // The item may not hold '=' because showEntry splits the entry at the first one. The
            // value may, since everything after that first '=' belongs to it.
            if (item.find_first_of("=;") != std::string::npos) {
                notAllowed(panel, "Character Not Allowed", "The characters = and ; are not allowed in an item name.");
                return true;
            }
            if (value.find(';') != std::string::npos) {
                notAllowed(panel, "Characters Not Allowed", "The character ; is not allowed in item values.");
                return true;
            }
            if (item.empty())
                return true;
            std::string entry = value.empty() ? item : item + "=" + value;
            if (id == IDC_AUTOITEM_CHANGE) {
                replaceCurrent(panel, entry);
                return true;
            }
            insertEntry(panel, entry);
            HWND field = GetDlgItem(panel, IDC_AUTOITEM_NAME);
            SetFocus(field);
            SendMessageA(field, EM_SETSEL, 0, -1);
            // As in the base class, this follows insertEntry, which writes the name field and can
            // make Add the default button.
            setDefaultButton(panel, &defaultId_, IDOK);
            return true;
        }
        case IDC_AUTOITEM_BROWSE: {
            // The null category makes the user pick one first. The chosen name becomes an entry
            // without a value.
            std::string name = chooseItemName(panel, gameSystem, nullptr);
            if (!name.empty())
                insertEntry(panel, name);
            return true;
        }
        default: return ValueListDirective::command(panel, id, wParam, lParam);
        }
    }
    // Splits the entry at the first '=': "Rope=2" shows "Rope" and "2". An entry without '='
    // clears the value field, so no value stays behind from the entry shown before.
    void showEntry(HWND panel) override
    {
        std::string entry = currentEntry(panel);
        size_t equals = entry.find('=');
        setField(panel, IDC_AUTOITEM_NAME, entry.substr(0, equals));
        setField(panel, IDC_AUTOITEM_VALUE, equals == std::string::npos ? "" : entry.substr(equals + 1));
    }
    void fillPanel(HWND panel, const std::string& text) override
    {
        // Runs before the colon test, so a newly chosen row with empty text also gets OK as its
        // default button.
        startPanel(panel);
        size_t colon = text.find(':');
        if (colon == std::string::npos)
            return;
        // Splits at commas, with the backslash as the escape character that escapeText and
        // appendListEntries write. The first token is the title.
        StringTokenizer tokens(text.c_str() + colon + 1, ",", '\\');
        std::string token;
        if (tokens.next(token))
            setField(panel, IDC_AUTOITEM_TITLE, token);
        if (tokens.next(token)) {
            // A second token starting with a digit is the count: "?choose:Pick,1-2,Rope" gives 1
            // and 2 and leaves "Rope" for the list. In "?choose:Pick,Rope,Tent" the token "Rope"
            // is already the first entry. Indexing an empty token is valid and gives a zero
            // character, which is not a digit.
            if (isdigit((unsigned char)token[0])) {
                size_t minus = token.find('-');
                setField(panel, IDC_AUTOITEM_COUNT, trimmed(token.substr(0, minus)));
                if (minus != std::string::npos)
                    setField(panel, IDC_AUTOITEM_TO, trimmed(token.substr(minus + 1)));
            } else {
                SendDlgItemMessageA(panel, IDC_AUTOITEM_LIST, LB_ADDSTRING, 0, (LPARAM)token.c_str());
            }
        }
        addEntries(panel, tokens, false);
        selectFirst(panel);
    }

private:
    // makeText uses this to drop the check of the counts against the length of the list.
    static bool anyStarred(HWND panel)
    {
        HWND list = GetDlgItem(panel, IDC_AUTOITEM_LIST);
        for (int row = 0, count = entryCount(panel); row < count; ++row) {
            std::string entry;
            getListBoxText(list, row, entry);
            if (!entry.empty() && entry[0] == '*')
                return true;
        }
        return false;
    }
};

// Directives of the form "directive:option=title,entry,entry...". Here the name field holds the
// option and the value field holds the list entry, so the members that use the name field for
// entries are overridden.
class SelOptValueDirective : public ValueListDirective {
public:
    SelOptValueDirective(const char* directive, const char* name)
        : ValueListDirective("AutoItemSelOptValue", directive, name)
    {
    }

    bool makeText(HWND panel, std::string& text, std::string& error) override
    {
        std::string option = fieldText(panel, IDC_AUTOITEM_NAME);
        std::string title = fieldText(panel, IDC_AUTOITEM_TITLE);
        if (option.empty()) {
            error = "Option must be present in ?seloptval.";
            return false;
        }
        if (title.empty()) {
            error = "Title must be present in ?seloptval.";
            return false;
        }
        // Joining the two strings checks both with a single search.
        if ((option + title).find(';') != std::string::npos) {
            error = "The character ; may not be used.";
            return false;
        }
        text = directive + ":" + option + "=" + title;
        appendListEntries(panel, text);
        return true;
    }
    bool command(HWND panel, int id, WPARAM wParam, LPARAM lParam) override
    {
        switch (id) {
        // Stops the shared code from making Add the default button when the option is typed, as
        // the option is not a list entry.
        case IDC_AUTOITEM_NAME: return false;
        case IDC_AUTOITEM_VALUE:
            if (HIWORD(wParam) != EN_CHANGE)
                return false;
            setDefaultButton(panel, &defaultId_, IDC_AUTOITEM_ADD);
            return true;
        case IDC_AUTOITEM_ADD:
        case IDC_AUTOITEM_CHANGE: {
            std::string value = fieldText(panel, IDC_AUTOITEM_VALUE);
            if (value.find_first_of("=;") != std::string::npos) {
                notAllowed(panel, "Character Not Allowed", "The characters = and ; are not allowed in an item name.");
                return true;
            }
            if (id == IDC_AUTOITEM_CHANGE) {
                // An empty value needs no test of its own here, because replaceCurrent ignores it.
                replaceCurrent(panel, value);
            } else if (!value.empty()) {
                insertEntry(panel, value);
                setDefaultButton(panel, &defaultId_, IDOK);
                SendDlgItemMessageA(panel, IDC_AUTOITEM_VALUE, EM_SETSEL, 0, -1);
            }
            return true;
        }
        default: return ValueListDirective::command(panel, id, wParam, lParam);
        }
    }
    void showEntry(HWND panel) override { setField(panel, IDC_AUTOITEM_VALUE, currentEntry(panel)); }
    void fillPanel(HWND panel, const std::string& text) override
    {
        startPanel(panel);
        size_t a = text.find(':');
        // For "?seloptval:Size=Pick a size,S,M" the colon is at 10, the '=' at 15 and the first
        // comma at 27. That gives the option "Size", the title "Pick a size" and the entries "S"
        // and "M". Without a '=' nothing is filled in.
        size_t b = text.find('=', a == std::string::npos ? 0 : a + 1);
        if (b == std::string::npos)
            return;
        if (a != std::string::npos && a < b)
            setField(panel, IDC_AUTOITEM_NAME, trimmed(text.substr(a + 1, b - a - 1)));
        size_t c = text.find(',', b + 1);
        // With no comma the length is npos and the title runs to the end of the text; the list
        // then stays empty.
        setField(panel, IDC_AUTOITEM_TITLE, trimmed(text.substr(b + 1, c == std::string::npos ? c : c - b - 1)));
        if (c != std::string::npos) {
            StringTokenizer tokens(text.c_str() + c + 1, ",", '\\');
            addEntries(panel, tokens, true);
        }
        selectFirst(panel);
    }
};

// Directives of the form "directive:prompt,variable,entry,entry...". List entries use the name
// field, as in the shared code, so the command handling needs no override.
class SetValDirective : public ValueListDirective {
public:
    SetValDirective(const char* directive, const char* name) : ValueListDirective("AutoItemSetVal", directive, name) {}

    bool makeText(HWND panel, std::string& text, std::string& error) override
    {
        std::string prompt = trimmed(fieldText(panel, IDC_AUTOITEM_TITLE));
        std::string variable = trimmed(fieldText(panel, IDC_AUTOITEM_VALUE));
        if (prompt.empty() || variable.empty()) {
            error = "The prompt and variable name must be set.";
            return false;
        }
        // Prompt and variable are written without escaping, so a comma in either would shift the
        // tokens that fillPanel reads back. Looking at variable[0] is fine because the empty case
        // has already returned.
        if (prompt.find_first_of(",;") != std::string::npos ||
            variable.find_first_of(",; +-=()*&^%$#@!~`'\":/?.<>\\|[]{}") != std::string::npos ||
            isdigit((unsigned char)variable[0])) {
            error =
                "The prompt and variable name may not contain , and ;. The variable name may contain only "
                "letters, numbers and _, and may not start with a number.";
            return false;
        }
        text = directive + ":" + prompt + "," + variable;
        appendListEntries(panel, text);
        return true;
    }
    void fillPanel(HWND panel, const std::string& text) override
    {
        startPanel(panel);
        size_t colon = text.find(':');
        if (colon == std::string::npos)
            return;
        // The first two tokens are the prompt and the variable; whatever follows becomes the list.
        StringTokenizer tokens(text.c_str() + colon + 1, ",", '\\');
        std::string token;
        if (tokens.next(token))
            setField(panel, IDC_AUTOITEM_TITLE, token);
        if (tokens.next(token))
            setField(panel, IDC_AUTOITEM_VALUE, token);
        addEntries(panel, tokens, false);
        selectFirst(panel);
    }
};

struct DirectiveRow {
    const char* directive;
    const char* name;
    char kind;   // N no arguments, A argument, O option, C choose, S select option value, D set dialog, V set value
};

// The rows are added to the dialog's list in this order. A new directive that fits an existing
// kind needs no more than a row here; a new kind also needs a class and a case in makeDirective.
const DirectiveRow kDirectiveRows[] = {
    {"?addcat", "Add Category", 'A'},
    {"?adj", "Add Adjustment", 'A'},
    {"?addopt", "Add Auto Option", 'O'},
    {"?allowdup", "Allow Duplicates", 'N'},
    {"?applyrules", "Apply Rules", 'A'},
    {"?cat", "Source Category", 'A'},
    {"?charge", "Charge", 'N'},
    {"?choose", "Choose Items", 'C'},
    {"?cchoose", "Choose Items by Cost", 'C'},
    {"?uchoose", "Choose Unique Items", 'C'},
    {"?checkreq", "Check Requirements", 'N'},
    {"?clear", "Clear", 'N'},
    {"?clearopt", "Clear Options", 'N'},
    {"?close", "Close Sublist", 'N'},
    {"?datasheet", "Load Data Sheet", 'A'},
    {"?defitem", "Default Item", 'A'},
    {"?defitemval", "Default Item Value", 'A'},
    {"?disallowdup", "Disallow Duplicates", 'N'},
    {"?dupopt", "Duplicate Option", 'O'},
    {"?else", "Else", 'N'},
    {"?elseif", "Else If", 'A'},
    {"?endif", "End", 'N'},
    {"?if", "If", 'A'},
    {"?implicitdups", "Implicit Duplicates", 'N'},
    {"?itemref", "Item Reference", 'A'},
    {"?list", "Target List", 'A'},
    {"?ncopt", "No Clear Option", 'O'},
    {"?nocharge", "No Charge", 'N'},
    {"?noreq", "Don't Check Requirements", 'N'},
    {"?nrand", "Number of Random Items", 'A'},
    {"?open", "Open Sublist", 'N'},
    {"?opt", "Option", 'O'},
    {"?qualifier", "Option Qualifier", 'A'},
    {"?randsel", "Random Item Selection", 'C'},
    {"?rand", "Random Sublist Selection", 'N'},
    {"?rmopt", "Remove Option", 'A'},
    {"?selexp", "Selection Expression", 'A'},
    {"?seloptval", "Select Option Value", 'S'},
    {"?setopt", "Set Option Value", 'S'},
    {"?showreq", "Show Requirements", 'N'},
    {"?set", "Set Dialog Value", 'D'},
    {"?setval", "Set Value", 'V'},
    {"?zref", "Zero Item References", 'N'},
    {"?zopt", "Zero Options", 'N'},
};

// 'N' has no case of its own: it reaches the default, as would any letter not listed.
std::unique_ptr<AutoItemDirective> makeDirective(const DirectiveRow& row)
{
    switch (row.kind) {
    case 'A': return std::make_unique<ArgDirective>(row.directive, row.name);
    case 'O': return std::make_unique<OptionDirective>(row.directive, row.name);
    case 'C': return std::make_unique<ChooseDirective>(row.directive, row.name);
    case 'S': return std::make_unique<SelOptValueDirective>(row.directive, row.name);
    case 'D': return std::make_unique<SetDialogDirective>(row.directive, row.name);
    case 'V': return std::make_unique<SetValDirective>(row.directive, row.name);
    default: return std::make_unique<NoArgDirective>(row.directive, row.name);
    }
}

// A hidden panel dialog: its controls are copied into the editor.
INT_PTR CALLBACK panelTemplateProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

}   // namespace

// Takes the name of the panel template, the directive text and the name shown in the list. The
// game system is not set here; AutoItemDlg assigns it once the directives have been created.
AutoItemDirective::AutoItemDirective(const char* panel, const char* directive, const char* displayName)
    : panel(panel), directive(directive), displayName(displayName)
{
}

// With no arguments there is nothing to check, so this cannot fail.
bool AutoItemDirective::makeText(HWND, std::string& text, std::string&)
{
    text = directive;
    return true;
}

// Skips leading blanks and compares without regard to case. Blank text matches no directive here.
bool AutoItemDirective::accepts(const std::string& text)
{
    size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos)
        return false;
    std::string rest = text.substr(start);
    size_t colon = rest.find(':');
    // Without a colon the whole text must equal the directive, so trailing text of any kind
    // prevents a match.
    if (colon == std::string::npos)
        return strcasecmp(rest.c_str(), directive.c_str()) == 0;
    // Only the characters before the colon are compared, so a shortened form matches too:
    // "?choo:x" has its colon at 5 and agrees with the first 5 characters of "?choose". The length
    // test refuses anything longer than the directive itself. As several rows may share a
    // beginning, the order in which they are asked decides.
    return colon <= directive.size() && strncasecmp(rest.c_str(), directive.c_str(), colon) == 0;
}

// False means the command was not handled.
bool AutoItemDirective::command(HWND, int, WPARAM, LPARAM) { return false; }

void AutoItemDirective::fillPanel(HWND, const std::string&) {}

void AutoItemDirective::showEntry(HWND) {}

AutoItemDlg::AutoItemDlg(HWND owner, GameSystem* gameSystem)
    : BaseDialog("AutoItem", owner, kAutoItemHelp), gameSystem_(gameSystem)
{
    for (const DirectiveRow& row : kDirectiveRows)
        rows_.push_back(makeDirective(row));
    // The generic directive must stay the last element, because onInitDialog takes rows_.back()
    // for the row at the end of the list.
    rows_.push_back(std::make_unique<ItemRefDirective>());
    rows_.push_back(std::make_unique<GenericDirective>());
    for (auto& row : rows_)
        row->gameSystem = gameSystem;
}

AutoItemDlg::~AutoItemDlg() = default;

// The dialog works on its own copy, and the caller's text changes only on OK. Every other result,
// including a failure to open the dialog, is reported as IDCANCEL.
INT_PTR AutoItemDlg::run(std::string& text)
{
    text_ = text;
    INT_PTR result = doModal();
    if (result == IDOK)
        text = text_;
    return result == IDOK ? IDOK : IDCANCEL;
}

INT_PTR AutoItemDlg::onInitDialog()
{
    HWND list = getItem(IDC_AUTOITEM_ROWS);
    // Adds all but the last row. The condition is written as i + 1 < size because size() - 1 would
    // wrap round on an empty vector.
    for (size_t i = 0; i + 1 < rows_.size(); ++i) {
        // A sorted list box may put the string anywhere, so the returned index is used to attach
        // the directive. The list holds plain pointers; rows_ owns the objects and must not change
        // while the window exists.
        int at = (int)SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)rows_[i]->displayName.c_str());
        SendMessageA(list, LB_SETITEMDATA, at, (LPARAM)rows_[i].get());
    }
    // The generic row is the last whatever the sorting.
    int at = (int)SendMessageA(list, LB_INSERTSTRING, -1, (LPARAM)rows_.back()->displayName.c_str());
    SendMessageA(list, LB_SETITEMDATA, at, (LPARAM)rows_.back().get());

    for (int row = 0, count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0); row < count; ++row) {
        auto* directive = reinterpret_cast<AutoItemDirective*>(SendMessageA(list, LB_GETITEMDATA, row, 0));
        // The first match in list order wins. One is always found, because the item row and the
        // generic row accept opposite sets of texts. Setting the selection by message sends no
        // LBN_SELCHANGE, so the panel is shown here directly, and it must exist before fillPanel
        // can write to its fields.
        if (directive->accepts(text_)) {
            SendMessageA(list, LB_SETCURSEL, row, 0);
            selected_ = directive;
            showPanel(directive->panel.c_str());
            directive->fillPanel(window(), text_);
            break;
        }
    }
    centerOverFrame(window());
    return TRUE;
}

// Leaves panelName_ as it is, so callers have to clear it too; otherwise showPanel would believe
// that the destroyed panel is still there.
void AutoItemDlg::clearPanel()
{
    for (HWND control : panelWindows_)
        DestroyWindow(control);
    panelWindows_.clear();
}

void AutoItemDlg::showPanel(const char* templateName)
{
    // The panel already shown is kept with the contents of its fields. A caller that wants empty
    // fields clears panelName_ first.
    if (strcasecmp(panelName_.c_str(), templateName) == 0)
        return;
    clearPanel();
    // Cleared before the new panel is created, so a template that fails to load leaves an empty
    // group and the next call tries again.
    panelName_.clear();
    // Creating the template as a real dialog lets Windows turn its dialog units into pixels; the
    // finished controls are then measured and copied.
    HWND hidden = CreateDialogParamA(appInstance(), templateName, window(), panelTemplateProc, 0);
    if (!hidden)
        return;
    ShowWindow(hidden, SW_HIDE);

    HWND group = getItem(IDC_AUTOITEM_GROUP);
    RECT groupRect;
    GetWindowRect(group, &groupRect);
    screenToClientRect(window(), &groupRect);
    HFONT font = (HFONT)SendMessageA(window(), WM_GETFONT, 0, 0);
    TEXTMETRICA metrics{};
    HDC dc = GetDC(window());
    HGDIOBJ old = SelectObject(dc, font);
    GetTextMetricsA(dc, &metrics);
    // The old font has to be put back before the device context is released.
    SelectObject(dc, old);
    ReleaseDC(window(), dc);
    // Moves the controls inside the group box, one average character from the left edge and one
    // text line below the top, clear of its caption. With the group at 100, 20 and a font 6 wide
    // and 13 high, a control at 7, 7 lands at 113, 40.
    int dx = groupRect.left + metrics.tmAveCharWidth;
    int dy = groupRect.top + metrics.tmHeight;

    // Z-order sets the tab order in a dialog. Each copy is placed behind the one before it,
    // starting from the group box, so the controls are tabbed through in the order of the
    // template.
    HWND after = group;
    for (HWND child = GetWindow(hidden, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char className[64] = "";
        GetClassNameA(child, className, sizeof className);
        std::string text;
        copyWindowText(child, text);
        // These are the control's own style bits, so the visible flag is still set although the
        // parent is hidden, and the copy appears at once.
        DWORD style = (DWORD)GetWindowLongA(child, GWL_STYLE);
        DWORD exStyle = (DWORD)GetWindowLongA(child, GWL_EXSTYLE);
        RECT rect;
        GetWindowRect(child, &rect);
        screenToClientRect(hidden, &rect);
        int height = rect.bottom - rect.top;
        if (strcasecmp(className, "ListBox") == 0)
            style |= WS_VSCROLL;
        else if (strcasecmp(className, "ComboBox") == 0)
            height *= 10;
        // The copy keeps the control id, passed in the menu parameter as child windows require.
        // This lets the directives find the fields through the main dialog, whose onCommand also
        // receives their notifications.
        HWND copy = CreateWindowExA(exStyle, className, text.c_str(), style, rect.left + dx, rect.top + dy,
                                    rect.right - rect.left, height, window(), (HMENU)(INT_PTR)GetDlgCtrlID(child),
                                    appInstance(), nullptr);
        if (!copy)
            continue;
        // A newly created control starts with the system font, so it is given the font of the
        // dialog.
        SendMessageA(copy, WM_SETFONT, (WPARAM)font, FALSE);
        SetWindowPos(copy, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        after = copy;
        panelWindows_.push_back(copy);
    }
    DestroyWindow(hidden);
    // Set only once the panel is complete, so the name always stands for controls that were really
    // built.
    panelName_ = templateName;
}

INT_PTR AutoItemDlg::onCommand(int id, WPARAM wParam, LPARAM lParam)
{
    switch (id) {
    case IDC_AUTOITEM_ROWS:
        // Other notifications from the list, such as focus changes, are swallowed without effect.
        if (HIWORD(wParam) == LBN_SELCHANGE) {
            HWND list = getItem(IDC_AUTOITEM_ROWS);
            int row = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
            selected_ = row < 0 ? nullptr
                                : reinterpret_cast<AutoItemDirective*>(SendMessageA(list, LB_GETITEMDATA, row, 0));
            if (selected_) {
                // A new row starts from empty fields, even on the panel shown now.
                panelName_.clear();
                showPanel(selected_->panel.c_str());
                // Empty text still has work to do: some panels load their choices or set the
                // default button, and every fillPanel has to cope with it.
                selected_->fillPanel(window(), "");
            } else {
                clearPanel();
                panelName_.clear();
            }
        }
        return 1;
    // A failed check shows the directive's own message, or a general one if it gave none, and
    // keeps the dialog open with the fields as typed. With no row selected, OK closes the dialog
    // and text_ keeps the text it was opened with.
    case IDOK:
        if (selected_) {
            std::string text;
            std::string error;
            if (!selected_->makeText(window(), text, error)) {
                showMessageBox(window(), "Automatic Item Error", MB_OK | MB_ICONINFORMATION, "%s",
                               error.empty() ? "Automatic item not correctly formatted." : error.c_str());
                return 1;
            }
            text_ = text;
        }
        endDialog(IDOK);
        return 1;
    case IDCANCEL: endDialog(IDCANCEL); return 1;
    case IDC_HELP_BUTTON:
        callWinHelp(appState.frameWindow, appState.mainHelpFile.c_str(), HELP_CONTEXT, kAutoItemHelp);
        return 1;
    default:
        // Everything else comes from the copied panel controls. The result of the directive is not
        // used, so the message counts as handled in either case.
        if (selected_)
            selected_->command(window(), id, wParam, lParam);
        return 1;
    }
}

// The text is both input and output: it selects and fills the first panel, and it is replaced only
// when IDOK is returned.
INT_PTR runAutoItemDialog(HWND owner, GameSystem* gameSystem, std::string& text)
{
    AutoItemDlg dialog(owner, gameSystem);
    return dialog.run(text);
}
