// The fuzz driver's reader of macro data sheets, apart from the readers whose headers
// it could not share a file with.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "model/gamesystem.h"
#include "model/macrodatasheet.h"
#include "model/mdstext.h"
#include "model/tokenfile.h"

// The whole file, from the driver (fuzz/fuzzreaders.cpp).
std::string readFile(const std::string& path);

// Read, merged into itself, validated, written and the written text read back.
void readMacroDataSheet(const std::string& path)
{
    MacroDataSheet dataSheet;
    dataSheet.path = path;
    if (!readMacroDataSheetFile(dataSheet, path.c_str(), false))
        return;
    readMacroDataSheetFile(dataSheet, path.c_str(), true);
    std::vector<MdsError> errors;
    dataSheet.validate(errors);
    int nearest = 0;
    dataSheet.findLine(3, nearest);
    Sheet* context = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
    if (!context)
        return;
    MemorySheetFile written;
    context->io.handle = sheetFileObjectHandle;
    context->io.fileObject = &written;
    int wrote = dataSheet.write(context);
    memset(context, 0, sizeof(Sheet));
    MemorySheetFile again(written.data());
    context->io.handle = sheetFileObjectHandle;
    context->io.fileObject = &again;
    if (wrote) {
        MacroDataSheet copy;
        copy.read(context, false);
    }
    freeDefineValueList(context->defines);
    free(context);
}

// Text pasted into the tabbed editor, read as a folder's body in a data sheet that knows
// the sample's macros, and each element read written back as the clipboard text.
void readPastedMacroText(const std::string& path)
{
    std::string bytes = readFile(path);
    MacroDataSheet dataSheet;
    dataSheet.readMacroString("$$macro tool(name, cost){{item \"$(name)\" cost $(cost) end}}");
    MdsCategory body("", 0);
    try {
        readMdsFolderBody(dataSheet, bytes, body);
    } catch (IOException) {
    }
    for (MdsElement* element : body.children) {
        try {
            mdsElementText(dataSheet, *element);
        } catch (IOException) {
        }
    }
}
