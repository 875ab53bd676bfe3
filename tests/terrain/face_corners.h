// A face of the site model read back as the exporters read it.
#pragma once

#include <vector>

#include "terrain/site_model.h"

// The face's corners as the exporters take them: the signed references in
// walk order (backwards and negated for a reversed face), each edge's start
// vertex for a positive reference and its end for a negative one.
inline std::vector<Site3DHandle> faceOuterCorners(Handle face) {
    const int n = get3DFaceEdgeCount(face);
    const std::int32_t* refs = handleData<std::int32_t>(get3DFaceEdgeRefs(face));
    std::vector<Site3DHandle> corners;
    const bool reversed = is3DFaceReversed(face) != 0;
    for (int k = 0; k < n; ++k) {
        const int r = reversed ? -refs[n - 1 - k] : refs[k];
        const Site3DHandle e = get3DEdgeOfRef(r < 0 ? -r : r);
        corners.push_back(r > 0 ? get3DEdgeStart(e) : get3DEdgeEnd(e));
    }
    return corners;
}
