#pragma once
// Placeholder for the switching between the plan and 3D views before it
// exists; the code that builds it replaces it.

// Placeholder for switchView(kind): shows the document in the view kind (2
// the plan view), which redraws it.  Does nothing.
void switchView(int kind);
