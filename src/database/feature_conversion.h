// The removal of the site features that Convert Site Features to Surface has
// turned into terrain: the features of the kinds chosen for the conversion
// go, together with the plateaus at their ends and edges and their lanes.
#pragma once

class ElementList;

// Deletes, as one set under the current operation serial, every live plain
// plateau, house plot, road and path whose conversion option is on, the
// plateaus attached to them, the lanes of the roads and paths and the items
// linked to all of these.  The site-feature refresh is off meanwhile.
void removeConvertedFeatures();

// Adds to the set the plateaus attached to its roads, paths and plateaus:
// those at the start and end of a road or path, and the road and path
// plateaus along the edges of a plateau.  Appended elements are visited as
// well, so chains of attached plateaus come along.  Always true.
bool addAttachedPlateaus(ElementList& set);
