// The working copy the data sheet information sheet of the tabbed editor edits: the
// header values and lists of a macro data sheet, loaded from it and applied back.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "model/macrodatasheet.h"

struct MdsInfo {
    std::string gameSystemName;
    std::string title;
    std::string copyright;
    int level = 0;
    std::string help;
    std::string logo;
    std::vector<std::string> includes;
    // Each define a record of its own, so that list entries can carry it while the list
    // is changed around it.
    std::vector<std::unique_ptr<MdsDefine>> defines;
    std::vector<std::string> dataFiles;
    std::string localMacros;
    std::vector<std::string> windowNames;
};

MdsInfo loadMdsInfo(const MacroDataSheet& dataSheet);

// Takes the copy into the data sheet. Its macros are made again: the includes in order
// (for the copy's game system), stopping with none of them at the first that cannot be
// read, then the local macros; every macro call is linked again. The data sheets named
// are loaded into the game system.
void applyMdsInfo(const MdsInfo& info, MacroDataSheet& dataSheet);
