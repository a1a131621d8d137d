// The mouse in the print template editor: the drawing tools, and the four drags (create
// an object, resize one by a handle, move the selection, select by a rubber band) with
// their dotted outlines. The tool and the drag are shared by every editor window: only
// one window holds the mouse capture at a time.
#pragma once
#include <windows.h>

#include "model/printtemplate.h"

// Drag modes.
enum : int { DRAG_NONE = 0, DRAG_CREATE = 1, DRAG_RESIZE = 2, DRAG_MOVE = 3, DRAG_RUBBER_BAND = 4 };

// The current tool's object kind (0: the cursor, which selects) and its command; the
// tool that made the last object.
int currentToolKind();
int currentToolCommand();
int lastToolCommand();
int templateDragMode();
// Makes the tool current and presses its button on the editor's button bar.
void setEditorTool(int kind, int command);
// Shows the last drawing tool's button pressed (an editor opening).
void showCurrentTool();

// With Snap to Grid on, both coordinates down to a multiple of 4 pixels.
void snapToGrid(POINT* point);

// The window's mouse messages (presses, moves, releases, double clicks); true when
// handled, with the window procedure's answer in `result`.
bool handleTemplateMouse(HWND window, PrintTemplate* tmpl, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
// Ends a drag of that window without doing it (the window going away).
void cancelTemplateDrag(HWND window);

// The tool commands, and whether each tool is current (its check mark).
void cursorToolCommand(HWND window);
void rectangleToolCommand(HWND window);
void roundRectToolCommand(HWND window);
void ellipseToolCommand(HWND window);
void lineToolCommand(HWND window);
void hLineToolCommand(HWND window);
void vLineToolCommand(HWND window);
void textToolCommand(HWND window);
void textBoxToolCommand(HWND window);
bool isCursorToolCommand(HWND window);
bool isRectangleToolCommand(HWND window);
bool isRoundRectToolCommand(HWND window);
bool isEllipseToolCommand(HWND window);
bool isLineToolCommand(HWND window);
bool isHLineToolCommand(HWND window);
bool isVLineToolCommand(HWND window);
bool isTextToolCommand(HWND window);
bool isTextBoxToolCommand(HWND window);
// Snap to Grid, kept in the program's settings.
void snapToGridCommand(HWND window);
bool snapToGridOn(HWND window);
// Show Rulers: turned off, the ruler goes; turned on, the first selected text gets one.
void showRulersCommand(HWND window);
bool showRulersOn(HWND window);
