/*
 * Runs the picture search dialog, in which the user queries the library's keywords, steps through
 * the matches, edits their keywords and puts a picture into a sheet field. The dialog owns the
 * index; the rows of the matching list carry pointers into it, so the rows and the current picture
 * must go before the index is emptied. A keyword edit stays in its field until some action applies
 * it, and the actions that change picture, open the options or close do so first. Changed keywords
 * reach the disk when the user agrees to the save question. The options dialog works on the same
 * index, changing the directory and adding pictures found on disk.
 */
#include "windows/tools/picturesearchdialog.h"

#include <commdlg.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "model/sheet.h"
#include "resources/resource.h"
#include "services/basedialog.h"
#include "services/controls.h"
#include "services/fileservices.h"
#include "services/messages.h"
#include "services/modaldialog.h"
#include "services/paths.h"
#include "services/settings.h"
#include "services/strutil.h"
#include "windows/tools/pictureindex.h"
#include "windows/tools/picturelibrary.h"
#include "windows/tools/picturepreview.h"

namespace {

constexpr int kPictureSearchHelp = 232;
constexpr int kPictureOptionsHelp = 233;

bool hasPictureExtension(const char* name)
{
    // The last dot counts, so "cat.jpg.txt" is no picture. The comparison ignores case.
    const char* dot = strrchr(name, '.');
    if (!dot)
        return false;
    for (const char* ext : {".jpg", ".jpeg", ".gif", ".png", ".bmp"})
        if (lstrcmpiA(dot, ext) == 0)
            return true;
    return false;
}

// A matching-list row: the picture's file name and its keywords.
std::string matchRowText(const PictureIndex& index, const PictureEntry& picture)
{
    // A picture without keywords gives a row such as "cat.jpg: (none)".
    std::string keywords;
    picture.getKeywordText(index, keywords);
    return std::string(findFileName(picture.path.c_str())) + ": " + (keywords.empty() ? "(none)" : keywords);
}

class PictureSearchDlg;

// The keywords field: Enter applies the edit and steps on, Escape takes an edit back.
class KeywordEdit : public WindowSubclass {
public:
    KeywordEdit(HWND edit, PictureSearchDlg& dialog) : WindowSubclass(edit), dialog_(dialog) {}
    LRESULT handleMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) override;
    bool edited = false;   // the field holds a change not yet applied

private:
    PictureSearchDlg& dialog_;
};

// The search dialog. Its state turns on the current picture: the preview, the file name, the
// keywords field and the text last shown there belong to it. applyKeywordEdit compares the field
// with that text, so it can be called at the start of nearly any action and does nothing when
// there is no change.
class PictureSearchDlg : public BaseDialog {
public:
    PictureSearchDlg(Sheet* sheet, HWND owner, DlgItem* item)
        : BaseDialog("PictureSearch", owner, kPictureSearchHelp), sheet_(sheet), targetItem_(item)
    {
    }

    INT_PTR onInitDialog() override;
    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override;
    INT_PTR onSize(WPARAM wParam, LPARAM lParam) override;

    // Called by the keywords field and the options dialog.
    bool applyKeywordEdit();
    void revertKeywordEdit();
    void stepMatch(int step);
    void clearCurrent();
    void updateButtons();
    void loadDescriptions();
    void enterKeywords();
    void reloadLibrary();

    PictureIndex& index() { return index_; }
    bool& allowChanges() { return allowChanges_; }

private:
    void runSearch();
    bool showMatch(int row);
    bool applyPicture();
    void closeDialog(int id);
    void runOptions();
    void queryChanged();
    void keywordSelected();
    void setDefault(int id) { setDefaultButton(&defaultButton_, id); }

    Sheet* sheet_;
    DlgItem* targetItem_;
    PictureIndex index_;
    std::unique_ptr<ListBoxControl> keywordList_;
    std::unique_ptr<ListBoxControl> matchList_;
    PicturePreview* preview_ = nullptr;   // deleted with its control
    bool andSearch_ = false;
    // The rows of the keyword list when it was last filled; a different word count in the index
    // means that the list must be filled again.
    int keywordCount_ = 0;
    // Above 0 while the dialog itself writes the query field, so that the resulting change notice
    // is not taken for typing.
    int echoDepth_ = 0;
    // The current picture's keywords as last put into the field, against which an edit is
    // recognised.
    std::string shownKeywords_;
    // Points into index_, so it must be cleared before the index is.
    PictureEntry* currentPicture_ = nullptr;
    // The row of the current picture. It can differ from the list's selection for a moment, when
    // the user has clicked another row and the edit of the old one is still being applied.
    int currentRow_ = -1;
    KeywordEdit* keywordEdit_ = nullptr;   // deleted with its control
    // Set in the options dialog; until then the keywords field is disabled.
    bool allowChanges_ = false;
    int defaultButton_ = IDC_PICSEARCH_SEARCH;
    int clientWidth_ = 0;   // at the last layout
};

// The options dialog, which holds no data of its own but works on the index and flags of the
// search dialog. The latter must therefore outlive it.
class PicSearchOptionsDlg : public BaseDialog {
public:
    explicit PicSearchOptionsDlg(PictureSearchDlg& search)
        : BaseDialog("PicSearchOptions", search.window(), kPictureOptionsHelp), search_(search)
    {
    }
    INT_PTR onInitDialog() override;
    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override;

private:
    void fill();
    void browse();
    void scanForPictures();
    PictureDescriptionFile* chooseNewDescriptionFile();

    PictureSearchDlg& search_;
    std::unique_ptr<ListBoxControl> fileList_;
};

// KeywordEdit ------------------------------------------------------------------------------

LRESULT KeywordEdit::handleMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_GETDLGCODE: {
        // Asking for the message keeps the dialog manager from treating Enter as the default
        // button and Escape as Cancel. Escape is claimed only while there is an edit to take back;
        // otherwise it still closes the dialog. The pointer is null when no particular message is
        // being asked about.
        LRESULT code = callPrevious(window, msg, wParam, lParam);
        const MSG* message = reinterpret_cast<const MSG*>(lParam);
        if (message && message->message == WM_KEYDOWN &&
            (message->wParam == VK_RETURN || (message->wParam == VK_ESCAPE && edited)))
            code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_KEYDOWN:
        if (wParam == VK_RETURN) {
            dialog_.enterKeywords();
            return 0;
        }
        if (wParam == VK_ESCAPE && edited) {
            dialog_.revertKeywordEdit();
            return 0;
        }
        break;
    case WM_CHAR:
        // Enter never reaches the field as a line break; keywords are one line.
        if (wParam == '\r' || (wParam == 27 && edited))
            return 0;
        break;
    default: break;
    }
    return WindowSubclass::handleMessage(window, msg, wParam, lParam);
}

// PictureSearchDlg -------------------------------------------------------------------------

INT_PTR PictureSearchDlg::onInitDialog()
{
    preview_ = new PicturePreview(getItem(IDC_PICSEARCH_PREVIEW));
    keywordList_ = std::make_unique<ListBoxControl>(window(), IDC_PICSEARCH_KEYWORDS, ListBoxControl::kNoSelectOnAdd);
    matchList_ = std::make_unique<ListBoxControl>(window(), IDC_PICSEARCH_MATCHES, ListBoxControl::kNoSelectOnAdd);
    keywordEdit_ = new KeywordEdit(getItem(IDC_PICSEARCH_KEYWORD_EDIT), *this);
    allowChanges_ = false;

    // The directory must be known before loadDescriptions looks for files in it.
    refreshPictureLibraryDirectory();
    char location[setting::pictureLocation.size] = "";
    HKEY key = openSettingsKey();
    readSettingString(key, setting::pictureLocation.section, setting::pictureLocation.name,
                      setting::pictureLocation.defaultText, location, sizeof location);
    closeSettingsKey(key);
    int left = 0, top = 0, width = 0, height = 0;
    // The stored position counts only when all four numbers can be read; otherwise the dialog is
    // centred.
    bool placed = sscanf(location, "%d %d %d %d", &left, &top, &width, &height) == 4;

    loadDescriptions();
    setChecked(IDC_PICSEARCH_OR, BST_CHECKED);
    static const DWORD layout[] = {
        IDC_PICSEARCH_MATCHES | LayoutStretchHeight,
        IDC_PICSEARCH_PREVIEW | LayoutStretchWidth | LayoutStretchHeight,
        IDC_PICSEARCH_FILE_NAME | LayoutStretchWidth | LayoutMoveDown,
        IDC_PICSEARCH_KEYWORD_EDIT | LayoutStretchWidth | LayoutMoveDown,
        IDOK | LayoutMoveRight | LayoutMoveDown,
        IDCANCEL | LayoutMoveRight | LayoutMoveDown,
        IDC_PICSEARCH_BROWSE | LayoutMoveRight | LayoutMoveDown,
        IDC_HELP_BUTTON | LayoutMoveRight | LayoutMoveDown,
        0,
    };
    setLayout(layout);
    RECT client;
    GetClientRect(window(), &client);
    // Stays 0 until here, which makes onSize leave the buttons alone during set-up. It must be set
    // before the MoveWindow below, so that a restored width also moves them.
    clientWidth_ = client.right;
    if (placed && width != 0) {
        MoveWindow(window(), left, top, width, height, TRUE);
        keepDialogBesideOwner(window(), parent(), parent());
    } else {
        centerWindow();
    }
    updateButtons();
    // Reset first, so that the call below is not told that Search is already the default button.
    defaultButton_ = -1;
    setDefault(IDC_PICSEARCH_SEARCH);
    return 1;
}

INT_PTR PictureSearchDlg::onSize(WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = BaseDialog::onSize(wParam, lParam);
    // Minimizing is skipped without storing the width, so the next real size is compared with the
    // last visible one.
    if (wParam == SIZE_MINIMIZED || clientWidth_ == 0)
        return result;
    // The buttons of the bottom corner sit below the preview rather than beside it, so
    // the layout moves them down only; they keep to the right edge here.
    int dx = LOWORD(lParam) - clientWidth_;
    // Kept for the next call. Growing from 600 to 650 gives dx = 50, and the four buttons move 50
    // to the right.
    clientWidth_ = LOWORD(lParam);
    if (dx == 0)
        return result;
    for (int id : {IDOK, IDCANCEL, IDC_PICSEARCH_BROWSE, IDC_HELP_BUTTON}) {
        HWND button = getItem(id);
        RECT r;
        GetWindowRect(button, &r);
        // GetWindowRect gives screen coordinates, while MoveWindow on a child takes those of the
        // parent's client area.
        MapWindowPoints(nullptr, window(), (POINT*)&r, 2);
        MoveWindow(button, r.left + dx, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    }
    return result;
}

void PictureSearchDlg::loadDescriptions()
{
    // Empties the two lists but not the index; files are added to whatever it holds, so
    // reloadLibrary clears the index first.
    keywordList_->clear();
    matchList_->clear();
    keywordCount_ = 0;
    std::string pattern = pictureLibraryDirectory + "\\*.pdsc";
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(pattern.c_str(), &data);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                continue;
            std::string path = joinPath(pictureLibraryDirectory, data.cFileName);
            std::string error;
            // A file that fails is reported and the search goes on with the next one. An empty
            // error text means that the file could not be opened.
            if (!index_.readDescriptionFile(path.c_str(), error)) {
                if (error.empty())
                    error = "Unable to open the picture description file " + path;
                showMessageBox(window(), "Error", MB_ICONEXCLAMATION, "%s", error.c_str());
            }
        } while (FindNextFileA(search, &data));
        FindClose(search);
    }
    // Filled once after the last file, since any of them can add words.
    index_.fillWordList(keywordList_->window());
    keywordCount_ = keywordList_->count();
    if (keywordCount_ == 0) {
        showMessageBox(window(), "Error", MB_ICONEXCLAMATION,
                       "No picture descriptions found.\r\n\r\nClick the Browse... button to search for picture files "
                       "or click Options... to set the picture library directory.");
        clearCurrent();
    }
}

void PictureSearchDlg::reloadLibrary()
{
    // Must come first: it applies a pending edit while its picture still exists and then lets go
    // of the picture. The rows go next, because they too point into the index that is cleared
    // below.
    clearCurrent();
    matchList_->clear();
    setItemText(IDC_PICSEARCH_COUNT, "");
    index_.clear();
    loadDescriptions();
    updateButtons();
}

void PictureSearchDlg::runSearch()
{
    // The rows' pictures are about to go: a pending edit is applied to its picture first.
    applyKeywordEdit();
    matchList_->clear();
    currentRow_ = -1;
    std::vector<PictureEntry*> result;
    // Find All takes the pictures in index order and does not read the query.
    if (isChecked(IDC_PICSEARCH_FIND_ALL)) {
        for (const auto& picture : index_.pictures)
            result.push_back(picture.get());
    } else {
        andSearch_ = isChecked(IDC_PICSEARCH_AND) != 0;
        std::string text;
        getItemText(IDC_PICSEARCH_QUERY, text);
        // When the query finds nothing but is the beginning of the selected keyword, that keyword
        // is searched for instead. Typing "ca" makes queryChanged select a word such as cat;
        // Search then completes the field to "cat" and runs the query again.
        if (!index_.query(text.c_str(), andSearch_, result)) {
            std::string keyword;
            int row = keywordList_->currentIndex();
            if (row >= 0 && keywordList_->textAt(row, keyword) >= 0 && !text.empty() &&
                _strnicmp(keyword.c_str(), text.c_str(), text.size()) == 0) {
                // Keeps queryChanged from answering this change by moving the selection in the
                // keyword list.
                ++echoDepth_;
                setItemText(IDC_PICSEARCH_QUERY, keyword);
                --echoDepth_;
                SendDlgItemMessageA(window(), IDC_PICSEARCH_QUERY, EM_SETSEL, keyword.size(), keyword.size());
                index_.query(keyword.c_str(), andSearch_, result);
            }
        }
    }
    // Each row carries its picture, which is how showMatch gets from a row back to the index.
    for (PictureEntry* picture : result)
        matchList_->addWithData(matchRowText(index_, *picture).c_str(), (LPARAM)picture);
    if (result.empty()) {
        clearCurrent();
        setItemText(IDC_PICSEARCH_COUNT, "No matches found.");
    } else {
        matchList_->setCurrent(0);
        // Called directly, because a selection made by the program brings no LBN_SELCHANGE.
        showMatch(0);
        char count[64];
        snprintf(count, sizeof count, "%d match%s found.", (int)result.size(), result.size() == 1 ? "" : "es");
        setItemText(IDC_PICSEARCH_COUNT, count);
    }
    updateButtons();
}

bool PictureSearchDlg::showMatch(int row)
{
    // Must run before the current picture and row are replaced, or the text in the field would be
    // compared with and stored for the wrong picture.
    applyKeywordEdit();
    LPARAM data = row >= 0 ? matchList_->dataAt(row) : LB_ERR;
    // No row or no data leaves the dialog without a current picture, so later calls of
    // applyKeywordEdit do nothing.
    if (data == LB_ERR || data == 0) {
        currentPicture_ = nullptr;
        currentRow_ = -1;
        return false;
    }
    currentRow_ = row;
    currentPicture_ = reinterpret_cast<PictureEntry*>(data);
    preview_->readPictureFile(joinPath(pictureLibraryDirectory, currentPicture_->path).c_str());
    setItemText(IDC_PICSEARCH_FILE_NAME, findFileName(currentPicture_->path.c_str()));
    currentPicture_->getKeywordText(index_, shownKeywords_);
    setItemText(IDC_PICSEARCH_KEYWORD_EDIT, shownKeywords_);
    // Cleared after the text is set, because setting it sends EN_CHANGE, which marks the field as
    // edited.
    keywordEdit_->edited = false;
    SendDlgItemMessageA(window(), IDC_PICSEARCH_KEYWORD_EDIT, EM_SETSEL, shownKeywords_.size(), shownKeywords_.size());
    updateButtons();
    return true;
}

// Stores the text of the keywords field in the current picture and brings the lists into line.
// Returns true only when something was changed; a second call straight afterwards finds the field
// equal to shownKeywords_ and returns false.
bool PictureSearchDlg::applyKeywordEdit()
{
    if (!currentPicture_)
        return false;
    std::string text;
    getItemText(IDC_PICSEARCH_KEYWORD_EDIT, text);
    trimString(text);
    // Lets the user write "cat, dog": without the comma the blank still separates the two words.
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    // Case is ignored because the index keeps its words in lower case, so an edit that alters only
    // the case changes nothing.
    if (lstrcmpiA(text.c_str(), shownKeywords_.c_str()) == 0)
        return false;
    currentPicture_->setKeywords(index_, text.c_str());
    // Marks the description file and the index as well, which is what makes closeDialog ask about
    // saving.
    currentPicture_->setChanged(1);
    // Replacing keywords can add words but removes none, so an equal count means that the list is
    // still right. The selection is restored by text, since new words can shift the rows.
    if (index_.wordCount() != keywordCount_) {
        std::string selected;
        int row = keywordList_->currentIndex();
        if (row >= 0)
            keywordList_->textAt(row, selected);
        ++echoDepth_;
        index_.fillWordList(keywordList_->window());
        keywordCount_ = keywordList_->count();
        if (!selected.empty())
            keywordList_->setCurrent(keywordList_->findExact(selected.c_str()));
        --echoDepth_;
    }
    // Reads the keywords back as the index holds them, in lower case with single blanks. Both the
    // field and shownKeywords_ get this form; otherwise the next call would take the difference in
    // blanks for another edit.
    currentPicture_->getKeywordText(index_, shownKeywords_);
    setItemText(IDC_PICSEARCH_KEYWORD_EDIT, shownKeywords_);
    SendDlgItemMessageA(window(), IDC_PICSEARCH_KEYWORD_EDIT, EM_SETSEL, shownKeywords_.size(), shownKeywords_.size());
    keywordEdit_->edited = false;
    // A list box row cannot change its text in place, so it is deleted and inserted again at the
    // same position with the same picture.
    if (currentRow_ != -1) {
        // The selection stays where it is: the user may just have picked another row.
        int selected = matchList_->currentIndex();
        SendMessageA(matchList_->window(), LB_DELETESTRING, currentRow_, 0);
        matchList_->insertWithData(currentRow_, matchRowText(index_, *currentPicture_).c_str(),
                                   (LPARAM)currentPicture_);
        matchList_->setCurrent(selected);
    }
    return true;
}

void PictureSearchDlg::revertKeywordEdit()
{
    // Nothing has been stored yet at this point, so the picture's own keywords are the state to go
    // back to. The text is then selected whole, ready to be typed over.
    if (currentPicture_)
        currentPicture_->getKeywordText(index_, shownKeywords_);
    setItemText(IDC_PICSEARCH_KEYWORD_EDIT, shownKeywords_);
    SendDlgItemMessageA(window(), IDC_PICSEARCH_KEYWORD_EDIT, EM_SETSEL, 0, -1);
    keywordEdit_->edited = false;
}

void PictureSearchDlg::enterKeywords()
{
    // The edit is applied even when there is no next match to step to. stepMatch applies it again,
    // which does nothing by then.
    applyKeywordEdit();
    keywordEdit_->edited = false;
    setDefault(IDC_PICSEARCH_NEXT);
    SetFocus(getItem(IDC_PICSEARCH_KEYWORD_EDIT));
    stepMatch(1);
}

void PictureSearchDlg::stepMatch(int step)
{
    applyKeywordEdit();
    int row = matchList_->currentIndex();
    int rows = matchList_->count();
    // With a single row there is nowhere to step, and the current picture stays as it is.
    if (row < 0 || rows <= 1)
        return;
    // Wraps around at both ends. Adding rows keeps the sum from going negative: in a list of 5,
    // going back from row 0 gives (0 - 1 + 5) % 5 = 4, and going on from row 4 gives 0.
    row = (row + step + rows) % rows;
    matchList_->setCurrent(row);
    showMatch(row);
}

void PictureSearchDlg::clearCurrent()
{
    // Comes first, while the picture and its field still belong together. Once the pointer is
    // null, emptying the field below cannot be mistaken for an edit that removes the keywords.
    applyKeywordEdit();
    shownKeywords_.clear();
    currentPicture_ = nullptr;
    currentRow_ = -1;
    preview_->readPictureFile(nullptr);
    setItemText(IDC_PICSEARCH_FILE_NAME, "");
    setItemText(IDC_PICSEARCH_KEYWORD_EDIT, "");
    keywordEdit_->edited = false;
    updateButtons();
}

void PictureSearchDlg::updateButtons()
{
    bool current = currentPicture_ != nullptr;
    bool rows = matchList_->count() > 0;
    bool findAll = isChecked(IDC_PICSEARCH_FIND_ALL) != 0;
    // Keywords can be typed only with a picture to store them in and after changes were allowed in
    // the options.
    EnableWindow(getItem(IDC_PICSEARCH_KEYWORD_EDIT), current && allowChanges_);
    EnableWindow(getItem(IDOK), current);
    EnableWindow(getItem(IDC_PICSEARCH_NEXT), rows);
    EnableWindow(getItem(IDC_PICSEARCH_PREVIOUS), rows);
    EnableWindow(getItem(IDC_PICSEARCH_QUERY), !findAll);
    EnableWindow(getItem(IDC_PICSEARCH_KEYWORDS), !findAll);
}

void PictureSearchDlg::queryChanged()
{
    if (echoDepth_ > 0)
        return;
    std::string text;
    getItemText(IDC_PICSEARCH_QUERY, text);
    // An empty query leaves the row at -1, which takes the selection away, so runSearch has no
    // keyword left over from earlier typing to complete.
    int row = -1;
    if (!text.empty() && keywordCount_ > 0)
        row = keywordList_->findString(text.c_str(), keywordList_->currentIndex());
    keywordList_->setCurrent(row);
    setDefault(IDC_PICSEARCH_SEARCH);
}

void PictureSearchDlg::keywordSelected()
{
    if (keywordCount_ <= 0)
        return;
    std::string keyword;
    // Without a selected row there is no text to copy, and the query stays as typed.
    if (keywordList_->textAt(keywordList_->currentIndex(), keyword) < 0)
        return;
    ++echoDepth_;
    setItemText(IDC_PICSEARCH_QUERY, keyword);
    if (--echoDepth_ < 0)
        echoDepth_ = 0;
}

// True means that the dialog may close. Without a sheet or field there is nothing to fill, so OK
// simply closes it; without a current picture, or when the file cannot be read, it stays open.
bool PictureSearchDlg::applyPicture()
{
    if (!sheet_ || !targetItem_)
        return true;
    if (!currentPicture_)
        return false;
    std::string path = joinPath(pictureLibraryDirectory, currentPicture_->path);
    return replaceItemPicture(sheet_, targetItem_, path.c_str()) != 0;
}

void PictureSearchDlg::closeDialog(int id)
{
    // Applied before the question, so that an edit still in the field counts as a change. Cancel
    // at the question, or a failed save, keeps the dialog open with its data.
    applyKeywordEdit();
    if (!index_.confirmSave())
        return;
    RECT rect;
    GetWindowRect(window(), &rect);
    char location[setting::pictureLocation.size];
    // Stored as left, top, width and height, the order in which onInitDialog reads them: a window
    // from (100, 50) to (700, 450) gives 100, 50, 600, 400.
    snprintf(location, sizeof location, setting::rectFormat, (int)rect.left, (int)rect.top,
             (int)(rect.right - rect.left), (int)(rect.bottom - rect.top));
    HKEY key = openSettingsKey();
    writeSettingString(key, setting::pictureLocation.section, setting::pictureLocation.name, location);
    closeSettingsKey(key);
    endDialog(id);
}

void PictureSearchDlg::runOptions()
{
    // The options dialog can save and reload the library, so the edit must be in the index before
    // it opens.
    applyKeywordEdit();
    PicSearchOptionsDlg options(*this);
    options.doModal();
    updateButtons();
}

INT_PTR PictureSearchDlg::onCommand(int id, WPARAM wParam, LPARAM lParam)
{
    int code = HIWORD(wParam);
    switch (id) {
    case IDC_PICSEARCH_QUERY:
        if (code == EN_SETFOCUS)
            setDefault(IDC_PICSEARCH_SEARCH);
        else if (code == EN_CHANGE)
            queryChanged();
        return 1;
    case IDC_PICSEARCH_KEYWORDS:
        if (code == LBN_SELCHANGE)
            keywordSelected();
        else if (code == LBN_DBLCLK)
            runSearch();
        return 1;
    case IDC_PICSEARCH_MATCHES:
        // The list has already moved to the new row, while currentRow_ still names the old one;
        // showMatch relies on this to update the right row.
        if (code == LBN_SELCHANGE)
            showMatch(matchList_->currentIndex());
        return 1;
    case IDC_PICSEARCH_KEYWORD_EDIT:
        if (code == EN_CHANGE)
            keywordEdit_->edited = true;
        return 1;
    case IDC_PICSEARCH_SEARCH: runSearch(); return 1;
    case IDC_PICSEARCH_OR:
    case IDC_PICSEARCH_AND:
    case IDC_PICSEARCH_FIND_ALL:
        if (code == BN_CLICKED)
            runSearch();
        return 1;
    case IDC_PICSEARCH_NEXT: stepMatch(1); return 1;
    case IDC_PICSEARCH_PREVIOUS: stepMatch(-1); return 1;
    case IDC_PICSEARCH_OPTIONS: runOptions(); return 1;
    // Closes with its own id, by which searchPictureLibrary knows that it should open the browse
    // dialog next.
    case IDC_PICSEARCH_BROWSE: closeDialog(IDC_PICSEARCH_BROWSE); return 1;
    case IDOK:
        // The picture is put into the field first, and a file that cannot be read keeps the dialog
        // open for another choice.
        if (applyPicture())
            closeDialog(IDOK);
        return 1;
    case IDCANCEL: closeDialog(IDCANCEL); return 1;
    default: return BaseDialog::onCommand(id, wParam, lParam);
    }
}

// PicSearchOptionsDlg ----------------------------------------------------------------------

INT_PTR PicSearchOptionsDlg::onInitDialog()
{
    fileList_ = std::make_unique<ListBoxControl>(window(), IDC_PICOPT_FILES);
    setChecked(IDC_PICOPT_ALLOW, search_.allowChanges() ? BST_CHECKED : BST_UNCHECKED);
    fill();
    centerWindow();
    return 1;
}

void PicSearchOptionsDlg::fill()
{
    setItemText(IDC_PICOPT_DIRECTORY, pictureLibraryDirectory);
    fileList_->clear();
    search_.index().fillDescriptionFileList(fileList_->window());
    // This row goes above the files and carries 0 instead of a file, which scanForPictures takes
    // as the request for a new one.
    fileList_->insertWithData(0, "(New Description File)", 0);
    fileList_->setCurrent(0);
}

void PicSearchOptionsDlg::browse()
{
    // Asked before the picker opens, because a new directory makes reloadLibrary discard the whole
    // index.
    if (!search_.index().confirmSave())
        return;
    char folder[MAX_PATH];
    copyBounded(folder, pictureLibraryDirectory.c_str(), sizeof folder);
    if (!browseForLibraryDirectory(window(), folder))
        return;
    search_.reloadLibrary();
    fill();
}

// The description file new pictures go into when "(New Description File)" is chosen:
// asked for, then taken from the index or created. Null when none.
PictureDescriptionFile* PicSearchOptionsDlg::chooseNewDescriptionFile()
{
    char path[MAX_PATH] = "";
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = window();
    // The filter list must end with two nulls; the second is the one that the compiler puts at the
    // end of the literal.
    ofn.lpstrFilter = "Picture Descriptions\0*.pdsc\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = path;
    ofn.nMaxFile = sizeof path;
    ofn.lpstrInitialDir = pictureLibraryDirectory.c_str();
    ofn.lpstrTitle = "Picture Description File Name";
    ofn.lpstrDefExt = "pdsc";
    ofn.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
    DWORD code = 0;
    if (!showSaveFileDialog(&ofn, &code)) {
        if (code)
            showMessageBox(window(), "Error", MB_ICONEXCLAMATION, "Can't open picture description file (%d).",
                           (int)code);
        return nullptr;
    }
    PictureIndex& index = search_.index();
    // A file already in the index is used as it stands; reading it again would add its pictures a
    // second time.
    if (PictureDescriptionFile* known = index.findDescriptionFile(findFileName(path)))
        return known;
    // OPEN_ALWAYS creates a missing file and opens an existing one without emptying it, so the
    // size below tells the two cases apart.
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        showMessageBox(window(), "Error", MB_ICONEXCLAMATION, "Unable to create picture description file %s", path);
        return nullptr;
    }
    DWORD size = GetFileSize(file, nullptr);
    if (size == 0) {
        static const char kEmpty[] = "# Empty picture description file\r\n";
        DWORD written = 0;
        // The size less 1 leaves out the terminating null, which does not belong in a text file.
        WriteFile(file, kEmpty, sizeof kEmpty - 1, &written, nullptr);
    }
    CloseHandle(file);
    PictureDescriptionFile* chosen = nullptr;
    if (size != 0 && size != INVALID_FILE_SIZE) {
        // A file that already holds descriptions is read, so that writing it back keeps them.
        std::string error;
        if (!index.readDescriptionFile(path, error) && !error.empty())
            showMessageBox(window(), "Error", MB_ICONEXCLAMATION, "%s", error.c_str());
        // Looked up by name, because the read reports only success or failure. A file whose read
        // stopped at an error is found too, still marked as one that must not be written.
        chosen = index.findDescriptionFile(findFileName(path));
    }
    // Reached for a new or empty file, and for one that could not be opened for reading.
    if (!chosen)
        chosen = index.addDescriptionFile(path);
    std::string row = std::string(findFileName(path)) + "*";
    // The row carries the file, and being selected it makes the next scan add to the same file
    // without asking again.
    int at = fileList_->addWithData(row.c_str(), (LPARAM)chosen);
    if (at >= 0)
        fileList_->setCurrent(at);
    return chosen;
}

void PicSearchOptionsDlg::scanForPictures()
{
    LPARAM data = fileList_->currentData();
    // No selection counts like the "(New Description File)" row: the user is asked for a file, and
    // declining ends the scan without any change.
    PictureDescriptionFile* target = data == LB_ERR || data == 0 ? chooseNewDescriptionFile()
                                                                 : reinterpret_cast<PictureDescriptionFile*>(data);
    if (!target)
        return;
    PictureIndex& index = search_.index();
    std::vector<std::string> paths;
    scanPictureFolder(pictureLibraryDirectory.c_str(), pictureLibraryDirectory.c_str(), paths);
    int found = 0;
    for (const std::string& path : paths) {
        // Pictures known from any description file are passed over, not just those of the target,
        // so repeating a scan adds nothing twice.
        if (index.findPicture(path.c_str()))
            continue;
        // Without keywords the picture is filed under no word; the empty query is what finds it.
        int n = index.addPicture(path.c_str(), "", target);
        // Marks the target file and the index as changed. Nothing is written here; that waits for
        // the save question.
        index.pictures[n]->setChanged(1);
        found++;
    }
    if (found > 0)
        showMessageBox(window(), "Pictures Found", MB_OK | MB_ICONINFORMATION,
                       "There %s %d new picture%s found in the current picture library directory.\r\n\r\nTo view "
                       "pictures without descriptions, erase all text in the Query and click Search.",
                       found == 1 ? "was" : "were", found, found == 1 ? "" : "s");
    else
        showMessageBox(window(), "No Pictures Found", MB_OK | MB_ICONINFORMATION,
                       "No new pictures were found in the current picture library directory.");
}

INT_PTR PicSearchOptionsDlg::onCommand(int id, WPARAM wParam, LPARAM lParam)
{
    switch (id) {
    case IDC_PICOPT_ALLOW:
        if (HIWORD(wParam) == BN_CLICKED) {
            // Takes effect at once, so the keywords field behind this dialog is already right when
            // it closes.
            search_.allowChanges() = isChecked(IDC_PICOPT_ALLOW) == BST_CHECKED;
            search_.updateButtons();
        }
        return 1;
    case IDC_PICOPT_BROWSE: browse(); return 1;
    case IDC_PICOPT_SCAN: scanForPictures(); return 1;
    case IDCANCEL: endDialog(IDCANCEL); return 1;
    default: return BaseDialog::onCommand(id, wParam, lParam);
    }
}

}   // namespace

void searchPictureLibrary(Sheet* sheet, HWND owner, DlgItem* item)
{
    INT_PTR result;
    {
        // The inner block destroys the search dialog with its index before the browse dialog
        // opens.
        PictureSearchDlg dialog(sheet, owner, item);
        result = dialog.doModal();
    }
    if (result == IDC_PICSEARCH_BROWSE)
        browsePictureLibrary(sheet, owner, item);
}

// With neither sheet nor field the dialog serves for viewing and editing keywords, and OK just
// closes it.
void showPictureLibrary(HWND owner) { searchPictureLibrary(nullptr, owner, nullptr); }

// Collects the picture files of a folder and its subfolders, with paths relative to root. The
// paths are added to the vector, which is not emptied first, so the recursive calls share it. A
// folder that cannot be searched adds nothing, and the result is 1 in that case too.
int scanPictureFolder(const char* root, const char* folder, std::vector<std::string>& paths)
{
    std::string pattern = joinPath(folder, "*.*");
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(pattern.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return 1;
    size_t rootLength = strlen(root);
    do {
        // These two entries lead back to the folder itself and its parent; following them would
        // never end.
        if (strcmp(data.cFileName, ".") == 0 || strcmp(data.cFileName, "..") == 0)
            continue;
        std::string path = joinPath(folder, data.cFileName);
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            scanPictureFolder(root, path.c_str(), paths);
        } else if (hasPictureExtension(data.cFileName)) {
            // Folder paths are built up from root, so cutting off its length leaves the relative
            // part: with root "C:\Lib", "C:\Lib\pets\cat.jpg" becomes "\pets\cat.jpg".
            std::string relative = path.size() >= rootLength ? path.substr(rootLength) : path;
            // The backslash remains only when root does not end in one. It is dropped so that both
            // spellings of root give "pets\cat.jpg", the form that findPicture compares.
            if (!relative.empty() && relative[0] == '\\')
                relative.erase(0, 1);
            paths.push_back(relative);
        }
    } while (FindNextFileA(search, &data));
    FindClose(search);
    return 1;
}
