// The document settings that are not item records: surface, road and
// block-model settings, the last earth balance, the 3D view steps, units,
// counters, switches and the parameters of the terrain-model library part.
// The document file keeps them in its settings record; the site-model mode,
// the serial and link counters, the boundary index, the drawing shift and the
// 3D model switches stay where the database already keeps them.
#pragma once

#include <cstdint>

#include "platform/value_records.h"

struct DocumentSettings {
    // Six extent and step values; the third and the sixth are the two
    // sampling steps that go with the site extent.
    double extentSteps[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    double roadSlantUp = 0.0;
    double roadSlantDown = 0.0;
    double roadMinBendRadius = 0.0;
    // The preferred bend radius of new roads and of new paths: the radius
    // the centre-line tool bends at. The document file has no place for them;
    // a document starts with the smallest the road and path settings accept
    // for the factory widths (0.6 and 2 times 3 m and 1 m).
    double roadBendRadius = 1.8;
    double pathBendRadius = 2.0;
    // The net of the last earth balance (fill less cut, cubic metres) and
    // its reference; the balance shown is the first minus the second.
    double earthVolumes[2] = {0.0, 0.0};
    // Cut and fill of the last earth balance (cubic metres).  The file does
    // not keep them: an opened document computes its balance again.
    double earthCut = 0.0;
    double earthFill = 0.0;
    // Set once the keep button made a net the reference: the read-out then
    // shows the change since.
    std::uint8_t earthReferenceKept = 0;
    double surfaceSetting = 0.0;
    double surfaceActionSetting = 0.0;
    double modificationRange = 0.0;  // the "Within:" distance
    double tiltStep = 0.0;           // degrees, 1 to 90
    double azimuthStep = 0.0;        // degrees, 1 to 180
    double blockModelWallHeight = 0.0;
    double blockModelPitch = 0.0;
    double contourStep = 0.0;

    std::int32_t contourLabelStep = 0;  // a label every that many levels
    std::int32_t meshWords[4] = {0, 0, 0, 0};
    std::int32_t blockModelRoofColour = 0;
    std::int32_t siteWords[4] = {0, 0, 0, 0};
    std::int32_t changedPointColour = 0;  // colour of points marked changed
    std::int32_t pointImportWord = 13;
    std::int32_t autoBuildSurface = 0;  // 1 on
    std::int32_t blockModelWallColour = 0;
    // Length unit, second unit word, length decimals, angle decimals, angle
    // unit, sixth unit word.
    std::int32_t unitWords[6] = {3, 0, 2, 2, 0, 0};  // the factory units until settings are applied
    std::int32_t sectionCounter = 0;
    std::int32_t documentWord = 0;

    // How a new section drawing is lined up with the previous one: the
    // "Align sections" option, the anchor mode (1 start, 2 middle, 3 end of
    // the drawn part) and the three alignment points the last placed
    // section left.
    std::uint8_t alignSections = 0;
    std::int32_t anchorMode = 1;
    Point3D alignStart{};
    Point3D alignMiddle{};
    Point3D alignEnd{};

    // How contour labels are lettered: text height, colour number and font
    // face (zero-terminated; the label placing uses at most 32 characters).
    double contourLabelHeight = 0.0;
    std::int32_t contourLabelColour = 0;
    char contourLabelFace[256] = {};

    std::uint8_t legacyStyleBytes[2] = {0, 0};
    std::uint8_t showContourLabels = 0;
    std::uint8_t viewOption = 0;
    std::uint8_t modificationByPolygon = 0;
    std::uint8_t surfaceByte = 1;
    // Areas and volumes in square and cubic metres when 1, otherwise in
    // square yards and cubic yards.
    std::uint8_t metricFlag = 1;
    std::uint8_t view3DHousePlots = 0;
    std::uint8_t view3DPaths = 0;
    std::uint8_t documentFlag = 1;
    std::uint8_t contourQuality = 1;  // 1 faster, 2 better
    std::uint8_t viewStateByte = 0;

    // Parameters of the terrain-model library part, by their names there.
    struct LibraryPartParameters {
        std::int16_t mterr = 0, mplat = 0, mroad = 0, mpath = 0, mhole = 0, mside = 0;
        std::int16_t DDDcont = 0, DDDmesh = 0, DDDbox = 0;
        std::int16_t threeD = 0, scal = 0, bound = 0, contr = 0, labels = 0, work = 0, hot = 0;
        // Pens (palette indexes) of the 3D contour lines and mesh lines.
        std::int32_t ccont = 0, cmesh = 0;
    } libraryPart;
};
