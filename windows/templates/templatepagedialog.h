// A print template's pages in the editor: the page information dialog ("EditPageDlg":
// name, kind, the expression of optional and continuation pages and the background
// page), adding a page, and keeping the other pages' references to a background page
// in step when it is renamed, changes kind or goes.
#pragma once
#include <windows.h>

#include "model/printtemplate.h"

// Page kinds by index, as the dialog lists them.
inline constexpr const char* kPageKindNames[] = {"Normal", "Continuation", "Optional", "Background"};
// The most pages the page list adds.
inline constexpr int kMaxTemplatePages = 50;

// Runs "EditPageDlg" on the page; true on OK, the page then holding what was entered.
// A name another page has, or a background page of the page's own name, keeps the
// dialog open with a message.
bool runEditPageDialog(HWND owner, TemplatePage* page);

// For every other page drawn over this one (its background name equals the page's,
// without regard to case) asks once, then renames those references to `newName` or,
// `removing`, removes them. `message` leads the question (null: the usual one). False
// when the user declined; true without a question when no page refers to it.
bool updateBackgroundReferences(HWND owner, PrintTemplate* tmpl, TemplatePage* page, const char* newName, bool removing,
                                const char* message);

// Makes a page named "Page <index + 1>" (or "Page <index>-<n>" when that is taken), runs
// "EditPageDlg" on it and, on OK, inserts it at the index; the page that was current
// stays current. True when a page was inserted.
bool addTemplatePage(HWND owner, PrintTemplate* tmpl, int index);

// "EditPageDlg" on the current page; on OK the window is repainted and retitled and the
// template marked modified.
void editCurrentPage(HWND window, PrintTemplate* tmpl);
