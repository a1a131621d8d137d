// Resource ids of Runewright.exe, shared by runewright.rc and the code.
#pragma once

// String table: program-wide texts.
#define IDS_EXPRESSION_ERROR 15     // "Expression error: %s (%s)"
#define IDS_RENAME_TEMP_FAILED 22   // "Unable to rename temporary file %s to %s."
#define IDS_INTERNAL_ERROR 28       // internal inconsistency report
#define IDS_NO_MEMORY 33            // "Insufficient memory."
#define IDS_NO_DIALOGS 32           // a character sheet file without dialogs
#define IDI_APP 1                   // the application's and the frame's icon
#define IDS_APP_TITLE 45            // "Runewright", the frame's title
#define IDS_HELP_FILE 46            // "Runewright.hlp", the main help file
#define IDS_SETTINGS_FILE 47        // "Runewright.ini", the settings file beside the program
#define IDS_CLASS_NAME 48           // frame window class and main settings section
// Macro preprocessor.
#define IDS_MACRO_PREMATURE_END 62     // "Premature end in macro '%s' (line %d)"
#define IDS_MACRO_DUPLICATE 63         // "Duplicate definition of macro '%s' (line %d)"
#define IDS_MACRO_SYNTAX 64            // "Macro syntax error in '%s' (line %d)"
#define IDS_MACRO_ARG_SYNTAX 65        // "Macro argument syntax error in '%s' (line %d)"
#define IDS_MACRO_UNKNOWN_ARG 66       // "Unknown macro argument in '%s': %s (line %d)"
#define IDS_MACRO_UNDEFINED 67         // "Undefined macro: '%s' (line %d)"
#define IDS_MACRO_ARG_COUNT 68         // "Incorrect number of arguments for macro '%s' (line %d)"
#define IDS_MACRO_IF_NESTING 70        // "Maximum $$if nesting level exceeded in '%s' (line %d)"
#define IDS_MACRO_ENDIF_MISSING 71     // "$$Endif missing in macro '%s' (line %d)"
#define IDS_MACRO_ENDIF_UNMATCHED 72   // "$$Endif found without matching $if... in '%s' (line %d)"
#define IDS_MACRO_ELSE_UNMATCHED 73    // "$$Else found without matching $$if... in '%s' (line %d)"
#define IDS_MACRO_NO_OPEN_BRACES 74    // "Missing opening {{ for body of macro '%s' (line %d)"
#define IDS_MACRO_INCLUDE_NESTED 76    // "Include files may not be nested (line %d)"
#define IDS_MACRO_INCLUDE_OPEN 77      // "Unable to open include file '%s' (line %d)"
// Item adjustments and value checks.
#define IDS_ADJ_EXPRESSION_ERROR 13   // "Error in adjustment expression (%s)"
#define IDS_ADJ_LIST_ERROR 14         // "Error in adjustment list (item: %s)."
#define IDS_VALUE_NOT_ALLOWED 17      // "%s: The value '%s' is not allowed."
#define IDS_CANT_DEFINE_VARIABLE 20   // "Can't define variable %s"
// Data sheets.
#define IDS_CANT_OPEN_CHARSHEET 21   // "Can't open character sheet %s."
#define IDS_BAD_OPTION_VALUE 79      // "Value not allowed."
// Character sheet files.
#define IDS_WRITE_ERROR 26           // "Error writing file %s"
#define IDS_DISK_FULL 34             // "No disk space to write file %s"
#define IDS_SHEET_LEVEL_LOWER 268    // sheet level below its game system's
#define IDS_SHEET_LEVEL_HIGHER 275   // sheet level above its game system's
#define IDS_REGEX_ERROR 260          // "Regular expression error: %s"
#define IDS_VERSION 512              // release number shown in the about box

// ShowMessageDlg controls.
#define IDC_MESSAGE_TEXT 100
#define IDC_MESSAGE_ICON 101
#define IDC_HELP_BUTTON 99

// OpenFileExtension: the panel added to the open and save dialogs.
#define IDC_FILEDLG_STANDARD 1119   // where the common dialog puts its own controls (stc32)
#define IDC_ADD_TO_FAVORITES 101
#define IDC_GOTO_FAVORITES 103
#define IDC_GOTO_DOCUMENTS 104
// Icons shown on the panel's buttons.
#define IDI_FILEDLG_DOCUMENTS 102
#define IDI_FILEDLG_FAVORITES 103
#define IDI_FILEDLG_ADD_FAVORITE 104

// readDataSheetDlg: the progress window shown while a data sheet is read.
#define IDC_DATASHEET_COPYRIGHT 102
#define IDC_DATASHEET_TITLE 103
#define IDC_DATASHEET_LOGO 104

// Item edit dialogs: the field of an item's (or a sublist's) base cost.
#define IDC_ITEM_COST 103

// List windows ("KTXlistClass"): the owner-drawn list box of the rows.
#define IDC_LIST_ROWS 99

// UserProgress: the progress window a script shows (Help is IDC_HELP_BUTTON).
#define IDC_PROGRESS_TEXT 100
#define IDC_PROGRESS_PAUSE 101
#define IDC_PROGRESS_CONTINUE 102

// listSummaryDlg: a list's items counted by category (OK is IDOK, Help IDC_HELP_BUTTON).
#define IDC_LISTSUMMARY_ROWS 101     // one row per category, then the items in none
#define IDC_LISTSUMMARY_COUNTS 102   // "%d items in %d categories"
#define IDC_LISTSUMMARY_LISTS 103    // the lists the summary can show

// TestBaseDialog: a template only the tests open, for the dialog base class and the
// control classes (Help is IDC_HELP_BUTTON).
#define IDC_TESTDLG_NAME 1001
#define IDC_TESTDLG_FLAG 1002
#define IDC_TESTDLG_LIST 1003
#define IDC_TESTDLG_CENTRE 1004

// TestPageOne, TestPageTwo: property pages only the tests and tests/manual open, for the
// property sheet and the single-page dialog.
#define IDC_TESTPAGE_NAME 1101     // TestPageOne: a text
#define IDC_TESTPAGE_FLAG 1102     // TestPageOne: a check box
#define IDC_TESTPAGE_NUMBER 1103   // TestPageTwo: a number from 0 to 99

// tipWindow: the Tips window (Close is IDCANCEL, Help IDC_HELP_BUTTON).
#define IDC_TIP_TEXT 100
#define IDC_TIP_SHOW_AT_STARTUP 101
#define IDC_TIP_HELP_CONTENTS 102
#define IDC_TIP_TUTORIAL 103

// DIEROLLERDLG: the die roller (Roll is IDOK, Close IDCANCEL, Help IDC_HELP_BUTTON).
#define IDI_DIE_ROLLER 14   // the icon of its window class
#define IDC_DIEROLLER_DELETE 102
#define IDC_DIEROLLER_SPEC 104
#define IDC_DIEROLLER_COPY 105
#define IDC_DIEROLLER_RESULT 106
#define IDC_DIEROLLER_DISPLAY 107
#define IDC_DIEROLLER_OPTIONS 108
#define IDC_DIEROLLER_QUICK_FIRST 111   // the ten quick buttons, 111 to 120
#define IDC_DIEROLLER_QUICK_LAST 120
// DIEROLLEROPTIONS: the die roller's options (OK, Cancel, Help IDC_HELP_BUTTON).
#define IDC_DIEOPT_SHOW_ROLLS 100
#define IDC_DIEOPT_SHOW_BODY 101
#define IDC_DIEOPT_DRAW_PIPS 102
#define IDC_DIEOPT_USE_BITMAPS 103
#define IDC_DIEOPT_FONT_SIZE 104
#define IDC_DIEOPT_DRAW_DICE 105
#define IDC_DIEOPT_ALWAYS_ON_TOP 106
#define IDC_DIEOPT_PLAY_SOUNDS 107
// Tip texts (resource type "TIP"), one per kind of window.
#define IDT_TIP_NOTES 1
#define IDT_TIP_GENERAL 2   // no window active: the general context
#define IDT_TIP_LIST 3
#define IDT_TIP_SHEET_DIALOG 4   // a format: "%s" takes the sheet's list names
#define IDT_TIP_SHEET_INFO 5
#define IDT_TIP_DIALOG_EDITOR 6
#define IDT_TIP_DATASHEET_SUBLISTS 7
#define IDT_TIP_PRINT_TEMPLATE 8
#define IDT_TIP_DATASHEET_CATEGORIES 9

// Menu commands. The frame's menu KTX and its accelerator tables use these; the string
// table holds each command's status-bar help text under the same number.
#define IDM_FILE_NEW 1041
#define IDM_FILE_OPEN 1042
#define IDM_FILE_SAVE 1043
#define IDM_FILE_EXIT 1045
#define IDM_FILE_CLOSE 1048
#define IDM_LOAD_DATASHEET 1050
#define IDM_PRINT_TEMPLATE 1056
#define IDM_PRINT_PREVIEW_TEMPLATE 1057
#define IDM_UNLOAD_ALL_DATASHEETS 1059
#define IDM_RECENT_FILES 1061
#define IDM_RECENT_FILE_FIRST 1062   // to 1069, one per recent file
#define IDM_RECENT_FILE_LAST 1069
#define IDM_UPDATE_SHEETS 1072
#define IDM_RELOAD_ALL_DATASHEETS 1073
#define IDM_SAVE_ALL 1076
#define IDM_PRINT_AUXILIARY 1079
#define IDM_UNDO 1080
#define IDM_CUT 1081
#define IDM_COPY 1082
#define IDM_PASTE 1083
#define IDM_CLEAR 1084
#define IDM_SELECT_ITEM 1101
#define IDM_CHECK_REQUIREMENTS 1109
#define IDM_ADD_ONE 1115
#define IDM_SUBTRACT_ONE 1116
#define IDM_MOVE_UP 1118
#define IDM_MOVE_DOWN 1119
#define IDM_HELP_CONTENTS 1290
#define IDM_HELP 1292
#define IDM_HELP_GAME_SYSTEM 1293
#define IDM_HELP_GAME_SYSTEM_CONTENTS 1296
#define IDM_HELP_TUTORIAL 1297
#define IDM_HELP_KEYWORD 1298
#define IDM_ONLINE_SUPPORT 1299
#define IDM_NAME_FINDER 1300
#define IDM_DIE_ROLLER 1302
#define IDM_PREFERENCES 1303
#define IDM_SHOW_TIPS 1305
#define IDM_FILTER_SHEETS 1306
#define IDM_GAME_SYSTEM_PREFERENCES 1307
#define IDM_SELECTION_RULES 1310
#define IDM_SHOW_SHORTCUTS 1312
#define IDM_BUTTON_BAR 1313
#define IDM_STATUS_BAR 1314
#define IDM_PICTURE_LIBRARY 1315
#define IDM_MODIFY_DIALOG_FIELDS 1413
#define IDM_CASCADE 1570
#define IDM_ARRANGE_ICONS 1572
#define IDM_CLOSE_ALL 1573
#define IDM_DEBUGGER 1578
#define IDM_CHECK_UPDATES 2200
#define IDM_SUPPLEMENT_CONTENTS 3200
#define IDM_FIRST_MDI_CHILD 15000   // the MDI client's window list starts here
// Shared status-bar texts.
#define IDS_STATUS_DEFAULT 59         // "Press F1 for help."
#define IDS_STATUS_DATA_DIALOG 1700   // every dialog entry of a sheet's Data menu
#define IDS_STATUS_DATA_LIST 1800     // every list entry
#define IDS_STATUS_LIST_FORMAT 2000   // every list display format
#define IDS_STATUS_SCRIPT 10000       // every script menu entry
#define IDS_STATUS_WINDOW 15000       // every entry of the window list
#define IDS_UPDATES_PAGE 520          // web page of Check for Updates
#define IDS_ONLINE_SUPPORT_PAGE 515   // web page of Online Support
#define IDS_OPEN_TITLE 36             // "Open", the File Open dialog's title
#define IDS_OPEN_FILTER 157           // File Open: every kind the program opens, as one filter entry
#define IDS_OPEN_FILTER_KINDS 158     // File Open: then one entry per kind ("Text File" forces text)
#define IDS_WEB_PAGE_NOT_FOUND 274    // "The web page cannot be found." and where to look instead

// LoadDataSheetDlg: the Load Data Sheet dialog (Close is IDCANCEL, Help IDC_HELP_BUTTON).
#define IDC_LOADDS_FILES 101           // data sheet files not loaded
#define IDC_LOADDS_LOADED 102          // loaded data sheets
#define IDC_LOADDS_LOAD_NOW 103        // "&Load Now >>"
#define IDC_LOADDS_UNLOAD_NOW 104      // "<< &Unload Now"
#define IDC_LOADDS_ALWAYS 105          // the always-loaded list
#define IDC_LOADDS_REMOVE 106          // "&Remove"
#define IDC_LOADDS_FILE_ALWAYS 107     // "Load Al&ways" under the files
#define IDC_LOADDS_LOADED_ALWAYS 108   // "Load Alwa&ys" under the loaded ones
#define IDC_LOADDS_GAME_SYSTEM 109     // "&Game System:" combo box
#define IDC_LOADDS_FILE_DESC 110       // description of the selected file
#define IDC_LOADDS_LOADED_DESC 111     // description of the selected loaded data sheet
#define IDS_CANT_OPEN_DATASHEET 264    // "Cannot open data sheet '%s'."

// PreferencesDlg: the Preferences dialog (Help is IDC_HELP_BUTTON).
#define IDC_PREFS_SHOW_CATEGORIES 101
#define IDC_PREFS_SHOW_NAMES_ONLY 102
#define IDC_PREFS_CHECK_REQ 103
#define IDC_PREFS_DISALLOW 104
#define IDC_PREFS_MAKE_BACKUPS 105
#define IDC_PREFS_EDITOR 106
#define IDC_PREFS_BUTTON_BAR 107
#define IDC_PREFS_STATUS_BAR 108
#define IDC_PREFS_HOURGLASS 109
#define IDC_PREFS_ASK_FILTERS 110
#define IDC_PREFS_SET_COLOR 111
#define IDC_PREFS_USE_COLOR 112
#define IDC_PREFS_MEASURE 113
#define IDC_PREFS_BINARY 115
#define IDC_PREFS_EDIT_OPTIONS 116
#define IDC_PREFS_FRACTIONS 117
#define IDC_PREFS_RULE_LINES 118
#define IDC_PREFS_SOURCE_BROWSE 119
#define IDC_PREFS_SOURCE 120
#define IDC_PREFS_NO_BAD_VALUE 121
#define IDC_PREFS_CONFIRM_DELETIONS 122
#define IDC_PREFS_DELAY 123
#define IDC_PREFS_EDITOR_BROWSE 124
#define IDC_PREFS_ZOOM 125
#define IDC_PREFS_IGNORE_ARTICLES 126
#define IDC_PREFS_ARTICLES 127

// Commands of the dialog editor's and the print-template editor's button bars.
#define IDM_PT_CURSOR_TOOL 1120
#define IDM_PT_RECTANGLE 1121
#define IDM_PT_ROUNDED_RECTANGLE 1122
#define IDM_PT_ELLIPSE 1123
#define IDM_PT_LINE 1124
#define IDM_PT_HORIZONTAL_LINE 1125
#define IDM_PT_VERTICAL_LINE 1126
#define IDM_PT_TEXT_LABEL 1127
#define IDM_PT_TEXT_EXPANDED 1128
#define IDM_PT_PICTURE 1129
#define IDM_PT_BITMAP_FILE 1130
#define IDM_PT_POLYGON 1131
#define IDM_ALIGN_LEFT 1370
#define IDM_ALIGN_RIGHT 1371
#define IDM_ALIGN_TOP 1372
#define IDM_ALIGN_BOTTOM 1373
#define IDM_CENTER_VERTICALLY 1374
#define IDM_CENTER_HORIZONTALLY 1375
#define IDM_SIZE_SHORTEST 1377
#define IDM_SIZE_TALLEST 1378
#define IDM_SIZE_NARROWEST 1379
#define IDM_SIZE_WIDEST 1380
#define IDM_DISTRIBUTE_HORIZONTALLY 1381
#define IDM_DISTRIBUTE_VERTICALLY 1382
#define IDM_FIELD_TEXT 1400
#define IDM_FIELD_EDIT_TEXT 1401
#define IDM_FIELD_EDIT_VARIABLE 1402
#define IDM_FIELD_FORMULA_REFERENCE 1403
#define IDM_FIELD_DROPDOWN_LIST 1404
#define IDM_FIELD_GROUP_BOX 1405
#define IDM_FIELD_CHECKBOX 1406
#define IDM_FIELD_PICTURE 1407
#define IDM_FIELD_LIST_BOX 1408
#define IDM_FIELD_BUTTON 1409
#define IDM_FIELD_BITMAP 1410

// KTXPTEMP and PRTACCEL: the print template editor's menu and keys (beside the tools
// 1120-1131 and the align and size commands above).
#define IDM_PT_NEW_PAGE 1074
#define IDM_PT_EDIT_OBJECT 1087
#define IDM_PT_BRING_TO_FRONT 1088
#define IDM_PT_SEND_TO_BACK 1089
#define IDM_PT_DUPLICATE 1090
#define IDM_PT_TEMPLATE_INFO 1091
#define IDM_PT_COPY_FORMATS 1094
#define IDM_PT_PASTE_FORMATS 1095
#define IDM_PT_PAGES 1097
#define IDM_PT_EDIT_PAGE 1098
#define IDM_PT_SNAP_TO_GRID 1201
#define IDM_PT_HAIRLINE 1202
#define IDM_PT_LINE_1 1203
#define IDM_PT_LINE_2 1205
#define IDM_PT_LINE_3 1206
#define IDM_PT_LINE_4 1207
#define IDM_PT_LINE_8 1208
#define IDM_PT_LINE_OTHER 1209
#define IDM_PT_FRAMED 1220
#define IDM_PT_FILLED 1221
#define IDM_PT_RULED 1222
#define IDM_PT_LINE_COLOR 1224
#define IDM_PT_FILL_COLOR 1225
#define IDM_PT_CELL_LINES 1226
#define IDM_PT_PLAIN 1251
#define IDM_PT_BOLD 1252
#define IDM_PT_ITALIC 1253
#define IDM_PT_UNDERLINE 1254
#define IDM_PT_ALIGN_TEXT_LEFT 1255
#define IDM_PT_ALIGN_TEXT_CENTER 1256
#define IDM_PT_ALIGN_TEXT_RIGHT 1257
#define IDM_PT_JUSTIFIED 1258
#define IDM_PT_FONT 1259
#define IDM_PT_TEXT_PROPERTIES 1260
#define IDM_PT_SIZE_6 1261
#define IDM_PT_SIZE_8 1262
#define IDM_PT_SIZE_9 1263
#define IDM_PT_SIZE_10 1264
#define IDM_PT_SIZE_12 1265
#define IDM_PT_SIZE_14 1266
#define IDM_PT_SIZE_16 1267
#define IDM_PT_SIZE_20 1268
#define IDM_PT_SIZE_24 1269
#define IDM_PT_SIZE_28 1270
#define IDM_PT_SIZE_OTHER 1271
#define IDM_PT_SHOW_RULERS 1272
#define IDM_PT_FONT_FACE 1273
#define IDM_PT_LINK 1274
#define IDM_PT_NEXT_PAGE 1600
#define IDM_PT_PREVIOUS_PAGE 1601

// Character-sheet and sheet dialog windows.
#define IDS_SAVE_CHANGES 25        // "File '%s' has been changed.\n\nSave Changes?"
#define IDS_DIALOG_MENU_HELP 272   // status text while a sheet dialog's menu is open

// ASSOCIATEDFILES: a sheet's associated files (OK, Cancel, Help IDC_HELP_BUTTON).
#define IDC_ASSOC_LIST 100
#define IDC_ASSOC_ADD 101
#define IDC_ASSOC_REMOVE 102
#define IDC_ASSOC_PRINT 103
#define IDC_ASSOC_OPEN 105
#define IDC_ASSOC_CHANGE 106

// newFileDlg: the New File dialog (OK, Cancel, Help IDC_HELP_BUTTON). The file-type radio
// buttons are 100 + the new-file kind: 101 to 106 and 109.
#define IDC_NEWFILE_KIND_FIRST 101
#define IDC_NEWFILE_KIND_LAST 109
#define IDC_NEWFILE_TEMPLATES 120
#define IDC_NEWFILE_DESCRIPTION 121
#define IDC_NEWFILE_GAME_SYSTEM 122
#define IDC_NEWFILE_GAME_SYSTEM_LABEL 124

// editOptionValue: the option value editor (OK, Cancel, Help IDC_HELP_BUTTON). The form
// radio buttons run from IDC_OPTVAL_PLAIN to IDC_OPTVAL_SET.
#define IDC_OPTVAL_PLAIN 101
#define IDC_OPTVAL_LISTFORM 102
#define IDC_OPTVAL_ITEMREFFORM 103
#define IDC_OPTVAL_TOGGLEFORM 104
#define IDC_OPTVAL_EXPRFORM 105
#define IDC_OPTVAL_SET 106
#define IDC_OPTVAL_CHANGE 108
#define IDC_OPTVAL_VALUE 109
#define IDC_OPTVAL_LABEL 110
#define IDC_OPTVAL_COST 111
#define IDC_OPTVAL_CHECK 112
#define IDC_OPTVAL_MESSAGE 113
#define IDC_OPTVAL_VALUE_LABEL 114
#define IDC_OPTVAL_LABEL_LABEL 115
#define IDC_OPTVAL_COST_LABEL 116
#define IDC_OPTVAL_CHECK_LABEL 117
#define IDC_OPTVAL_MESSAGE_LABEL 118
#define IDC_OPTVAL_ENTRIES 119
#define IDC_OPTVAL_TEXT 120
#define IDC_OPTVAL_CHECKEXP 122
#define IDC_OPTVAL_ADD 123
#define IDC_OPTVAL_ITEMREF 124
#define IDC_OPTVAL_DELETE 125
#define IDC_OPTVAL_TOGGLE_TEXT 126
#define IDC_OPTVAL_TOGGLE_ON 127
#define IDC_OPTVAL_SETNAME 128
#define IDC_OPTVAL_UP 130
#define IDC_OPTVAL_DOWN 131
// optionCheckExpression (OK, Cancel, Help IDC_HELP_BUTTON).
#define IDC_OPTCHECK_EXPRESSION 111
#define IDC_OPTCHECK_MESSAGE 113
#define IDC_OPTCHECK_REFERENCE 115
// editAdjDlg (the full option editor) and EditOption (the short one) (OK, Cancel, Help
// IDC_HELP_BUTTON).
#define IDC_OPTEDIT_NAME 101
#define IDC_OPTEDIT_VALUE 102
#define IDC_OPTEDIT_EXP 103
#define IDC_OPTEDIT_EXP_LABEL 104
#define IDC_OPTEDIT_TYPE 105
#define IDC_OPTEDIT_SPIN_UP 106
#define IDC_OPTEDIT_SPIN_DOWN 107
#define IDC_OPTEDIT_CHANGE 108
#define IDC_OPTEDIT_CHOICES 109
#define IDC_OPTEDIT_TEXT 110
#define IDC_OPTEDIT_TEXT_LABEL 111
#define IDC_OPTEDIT_ITEMREF 112
#define IDC_OPTEDIT_ITEMREF_LABEL 114
#define IDC_OPTEDIT_PRINT 116
#define IDC_OPTEDIT_DISPEXP 117
#define IDC_OPTEDIT_MODIFY 120
#define IDC_OPTEDIT_ALIAS 121
#define IDC_OPTEDIT_EDIT_ON_INSERT 122
#define IDC_OPTEDIT_KEEP_VALUE 123
#define IDC_OPTEDIT_ITEMREFCAT 125
#define IDC_OPTEDIT_CAT 126
#define IDC_OPTEDIT_ITEMREFCAT_LABEL 127
#define IDC_OPTEDIT_QUALIFIER 128
#define IDC_OPTEDIT_BROWSE 129
#define IDC_OPTEDIT_SELITEM 130
#define IDC_OPTEDIT_ORIGINAL 131
#define IDC_OPTEDIT_INHERITED 132
// newOption and EditOptionNew: the kind of a new option (OK, Cancel, Help
// IDC_HELP_BUTTON); the kind radio buttons run from IDC_NEWOPT_EXP to IDC_NEWOPT_ADJDISTLEVEL.
#define IDC_NEWOPT_EXP 100
#define IDC_NEWOPT_AUXCOST 101
#define IDC_NEWOPT_FRAC 102
#define IDC_NEWOPT_MULT 103
#define IDC_NEWOPT_ADD 104
#define IDC_NEWOPT_PERCENT 105
#define IDC_NEWOPT_ADJ 106
#define IDC_NEWOPT_TEXT 107
#define IDC_NEWOPT_LIST 108
#define IDC_NEWOPT_NAME 109
#define IDC_NEWOPT_ADJDISTCOST 111
#define IDC_NEWOPT_ADJDISTLEVEL 112
// EditOptionList: an option folder's name (OK, Cancel, Help IDC_HELP_BUTTON).
#define IDC_OPTLIST_NAME 101
// The item edit dialogs: UnivarDlg, its reduced forms itemEditOptOnly, itemEditLevOnly,
// itemEditCostOnly and itemEditNoCost, SublistDlg, SublistCostDlg and editNameOnly (OK,
// Cancel, Help IDC_HELP_BUTTON); the option list's buttons are also the commands of the
// "OptListTools" menu.
#define IDC_ITEMDLG_HELP_CONTEXT 98
#define IDC_ITEMDLG_NAME 101
#define IDC_ITEMDLG_LEVEL 102
#define IDC_ITEMDLG_POINTS 103
#define IDC_ITEMDLG_APPLY 104
#define IDC_ITEMDLG_DEFAULT 105
#define IDC_ITEMDLG_LEVEL_LABEL 108
#define IDC_ITEMDLG_POINTS_LABEL 109
#define IDC_ITEMDLG_TOTAL 110
#define IDC_ITEMDLG_OPTIONS 112
#define IDC_ITEMDLG_SPIN_UP 113
#define IDC_ITEMDLG_SPIN_DOWN 114
#define IDC_ITEMDLG_INHERIT 115
#define IDC_ITEMDLG_TRYIT 118
#define IDC_ITEMDLG_INFO 119
#define IDC_ITEMDLG_OPEN_LIST 196
#define IDC_ITEMDLG_NOTES 197
#define IDC_ITEMDLG_APPLY_ENTRY 198
#define IDC_ITEMDLG_LOOKUP 199
#define IDC_ITEMDLG_OPTION_GROUP 200
#define IDC_ITEMDLG_OPTION_LIST 201
#define IDC_ITEMOPT_NEW 202
#define IDC_ITEMOPT_DELETE 203
#define IDC_ITEMOPT_CUT 204
#define IDC_ITEMOPT_PASTE 205
#define IDC_ITEMOPT_COPY 206
#define IDC_ITEMOPT_EDIT 207
#define IDC_ITEMOPT_OPEN_FILE 211
#define IDC_ITEMDLG_EXCLUDE 1006
// datasheetOptions: a data sheet's option definitions (Close IDCANCEL, Help
// IDC_HELP_BUTTON; "&Edit" is IDOK).
#define IDC_DSOPT_COPY 100
#define IDC_DSOPT_CUT 101
#define IDC_DSOPT_DELETE 102
#define IDC_DSOPT_LIST 103
#define IDC_DSOPT_NEW 104
#define IDC_DSOPT_PASTE 105
#define IDC_DSOPT_OPEN 106
// SelectOption: the option chooser ("&Select" IDOK, Close IDCANCEL, Help IDC_HELP_BUTTON).
#define IDC_SELOPT_LIST 101
#define IDC_ITEMOPT_SELECT 208

// EditAltFormat: one alternate display format of a list or an item (OK, Cancel, Help
// IDC_HELP_BUTTON).
#define IDC_ALTFORMAT_NAME 101
#define IDC_ALTFORMAT_HEADER 102
#define IDC_ALTFORMAT_FORMAT 103

// changeListInfo: Modify List Information (OK, Cancel, Help IDC_HELP_BUTTON).
#define IDC_LISTINFO_CATEGORY 100
#define IDC_LISTINFO_FONT 101
#define IDC_LISTINFO_CHANGE_FONT 103
#define IDC_LISTINFO_NAME 104
#define IDC_LISTINFO_VARIABLE 105
#define IDC_LISTINFO_MENUCHAR 107
#define IDC_LISTINFO_COST_PROMPT 108
#define IDC_LISTINFO_TOTAL_PROMPT 109
#define IDC_LISTINFO_CHECK_EXP 110
#define IDC_LISTINFO_CHECK_MSG 111
#define IDC_LISTINFO_DEF_CHECK_MSG 113
#define IDC_LISTINFO_LEVEL_PROMPT 114
#define IDC_LISTINFO_FORMAT 115
#define IDC_LISTINFO_DIALOG 116
#define IDC_LISTINFO_HEADER 117
#define IDC_LISTINFO_KEYWORD 118
#define IDC_LISTINFO_ALTFORMATS 123
#define IDC_LISTINFO_ADD_FORMAT 124
#define IDC_LISTINFO_DELETE_FORMAT 125
#define IDC_LISTINFO_EDIT_FORMAT 126
#define IDC_LISTINFO_CHANGE_EXP 127
#define IDC_LISTINFO_DATA 128
#define IDC_LISTINFO_NOPREREQ 129
// The item edit dialogs a list may use: texts 80 (Standard) to 86 (Custom).
#define IDS_EDITDLG_STANDARD 80

// List window commands.
#define IDM_OPEN_CLOSE_SUBLIST 1104
#define IDM_LIST_FORMAT_POPUP 1137
#define IDM_WINDOW_INFORMATION 1416
// The dialog editor's menu (KTXDLGED), besides the Edit, arrangement and control ids.
#define IDM_EDIT_OBJECT 1087
#define IDM_BRING_TO_FRONT 1088
#define IDM_SEND_TO_BACK 1089
#define IDM_DUPLICATE 1090
#define IDM_SET_TAB_ORDER 1096
#define IDM_LIST_FORMAT_DEFAULT 2000   // 2001 on: the list's alternate formats
#define IDM_GENERATE_CHARACTER 1071
#define IDM_RELOAD_SHEET_SCRIPT 1075
#define IDM_SELECT_ALL 1086
#define IDM_SEARCH 1092
#define IDM_SEARCH_AGAIN 1093
#define IDM_SORT 1100
#define IDM_INSERT_SUBLIST 1102
#define IDM_MODIFY_ITEM 1103
#define IDM_SELECT_FROM_MASTER 1105
#define IDM_RESET_FIELD 1106
#define IDM_RESET_ALL_FIELDS 1107
#define IDM_SHOW_REQUIREMENTS 1108
#define IDM_LIST_SUMMARY 1110
#define IDM_EDIT_PROPERTIES 1111
#define IDM_DELETE_ITEM 1112
#define IDM_ITEM_NOTES 1117
#define IDM_ITEM_INFO 1294
#define IDM_OVERLAP_WINDOWS 1577

// Commands of a character sheet's windows (the sheet command dispatcher).
#define IDM_SAVE_AS 1044
#define IDM_PRINT_FILTER 1047
#define IDM_SET_FILTERS 1053
#define IDM_PRINT_PREVIEW_FILTER 1054
#define IDM_PAGE_SETUP 1055
#define IDM_CONVERT 1058
#define IDM_FILTER_COPY 1085
#define IDM_BEGIN_ITEM_DRAG 1144
#define IDM_NOTES 1301
#define IDM_RECALCULATE 1308
#define IDM_ASSOCIATED_FILES 1309
#define IDM_DETAILS 1311
#define IDM_NOT_IMPLEMENTED 1417
#define IDM_CHARSHEET_INFO 1418
#define IDM_DEFINES 1419
#define IDM_DATA_MENU 1424
#define IDM_OPEN_ALL 1575
#define IDM_PACK_WINDOWS 1576
#define IDM_DATA_DIALOG_FIRST 1700
#define IDM_DATA_LIST_FIRST 1800
#define IDM_SCRIPT_MENU_FIRST 10000

// Commands of the group-file and details windows, which this version does not have yet;
// the command-name table names them.
#define IDM_ADD_FILES 1138
#define IDM_OPEN_FILES 1139
#define IDM_RENAME_FILE 1141
#define IDM_ADD_NEW_FILE 1142
#define IDM_SAVE_GROUP_FILTER 1143
#define IDM_READ_DETAILS 2301

// MdiNotesChild: the notes window's edit control.
#define IDC_NOTES_EDIT 520

// QVRichEdClass: the details window's rich-edit control, and the command that keeps its
// text in the sheet (sent by whoever reads the sheet's details while the window is open).
#define IDC_DETAILS_EDIT 100
#define IDM_KEEP_DETAILS 2302

// KTXRichEd: the details window's commands beside those of every sheet window.
#define IDM_PRINT_TEXT 1077   // the print kind of a text file window's text
#define IDM_PRINT_DETAILS 1078
#define IDM_GOTO_LINE 1099
#define IDM_TEXT_PLAIN 1251
#define IDM_TEXT_BOLD 1252
#define IDM_TEXT_ITALIC 1253
#define IDM_TEXT_UNDERLINE 1254
#define IDM_TEXT_LEFT 1255
#define IDM_TEXT_CENTER 1256
#define IDM_TEXT_RIGHT 1257
#define IDM_TEXT_FONT 1259   // the font box of the format bar
#define IDC_FORMAT_SIZE_BOX 1271
#define IDC_FORMAT_FONT_BOX 1273
#define IDM_SEARCH_REPLACE 1500
#define IDM_DELETE_LINE 1501
#define IDM_BULLETS 1504
#define IDM_INDENT 1505
#define IDM_EXDENT 1506
#define IDM_FIRST_LINE_INDENT 1507
#define IDM_FIRST_LINE_EXDENT 1508
#define IDM_PARAGRAPH 1510
#define IDM_TEXT_FONT_DIALOG 1511
// Keys of every rich-text window: the view one line up or down.
#define IDM_SCROLL_UP 1502
#define IDM_SCROLL_DOWN 1503

// ParaFormat: the details window's Paragraph dialog (OK, Cancel, Help IDC_HELP_BUTTON);
// each length field has an up-down control and a unit label.
#define IDC_PARA_ALIGNMENT 100
#define IDC_PARA_BULLETED 101
#define IDC_PARA_BEFORE 102
#define IDC_PARA_AFTER 103
#define IDC_PARA_LEFT 104
#define IDC_PARA_FIRST 105
#define IDC_PARA_SPACING 106
#define IDC_PARA_RIGHT 107
#define IDC_PARA_KEEP_NEXT 108
#define IDC_PARA_BEFORE_SPIN 1102
#define IDC_PARA_AFTER_SPIN 1103
#define IDC_PARA_LEFT_SPIN 1104
#define IDC_PARA_FIRST_SPIN 1105
#define IDC_PARA_RIGHT_SPIN 1107
#define IDC_PARA_BEFORE_UNIT 112
#define IDC_PARA_AFTER_UNIT 113
#define IDC_PARA_LEFT_UNIT 114
#define IDC_PARA_FIRST_UNIT 115
#define IDC_PARA_RIGHT_UNIT 117

// FindText and FindReplaceText: Search (IDOK), Close (IDCANCEL) and Help IDC_HELP_BUTTON.
#define IDC_FINDTEXT_TEXT 100
#define IDC_FINDTEXT_REPLACEMENT 101
#define IDC_FINDTEXT_MATCH_CASE 102
#define IDC_FINDTEXT_WHOLE_WORD 103
#define IDC_FINDTEXT_REPLACE_ALL 104
#define IDC_FINDTEXT_REPLACE 105

// Field values and saving of sheets.
#define IDS_EDITED_WRONG_TYPE 16       // "Internal error: edited wrong type (%d)"
#define IDS_CANT_CREATE_CHARSHEET 18   // "Unable to create character sheet %s."

// GetTextDialog: the text the filter command gettext asks for.
#define IDC_GETTEXT_VALUE 100

// GETFILTERSDLG: a sheet's copy filter and print template (Help is IDC_HELP_BUTTON).
#define IDC_GETFILTERS_COPY_FILTER 101
#define IDC_GETFILTERS_PRINT_TEMPLATE 110

// ASKFORFILTER: the filter or print template for one run (Help is IDC_HELP_BUTTON).
#define IDC_ASKFILTER_LIST 100
#define IDC_ASKFILTER_GAME_SYSTEM 101
#define IDC_ASKFILTER_DESCRIPTION 102
#define IDC_ASKFILTER_BLANK_SHEET 103
#define IDC_ASKFILTER_ZOOM 104
#define IDC_ASKFILTER_SCALE_TO_FIT 105
#define IDS_USE_COPY_FILTER 261   // "Use Copy Filter for %s"

// MULTIPLEFILTER and MULTIPLEPRINT: the Multiple Character Sheet Filter and the group
// dialogs (Close is IDCANCEL, Help IDC_HELP_BUTTON). The output radio buttons run from
// IDC_MULTI_SINGLE_FILE to IDC_MULTI_COPY; MULTIPLEPRINT has none of them.
#define IDC_MULTI_FILES 100
#define IDC_MULTI_FILTERS 101
#define IDC_MULTI_SELECT 102
#define IDC_MULTI_RUN 103
#define IDC_MULTI_DESCRIPTION 104
#define IDC_MULTI_FILE_NAME 105
#define IDC_MULTI_BROWSE 106
#define IDC_MULTI_ASK_TEMPLATE 110
#define IDC_MULTI_SAME_PAGE 111
#define IDC_MULTI_EXTENSION 112
#define IDC_MULTI_APPEND 113
#define IDC_MULTI_REMOVE 114
#define IDC_MULTI_PREVIEW 115
#define IDC_MULTI_STATUS 116
#define IDC_MULTI_STATUS_LABEL 117
#define IDC_MULTI_INCLUDE_ASSOCIATED 118
#define IDC_MULTI_SINGLE_FILE 200
#define IDC_MULTI_MULTIPLE 201
#define IDC_MULTI_PRINT_TEMPLATE 202
#define IDC_MULTI_PRINT_FILTER 203
#define IDC_MULTI_COPY 204

// itemNotes: an item's notes (OK, Cancel, Help IDC_HELP_BUTTON).
#define IDC_ITEMNOTES_TEXT 100

// sortDlg: the Sort dialog (OK, Cancel, Help IDC_HELP_BUTTON). The type radio buttons run
// from IDC_SORT_NAME to IDC_SORT_OPTION, the sublist ones from IDC_SORT_INTERSPERSE to
// IDC_SORT_AT_END.
#define IDC_SORT_NAME 101
#define IDC_SORT_CLASS 102
#define IDC_SORT_COST 103
#define IDC_SORT_LEVEL 104
#define IDC_SORT_CATEGORY 105
#define IDC_SORT_OPTION 106
#define IDC_SORT_OPTION_NAME 107
#define IDC_SORT_REVERSE 206
#define IDC_SORT_INTERSPERSE 207
#define IDC_SORT_AT_BEGINNING 208
#define IDC_SORT_AT_END 209
#define IDC_SORT_RECURSIVE 210

// Cursors of dragging list items.
#define IDCUR_DRAG_MOVE 100
#define IDCUR_NO_DROP 101
#define IDCUR_DRAG_COPY 102

// SelectItem: the select-item dialog and window ("&Select" IDOK, Close or Cancel
// IDCANCEL, Help IDC_HELP_BUTTON, Shift+F1 IDC_SELITEM_LIST_HELP). The commands of its
// list's right-button menu SelectionContext share the ids of the buttons they stand for.
#define IDC_SELITEM_LIST 101
#define IDC_SELITEM_REQ 102
#define IDC_SELITEM_CHECK_ALL 103
#define IDC_SELITEM_ALPHABETICAL 104
#define IDC_SELITEM_CHECK_REQ 105
#define IDC_SELITEM_INFO 106
#define IDC_SELITEM_RANDOM 107
#define IDC_SELITEM_OPEN 108
#define IDC_SELITEM_FIND 109
#define IDC_SELITEM_NEXT 110
#define IDC_SELITEM_RULES 111
#define IDC_SELITEM_APPLY_RULES 112
#define IDC_SELITEM_CATEGORY 113
#define IDC_SELITEM_CATEGORY_LABEL 114
#define IDM_SELCTX_ALPHABETICAL 115
#define IDM_SELCTX_HIERARCHY 116
#define IDC_SELITEM_LIST_HELP 98

// SelectCategory: the category chooser (OK, Cancel, Help IDC_HELP_BUTTON).
#define IDC_SELCAT_LIST 101

// SelectionRules: a game system's selection rules by category (OK, Cancel, Help
// IDC_HELP_BUTTON).
#define IDC_RULES_TREE 100
#define IDC_RULES_NEW 101
#define IDC_RULES_DELETE 102
#define IDC_RULES_CHANGE 103
#define IDC_RULES_RULESET 104   // "(None)" and the rule sets, sorted
#define IDC_RULES_ADD_RULESET 105
#define IDC_RULES_DELETE_RULESET 106
#define IDB_RULE_CHECKED "RULECHECKED"
#define IDB_RULE_UNCHECKED "RULEUNCHECKED"
// NewRule: the type, category and file of a new rule (OK, Cancel, Help IDC_HELP_BUTTON).
#define IDC_NEWRULE_CATEGORY 101
#define IDC_NEWRULE_FILE 102
#define IDC_NEWRULE_BROWSE 103
#define IDC_NEWRULE_TYPE 104
// NewCategory: the name of a new category of rules (OK, Cancel, Help IDC_HELP_BUTTON).
#define IDC_NEWCAT_NAME 100
// EditRule: one rule (OK, Cancel, Help IDC_HELP_BUTTON).
#define IDC_EDITRULE_NAME 100
#define IDC_EDITRULE_VALUE 101
#define IDC_EDITRULE_DESCRIPTION 102
#define IDC_EDITRULE_TYPE 103
#define IDC_EDITRULE_CATEGORY 104   // the rule's file and category, read-only
#define IDC_EDITRULE_DUPLICATES 105
#define IDC_EDITRULE_DEFAULT 106
#define IDC_EDITRULE_NOT 107
#define IDC_EDITRULE_RULESET 108
// AddRuleSet: the name of a new rule set (OK, Cancel, Help IDC_HELP_BUTTON).
#define IDC_ADDRULESET_NAME 100

// GetListItem: an item of one of the sheet's lists (OK, Cancel, Help IDC_HELP_BUTTON).
#define IDC_GETLISTITEM_LIST 100   // the items, sorted by name
// ItemSearch: the items of a list that pass a filter (OK, Cancel, Help IDC_HELP_BUTTON).
#define IDC_ITEMSEARCH_LIST 101   // owner-drawn item rows

// FindDialog: the item search of the select-item window (Find IDOK, Close IDCANCEL, Help
// IDC_HELP_BUTTON).
#define IDC_FINDITEM_TEXT 103
#define IDC_FINDITEM_LABEL 7100

// showPrereqDlg: one item's requirement terms (OK, Cancel, Help IDC_HELP_BUTTON).
#define IDC_PREREQ_ROWS 101          // the terms, "*" TAB before one not met
#define IDC_PREREQ_ITEM 102          // the item's name
#define IDC_PREREQ_UNSATISFIED 103   // "*Unsatisfied Requirement"
#define IDC_PREREQ_SATISFY 104
#define IDC_PREREQ_SATISFY_ALL 105
#define IDC_PREREQ_SUMMARY 106
#define IDC_PREREQ_TEXT 107   // the selected row's text
// checkAllPrereqDlg: a sheet's unsatisfied requirements (Show is IDOK, Close IDCANCEL).
#define IDC_CHECKALL_ROWS 101
#define IDC_CHECKALL_COUNT 102   // "%d items with unsatisfied requirements"
#define IDC_CHECKALL_SATISFY 103
#define IDC_CHECKALL_SATISFY_ALL 104
#define IDC_CHECKALL_SUMMARY 105
// satisfyItemCat: items of a category to satisfy a count (Add is IDOK, Close IDCANCEL).
#define IDC_SATCAT_ROWS 101     // the candidates, owner-drawn item rows
#define IDC_SATCAT_COUNTS 102   // "&Required: %d; Present: %d"
#define IDC_SATCAT_SHOW 104

// The item clipboard.
#define IDS_CANT_OPEN_CLIPBOARD 24   // "Can't open clipboard"

// Printing: the print run's texts and the "Printing..." progress dialog PrintDlg
// (Cancel is IDCANCEL).
#define IDS_PRINTING_ON 11             // "'%s' on %s on %s"
#define IDS_COULD_NOT_PRINT 12         // "Could not print %s"
#define IDS_PRINT_TEMPLATE_TITLE 262   // "Use Print Template for %s"
#define IDC_PRINTING_TEXT 101
#define IDC_PRINTING_PAGE 102
// PrintPreview (Close is IDCANCEL, Help IDC_HELP_BUTTON).
#define IDC_PREVIEW_NEXT 101
#define IDC_PREVIEW_PREVIOUS 102
#define IDC_PREVIEW_DISPLAY 103   // the page, class KTXPPDisplay
#define IDC_PREVIEW_PAGE 104      // "%d of %d"
#define IDC_PREVIEW_PRINT 105
// The group window: Group Info (1429) of its Modify menu, and GroupInfo's controls
// (OK is IDOK, Cancel IDCANCEL, Help IDC_HELP_BUTTON).
#define IDM_GROUP_INFO 1429
#define IDC_GROUP_LIST 1   // the member list box
#define IDC_GROUPINFO_GAMESYSTEM 100
#define IDC_GROUPINFO_TEMPLATE 101
#define IDC_GROUPINFO_DESCRIPTION 102
#define IDC_GROUPINFO_FILTER 103
#define IDC_GROUPINFO_PRINT_TEMPLATE 104
// PrintAuxFiles, "Print Files" (Print is IDOK, Close IDCANCEL, Help IDC_HELP_BUTTON).
#define IDC_AUXFILES_DESCRIPTION 100
#define IDC_AUXFILES_LIST 101
#define IDC_AUXFILES_OPEN 103
// PageSetup, TextPageSetup and FormSetup: the margins in the order left, right, top,
// bottom.
#define IDC_PAGESETUP_LEFT 101
#define IDC_PAGESETUP_RIGHT 102
#define IDC_PAGESETUP_TOP 103
#define IDC_PAGESETUP_BOTTOM 104
#define IDC_PAGESETUP_INCHES 105
#define IDC_PAGESETUP_CENTIMETRES 106
#define IDC_PAGESETUP_FORMAT 107
#define IDC_PAGESETUP_NAME 108
#define IDC_PAGESETUP_FOOTERS 109
#define IDC_FORMSETUP_LANDSCAPE 105
#define IDC_FORMSETUP_SIZE 106   // "The height and width of the form is %s x %s."
// TextProperties: the text format of a page setup or a template's text (OK, Cancel,
// Help IDC_HELP_BUTTON). The tab kind radio buttons run IDC_TEXTPROPS_TAB_LEFT to
// IDC_TEXTPROPS_TAB_DECIMAL in the order of the kinds.
#define IDC_TEXTPROPS_ALIGNMENT 101
#define IDC_TEXTPROPS_FONT 102
#define IDC_TEXTPROPS_TABS 103
#define IDC_TEXTPROPS_DEFAULT_TAB 104
#define IDC_TEXTPROPS_TAB_LEFT 105
#define IDC_TEXTPROPS_TAB_RIGHT 106
#define IDC_TEXTPROPS_TAB_CENTRED 107
#define IDC_TEXTPROPS_TAB_DECIMAL 108
#define IDC_TEXTPROPS_SET 110
#define IDC_TEXTPROPS_CLEAR 111
#define IDC_TEXTPROPS_CLEAR_ALL 112
#define IDC_TEXTPROPS_FIRST_INDENT 113
#define IDC_TEXTPROPS_LINE_HEIGHT 114
#define IDC_TEXTPROPS_COLUMNS 115
#define IDC_TEXTPROPS_COLUMN_SPACING 116
#define IDC_TEXTPROPS_LEFT_INDENT 117
#define IDC_TEXTPROPS_WRAP_TABS 118
#define IDC_TEXTPROPS_ORIENTATION 119
#define IDC_TEXTPROPS_ZOOMABLE 120
#define IDS_ALIGN_LEFT 7   // "Left", then "Right", "Centered", "Justified"
#define IDS_ALIGN_RIGHT 8
#define IDS_ALIGN_CENTRED 9
#define IDS_ALIGN_JUSTIFIED 10
// Printing through print templates.
#define IDS_TEMPLATE_LEVEL_DIFFERS 267   // the sheet's and the print template's levels differ

// The dialogs of automatic items (OK, Cancel, Help IDC_HELP_BUTTON where they have it).
// SelOptVal and GetOptValList: one or several values of a value list.
#define IDC_SELOPTVAL_LIST 100
#define IDC_SELOPTVAL_EDIT 101
#define IDC_SELOPTVAL_INFO 102
// ChooseItems: the entries of a ?choose.
#define IDC_CHOOSEITEMS_LIST 100
#define IDC_CHOOSEITEMS_PROMPT 101
#define IDC_CHOOSEITEMS_COUNTS 102
#define IDC_CHOOSEITEMS_SHOWREQ 103
#define IDC_CHOOSEITEMS_INFO 104
// GetItemRef: an item of a list.
#define IDC_GETITEMREF_LIST 100
// SetValue: a value for a variable.
#define IDC_SETVALUE_LIST 100
#define IDC_SETVALUE_PROMPT 101
#define IDC_SETVALUE_EDIT 102
// SetItemName: a new name for an item.
#define IDC_SETITEMNAME_PROMPT 100
#define IDC_SETITEMNAME_EDIT 101
// getTemplateName: the Convert Character Sheet dialog (OK, Cancel, Help IDC_HELP_BUTTON).
#define IDC_CONVERT_TEMPLATES 101
#define IDC_CONVERT_SCRIPTS 102
#define IDC_CONVERT_TEMPLATE_DESC 103
#define IDC_CONVERT_SCRIPT_DESC 104
#define IDC_CONVERT_GAME_SYSTEMS 105
// ConversionProgress and GenerationProgress: a running conversion (Cancel is IDCANCEL).
#define IDC_CONVERSION_PROGRESS_TEXT 7800
// UpdateCharsheets: the Update Character Sheets window (Update IDOK, Close IDCANCEL, Help
// IDC_HELP_BUTTON).
#define IDC_UPDATE_FILES 101
#define IDC_UPDATE_COMPARE 102
#define IDC_UPDATE_STATUS 104
#define IDC_UPDATE_SELECT 105
#define IDC_UPDATE_OPEN 107
#define IDC_UPDATE_DIFFERENCES 108
#define IDC_UPDATE_CANCEL 110
#define IDC_UPDATE_SCRIPTS 111
#define IDC_UPDATE_TEMPLATES 112
#define IDC_UPDATE_SCRIPT_DESC 114
#define IDC_UPDATE_DESTINATION 115
#define IDC_UPDATE_BROWSE 116
#define IDC_UPDATE_REMOVE 117
#define IDC_UPDATE_TEMPLATE_DESC 119
// PictureSearch: the picture library's search dialog (OK, Cancel, Help IDC_HELP_BUTTON).
#define IDC_PICSEARCH_QUERY 100
#define IDC_PICSEARCH_KEYWORDS 101
#define IDC_PICSEARCH_SEARCH 102
#define IDC_PICSEARCH_MATCHES 103
#define IDC_PICSEARCH_PREVIEW 104
#define IDC_PICSEARCH_BROWSE 105
#define IDC_PICSEARCH_KEYWORD_EDIT 106
#define IDC_PICSEARCH_AND 107
#define IDC_PICSEARCH_OR 108
#define IDC_PICSEARCH_FIND_ALL 109
#define IDC_PICSEARCH_COUNT 110
#define IDC_PICSEARCH_OPTIONS 112
#define IDC_PICSEARCH_NEXT 113
#define IDC_PICSEARCH_PREVIOUS 114
#define IDC_PICSEARCH_FILE_NAME 115
// PicSearchOptions: the search dialog's options (Close IDCANCEL, Help IDC_HELP_BUTTON).
#define IDC_PICOPT_ALLOW 100
#define IDC_PICOPT_SCAN 101
#define IDC_PICOPT_BROWSE 103
#define IDC_PICOPT_FILES 104
#define IDC_PICOPT_DIRECTORY 105
// PictureLibrary: the panel of Browse Picture Library (the open-file dialog's controls
// go where the placeholder stc32 stands).
#define IDC_PICLIB_SET_DIRECTORY 100
#define IDC_PICLIB_PLACEHOLDER 1119   // stc32 of <dlgs.h>
#define IDC_PICLIB_PREVIEW 101
// The open-file filter of picture files.
#define IDS_PICTURE_FILES 56
#define IDS_READ_PICTURE_FILE 57
#define IDS_SAVE_PICTURE_FILES 269
// PicturePopup: the menu of a picture field.
#define IDM_PICTURE_PASTE 1000
#define IDM_PICTURE_READ 1001
#define IDM_PICTURE_COPY 1002
#define IDM_PICTURE_DELETE 1003
#define IDM_PICTURE_SAVE_AS 1004
#define IDM_PICTURE_FROM_LIBRARY 1007
// GameSystemPreferences, SelectRulesSystem, GameSystemContents, GameSystemTutorial: a
// list of game systems or help files to choose from (OK, Cancel).
#define IDC_GAMESYSTEM_LIST 100
// ConverterWait: shown while an external converter runs (Cancel IDCANCEL).
#define IDC_CONVERTER_WAIT_TEXT 100

// The script debugger (resources/debugger.rc).
// Debugger: the debugger window (Close is IDCANCEL, Help IDC_HELP_BUTTON). The buttons'
// ids are also the commands of DEBUGACCEL and of the source view's menu DebugMenu.
#define IDC_DBG_SOURCE 100
#define IDC_DBG_STEP_INTO 101
#define IDC_DBG_GO 102
#define IDC_DBG_TOGGLE_BREAKPOINT 103
#define IDC_DBG_VARIABLES 104
#define IDC_DBG_TABS 105
#define IDC_DBG_SPLIT 106
#define IDC_DBG_STEP_OVER 107
#define IDC_DBG_STEP_OUT 108
#define IDC_DBG_STACK 109
#define IDC_DBG_FIND 110
#define IDC_DBG_FIND_NEXT 111
#define IDC_DBG_SCRIPTS 112
#define IDC_DBG_GOTO_LINE 113
#define IDC_DBG_BREAKPOINTS 114
#define IDC_DBG_REMOVE_ALL 115
#define IDC_DBG_OPEN_FILE 116
#define IDC_DBG_STEPPING 117
// DebugFindDialog: the debugger's Find ("&Find" IDOK, Close IDCANCEL, Help IDC_HELP_BUTTON).
#define IDC_DBGFIND_TEXT 103
// GOTOLINE: Go to Line (OK, Cancel, Help IDC_HELP_BUTTON).
#define IDC_GOTOLINE_NUMBER 100
// SetScriptBreakpoints: the Breakpoints dialog (Close IDCANCEL, Help IDC_HELP_BUTTON).
#define IDC_BPS_SUB_NAME 100
#define IDC_BPS_SUB_SET 101
#define IDC_BPS_SUB_REMOVE 102
#define IDC_BPS_SUB_LIST 103
#define IDC_BPS_SCRIPT_LIST 104
#define IDC_BPS_SCRIPT_NAME 105
#define IDC_BPS_SCRIPT_SET 106
#define IDC_BPS_SCRIPT_REMOVE 107
#define IDC_BPS_LINE_LIST 108
#define IDC_BPS_LINE_REMOVE 109
// MacroChooseValue and MacroList: the choice dialogs of declared macro argument types
// (OK, Cancel).
#define IDC_MACROARG_MACRO_HELP 98
#define IDC_MACROARG_HELP 99
#define IDC_MACROARG_PROMPT 100
#define IDC_CHOOSEVALUE_LIST 101
#define IDC_CHOOSEVALUE_VALUE 102
#define IDC_MACROLIST_VALUE 101
#define IDC_MACROLIST_SELECTED 102
#define IDC_MACROLIST_ADD 103
#define IDC_MACROLIST_DELETE 104
#define IDC_MACROLIST_CHANGE 105
#define IDC_MACROLIST_UP 106
#define IDC_MACROLIST_DOWN 107
#define IDC_MACROLIST_CHOICES 108
#define IDC_MACROLIST_CHOOSE 109
// Help contexts of the choice dialogs in the main help file.
#define HELP_MACRO_CHOOSE_VALUE 243
#define HELP_MACRO_LIST_CHOICES 244
#define HELP_MACRO_LIST_TYPED 245
#define HELP_MACRO_LIST_PICKED 246
// NamesDlg: the Name Finder (Find IDOK, Close IDCANCEL, Help IDC_HELP_BUTTON). Command
// IDC_NAMES_LOAD is posted to itself to load once the window is shown.
#define IDC_NAMES_SECONDARY 101
#define IDC_NAMES_OPTIONS 102
#define IDC_NAMES_RANDOM 103
#define IDC_NAMES_LIST 107
#define IDC_NAMES_COPY 108
#define IDC_NAMES_INFO 109
#define IDC_NAMES_CLEAR 114
#define IDC_NAMES_NOTES 115
#define IDC_NAMES_PASTE 116
#define IDC_NAMES_PRIMARY 118
#define IDC_NAMES_COPY_ALL 119
#define IDC_NAMES_SECONDARY_LABEL 120
#define IDC_NAMES_GROUP 121
#define IDC_NAMES_STATUS 122
#define IDC_NAMES_LOAD 1000
// NamesInfo and NamesNotesDlg: a name's information and the names files' notes (OK).
#define IDC_NAMESINFO_TEXT 102
#define IDC_NAMESNOTES_TEXT 101
// NamesOptions: the Name Finder's files and count (OK, Cancel, Help IDC_HELP_BUTTON).
#define IDC_NAMESOPT_FILES 100
#define IDC_NAMESOPT_ADD 102
#define IDC_NAMESOPT_REMOVE_ALL 103
#define IDC_NAMESOPT_COUNT 104
#define IDC_NAMESOPT_REMOVE 105
// EditCharsheetBasic, EditCharsheetCalc, EditCharsheetData and EditCharsheetFiles: the
// pages of Character Sheet Info (the rounding buttons run from IDC_CSI_ROUND_UP).
#define IDC_CSI_GAME_SYSTEM 100
#define IDC_CSI_TEMPLATE 101
#define IDC_CSI_LOADED 102
#define IDC_CSI_AVAILABLE 103
#define IDC_CSI_ADD 104
#define IDC_CSI_REMOVE 105
#define IDC_CSI_ROUND_UP 106
#define IDC_CSI_ROUND_DOWN 107
#define IDC_CSI_FLOOR 108
#define IDC_CSI_CEILING 109
#define IDC_CSI_CONSTANT_COST 110
#define IDC_CSI_LEVEL 111
#define IDC_CSI_HELP_FILE 112
#define IDC_CSI_COST_FORMULA 113
#define IDC_CSI_GEN_TEMPLATE 114
#define IDC_CSI_GEN_SCRIPT 115
#define IDC_CSI_MAX_ATTEMPTS 117
#define IDC_CSI_DESCRIPTION 118
#define IDC_CSI_SHEET_TYPE 119
#define IDC_CSI_RUN_ON_NEW 122
#define IDC_CSI_LOAD_SCRIPT 123
#define IDC_CSI_COPYRIGHT 124
#define IDC_CSI_SHORTCUTS 125
#define IDC_CSI_DEFINITIONS 126
#define IDC_CSI_EXTENSION 127

// EditProperties, EditFlags, EditSublist, EditExpressions and EditAutomation: the pages
// of the item property sheet (the sheet's own OK, Cancel and Help).
#define IDC_ITEMPROP_NAME 101
#define IDC_ITEMPROP_CLASS 102
#define IDC_ITEMPROP_FORMAT 103
#define IDC_ITEMPROP_SFORMAT 104
#define IDC_ITEMPROP_VARNAME 105
#define IDC_ITEMPROP_COST 114
#define IDC_ITEMPROP_LEVEL 115
#define IDC_ITEMPROP_LOOKUP 116
#define IDC_ITEMPROP_ORIGINAL 119
#define IDC_ITEMPROP_ORIGINAL_LABEL 121
#define IDC_ITEMPROP_EDITDLG 125
#define IDC_ITEMPROP_NOTES 126
#define IDC_ITEMPROP_RAND 136
#define IDC_ITEMPROP_AUTOID 139
#define IDC_ITEMPROP_AUTOPARENT 140
#define IDC_ITEMPROP_ALIAS 141
#define IDC_ITEMPROP_DSID 146
#define IDC_ITEMPROP_PRIORITY 148
#define IDC_ITEMPROP_ALTFMT 149
#define IDC_ITEMPROP_ALTFMT_ADD 150
#define IDC_ITEMPROP_ALTFMT_DELETE 151
#define IDC_ITEMPROP_ALTFMT_EDIT 152
#define IDC_ITEMPROP_AUTOADDED 117
#define IDC_ITEMPROP_EXCLUDED 118
#define IDC_ITEMPROP_GENERIC 120
#define IDC_ITEMPROP_USEDEFAULT 123
#define IDC_ITEMPROP_DEFBASEABLE 142
#define IDC_ITEMPROP_DEFBASED 143
#define IDC_ITEMPROP_ADDASLIST 127
#define IDC_ITEMPROP_KEEPCOST 130
#define IDC_ITEMPROP_UNIQUEVAR 132
#define IDC_ITEMPROP_NOAUTODUP 137
#define IDC_ITEMPROP_DELETEAUTO 138
#define IDC_ITEMPROP_NOVIOLATION 144
#define IDC_ITEMPROP_DUPEXPECTED 145
#define IDC_ITEMPROP_SEE 147
#define IDC_ITEMPROP_CHECKONINSERT 153
#define IDC_ITEMPROP_NOCHECKONINSERT 159
#define IDC_ITEMPROP_NOADJ 155
#define IDC_ITEMPROP_NOPREREQ 156
#define IDC_ITEMPROP_DISALLOWSAT 160
#define IDC_ITEMPROP_SCRIPTEDIT 162
#define IDC_ITEMPROP_AUTOCHARGECOST 128
#define IDC_ITEMPROP_DONTMARKAUTO 129
#define IDC_ITEMPROP_ADDWHOLELIST 131
#define IDC_ITEMPROP_INHERITOPTS 133
#define IDC_ITEMPROP_SETLISTCOST 134
#define IDC_ITEMPROP_CHILDCOSTSSEPARATE 135
#define IDC_ITEMPROP_FORMULA 106
#define IDC_ITEMPROP_CHECKEXP 107
#define IDC_ITEMPROP_CHECKMSG 124
#define IDC_ITEMPROP_DEFAULT 108
#define IDC_ITEMPROP_DEFFORMULA 109
#define IDC_ITEMPROP_TOTALCOSTFORMULA 122
#define IDC_ITEMPROP_DISPEXP 161
#define IDC_ITEMPROP_SCRIPT 154

// EditCatListDlg, EditAutoItemsDlg and EditAdjustmentsDlg: the text-list pages of the
// item property sheet (the adjustments have Reverse and no clipboard buttons, the
// automatic items Select and no edit field).
#define IDC_TEXTLIST_LIST 101
#define IDC_TEXTLIST_ADD 102
#define IDC_TEXTLIST_CLEAR 103
#define IDC_TEXTLIST_EDIT 104
#define IDC_TEXTLIST_CHANGE 105
#define IDC_TEXTLIST_UP 106
#define IDC_TEXTLIST_DOWN 107
#define IDC_TEXTLIST_REVERSE 108
#define IDC_TEXTLIST_CUT 109
#define IDC_TEXTLIST_COPY 110
#define IDC_TEXTLIST_PASTE 111
#define IDC_TEXTLIST_SELECT 112

// AutoItem: the automatic-item directive editor (OK, Cancel, Help IDC_HELP_BUTTON), and
// the panels whose controls it copies beside its list (AutoItemNoArgs, AutoItemArg,
// AutoItemOption, AutoItemSet, AutoItemChoose, AutoItemSelOptValue, AutoItemSetVal,
// AutoItemItem, AutoItemUnknown).
#define IDC_AUTOITEM_ROWS 100
#define IDC_AUTOITEM_GROUP 101
#define IDC_AUTOITEM_COMBO 200
#define IDC_AUTOITEM_NAME 201
#define IDC_AUTOITEM_ADDAS 202
#define IDC_AUTOITEM_VALUE 203
#define IDC_AUTOITEM_BROWSE 204
#define IDC_AUTOITEM_TITLE 205
#define IDC_AUTOITEM_COUNT 206
#define IDC_AUTOITEM_TO 207
#define IDC_AUTOITEM_LIST 208
#define IDC_AUTOITEM_ADD 209
#define IDC_AUTOITEM_DELETE 210
#define IDC_AUTOITEM_UP 211
#define IDC_AUTOITEM_DOWN 212
#define IDC_AUTOITEM_CHANGE 213

// EditRequirements: the requirements page of the item property sheet.
#define IDC_REQPAGE_LIST 100
#define IDC_REQPAGE_NEW 101
#define IDC_REQPAGE_EDIT 102
#define IDC_REQPAGE_DELETE 103
#define IDC_REQPAGE_CUT 104
#define IDC_REQPAGE_COPY 105
#define IDC_REQPAGE_PASTE 106
#define IDC_REQPAGE_NOT 107
#define IDC_REQPAGE_OR 108
#define IDC_REQPAGE_THEN 109

// EditRequirement: one requirement term (OK, Cancel, Help IDC_HELP_BUTTON).
#define IDC_EDITREQ_EXPRESSION 102
#define IDC_EDITREQ_ITEM 104
#define IDC_EDITREQ_WINDOW 105
#define IDC_EDITREQ_MESSAGE 106
#define IDC_EDITREQ_COUNT 107
#define IDC_EDITREQ_BROWSE 110
#define IDC_EDITREQ_CATEGORY 111
#define IDC_EDITREQ_CATEGORIES 112
#define IDC_EDITREQ_WINDOW_LABEL 113
#define IDC_EDITREQ_IS_EXPRESSION 120
#define IDC_EDITREQ_IS_ITEM 121
#define IDC_EDITREQ_IS_COUNT 122
#define IDC_EDITREQ_IN_LIST 130
#define IDC_EDITREQ_IN_CATEGORY 131
#define IDC_EDITREQ_OF_CATEGORIES 132
#define IDC_EDITREQ_OPERATOR 148
#define IDC_EDITREQ_VALUE 149
#define IDC_EDITREQ_HAS_VALUE 150
#define IDC_EDITREQ_HAS_OPTION 151
#define IDC_EDITREQ_OPTION 152
#define IDC_EDITREQ_SINGLE 153

// SearchDlg: Search and Change in a list (Find Next IDOK, Close IDCANCEL, Help
// IDC_HELP_BUTTON). The action radio buttons run IDC_SEARCH_REPLACE to _DELETE.
#define IDC_SEARCH_FIELD 101
#define IDC_SEARCH_CURRENT_LIST 103
#define IDC_SEARCH_FIND_TEXT 105
#define IDC_SEARCH_MATCH_ANYTHING 106
#define IDC_SEARCH_REPLACE 109
#define IDC_SEARCH_ADD 110
#define IDC_SEARCH_SET 111
#define IDC_SEARCH_DELETE 112
#define IDC_SEARCH_CHANGE 113
#define IDC_SEARCH_CHANGE_ALL 114
#define IDC_SEARCH_REGEX 115
#define IDC_SEARCH_TARGET 117
#define IDC_SEARCH_NEW_VALUE 118
#define IDC_SEARCH_FOUND_FIELD 119
#define IDC_SEARCH_FOUND_ITEM 120
#define IDC_SEARCH_FOUND_TEXT 121
#define IDC_SEARCH_IGNORE_CASE 122
#define IDC_SEARCH_FIND_LABEL 123
#define IDC_SEARCH_TARGET_LABEL 124
#define IDC_SEARCH_NEW_VALUE_LABEL 125
#define IDC_SEARCH_OPTION_NEW 126
#define IDC_SEARCH_OPTION_EDIT 127
#define IDC_SEARCH_OPTION_SELECT 128
#define IDC_SEARCH_OPTION_LABEL 129
#define HELP_SEARCH_DIALOG 144
// Its strings: the rows of its combo boxes (each row's data is its id) and messages.
#define IDS_SEARCH_ALL_FIELDS 128
#define IDS_SEARCH_SAME_FIELD 129
#define IDS_SEARCH_FIELD_NAME 130
#define IDS_SEARCH_FIELD_CLASS 131
#define IDS_SEARCH_FIELD_FORMAT 132
#define IDS_SEARCH_FIELD_SELECTION_FORMAT 133
#define IDS_SEARCH_FIELD_VARIABLE_NAME 134
#define IDS_SEARCH_FIELD_COST_EXPRESSION 135
#define IDS_SEARCH_FIELD_CHECK_EXPRESSION 136
#define IDS_SEARCH_FIELD_CATEGORY 137
#define IDS_SEARCH_FIELD_ADJUSTMENT 138
#define IDS_SEARCH_FIELD_AUTOMATIC_ITEMS 139
#define IDS_SEARCH_FIELD_TOTAL_COST_FORMULA 141
#define IDS_SEARCH_OPTION 145
#define IDS_SEARCH_FIELD_DEFAULT_FORMULA 146
#define IDS_SEARCH_FIELD_DEFAULT_VALUE 147
#define IDS_SEARCH_FIELD_REQUIREMENTS 148
#define IDS_SEARCH_FIELD_COST 149
#define IDS_SEARCH_FIELD_VALUE 150
#define IDS_SEARCH_FIELD_OPTION_NAME 151
#define IDS_SEARCH_FIELD_OPTION_VALUE 152
#define IDS_SEARCH_FIELD_OPTION_EXPRESSION 153
#define IDS_SEARCH_FIELD_ORIGINAL_NAME 154
#define IDS_SEARCH_FIELD_CHECK_MESSAGE 155
#define IDS_SEARCH_FIELD_NOTES 156
#define IDS_SEARCH_CHANGES_MADE 256   // "%d change(s) made."
#define IDS_SEARCH_NO_MATCH 257       // "No match found."
#define IDS_SEARCH_NO_ITEMS 258       // "No items in list to search."
#define IDS_SEARCH_EMPTY_NAME 259     // "You cannot replace the item name with an empty string"

// The data sheet editor window (MdiDatasheetChild, menu KTXDATA) and its dialogs. Its
// other commands are the list commands above (New Item is IDM_SELECT_ITEM, Print is
// IDM_PRINT_TEMPLATE, Merge Data Sheet IDM_MERGE_DATASHEET below).
#define IDM_PRINT_DATASHEET 1070   // the data sheet listing of the print run
#define IDM_RELOAD_DATASHEET 1113
#define IDM_UNLOAD_DATASHEET 1114
#define IDM_DATASHEET_INFO 1421
#define IDM_DATASHEET_OPTIONS 1422
#define IDM_DATASHEET_GAME_SYSTEM 1423
// datasheetSublist: a new sublist's name (OK, Cancel, Help IDC_HELP_BUTTON).
#define IDC_DSSUBLIST_NAME 101
// mergeConflict: an item in both data sheets; its buttons are the answers 100-104 and
// 106 (MergeAnswer), Cancel IDCANCEL, Help IDC_HELP_BUTTON.
#define IDC_MERGE_TEXT 105
// datasheetInfo: a data sheet's header fields (OK, Cancel, Help IDC_HELP_BUTTON).
#define IDC_DSINFO_COPYRIGHT 100
#define IDC_DSINFO_TITLE 101
#define IDC_DSINFO_LOGO 102
#define IDC_DSINFO_HELP 103
#define IDC_DSINFO_LEVEL 104

// The tabbed data sheet editor (QVTabbedDataSheet): its panes, its menus QVTDS, MDSTools
// and MDSTVTools and its keys MDSACCEL. The shared commands (New, Open, Save, Cut...)
// keep their ids above.
#define IDC_MDS_TREE 1
#define IDC_MDS_LIST 2
#define IDC_MDS_HEADER 5
#define IDM_MERGE_DATASHEET 1060
#define IDM_SELECT_NEXT 1089
#define IDM_GOTO_LINE 1099
#define IDM_NEW_MACRO_ITEM 1101
#define IDM_LOAD_THIS_DATASHEET 1113
#define IDM_UNLOAD_THIS_DATASHEET 1114
#define IDM_NEW_CATEGORY 1132
#define IDM_INSERT_OPTION 1133
#define IDM_INSERT_NEW_OPTION 1134
#define IDM_INSERT_TEXT_LINE 1135
#define IDM_INSERT_COMMENT 1136
#define IDM_INSERT_COLUMN 1145
#define IDM_MDS_INFO 1421
#define IDM_MDS_OPTIONS 1422
#define IDM_EDIT_CELL 1425
#define IDM_MDS_PROPERTIES 1426
#define IDM_MDS_FONT 1427
#define IDM_EDIT_CELLS_AS_TEXT 1428
#define IDM_OPTION_SETS 1430
#define IDM_DELETE_COLUMN 2100
#define HELP_TABBED_EDITOR 215
#define HELP_MDS_GOTO_LINE 216
#define HELP_MDS_FIND 217
// MDSFIND: Find of the tabbed editor (Find IDOK, Close IDCANCEL, Help IDC_HELP_BUTTON).
#define IDC_MDSFIND_TEXT 103
#define IDC_MDSFIND_REPLACE 104
#define IDC_MDSFIND_REPLACE_ALL 105
#define IDC_MDSFIND_REPLACE_ONE 106
#define IDC_MDSFIND_MACRO 107
#define IDC_MDSFIND_IGNORE_CASE 108
#define IDC_MDSFIND_REGEX 109
// DispMDSErrors: the errors found before a tabbed editor saves (Goto Error IDOK, Cancel,
// Help IDC_HELP_BUTTON).
#define IDC_MDSERRORS_LIST 101
#define IDC_MDSERRORS_SAVE 103
#define HELP_MDS_ERRORS 218
// EditOptionSets: a macro data sheet's option sets (Close IDCANCEL, Help IDC_HELP_BUTTON).
#define IDC_OPTSETS_TREE 100
#define IDC_OPTSETS_DELETE 101
#define IDC_OPTSETS_SET 102
#define IDC_OPTSETS_NEW_SET 103
#define IDC_OPTSETS_VALUE 104
#define IDC_OPTSETS_DATA 105
#define IDC_OPTSETS_NEW_VALUE 106
#define HELP_OPTION_SETS 271
// FolderProperties: a folder's sort order and random pips (OK, Cancel, Help IDC_HELP_BUTTON).
#define IDC_FOLDERPROPS_SORT 100
#define IDC_FOLDERPROPS_PIPS 101
#define IDC_FOLDERPROPS_PIPS_LABEL 102
#define HELP_FOLDER_PROPERTIES 219
// The pages of a macro data sheet's Info: BasicMDSInfo, MDSIncludes, MDSDefines and
// MDSDataSheets (one list with Add, Delete and Edit), LocalMacros and WindowNames; and
// MacroDefine, one define (OK, Cancel, Help IDC_HELP_BUTTON).
#define IDC_MDSINFO_GAME_SYSTEM 100
#define IDC_MDSINFO_COPYRIGHT 102
#define IDC_MDSINFO_LOGO 103
#define IDC_MDSINFO_LEVEL 104
#define IDC_MDSINFO_TITLE 107
#define IDC_MDSINFO_HELP_FILE 111
#define IDC_MDSINFO_BROWSE 113
#define IDC_MDSLIST_ADD 108
#define IDC_MDSLIST_DELETE 109
#define IDC_MDSLIST_EDIT 110
#define IDC_MDSLIST_LIST 112
#define IDC_MDSMACROS_TEXT 114
#define IDC_WINDNAMES_ADD 100
#define IDC_WINDNAMES_REMOVE 101
#define IDC_WINDNAMES_LIST 102
#define IDC_WINDNAMES_NAME 103
#define IDC_MACRODEFINE_NAME 101
#define IDC_MACRODEFINE_VALUE 102
#define HELP_MDS_INFO 213
#define HELP_MACRO_DEFINE 214
#define HELP_LOCAL_MACROS 260
#define HELP_WINDOW_NAMES 269
// The tabbed editor's messages.
#define IDS_SAVE_DATASHEET 50          // "Save Data Sheet"
#define IDS_CANT_CREATE_DATASHEET 51   // "Unable to create data sheet %s."

// EDITVARIABLES: Modify Defines, a sheet's defines (Close IDCANCEL, Help IDC_HELP_BUTTON).
#define IDC_DEFINES_LIST 101
#define IDC_DEFINES_ADD_VARIABLE 102
#define IDC_DEFINES_ADD_ARRAY 103
#define IDC_DEFINES_ADD_FUNCTION 104
#define IDC_DEFINES_EDIT 105
#define IDC_DEFINES_DELETE 106
#define IDC_DEFINES_PASTE 107
#define IDC_DEFINES_COPY 108
#define IDC_DEFINES_CUT 109
// EDITVARDEF and EDITFUNCDEF: one variable or function define (OK, Cancel, Help
// IDC_HELP_BUTTON).
#define IDC_DEFINE_NAME 101
#define IDC_DEFINE_VALUE 102
#define IDC_DEFINE_CURRENT 103
#define IDC_DEFINE_SET 109
#define IDC_DEFINE_SCRIPT_ADDED 114
// EDITARRAYDEF: one array define (OK, Cancel, Help IDC_HELP_BUTTON).
#define IDC_ARRAYDEF_NAME 101
#define IDC_ARRAYDEF_LIST 104
#define IDC_ARRAYDEF_COUNT 105
#define IDC_ARRAYDEF_ADD 106
#define IDC_ARRAYDEF_CHANGE 107
#define IDC_ARRAYDEF_DELETE 108
#define IDC_ARRAYDEF_ELEMENT 110
#define IDC_ARRAYDEF_COPY 111
#define IDC_ARRAYDEF_CUT 112
#define IDC_ARRAYDEF_PASTE 113
#define HELP_ARRAY_DEFINE 122
#define HELP_FUNCTION_DEFINE 123
#define HELP_VARIABLE_DEFINE 124
// Their strings.
#define IDS_ARGUMENTS_CHANGED 49   // "Number of arguments has changed. Define anyway?"
#define IDS_DEFINE_ORDER 263       // "'%s' references '%s' before '%s' is defined in the list. ..."

// editDataMenu: Modify Data Menu, the order of a sheet's Data menu (OK, Help
// IDC_HELP_BUTTON).
#define IDC_DATAMENU_LIST 100
#define IDC_DATAMENU_NEW_DIALOG 101
#define IDC_DATAMENU_NEW_LIST 102
#define IDC_DATAMENU_DELETE 103
#define IDC_DATAMENU_SEPARATOR 104
#define IDC_DATAMENU_UP 105
#define IDC_DATAMENU_DOWN 106
#define IDC_DATAMENU_EDIT 107
#define HELP_DATA_MENU 155
#define IDS_REALLY_DELETE 61   // "Do you really want to delete '%s'?"
// changeDlgInfo: Modify Dialog Information, a sheet dialog's title, checks, font, skin
// and colour (OK, Cancel, Help IDC_HELP_BUTTON).
#define IDC_DLGINFO_FONT 101
#define IDC_DLGINFO_CHANGE_FONT 103
#define IDC_DLGINFO_TITLE 104
#define IDC_DLGINFO_MENUCHAR 107
#define IDC_DLGINFO_CHECK_EXP 110
#define IDC_DLGINFO_CHECK_MSG 111
#define IDC_DLGINFO_DEF_CHECK_EXP 112
#define IDC_DLGINFO_DEF_CHECK_MSG 113
#define IDC_DLGINFO_KEYWORD 118
#define IDC_DLGINFO_SET_COLOR 119
#define IDC_DLGINFO_SKIN 120
#define IDC_DLGINFO_OWN_COLOR 121
#define IDC_DLGINFO_BROWSE_SKIN 122
#define IDC_DLGINFO_STRETCH_HORZ 131
#define IDC_DLGINFO_STRETCH_VERT 132
#define IDC_DLGINFO_NO_TILE 133
#define HELP_DIALOG_INFO 140

// The dialog editor's field property dialogs (listBoxItemDlg, formulaItemDlg,
// textItemDlg, checkBoxItemDlg, editTextItemDlg, groupBoxItemDlg, editVarItemDlg,
// comboBoxItemDlg, editPictureItemDlg, buttonItemDlg, bitmapItemDlg; OK, Cancel and
// Help IDC_HELP_BUTTON), each with the controls its kind has.
#define IDC_DLGITEM_CATEGORY 100
#define IDC_DLGITEM_TEXT 101
#define IDC_DLGITEM_NAME 102
#define IDC_DLGITEM_VALUES 103
#define IDC_DLGITEM_FORCE_CONST 104
#define IDC_DLGITEM_DEFAULT 105
#define IDC_DLGITEM_VALUE_NEW 106
#define IDC_DLGITEM_VALUE_EDIT 107
#define IDC_DLGITEM_VALUE_DELETE 108
#define IDC_DLGITEM_EXPRESSION 109
#define IDC_DLGITEM_LEFT 110
#define IDC_DLGITEM_RIGHT 111
#define IDC_DLGITEM_CENTER 112
#define IDC_DLGITEM_CHECK_EXP 113
#define IDC_DLGITEM_CHECK_MSG 114
#define IDC_DLGITEM_SORT 115
#define IDC_DLGITEM_MAX_ITEMS 116
#define IDC_DLGITEM_LIST_NAME 118
#define IDC_DLGITEM_DEF_CHECK_MSG 120
#define IDC_DLGITEM_LEVEL_PROMPT 121
#define IDC_DLGITEM_COST_PROMPT 122
#define IDC_DLGITEM_ITEM_FORMAT 123
#define IDC_DLGITEM_EDIT_DIALOG 124
#define IDC_DLGITEM_FORMULA 125
#define IDC_DLGITEM_FORMAT 126
#define IDC_DLGITEM_NO_BORDER 127
#define IDC_DLGITEM_SCRIPT 128
#define IDC_DLGITEM_BITMAP 129
#define IDC_DLGITEM_PRESSED 130
#define IDC_DLGITEM_BROWSE_BITMAP 131
#define IDC_DLGITEM_BROWSE_PRESSED 132
#define IDC_DLGITEM_BITMAP_LIST 133
#define IDC_DLGITEM_BITMAP_UP 134
#define IDC_DLGITEM_BITMAP_DOWN 135
#define IDC_DLGITEM_BITMAP_ADD 136
#define IDC_DLGITEM_BITMAP_DELETE 137
#define IDC_DLGITEM_BITMAP_CHANGE 138
#define IDC_DLGITEM_FONTS 139
#define IDC_DLGITEM_TRANSPARENT 140
#define IDC_DLGITEM_SCRIPT_BUTTON 141
#define IDC_DLGITEM_USE_BGCOLOR 142
#define IDC_DLGITEM_SET_BGCOLOR 143
#define IDC_DLGITEM_STRETCH_HORZ 144
#define IDC_DLGITEM_STRETCH_VERT 145
#define IDC_DLGITEM_TOOLTIP 146

// comboBoxEntryDlg: one text and value pair of a combo box (OK, Cancel, Help).
#define IDC_COMBOENTRY_TEXT 101
#define IDC_COMBOENTRY_VALUE 102

// FontListEdit: a field's font choice and its dialog's font list (OK, Cancel, Help).
#define IDC_FONTLIST_DEFAULT 100
#define IDC_FONTLIST_USE_EXP 101
#define IDC_FONTLIST_USE_INDEX 102
#define IDC_FONTLIST_EXPRESSION 103
#define IDC_FONTLIST_ADD 104
#define IDC_FONTLIST_CHANGE 105
#define IDC_FONTLIST_DELETE 106
#define IDC_FONTLIST_UP 107
#define IDC_FONTLIST_DOWN 108
#define IDC_FONTLIST_FONTS 109
#define IDC_FONTLIST_INDEX 110

// scriptEdit: a field's script in a larger editor (OK, Cancel, Help; the text is
// IDC_DLGITEM_SCRIPT).

// The Shortcuts pane: its list box and pictures.
#define IDC_SHORTCUT_LIST 100
#define IDB_SMALL_CLOSE_BOX "smallclosebox"
#define IDB_PLUS_BOX "plusbox"
#define IDB_MINUS_BOX "minusbox"

// The print template editor's page and link dialogs (OK, Cancel, Help IDC_HELP_BUTTON).
// EditPageDlg: one page's name, kind, expression and background page.
#define IDC_EDITPAGE_NAME 100
#define IDC_EDITPAGE_KIND 101
#define IDC_EDITPAGE_EXPRESSION 102
#define IDC_EDITPAGE_BACKGROUND 103
#define IDC_EDITPAGE_EXPRESSION_LABEL 104
// PrintTemplatePageDlg: the page list (Close is IDOK).
#define IDC_PTPAGES_LIST 100
#define IDC_PTPAGES_ADD 101
#define IDC_PTPAGES_DELETE 102
#define IDC_PTPAGES_UP 103
#define IDC_PTPAGES_DOWN 104
#define IDC_PTPAGES_EDIT 106
#define IDS_CANT_DELETE_ALL_PAGES 265   // "You cannot delete all pages."
#define IDS_DELETE_PAGE 266             // "Delete page %s?"
// EditTextLinkDlg: a text box's continuation tag.
#define IDC_TEXTLINK_TAG 100
#define IDC_TEXTLINK_CONTINUATION 101
// EDITTEMPLATEINFO: Template Information.
#define IDC_PTINFO_GAME_SYSTEM 101
#define IDC_PTINFO_OBJECTS 102
#define IDC_PTINFO_LEVEL 103
#define IDC_PTINFO_DESCRIPTION 104
#define IDC_PTINFO_SHEET_TYPE 105
#define IDC_PTINFO_INCLUDE 106
#define IDC_PTINFO_INHIBIT_DETAILS 108
#define IDC_PTINFO_PORTRAIT 109
#define IDC_PTINFO_LANDSCAPE 110
#define IDC_PTINFO_FORM_WIDTH 111
#define IDC_PTINFO_FORM_HEIGHT 112
#define IDC_PTINFO_PROMPT_MARGINS 113
// ChooseCharsheetFile: one of the open character sheets (OK, Cancel, Help).
#define IDC_CHOOSESHEET_LIST 100
// setGameSystem: the game system of a new file (OK, Cancel, Help IDC_HELP_BUTTON).
#define IDC_SETGS_COMBO 101
// The print template editor's object dialogs (OK, Cancel, Help IDC_HELP_BUTTON).
// EditObjectDlg and EditTextObjectDlg: an object's size and place, and a text's words.
#define IDC_EDITOBJ_WIDTH 101
#define IDC_EDITOBJ_HEIGHT 102
#define IDC_EDITOBJ_LEFT 103
#define IDC_EDITOBJ_TOP 104
#define IDC_EDITOBJ_ORIGINAL_SIZE 105
#define IDC_EDITOBJ_TEXT 108
// EditRBox: a round rectangle, its size and place (the fields above) and its corners.
#define IDC_EDITRBOX_CORNER_WIDTH 106
#define IDC_EDITRBOX_CORNER_HEIGHT 107
// editPictureRef: a picture reference; the kind radio buttons run from
// IDC_PICREF_SHEET_PICTURE to IDC_PICREF_FIELD_NAME.
#define IDC_PICREF_REFERENCE 100
#define IDC_PICREF_SHEET_PICTURE 101
#define IDC_PICREF_FILE_NAME 102
#define IDC_PICREF_EXPRESSION 103
#define IDC_PICREF_FIELD_NAME 104
#define IDC_PICREF_DEFAULT_FILE 105
// GridLinesDlg: cell lines across and down.
#define IDC_GRIDLINES_HORIZONTAL 101
#define IDC_GRIDLINES_VERTICAL 102
// selectFont: the font face.
#define IDC_SELECTFONT_FACE 100
// FontSizeDlg and LineThicknessDlg: a size in points.
#define IDC_OTHERSIZE_VALUE 101
// PolygonInfo: the sides and the rotation of a new polygon.
#define IDC_POLYGON_SIDES 100
#define IDC_POLYGON_ROTATION 101
