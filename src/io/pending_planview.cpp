#include "io/pending_planview.h"

// Placeholder: there is no compressed template to empty yet.
void clearTemplateCode() {}
