// The 33 ms presentation timer's callback, started by the device open and stopped by the close.
#pragma once
#include <windows.h>
#include <mmsystem.h>

void CALLBACK TIMER(UINT id, UINT message, DWORD_PTR user, DWORD_PTR param1, DWORD_PTR param2);
