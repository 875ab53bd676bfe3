#pragma once
// The direction angle of a plan vector, in the range the program uses for
// directions.

// atan2(dy, dx) brought into [-1e-8, 2 pi - 1e-8] with pi = 3.14159265359
// (0 for a vector whose components are both at most 1e-8); also stored into
// angle.
double normalizedVectorAngle(double& angle, double dx, double dy);
