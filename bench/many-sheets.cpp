// Benchmark of the Multiple Character Sheet Filter: 20 and 200 sheets of 12 lists of 200
// items each filtered into one file, unsorted and sorted by the filter's sort
// expression, through the dialog as the user runs it. A run must grow with the number
// of sheets alone: the last line is the growth from 20 to 200 sheets, sorted.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/benchapp.h"
#include "bench/benchclock.h"
#include "model/filetypecache.h"
#include "resources/resource.h"
#include "services/paths.h"
#include "windows/printing/multiplesheetsdialog.h"

namespace {

constexpr int kLists = 12;
constexpr int kItems = 200;
constexpr int kRounds = 3;

std::string sheetText(int number)
{
    std::string text =
        "\"Character Sheet file v. 1\"\ngamesystem Benchland\nversion 273\nlevel 4\n"
        "define\n  var Strength \"" +
        std::to_string((number * 7919) % 1000) + "\"\n  var Nerve \"2\"\nend\n";
    for (int l = 0; l < kLists; l++) {
        text += "list List" + std::to_string(l) + " var Total" + std::to_string(l) + " 0\n";
        for (int i = 0; i < kItems; i++)
            text += "  item \"Item " + std::to_string(l) + "-" + std::to_string(i) + "\" level \"" +
                    std::to_string(i % 5 + 1) + "\" cost " + std::to_string(i % 7 + 1) + " opt text Edge \"Keen " +
                    std::to_string(i) + "\" end\n";
        text += "end\n";
    }
    return text + "dialog Main 200 90\nend\nend\n";
}

// A page per sheet: its attributes and the first list's items.
const char kFilterBody[] =
    "Sheet %@filename%: strength %Strength%, nerve %Nerve%\r\n"
    "@foreach(List0)\r\n"
    "%@name%\\tlevel %@level%\\t%@cost%\r\n"
    "@endfor\r\n";

struct Run {
    const char* filter;
    std::string output;
    double seconds = 0;
};
Run* current = nullptr;

// Runs the dialog as the user would: the sheets are listed by the caller, the filter and
// the output file chosen, Run pressed (timed), and the dialog closed.
struct BenchObserver : ModalDialogObserver {
    void dialogStarted(HWND dlg, const char* templateName) override
    {
        if (lstrcmpiA(templateName, "MULTIPLEFILTER") != 0) {
            printingObserver.dialogStarted(dlg, templateName);
            return;
        }
        HWND list = GetDlgItem(dlg, IDC_MULTI_FILTERS);
        int at = (int)SendMessageA(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)current->filter);
        SendMessageA(list, LB_SETCURSEL, at, 0);
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_MULTI_FILTERS, LBN_SELCHANGE), (LPARAM)list);
        CheckRadioButton(dlg, IDC_MULTI_SINGLE_FILE, IDC_MULTI_COPY, IDC_MULTI_SINGLE_FILE);
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_MULTI_SINGLE_FILE, BN_CLICKED), 0);
        SetDlgItemTextA(dlg, IDC_MULTI_FILE_NAME, current->output.c_str());
        CheckDlgButton(dlg, IDC_MULTI_APPEND, BST_UNCHECKED);
        double start = benchSeconds();
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_MULTI_RUN, BN_CLICKED), 0);
        current->seconds = benchSeconds() - start;
        SendMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
    }
    void dialogStillOpen(HWND dlg, const char*) override { EndDialog(dlg, IDCANCEL); }
};
BenchObserver observer;

long fileSize(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    return GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ? (long)data.nFileSizeLow : -1;
}

// The best of the rounds over the first `count` sheets.
double timeRun(const std::vector<std::string>& sheets, size_t count, const char* filter, const std::string& output)
{
    std::vector<std::string> listed(sheets.begin(), sheets.begin() + count);
    double best = 1e9;
    for (int r = 0; r < kRounds; r++) {
        Run run{filter, output};
        current = &run;
        runMultipleSheetsDialog(nullptr, nullptr, &listed);
        if (fileSize(output) <= 0) {
            printf("the run wrote nothing\n");
            exit(1);
        }
        best = std::min(best, run.seconds);
    }
    return best;
}

}   // namespace

int main()
{
    BenchApplication app("many-sheets");
    loadSourceDirectory();
    setModalDialogObserver(&observer);
    const std::string& folder = app.folder();
    writeBenchFile(folder + "\\plain.flt", std::string("@gamesystem Benchland\r\n") + kFilterBody);
    writeBenchFile(folder + "\\sorted.flt",
                   std::string("@gamesystem Benchland\r\n@sortexp Strength\r\n") + kFilterBody);
    std::vector<std::string> sheets;
    for (int i = 0; i < 200; i++)
        sheets.push_back(writeBenchFile(folder + "\\sheet" + std::to_string(i) + ".chr", sheetText(i)));
    // Associated files are not looked for: each sheet is opened by the run alone.
    HKEY key = openSettingsKey();
    writeSettingInt(key, mainSettingsSection, "IncludeAssociatedFiles", 0);
    closeSettingsKey(key);

    const std::string output = folder + "\\out.txt";
    double plain20 = timeRun(sheets, 20, "plain.flt", output);
    double plain200 = timeRun(sheets, 200, "plain.flt", output);
    double sorted20 = timeRun(sheets, 20, "sorted.flt", output);
    double sorted200 = timeRun(sheets, 200, "sorted.flt", output);
    printf("20 sheets: %.3f s unsorted, %.3f s sorted\n", plain20, sorted20);
    printf("200 sheets: %.3f s unsorted, %.3f s sorted (%.0f ms a sheet)\n", plain200, sorted200,
           plain200 * 1000 / 200);
    printf("sorted over unsorted, 200 sheets: %.2f x\n", sorted200 / plain200);
    printf("output of 200 sheets: %ld bytes\n", fileSize(output));
    freeFileTypeCache();
    printf("many-sheets: %.2f x growth\n", sorted200 / sorted20);
    return 0;
}
