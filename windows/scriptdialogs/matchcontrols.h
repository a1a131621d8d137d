// The matchbox and matchlist of script dialogs. A matchbox is an owner-drawn list box of
// two columns over two script arrays of equal length, names on the left and values on
// the right: pressing a row's left cell and then another row's right cell exchanges the
// two rows' values. A matchlist is a sorted pool of names: clicking one moves it into
// the matchbox's selected left cell (or its first empty one), and the name that was
// there goes back into the pool. Both work on copies of the arrays; the dialog's OK
// writes them back (commit), Cancel leaves the script's arrays as they were.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "lang/exprvalue.h"
#include "services/controls.h"

struct ScriptDialog;

class MatchBox : public WindowSubclass {
public:
    explicit MatchBox(HWND listBox);
    ~MatchBox() override;
    LRESULT handleMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) override;

    // Takes copies of both arrays and fills and sizes the list box. Two arrays of equal
    // length are needed, else the message box ("Invalid Type" or "Length Mismatch") is
    // shown and the matchbox stays empty.
    void setArrays(Variable* names, Variable* values);
    // Widens the columns to at least these widths and sizes the window again.
    void setColumnWidths(int left, int right);
    // The left selection (-1 for none), with that row's name.
    int selectedName(std::string& name) const;
    // The first row whose name is empty, -1 when none.
    int firstEmptyName() const;
    // The row's name becomes the text.
    void setName(const char* text, int row);
    void clearSelections();
    // Writes the rows' names and values back into the script's arrays: 1, or 0 after
    // "Insufficient memory.".
    int commit();

    int rowCount() const { return static_cast<int>(names_.size()); }
    int leftWidth() const { return leftWidth_; }
    int rightWidth() const { return rightWidth_; }
    int leftSelection() const { return leftSelection_; }
    int rightSelection() const { return rightSelection_; }
    const std::string& nameText(int row) const { return nameTexts_[row]; }
    const std::string& valueText(int row) const { return valueTexts_[row]; }
    // The matchbox of a list box window, or none.
    static MatchBox* fromWindow(HWND window);

private:
    void press(POINT pt);
    void release(POINT pt);
    void draw(const DRAWITEMSTRUCT* item);
    void resize();
    // Both columns, the scroll bar beyond ten rows, and the window's border.
    int windowWidth() const;
    void redrawRow(int row);

    Variable* namesArray_ = nullptr;
    Variable* valuesArray_ = nullptr;
    std::vector<ExprValue> names_;    // owned copies of the elements
    std::vector<ExprValue> values_;   // owned copies of the elements
    std::vector<std::string> nameTexts_;
    std::vector<std::string> valueTexts_;
    int leftSelection_ = -1;
    int rightSelection_ = -1;
    int leftWidth_ = 25;
    int rightWidth_ = 25;
    bool pressedLeft_ = false;
};

class MatchList : public WindowSubclass {
public:
    explicit MatchList(HWND listBox);
    LRESULT handleMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) override;
    // Takes the first matchbox of the dialog; without one shows "Missing Matchbox" and
    // fails.
    bool findMatchBox(const ScriptDialog* dialog);
    // Widens the matchbox's left column to the matchlist's width less 30, puts both at the
    // larger of their left edges and gives the matchlist the matchbox's width.
    void alignWithMatchBox();
    int selection() const { return selection_; }

private:
    void press(POINT pt);
    void release(POINT pt);
    void draw(const DRAWITEMSTRUCT* item);

    MatchBox* matchBox_ = nullptr;
    int selection_ = -1;
    bool pressed_ = false;
};

// Fills one cell: the highlight brush and text colour for the selected row, else the
// window's; the text inset by 2 pixels with an ellipsis where it does not fit.
void drawMatchCell(HDC dc, const RECT& rect, int row, int selectedRow, const char* text, HBRUSH normal,
                   HBRUSH highlight);
