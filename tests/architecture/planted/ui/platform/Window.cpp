// Planted: the platform knows nothing of the window, the settings or the query.
#include "ui/MainWindow.h"
#include "ui_MainWindow.h"
#include "settings/IniFile.h"
#include "query/QueryCard.h"
