#include "ui/pending_planview.h"

// Placeholder: there is no property bar yet.
void setPropertyBarButton(int, bool) {}
