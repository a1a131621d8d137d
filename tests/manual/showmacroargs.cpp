// Shows the choice dialogs of declared macro argument types, for looking at them on a
// screen:
//   showmacroargs.exe            Choose Values over choices, with typing
//   showmacroargs.exe choose     Choose Value
//   showmacroargs.exe typed      Choose Values without choices
#include <windows.h>

#include <cstring>
#include <string>

#include "model/macroargtype.h"
#include "windows/frame/wiring.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int)
{
    wireProgram();
    std::string value;
    if (strstr(commandLine, "choose")) {
        ChooseArgType type;
        type.title = "Armour";
        type.prompt = "The armour the item gives its wearer.";
        parseArgTypeChoices(&type, "Leather|Chain|Plate|Padded|*", type.choices, type.freeEntry);
        value = "Chain";
        return type.chooseValue(nullptr, nullptr, value, nullptr, nullptr);
    }
    ListArgType type;
    type.title = "Weapons";
    type.prompt = "The weapons a member of this calling may carry.";
    type.terminator = "; ";
    parseArgTypeChoices(&type, strstr(commandLine, "typed") ? "*" : "Sword|Axe|Mace|Bow|Sling|*", type.choices,
                        type.freeEntry);
    value = "Axe; Bow";
    return type.chooseValue(nullptr, nullptr, value, nullptr, nullptr);
}
