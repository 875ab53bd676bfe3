#pragma once
// Placeholders for services of the import and export code that the plan
// view's template bitmap calls before that code exists. Each does nothing;
// the code that builds them replaces them.

// Placeholder for clearTemplateCode: empties the current document's
// compressed raster template. Does nothing.
void clearTemplateCode();
