#pragma once
// The window procedures of the standard control classes (registered by
// registerStandardControls).
#include "desktop/types.h"

namespace desktop {

LRESULT buttonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT staticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT editProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT listBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT comboBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT scrollBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace desktop
