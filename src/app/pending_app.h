#pragma once
// Placeholders for the frame's services that later parts of the application
// build: the tool palette and input windows, the stored preferences and the
// recent-document list. Each does nothing; the code that builds them
// replaces it.

// Placeholder: creates the tool palette window and the input window of the
// frame. Creates nothing.
void createFramePalettes();

// Placeholder: fills the preferences block from the factory defaults and the
// stored preferences and fills the recent-document list. Does nothing.
void loadStartupPreferences();

// Placeholder: stores the recent-document list and the preferences. Does nothing.
void storeShutdownPreferences();
