// Resource identifiers shared by the code and the resource script.
#pragma once

#define IDB_FRAME_STRIP 101
#define IDB_FRAME_MASK  102
#define IDB_BACKDROP    103
#define IDR_LOOP_SOUND  105
#define IDI_MAIN_ICON   32512
