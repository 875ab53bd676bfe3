#pragma once
// Menu commands that make a tool current directly, without the tool palette,
// and the check the transform commands make of the selection. Each works on
// the active document's ToolInputState and does nothing without a document.

// View > Pan: the pan tool (805, group 100) after the view change has begun;
// the feedback block is emptied.
void selectTool805();
// View > PanScale: the zoom-and-pan tool (704, group 700) with the zoom
// cursor after the view change has begun; the feedback block is emptied.
void selectPanZoomTool();
// After a template was loaded: the running tool is cancelled and the
// template-scaling tool (705, group 100) starts with its first prompt.
void selectTemplateScaleTool();

// True when a document window is active and a selected, visible item can take
// part in a transform: points, lines, circles and arcs, vertex-list items,
// fills (those of a section drawing only with includeSections), plateaus,
// house plots, block models, editable contour lines, texts, site boundaries,
// dimensions that belong to no item and, with includeSections, section
// drawings. Drag passes 1; rotate and mirror pass 0.
bool countSelectedItems(int includeSections);
