// The application's web pages: string-table texts that are either web addresses or
// pages installed under the source directory.
#pragma once
#include <windows.h>

// Opens the page of string-table text `id`. A text beginning with "http://" goes to the
// shell; any other text is a path under the source directory, opened only when a program
// is associated with it. No text: "Online support was not installed in this version of
// the application."; a page the shell cannot open: "The web page cannot be found.".
void openWebPage(HWND window, UINT id);
// The online support page.
void openOnlineSupport(HWND window);
