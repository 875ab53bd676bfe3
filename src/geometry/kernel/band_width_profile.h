#pragma once
// The width profile of a band along a stationed polyline: full width in the
// middle, falling linearly to nothing at both ends over the taper length.

// Profile of a band of length L. All fields are 0 while the profile is not
// usable; see isUsable.
struct BandWidthProfile {
    double m = 0.0;            // half-width in the middle: min(L / 2, w)
    double t = 0.0;            // taper length: min(w, 0.4 L)
    double length = 0.0;       // L
    double middleWidth = 0.0;  // m, when the profile is usable
    double h = 0.0;            // L / 2
    double taperStart = 0.0;   // h - t, measured from the middle
    double slope = 0.0;        // -m / t
    double intercept = 0.0;    // (m / t) h

    // Sets m, t and L from the length and the affect range w; when m, L and
    // t all exceed 4e-8 and 2t <= L, also the remaining fields. A taper that
    // short is never divided by.
    void compute(double length, double w);
    // Every field 0.
    void clear() { *this = BandWidthProfile{}; }
    // True when the fields describe a band: m, L and t above 4e-8, 2t <= L,
    // the middle width, h and h - t above 0, slope below 0 and intercept
    // above 0.
    bool isUsable() const;
};

// Half-width of the band at the station: x = |station - h| (taken as h when
// it exceeds h by less than 1e-8); the middle width while x <= h - t,
// otherwise slope x + intercept.
double bandHalfWidthAt(const BandWidthProfile& profile, double station);
