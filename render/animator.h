// The frame animator: one composed and presented frame per timer tick.
#pragma once

#include "winapi.h"

extern HBITMAP g_hbmFrames;
extern HBITMAP g_hbmFrameMask;
extern HBITMAP g_hbmBackdrop;

extern LONG g_frameY;
extern LONG g_backdropX;

void OnAnimationTick(void);
