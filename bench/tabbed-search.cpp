// Search Again of the tabbed data sheet editor: through 20,000 elements (calls of 300
// macros with three arguments, comments, text lines and options in folders of 5,000
// rows) from the first element to the one hit at the very end, with plain text and with a regular expression, against a
// plain loop calling the same matcher over the same cell texts. Then Replace All with 100 and with 1,000 hits. Last
// line "tabbed-search: R x plain scan" (the slower search over its plain loop).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/benchapp.h"
#include "bench/benchclock.h"
#include "lang/regex.h"
#include "lang/textmatch.h"
#include "model/gamesystem.h"
#include "model/macrodatasheet.h"
#include "model/mdssearch.h"
#include "model/tokenfile.h"
#include "services/messages.h"
#include "windows/frame/wiring.h"

namespace {

const int kElements = 20000;
const int kRowsPerFolder = 5000;
const int kMacros = 300;

// `hits` rows (spread evenly, the last one last) hold "Needle".
std::string makeFile(int hits)
{
    std::string text = benchMacroSheetHead("Bench", kMacros);
    char line[256];
    int every = hits > 0 ? kElements / hits : kElements + 1;
    for (int row = 0; row < kElements; row++) {
        if (row % kRowsPerFolder == 0) {
            if (row)
                text += "\tend\r\n";
            snprintf(line, sizeof line, "cat \"Folder %d\"\r\n", row / kRowsPerFolder);
            text += line;
        }
        bool hit = hits > 0 && (row + 1) % every == 0;
        const char* word = hit ? "Needle" : "thread";
        switch (row % 10) {
        case 7: snprintf(line, sizeof line, "\tcomment \"Row %d of the %s bench\"\r\n", row, word); break;
        case 8: snprintf(line, sizeof line, "\ttextline kept line %d, %s\r\n", row, word); break;
        default:
            snprintf(line, sizeof line, "\t$$gear%d\tItem %d\t%d\tA fine %s, row %d\r\n", row % kMacros, row, row % 50,
                     word, row);
        }
        text += line;
    }
    return text + "\tend\r\nend\r\n";
}

bool readDocument(MacroDataSheet& ds, const std::string& text)
{
    MemorySheetFile in(text);
    Sheet* c = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
    c->io.handle = sheetFileObjectHandle;
    c->io.fileObject = &in;
    int ok = ds.read(c, false);
    freeDefineValueList(c->defines);
    free(c);
    return ok == 1;
}

// Every cell's text in document order, as the search visits them.
void collectCells(MdsElement* element, std::vector<std::string>& cells)
{
    std::string name;
    element->getName(name);
    cells.push_back(name);
    if (element->isMacroCall())
        for (const std::string& argument : static_cast<MdsMacroCall*>(element)->arguments)
            cells.push_back(argument);
    if (element->isFolder())
        for (MdsElement* child : static_cast<MdsFolder*>(element)->children)
            collectCells(child, cells);
}

template <class F>
double best(F run, int passes = 5)
{
    double fastest = 1e9;
    for (int i = 0; i < passes; i++) {
        double start = benchSeconds();
        run();
        fastest = std::min(fastest, benchSeconds() - start);
    }
    return fastest;
}

// The same matcher over the same texts, stopping at the first hit.
int plainLoop(const std::vector<std::string>& cells, const char* pattern, bool ignoreCase, Regex* compiled)
{
    for (size_t i = 0; i < cells.size(); i++) {
        int position = 0, length = 0;
        if (matchText(pattern, cells[i].c_str(), &position, &length, ignoreCase, compiled != nullptr, compiled,
                      nullptr))
            return (int)i;
    }
    return -1;
}

void noteChanged(void*, MdsElement*) {}

}   // namespace

int main()
{
    wireProgram();
    messagesSuppressed = 1;
    MacroDataSheet ds;
    if (!readDocument(ds, makeFile(1))) {
        printf("the bench file could not be read\n");
        return 1;
    }
    std::vector<std::string> cells;
    for (MdsElement* element : ds.elements)
        collectCells(element, cells);
    MdsElement* first = ds.elements.front();

    auto searchAgain = [&](const char* text, bool regex) {
        MdsSearch search;
        search.findText = text;
        search.ignoreCase = false;
        search.regularExpression = regex;
        bool error = false;
        return findNext(ds, search, first, 0, false, first, 0, error);
    };
    MdsElement* found = nullptr;
    double plainSearch = best([&] { found = searchAgain("Needle", false); });
    bool plainFound = found != nullptr;
    double regexSearch = best([&] { found = searchAgain("Ne+dle", true); });
    bool regexFound = found != nullptr;
    int at = -1;
    double plainScan = best([&] { at = plainLoop(cells, "Needle", false, nullptr); });
    Regex regex("Ne+dle");
    double regexScan = best([&] { at = plainLoop(cells, "Ne+dle", false, &regex); });

    // Replace All alone, without reading the file each time.
    auto replaceOnly = [&](int hits, int& replaced) {
        double fastest = 1e9;
        for (int pass = 0; pass < 3; pass++) {
            MacroDataSheet doc;
            readDocument(doc, makeFile(hits));
            MdsSearch search;
            search.findText = "Needle";
            search.replaceText = "Pin";
            bool error = false;
            double start = benchSeconds();
            replaced = replaceAllIn(doc, search, doc.elements.front(), 0, error, noteChanged, nullptr);
            fastest = std::min(fastest, benchSeconds() - start);
        }
        return fastest;
    };
    int replaced100 = 0, replaced1000 = 0;
    double replace100 = replaceOnly(100, replaced100);
    double replace1000 = replaceOnly(1000, replaced1000);

    printf(
        "%zu cells; Search Again plain %.2f ms (found %d), regular expression %.2f ms (found %d); plain loop "
        "%.2f ms, with the expression %.2f ms (cell %d)\n",
        cells.size(), plainSearch * 1000, plainFound, regexSearch * 1000, regexFound, plainScan * 1000,
        regexScan * 1000, at);
    printf("Replace All: %d replacements %.2f ms, %d replacements %.2f ms (%.1f x)\n", replaced100, replace100 * 1000,
           replaced1000, replace1000 * 1000, replace1000 / replace100);
    printf("tabbed-search: %.2f x plain scan\n", std::max(plainSearch / plainScan, regexSearch / regexScan));
    return 0;
}
