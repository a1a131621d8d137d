// Committing a field that 300 formula fields depend on: a sheet whose 12 dialogs (all
// open) hold 25 formulas each, every one computed from the base field of the main
// dialog, gets a new base value typed and committed; the time runs from the commit to
// the last control updated. Compared in the same run with evaluating the same 300
// formulas and setting the same 300 control texts directly. A tenth of the formulas
// keep their text whatever the base is, so only the others should be written. Prints
// the figures, the number of control texts set against the number of fields whose text
// changed, and, last, "field-commit: R x direct".
#include <windows.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/benchapp.h"
#include "bench/benchclock.h"
#include "lang/exprapi.h"
#include "lang/valuetext.h"
#include "model/sheet.h"
#include "services/appstate.h"
#include "services/modaldialog.h"
#include "services/settings.h"
#include "tests/support/registrytree.h"
#include "windows/frame/openfile.h"
#include "windows/frame/startup.h"
#include "windows/frame/wiring.h"
#include "windows/sheets/charsheetwindow.h"
#include "windows/sheets/dialogfieldvalues.h"

namespace {

constexpr int dialogCount = 12;
constexpr int formulasPerDialog = 25;
constexpr int rounds = 20;

std::string formulaText(int d, int f)
{
    if (f % 10 == 9)
        return "Base > 0";
    return "Base * " + std::to_string(f + 1) + " + " + std::to_string(d);
}

std::string writeBenchSheet(const std::string& folder)
{
    std::string text =
        "\"Character Sheet file v. 1\"\r\ngamesystem Benchland\r\nversion 273\r\nlevel 1\r\n"
        "pixinx 96 pixiny 96\r\n";
    for (int d = 0; d < dialogCount; d++) {
        text += "dialog D" + std::to_string(d) + " 320 220\r\nloc " + std::to_string(d * 10) + " " +
                std::to_string(d * 10) + "\r\nopen\r\n";
        if (d == 0)
            text += "editvar \"1\" 5 200 90 16 Base\r\n";
        for (int f = 0; f < formulasPerDialog; f++) {
            char line[200];
            snprintf(line, sizeof line, "formula \"%s\" %d %d 90 14 right F%d_%d", formulaText(d, f).c_str(),
                     5 + (f % 3) * 100, 5 + (f / 3) * 20, d, f);
            text += std::string(line) + "\r\n";
        }
        text += "end\r\n";
    }
    text += "end\r\n";
    return writeBenchFile(folder + "\\bench.chr", text);
}

// The formula controls, each counting the texts set into it.
struct Counted {
    WNDPROC proc;
    int writes;
};
std::map<HWND, Counted> counted;

LRESULT CALLBACK countingProc(HWND control, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Counted& c = counted[control];
    if (msg == WM_SETTEXT)
        c.writes++;
    return CallWindowProcA(c.proc, control, msg, wParam, lParam);
}

std::string controlText(HWND control)
{
    char text[128] = "";
    GetWindowTextA(control, text, sizeof text);
    return text;
}

struct Formula {
    HWND control;
    std::string text;
};

// One commit of a new base value; seconds. `changed` counts the fields whose text
// changed and `writes` the texts set.
double commitBase(Sheet* sheet, DlgItem* base, const std::vector<Formula>& formulas, int value, int* changed,
                  int* writes)
{
    std::vector<std::string> before;
    for (const Formula& f : formulas) {
        before.push_back(controlText(f.control));
        counted[f.control].writes = 0;
    }
    SetWindowTextA(base->window, std::to_string(value).c_str());
    setFieldValueChanged(base, true);
    int rejected = 0;
    double start = benchSeconds();
    commitEditValue(sheet, base, base->window, &rejected);
    double seconds = benchSeconds() - start;
    *changed = *writes = 0;
    for (size_t i = 0; i < formulas.size(); i++) {
        *changed += controlText(formulas[i].control) != before[i];
        *writes += counted[formulas[i].control].writes;
    }
    return seconds;
}

// The same formulas evaluated and their texts set directly; seconds.
double directUpdate(Sheet* sheet, const std::vector<Formula>& formulas)
{
    double start = benchSeconds();
    std::string text;
    for (const Formula& f : formulas) {
        ExprValue value{};
        if (parseExp(sheet->symbols, f.text.c_str(), &value) == 0) {
            formatValueString(value, text);
            freeValue(value);
        }
        SetWindowTextA(f.control, text.c_str());
    }
    return benchSeconds() - start;
}

}   // namespace

int main()
{
    BenchApplication app("field-commit");
    std::string path = writeBenchSheet(app.folder());

    int status = 0;
    if (!app.start()) {
        status = 1;
    } else {
        HWND window = nullptr;
        std::string copy = path;
        openFileByType(appState.frameWindow, copy, nullptr, &window, false);
        Sheet* sheet = window ? getWindowSheet(window) : nullptr;
        DlgItem* base = sheet ? findDlgItemByName(&sheet->dialogs[0], "Base") : nullptr;
        std::vector<Formula> formulas;
        for (int d = 0; sheet && d < sheet->dialogCount; d++)
            for (DlgItem* item = sheet->dialogs[d].items; item; item = item->next)
                if (item->window && item != base)
                    formulas.push_back({item->window, item->value ? item->value : ""});
        if (!base || !base->window || formulas.size() != (size_t)(dialogCount * formulasPerDialog)) {
            printf("the sheet did not open with all its fields (%d)\n", (int)formulas.size());
            status = 1;
        } else {
            for (const Formula& f : formulas)
                counted[f.control] = {(WNDPROC)SetWindowLongPtrA(f.control, GWLP_WNDPROC, (LONG_PTR)countingProc), 0};
            int changed = 0, writes = 0;
            commitBase(sheet, base, formulas, 2, &changed, &writes);   // warm-up
            directUpdate(sheet, formulas);
            double commitBest = 1e9, directBest = 1e9;
            bool counts = true;
            for (int i = 0; i < rounds; i++) {
                double c = commitBase(sheet, base, formulas, 3 + i, &changed, &writes);
                counts = counts && writes == changed;
                double d = directUpdate(sheet, formulas);
                commitBest = c < commitBest ? c : commitBest;
                directBest = d < directBest ? d : directBest;
            }
            printf("commit of the base field, %d dependent formulas: %.2f ms (best of %d)\n", (int)formulas.size(),
                   commitBest * 1000, rounds);
            printf("direct evaluation and texts: %.2f ms (best of %d)\n", directBest * 1000, rounds);
            printf("control texts set: %d; fields whose text changed: %d%s\n", writes, changed,
                   counts ? "" : " (differed in some round)");
            if (!counts)
                status = 1;
            printf("field-commit: %.2f x direct\n", commitBest / directBest);
            markSheetModified(sheet, 0);
        }
        DestroyWindow(appState.frameWindow);
    }
    return status;
}
