#include "items/selectitemwindow.h"

SelectItemWindow* selectItemWindow = nullptr;
