#pragma once
// The layers dialog (Options > Layers...): one row per layer with its visible
// and lock switches and its name, where layers are added, deleted and
// renamed. Nothing reaches the document before OK. Two small dialogs ask for
// the name of a new layer and for the new name of a layer.
#include "ui/dialog_manager.h"

// Runs the layers dialog over the frame window, then redraws the active view.
// The caller refreshes the property bar.
void runLayersDialog();

// The name dialogs the layers dialog opens: the typed name goes into the name
// buffer (a layer's whole name, up to what a layer record holds). True when
// the dialog was left with OK.
bool runNewLayerDialog();
// Offers currentName for editing.
bool runRenameLayerDialog(const char* currentName);
// The name the last name dialog accepted.
const char* layerNameBuffer();

int layersDialogProc(int dialog, DialogEvent* event);
int newLayerProc(int dialog, DialogEvent* event);
int renameLayerProc(int dialog, DialogEvent* event);
