#include "app/pending_bars.h"

// Placeholders: there is no property bar yet.
PropertyBar* createPropertyBar(desktop::HWND) { return nullptr; }
int propertyBarWidth(PropertyBar*) { return 0; }
void showPropertyBar(PropertyBar*, bool) {}
void deletePropertyBar(PropertyBar*) {}
