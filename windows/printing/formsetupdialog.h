// The form setup: the "FormSetup" dialog shown before a print template that asks for
// margins is printed; it keeps the margins and orientation of each template in the
// settings section "Printing\Forms\<form name>".
#pragma once
#include <windows.h>

#include <string>

class PrintJob;

// "Printing\Forms\<the job's form name>", or empty when the job has none.
std::string formSettingsSection(const PrintJob& job);

// Runs "FormSetup" over the job. With a form name the job's margins and landscape flag
// are first read from its section. OK with four readable margins makes them the job's
// (twips) with the landscape flag, writes them to the section when there is a form
// name, and returns IDOK; an unreadable margin keeps the dialog open with the job
// unchanged. IDCANCEL cancels the print.
INT_PTR runFormSetupDialog(HWND owner, PrintJob& job);
