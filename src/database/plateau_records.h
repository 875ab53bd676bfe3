// Plateau (kind 25) and house-plot (kind 26) records: buffers, nodes, edge
// angles and links, plateau slope faces, the slope-angle editing helpers with
// their saved copy, and the steps after a plateau is inserted.
//
// Table forms take an index N into the current document's plateau or
// house-plot table and give the neutral result outside it.
#pragma once

#include <cstdint>

#include "database/document_record.h"
#include "records/feature_records.h"

// ------------------------------------------------------------------ plateaus

int plateauCount();
int plateauNodeCount(int N);
int plateauSlopeFaceCount(int N);
// Level of plateau N, -1e101 outside the table.
double plateauLevel(int N);
PlateauItem* plateauRecordAt(int N);

// Counts 0; new empty Handles for nodes, edge angles, edge flags, both face
// arrays and edge links; both lists capacity 5, count 0.
void initPlateauRecord(PlateauItem* p);
void clearPlateauRecord(PlateauItem* p);
void clearPlateauSlopePoints(PlateauItem* p, int side);
void freePlateauRecord(PlateauItem* p);
void releasePlateauBuffers(PlateauItem* p);

// Stores node i, growing nodes, edge angles, edge flags and edge links
// together to i + 1 zero-filled entries when needed.
void setPlateauNode(PlateauItem* p, const Point3D& node, int i);
void getPlateauNode(const PlateauItem* p, Point3D& out, int i);
void getPlateauNodeAt(int N, Point3D& out, int j);
void setPlateauEdgeAngle(PlateauItem* p, double angle, int i);
void getPlateauEdgeAngle(const PlateauItem* p, double& out, int i);
void setPlateauEdgeLink(PlateauItem* p, const EdgeLink& link, int i);
// Link i, 16 zero bytes outside 0 to nodeCount - 1.
void getPlateauEdgeLink(const PlateauItem* p, EdgeLink& out, int i);

// Writes the face over face i of the side (both sides grown as for roads);
// the copied points take the height of the face plane at their x and y.  A
// face whose plane has c = 0 (vertical or unset) keeps the points' own z.
void setPlateauSlopeFace(PlateauItem* p, const SlopeFace& face, int i, int side);
bool getPlateauSlopeFace(const PlateauItem* p, SlopeFace& out, int i, int side);
bool plateauSlopeFaceAt(int N, SlopeFace& out, int i, int side);

// True when every face of the side has the same signed angle (within 1e-8);
// out then holds it (untouched without faces).  Otherwise out = 0 and false.
bool plateauSlopesUniform(const PlateauItem* p, double& out, int side);
// True unless some face's |angle| differs from the saved angle by more than 1e-8.
bool plateauSlopesMatchSaved(const PlateauItem* p, int side);
// Every face of the side becomes a fresh inactive face carrying the clamped angle.
void setPlateauSlopeAngles(PlateauItem* p, double angle, int side);
// Face i of the side becomes a fresh face carrying saved angle i.
void restorePlateauSlopeAngles(PlateauItem* p, int side);
// Saves |angle| of every face of both sides of the first selected plateau.
void saveSelectedPlateauSlopes();
// The saved angles of a side (absolute values) and their number.
const double* savedPlateauSlopeAngles(int side, int& count);
// Replaces the saved angles of a side with the magnitudes of count angles:
// the slope editor's edited slants, which restorePlateauSlopeAngles then
// gives the faces.
void setSavedPlateauSlopeAngles(int side, const double* angles, int count);

// Copies the nodes of the first selected plateau into the vertex-list record.
void selectedPlateauOutline(VertexListItem* polyline);
// Erases (0) or draws (1) the first selected plateau with its highlight;
// other modes only redraw it with that mode.
void redrawSelectedPlateaus(int mode);

void afterPlateauInsert(PlateauItem* p);
void recomputePlateauEdgeAngles(PlateauItem* p);
bool collectPlateauSideSlopePoints(const PlateauItem* p, int side, PointListList& outLists);

// ------------------------------------------------------------------ house plots

int housePlotCount();
int housePlotNodeCount(int N);
// baseLevel of house plot N, -1e101 outside the table.
double housePlotLevel(int N);
HousePlotItem* housePlotRecordAt(int N);

void initHousePlotRecord(HousePlotItem* h);
void clearHousePlotRecord(HousePlotItem* h);
void freeHousePlotRecord(HousePlotItem* h);
void setHousePlotNode(HousePlotItem* h, const Point3D& node, int i);
void getHousePlotNode(const HousePlotItem* h, Point3D& out, int i);
void getHousePlotNodeAt(int N, Point3D& out, int j);
void getHousePlotEdgeLink(const HousePlotItem* h, EdgeLink& out, int i);
void setHousePlotEdgeAngle(HousePlotItem* h, double angle, int i);
