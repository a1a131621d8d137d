#include "model/mdstext.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "model/gamesystem.h"
#include "model/tokenfile.h"

namespace {

// A zero-filled I/O record over a text in memory, freed with what reading left in it.
class MemoryContext {
public:
    explicit MemoryContext(MemorySheetFile& file) : context_(static_cast<Sheet*>(calloc(1, sizeof(Sheet))))
    {
        if (!context_)
            throw kMdsNoMemory;
        context_->io.handle = sheetFileObjectHandle;
        context_->io.fileObject = &file;
    }
    ~MemoryContext()
    {
        freeDefineValueList(context_->defines);
        free(context_);
    }
    MemoryContext(const MemoryContext&) = delete;
    MemoryContext& operator=(const MemoryContext&) = delete;
    Sheet* get() const { return context_; }

private:
    Sheet* context_;
};

void collectLines(MdsElement& element, std::vector<std::pair<MdsElement*, int>>& lines)
{
    lines.push_back({&element, element.line});
    if (element.isFolder())
        for (MdsElement* child : static_cast<MdsFolder&>(element).children)
            collectLines(*child, lines);
}

}   // namespace

std::string mdsElementText(MacroDataSheet& dataSheet, MdsElement& element)
{
    // Writing records each element's line in the text; Go to Line goes by the file's.
    std::vector<std::pair<MdsElement*, int>> lines;
    collectLines(element, lines);
    struct Restore {
        std::vector<std::pair<MdsElement*, int>>& lines;
        ~Restore()
        {
            for (auto& [e, line] : lines)
                e->line = line;
        }
    } restore{lines};
    MemorySheetFile file;
    MemoryContext context(file);
    element.write(&dataSheet, context.get());
    if (flushSheetWriteBuffer(context.get()))
        throw kMdsWriteError;
    return file.data();
}

void readMdsFolderBody(MacroDataSheet& dataSheet, const std::string& text, MdsFolder& folder)
{
    PreprocessorOff off;   // the text is read raw, as the file reader reads it
    MemorySheetFile file(text);
    MemoryContext context(file);
    folder.readItems(&dataSheet, context.get());
}
