// Ids of the program's icon and pictures, shared by Program.rc and the window.
#pragma once

#define IDI_PROGRAM 1
#define IDI_CUT_BUTTON 10
#define IDI_HELP_BUTTON 11
#define IDB_BUSY_BANNER 20
