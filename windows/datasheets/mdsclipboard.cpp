/*
 * Carries data sheet elements between the tabbed editor and the clipboard as text. Copying renders
 * the current element, and cutting deletes it only after the copy reported success. Pasting tries
 * held options first, then held macro text, then CF_TEXT, and parses the text into a temporary
 * category before any element is handed to the selected folder. pasteMdsElement then adds or
 * merges the elements one at a time, calling itself for the children of merged folders. Elements
 * are raw pointers, so each one has to end up with a single owner.
 */
#include "windows/datasheets/mdsclipboard.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "model/itemcopy.h"
#include "model/mdstext.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/messages.h"
#include "windows/lists/itemclipboard.h"

namespace {

// The clipboard opened for the frame, closed again however the paste ends.
class OpenClipboardScope {
public:
    // A failed open is remembered, since the destructor may close the clipboard only if this
    // object opened it.
    OpenClipboardScope() : open_(OpenClipboard(appState.frameWindow) != 0) {}
    ~OpenClipboardScope()
    {
        if (open_)
            CloseClipboard();
    }
    OpenClipboardScope(const OpenClipboardScope&) = delete;
    OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;
    bool isOpen() const { return open_; }

private:
    bool open_;
};

// CF_TEXT of whatever program put it there: read within its block, never trusting a
// terminating NUL. None after the message.
std::optional<std::string> clipboardText(HWND owner)
{
    if (const std::string* held = heldMacroText())
        return *held;
    OpenClipboardScope clipboard;
    // The handle belongs to the clipboard, so it is never freed here, and it must be copied from
    // before the scope closes the clipboard.
    HANDLE data = clipboard.isOpen() ? GetClipboardData(CF_TEXT) : nullptr;
    if (!data) {
        showMessageBox(owner, "Error", MB_ICONEXCLAMATION, "%s", "Couldn't get data from clipboard");
        return std::nullopt;
    }
    const char* bytes = static_cast<const char*>(GlobalLock(data));
    if (!bytes) {
        showMessageBox(owner, "Error", MB_ICONEXCLAMATION, "%s", "Unable to lock clipboard data.");
        return std::nullopt;
    }
    // The block's size caps the length: a 16-byte block without a NUL gives 16 characters, one
    // holding "abc" and a NUL gives 3.
    std::string text(bytes, strnlen(bytes, GlobalSize(data)));
    GlobalUnlock(data);
    return text;
}

MdsFolder* findFolderNamed(std::vector<MdsElement*>& elements, int kind, const std::string& name)
{
    // The kind is compared before the cast, so callers must pass a kind whose elements are
    // MdsFolder objects. The first match wins.
    for (MdsElement* element : elements)
        if (element->kind == kind && lstrcmpiA(static_cast<MdsFolder*>(element)->name.c_str(), name.c_str()) == 0)
            return static_cast<MdsFolder*>(element);
    return nullptr;
}

void pasteHeldOptions(TabbedEditor& editor, MdsFolder* folder, const OptionLeaf* held)
{
    for (const OptionLeaf* source = held; source; source = source->next) {
        auto* option = new MdsOption(&editor.document, folder->depth + 1);
        // The fields are copied before the option joins the folder, so a failed one can simply be
        // deleted. Options added in earlier rounds stay.
        if (!copyOptionDefFields(source, &option->option)) {
            delete option;
            showMessage("Insufficient memory.");
            return;
        }
        option->refreshDisplayText();
        addChild(editor, folder, option);
        setModified(editor, true);
    }
}

}   // namespace

bool copyMdsElement(TabbedEditor& editor)
{
    MdsElement* element = currentElement(editor);
    if (!element)
        return false;
    std::string text;
    try {
        text = mdsElementText(editor.document, *element);
    } catch (IOException code) {
        showMessageBox(GetActiveWindow(), "Error", MB_ICONEXCLAMATION,
                       "An error occurred writing the clipboard data (%d).", (int)code);
        return false;
    } catch (const std::bad_alloc&) {
        showMessageBox(GetActiveWindow(), "Error", MB_ICONEXCLAMATION,
                       "An error occurred writing the clipboard data (%d).", (int)IONoMemory);
        return false;
    }
    // Returning false here also keeps cutMdsElement from deleting an element whose text was empty.
    if (text.empty())
        return false;
    return setMacroTextClipboard(text);
}

void cutMdsElement(TabbedEditor& editor)
{
    if (copyMdsElement(editor))
        deleteCurrentElement(editor, false);
}

// Takes over the element, which may be deleted during a merge, so the caller must not use it
// afterwards. A category is placed among the document's top elements whatever folder was passed.
void pasteMdsElement(TabbedEditor& editor, MdsElement* element, MdsFolder* folder)
{
    if (element->isFolder()) {
        auto* source = static_cast<MdsFolder*>(element);
        bool category = element->kind == kMdsCategory;
        MdsFolder* found = category ? findFolderNamed(editor.document.elements, kMdsCategory, source->name)
                                    : findFolderNamed(folder->children, kMdsSublist, source->name);
        if (found) {
            // The children are taken out before the emptied source is deleted, then pasted into
            // the existing folder. A sublist "Swords" inside a pasted "Arms" is looked up again
            // among the children of the existing "Arms".
            std::vector<MdsElement*> children = std::move(source->children);
            source->children.clear();
            delete source;
            for (MdsElement* child : children)
                pasteMdsElement(editor, child, found);
        } else if (category) {
            source->parent = nullptr;
            source->depth = 0;
            editor.document.elements.push_back(source);
            insertFolderInTree(editor, source);
        } else {
            addChild(editor, folder, source);
            insertFolderInTree(editor, source);
        }
    } else {
        addChild(editor, folder, element);
        element->linkMacro(&editor.document);
        // The next row pasted follows this one.
        if (folder == editor.shownFolder) {
            // The child's index is used as the list row, so the list must show the folder's
            // children in their order.
            auto at = std::find(folder->children.begin(), folder->children.end(), element);
            SendMessageA(editor.list, LB_SETCURSEL, (WPARAM)(at - folder->children.begin()), 0);
        }
    }
    setModified(editor, true);
}

void pasteMdsElements(TabbedEditor& editor)
{
    MdsFolder* folder = selectedFolder(editor);
    if (!folder)
        return;
    if (const OptionLeaf* held = heldClipboardOptions()) {
        pasteHeldOptions(editor, folder, held);
        return;
    }
    // Tested before clipboardText, which would show an error message where there is simply no text
    // to paste.
    if (!heldMacroText() && !IsClipboardFormatAvailable(CF_TEXT))
        return;
    std::optional<std::string> text = clipboardText(editor.window);
    if (!text)
        return;
    MdsCategory body("", 0);
    int failure = 0;
    try {
        readMdsFolderBody(editor.document, *text, body);
    } catch (IOException code) {
        failure = (int)code;
    } catch (const std::bad_alloc&) {
        failure = (int)IONoMemory;
    }
    if (failure) {
        // Half a paste would be worse than none: what was read is dropped with the body.
        showMessageBox(editor.window, "Error", MB_ICONEXCLAMATION, "An error occurred reading the clipboard data (%d).",
                       failure);
        return;
    }
    SendMessageA(editor.list, WM_SETREDRAW, FALSE, 0);
    // Emptied so that the body no longer holds elements which the document takes over below.
    std::vector<MdsElement*> pasted = std::move(body.children);
    body.children.clear();
    for (MdsElement* child : pasted)
        pasteMdsElement(editor, child, folder);
    SendMessageA(editor.list, WM_SETREDRAW, TRUE, 0);
    // Switching redraw back on does not repaint by itself, so the list is invalidated as well.
    InvalidateRect(editor.list, nullptr, TRUE);
    showColumns(editor, rowElement(editor, currentRow(editor)));
}

bool mayPasteMdsElements(const TabbedEditor& editor)
{
    if (!selectedFolder(editor))
        return false;
    return heldClipboardOptions() || heldMacroText() || IsClipboardFormatAvailable(CF_TEXT);
}
