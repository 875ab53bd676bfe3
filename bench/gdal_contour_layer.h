// GDAL's contour generator over a raster band into a new memory layer of
// line features with an ELEV field: the peer of the contour benchmarks.
#pragma once

#include <gdal/gdal.h>
#include <gdal/gdal_alg.h>
#include <gdal/ogr_api.h>

// Runs the generator with the options (LEVEL_INTERVAL and the like) and
// gives the number of lines it made.
inline GIntBig gdalContourLineCount(GDALRasterBandH band, char** options) {
    GDALDatasetH vectors = GDALCreate(GDALGetDriverByName("Memory"), "", 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH layer = GDALDatasetCreateLayer(vectors, "contours", nullptr, wkbLineString, nullptr);
    OGRFieldDefnH elev = OGR_Fld_Create("ELEV", OFTReal);
    OGR_L_CreateField(layer, elev, FALSE);
    OGR_Fld_Destroy(elev);
    GDALContourGenerateEx(band, layer, options, nullptr, nullptr);
    const GIntBig lines = OGR_L_GetFeatureCount(layer, TRUE);
    GDALClose(vectors);
    return lines;
}
