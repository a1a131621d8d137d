#include "model/mdsmerge.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "model/gamesystem.h"
#include "model/tokenfile.h"

namespace {

// A zero-filled I/O record over a text in memory.
struct MemoryContext {
    explicit MemoryContext(MemorySheetFile& file) : context(static_cast<Sheet*>(calloc(1, sizeof(Sheet))))
    {
        if (context) {
            context->io.handle = sheetFileObjectHandle;
            context->io.fileObject = &file;
        }
    }
    ~MemoryContext()
    {
        if (context) {
            freeDefineValueList(context->defines);
            free(context);
        }
    }
    MemoryContext(const MemoryContext&) = delete;
    MemoryContext& operator=(const MemoryContext&) = delete;
    Sheet* context;
};

// The data sheet read again from what its writer makes of it.
bool copyDataSheet(MacroDataSheet& source, MacroDataSheet& copy)
{
    MemorySheetFile written;
    {
        MemoryContext out(written);
        if (!out.context || !source.write(out.context))
            return false;
    }
    MemorySheetFile text(written.data());
    MemoryContext in(text);
    copy.window = source.window;
    copy.path = source.path;
    return in.context && copy.read(in.context, false);
}

// Options name the data sheet they were read into.
void adoptOptions(MdsElement* element, MacroDataSheet* owner)
{
    if (element->kind == kMdsOption)
        static_cast<MdsOption*>(element)->editor = owner;
    if (element->isFolder())
        for (MdsElement* child : static_cast<MdsFolder*>(element)->children)
            adoptOptions(child, owner);
}

// Exchanges everything the file holds between the two; the window and path stay.
void swapContent(MacroDataSheet& a, MacroDataSheet& b)
{
    std::swap(a.gameSystemName, b.gameSystemName);
    std::swap(a.gameSystem, b.gameSystem);
    std::swap(a.uc, b.uc);
    std::swap(a.title, b.title);
    std::swap(a.version, b.version);
    std::swap(a.level, b.level);
    std::swap(a.copyright, b.copyright);
    std::swap(a.help, b.help);
    std::swap(a.logo, b.logo);
    std::swap(a.dataFiles, b.dataFiles);
    std::swap(a.pageInfo, b.pageInfo);
    std::swap(a.windowNames, b.windowNames);
    std::swap(a.defines, b.defines);
    std::swap(a.includes, b.includes);
    std::swap(a.localMacros, b.localMacros);
    std::swap(a.defineValues, b.defineValues);
    std::swap(a.dynamicOptions, b.dynamicOptions);
    std::swap(a.options, b.options);
    std::swap(a.elements, b.elements);
    // A plain record that may be copied (model/macroinput.h).
    MacroInput input;
    memcpy(&input, &a.macroInput, sizeof input);
    memcpy(&a.macroInput, &b.macroInput, sizeof input);
    memcpy(&b.macroInput, &input, sizeof input);
    std::swap(a.mergedGameSystemName, b.mergedGameSystemName);
    std::swap(a.mergedLevel, b.mergedLevel);
}

}   // namespace

int mergeMacroDataSheetFile(MacroDataSheet& dataSheet, const char* path, MacroDataSheet& replaced)
{
    replaced.clear();
    if (!copyDataSheet(dataSheet, replaced))
        return 0;
    if (!readMacroDataSheetFile(replaced, path, true))
        return 0;
    // The merged copy becomes the content; the former content is the caller's to free.
    swapContent(dataSheet, replaced);
    for (MdsElement* element : dataSheet.elements) {
        element->parent = nullptr;
        adoptOptions(element, &dataSheet);
    }
    return 1;
}
