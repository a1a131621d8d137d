/*
 * Finds the name of the macro being edited and opens its topic in the help, returning silently
 * when the data sheet, element, name or help file is missing.
 */
#include <string>

#include "model/macroargtype.h"
#include "model/macrodatasheet.h"
#include "services/appstate.h"
#include "windows/datasheets/macroargdialogs.h"
#include "windows/frame/helpdispatch.h"

void showArgTypeMacroHelp(HWND, const ArgType& type)
{
    std::string name;
    if (!type.dataSheet || !type.element || !type.element->getMacroName(name) || type.dataSheet->help.empty())
        return;
    findHelpTopic(appState.frameWindow, nullptr, type.dataSheet->help.c_str(), type.dataSheet->gameSystemName.c_str(),
                  "Macro", name.c_str());
}
