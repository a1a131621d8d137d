// Shows one of the print template editor's object dialogs, filled as for a sample object,
// for looking at it on a screen:
//   showtemplateobjects.exe NAME
// NAME: object, text, roundrect, pictureref, celllines, fontface, fontsize, linewidth,
// polygon. The dialog has no owner and the frame is hidden, so that it is drawn on its own.
#include <windows.h>

#include <cstring>
#include <string>

#include "services/appstate.h"
#include "windows/frame/startup.h"
#include "windows/frame/wiring.h"
#include "windows/templates/templateobjectdialogs.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int show)
{
    wireProgram();
    if (!startApplication(instance, "", show))
        return 0;
    // Wine draws a window lying inside another black: the dialog shows alone.
    ShowWindow(appState.frameWindow, SW_HIDE);
    appPreferences.measure = 1;
    std::string name = commandLine ? commandLine : "";
    PrintTemplate* tmpl = newPrintTemplate();
    tmpl->pixelsPerInchX = tmpl->pixelsPerInchY = 96;
    TemplateObject* object = newTemplateObject(tmpl, name == "text"         ? TOBJ_TEXT
                                                     : name == "roundrect"  ? TOBJ_ROUNDRECT
                                                     : name == "pictureref" ? TOBJ_PICTURE_REF
                                                                            : TOBJ_METAFILE);
    object->twipsRect = {1440, 720, 4320, 2160};
    object->text = "Crew of the Glasswater\r\nCaptain and mates";
    object->reference = "Main:Portrait";
    object->defaultFile = "crest.png";
    object->refKind = 1;
    object->mapMode = MM_TWIPS;
    object->extentX = 2880;
    object->extentY = 1440;
    EditObjectData data{1440, 720, 4320, 2160, tmpl, object};
    if (name == "object" || name == "text")
        runEditObjectDialog(nullptr, data);
    else if (name == "roundrect")
        runEditRoundRectDialog(nullptr, data);
    else if (name == "pictureref")
        runPictureRefDialog(nullptr, object);
    else if (name == "celllines") {
        DWORD flags = 4u << 3 | 3u << 11;
        runCellLinesDialog(nullptr, &flags);
    } else if (name == "fontface") {
        TextProperties props{};
        strcpy(props.faceName, "Arial");
        runFontFaceDialog(nullptr, &props);
    } else if (name == "fontsize" || name == "linewidth") {
        double value = 0;
        askOtherSize(nullptr, name == "fontsize" ? "FontSizeDlg" : "LineThicknessDlg", 13.5, 3, 127, &value);
    } else if (name == "polygon") {
        int sides = 6, rotation = -45;
        runPolygonInfoDialog(nullptr, &sides, &rotation);
    }
    freeTemplateObject(nullptr, object);
    freePrintTemplate(tmpl);
    return 0;
}
